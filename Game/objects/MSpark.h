// The spark spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MSpark : public ItemEntity {
public:
    explicit MSpark(const Item* type) : ItemEntity(type) {}
};
