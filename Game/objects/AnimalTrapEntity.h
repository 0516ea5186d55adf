// A trap that catches animals. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class AnimalTrapEntity : public ItemEntity {
public:
    explicit AnimalTrapEntity(const Item* type) : ItemEntity(type) {}
};
