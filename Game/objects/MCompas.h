// The compass spell. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MCompas : public ItemEntity {
public:
    explicit MCompas(const Item* type) : ItemEntity(type) {}
};
