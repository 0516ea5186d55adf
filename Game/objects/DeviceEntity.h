// A device the dwarves operate. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class DeviceEntity : public ItemEntity {
public:
    explicit DeviceEntity(const Item* type) : ItemEntity(type) {}
};
