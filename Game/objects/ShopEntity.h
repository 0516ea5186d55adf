// The shop. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class ShopEntity : public ItemEntity {
public:
    explicit ShopEntity(const Item* type) : ItemEntity(type) {}
};
