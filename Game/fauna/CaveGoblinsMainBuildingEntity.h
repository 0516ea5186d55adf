// The main building of a cave goblin settlement: it shows the settlement's
// skin and, when broken, gives back what the goblins stored in it.
#pragma once

#include "fauna/CaveGoblinsBuildingEntity.h"
#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity;

class CaveGoblinsMainBuildingEntity : public CaveGoblinsBuildingEntity {
public:
    explicit CaveGoblinsMainBuildingEntity(const Item* type);
    ~CaveGoblinsMainBuildingEntity() override;

    // Until it has a skin: the settlement's, chosen now when it has none.
    bool Update(float dt) override;
    // The settlement's stock at its anchor, then the materials twice.
    bool OnBreak() override;

    // The skeleton it is drawn with, made from the type on first use; null
    // without one.
    SpineAnimationEntity* Spine();

    // The building's update chooses one; -1 until then.
    int32_t skin = -1;

private:
    bool spineTried_ = false;
};
