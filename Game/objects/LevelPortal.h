// The portal that leads to the next level. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include <algorithm>
#include <vector>

#include "objects/ItemEntity.h"

class LevelPortal : public ItemEntity {
public:
    explicit LevelPortal(const Item* type) : ItemEntity(type) {}

    // Whether the portal still waits for an item of that resource.
    bool NeedsItem(int resource) const {
        return std::find(neededItems.begin(), neededItems.end(), resource) != neededItems.end() &&
               std::find(items.begin(), items.end(), resource) == items.end();
    }
    void AddItem(int resource) { items.push_back(resource); }

    // What the portal needs to open, and what it received.
    std::vector<int32_t> neededItems;
    std::vector<int32_t> items;
    // Its opening animation comes with its subsystem.
    void Open() { opened = true; }
    bool opened = false;
};
