// The fireball spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/MFlyMagicBase.h"

class MFireball : public MFlyMagicBase {
public:
    explicit MFireball(const Item* type) : MFlyMagicBase(type) {}
};
