// The spawner inside a pyramid. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class PyramidSpawnerEntity : public ItemEntity {
public:
    explicit PyramidSpawnerEntity(const Item* type) : ItemEntity(type) {}
};
