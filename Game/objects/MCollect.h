// The spell that collects resources. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/MTimeredSpell.h"

class MCollect : public ItemEntity {
public:
    explicit MCollect(const Item* type) : ItemEntity(type) {}

    // The cast on a cell; true when the spell took effect.
    static bool Cast(const vec2<int>& cell, const Item* type) {
        return SpellCast::Create<MCollect>(type, cell) != nullptr;
    }
};
