// The main building of a cave goblin camp.
#pragma once

#include "fauna/CaveGoblinsBuildingEntity.h"

class CaveGoblinsMainBuildingEntity : public CaveGoblinsBuildingEntity {
public:
    explicit CaveGoblinsMainBuildingEntity(const Item* type) : CaveGoblinsBuildingEntity(type) {}

    // The building's update chooses one; -1 until then.
    int32_t skin = -1;
};
