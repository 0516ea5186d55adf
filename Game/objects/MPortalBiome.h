// The portal spell that leads to a biome. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MPortalBiome : public ItemEntity {
public:
    explicit MPortalBiome(const Item* type) : ItemEntity(type) {}
};
