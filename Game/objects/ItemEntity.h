// A world object built from an item definition. For now its definition and
// the cell it stands on.
#pragma once

#include "data/Item.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class ItemEntity : public ReferenceCount {
public:
    explicit ItemEntity(Item* item_ = nullptr) : item(item_) {}
    ItemEntity(const ItemEntity&) = delete;
    ItemEntity& operator=(const ItemEntity&) = delete;

    virtual vec2<int> GetCell() const { return cell; }

    Ref<Item> item;
    vec2<int> cell;
    // Objects that do not hold their cell (carried, flying) are passed over
    // by the cell tests.
    bool occupiesCell = true;
};
