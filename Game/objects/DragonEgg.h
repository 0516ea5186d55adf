// A dragon egg: its skeleton passes through three stages while it
// incubates, then it hatches a little dragon at its cell once fewer dragons
// live than the level allows, trying again every few seconds until then.
// Hatching sets the block under the egg falling. The hatched egg stays.
#pragma once

#include <cstdint>

#include "objects/ItemEntity.h"

class DragonEgg : public ItemEntity {
public:
    static constexpr float RETRY_INTERVAL = 5.0f;
    // The incubation of an egg without a type.
    static constexpr float DEFAULT_HATCH_TIME = 60.0f;
    static constexpr int STAGE_COUNT = 3;
    static constexpr const char* CREATURE = "little_dragon";

    // The incubation is the type's "time" in whole seconds.
    explicit DragonEgg(const Item* type);

    // After the object's update: incubation, then hatching attempts.
    bool Update(float dt) override;
    // Draws the skeleton only, switching it to the animation of the stage
    // ("stage1" to "stage3" of the type) when the stage changed.
    void Render(const vec2<float>& offset) override;
    // The time left and the hatched flag, then the object's block. A time
    // that is no number is refused with a log line.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // 0, 1 or 2 by the share of the incubation passed.
    int CurrentStage() const;

    float hatchTime = DEFAULT_HATCH_TIME;
    float hatchTimeLeft = DEFAULT_HATCH_TIME;
    // Seconds to the next hatching attempt once the incubation is over.
    float retryTimer = 0.0f;
    bool hatched = false;
    // The stage whose animation is set; -1 none yet.
    int32_t shownStage = -1;

private:
    // Hatches when the dragons leave room; true when it did.
    bool TryHatch();
    bool spineTried = false;
};
