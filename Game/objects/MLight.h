// The light spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MLight : public ItemEntity {
public:
    explicit MLight(const Item* type) : ItemEntity(type) {}
};
