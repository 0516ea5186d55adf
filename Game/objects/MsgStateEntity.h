// An object whose state is driven by the messages of other objects (the second form). For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class MsgStateEntity : public ItemEntity {
public:
    explicit MsgStateEntity(const Item* type) : ItemEntity(type) {}
};
