// The horn spell that calls the dwarves. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MHorn : public ItemEntity {
public:
    explicit MHorn(const Item* type) : ItemEntity(type) {}
};
