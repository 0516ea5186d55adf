// The crystal of the first biome; at most one in a level. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class Biome1CrystalEntity : public ItemEntity {
public:
    explicit Biome1CrystalEntity(const Item* type) : ItemEntity(type) {}
};
