// A hatch of the cave goblins. For now it is built from its item type;
// its behaviour comes with its own subsystem.
#pragma once

#include "fauna/CaveGoblinsBuildingEntity.h"

class CaveGoblinsHatchEntity : public CaveGoblinsBuildingEntity {
public:
    explicit CaveGoblinsHatchEntity(const Item* type) : CaveGoblinsBuildingEntity(type) {}
};
