// A hatch of the cave goblins: a building like the others of the settlement.
#pragma once

#include "fauna/CaveGoblinsBuildingEntity.h"

class CaveGoblinsHatchEntity : public CaveGoblinsBuildingEntity {
public:
    explicit CaveGoblinsHatchEntity(const Item* type) : CaveGoblinsBuildingEntity(type) {}
};
