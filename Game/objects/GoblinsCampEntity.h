// A goblin camp. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "objects/ItemEntity.h"

class GoblinsCampEntity : public ItemEntity {
public:
    explicit GoblinsCampEntity(const Item* type) : ItemEntity(type) {}
};
