// An object switched by the messages of other objects. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MsgControlledEntity : public ItemEntity {
public:
    explicit MsgControlledEntity(const Item* type) : ItemEntity(type) {}
};
