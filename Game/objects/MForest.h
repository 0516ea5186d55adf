// The forest spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "framework/core/vec2.h"
#include "objects/MTimeredSpell.h"

class MForest : public ItemEntity {
public:
    explicit MForest(const Item* type) : ItemEntity(type) {}

    // Plants the forest of the item type around the cell; quiet skips the
    // player's checks and the sound. True when a tree was planted.
    static bool Cast(const Item* type, const vec2<int>& cell, bool quiet) {
        (void)quiet;
        return SpellCast::Create<MForest>(type, cell) != nullptr;
    }
};
