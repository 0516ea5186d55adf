// The base of spells that fly to their cell; drawn above the level.
#pragma once

#include "objects/MTimeredSpell.h"

class MFlyMagicBase : public MTimeredSpell {
public:
    explicit MFlyMagicBase(const Item* type) : MTimeredSpell(type) { drawLayer = 94; }
};
