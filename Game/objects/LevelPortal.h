// The portal that leads to the next level. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class LevelPortal : public ItemEntity {
public:
    explicit LevelPortal(const Item* type) : ItemEntity(type) {}
};
