// An elevator. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class ElevatorEntity : public ItemEntity {
public:
    explicit ElevatorEntity(const Item* type) : ItemEntity(type) {}
};
