// The base of spells that fly to their cell; drawn above the level.
#pragma once

#include "objects/MTimeredSpell.h"

class MFlyMagicBase : public MTimeredSpell {
public:
    explicit MFlyMagicBase(const Item* type) : MTimeredSpell(type) { drawLayer = 94; }

    // Sends the spell from the top-left of the view to its cell; the flight
    // comes with the spells.
    void Launch() { launched = true; }
    float damageFactor = 1.0f;
    bool launched = false;
};
