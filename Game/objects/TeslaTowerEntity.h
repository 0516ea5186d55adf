// A tesla tower. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class TeslaTowerEntity : public ItemEntity {
public:
    explicit TeslaTowerEntity(const Item* type) : ItemEntity(type) {}
};
