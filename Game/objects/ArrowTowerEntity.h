// A tower that shoots arrows. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class ArrowTowerEntity : public ItemEntity {
public:
    explicit ArrowTowerEntity(const Item* type) : ItemEntity(type) {}
};
