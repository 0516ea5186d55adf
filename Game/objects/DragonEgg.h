// A dragon egg. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class DragonEgg : public ItemEntity {
public:
    explicit DragonEgg(const Item* type) : ItemEntity(type) {}
};
