// A trap that hurts what walks into it. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class TrapEntity : public ItemEntity {
public:
    explicit TrapEntity(const Item* type) : ItemEntity(type) {}
};
