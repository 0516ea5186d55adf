// The main portal: the colony's main warehouse. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MainWarehouseEntity : public ItemEntity {
public:
    explicit MainWarehouseEntity(const Item* type) : ItemEntity(type) {}
};
