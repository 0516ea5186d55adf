// The forest spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MForest : public ItemEntity {
public:
    explicit MForest(const Item* type) : ItemEntity(type) {}
};
