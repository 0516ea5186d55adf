// The god of the caves. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class CaveGodEntity : public ItemEntity {
public:
    explicit CaveGodEntity(const Item* type) : ItemEntity(type) {}
};
