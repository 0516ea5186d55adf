// An altar at which a god is called. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class GodAltarEntity : public ItemEntity {
public:
    explicit GodAltarEntity(const Item* type) : ItemEntity(type) {}
};
