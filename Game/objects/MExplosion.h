// The explosion spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/MTimeredSpell.h"

class MExplosion : public MTimeredSpell {
public:
    explicit MExplosion(const Item* type) : MTimeredSpell(type) {}
};
