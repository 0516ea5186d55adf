// The spell that collects resources. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MCollect : public ItemEntity {
public:
    explicit MCollect(const Item* type) : ItemEntity(type) {}
};
