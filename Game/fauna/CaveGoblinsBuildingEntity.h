// The base of the cave goblins' buildings. For now it is built from its
// item type; fighting and health come with the cave goblins.
#pragma once

#include "objects/ItemEntity.h"

class CaveGoblinsBuildingEntity : public ItemEntity {
public:
    explicit CaveGoblinsBuildingEntity(const Item* type) : ItemEntity(type) {}
};
