// The forest spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "framework/core/vec2.h"
#include "objects/ItemEntity.h"

class MForest : public ItemEntity {
public:
    explicit MForest(const Item* type) : ItemEntity(type) {}

    // Casts the spell of the item type at the cell; the planting comes with
    // the spell's own behaviour.
    static void Cast(const vec2<int>& cell, const Item* type) {
        (void)cell;
        (void)type;
    }
};
