// The portal spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MPortal : public ItemEntity {
public:
    explicit MPortal(const Item* type) : ItemEntity(type) {}
};
