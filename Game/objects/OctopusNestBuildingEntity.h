// The nest of the octopuses. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class OctopusNestBuildingEntity : public ItemEntity {
public:
    explicit OctopusNestBuildingEntity(const Item* type) : ItemEntity(type) {}
};
