// A falling parcel holding resources. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class ParcelEntity : public ItemEntity {
public:
    explicit ParcelEntity(const Item* type) : ItemEntity(type) {}

    // Index of the contained resource in the World's resource table.
    int32_t content = 0;
};
