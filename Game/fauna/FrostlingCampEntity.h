// A frostling camp. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class FrostlingCampEntity : public ItemEntity {
public:
    explicit FrostlingCampEntity(const Item* type) : ItemEntity(type) {}
};
