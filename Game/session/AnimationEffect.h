// One particle effect of the Effecter driven by value animations: moving the
// container moves the effect, so a move animation carries it along (the
// lift's arrows, a house's stars). Destroying it stops the effect.
#pragma once

#include <cstdint>

#include "framework/core/AnimationContainer.h"
#include "framework/core/ReferenceCount.h"

class AnimationEffect : public ReferenceCount, public AnimationContainer {
public:
    // Takes over an effect slot already spawned; -1 for none.
    explicit AnimationEffect(int effect_ = -1) : effect(effect_) {}
    AnimationEffect(const AnimationEffect&) = delete;
    AnimationEffect& operator=(const AnimationEffect&) = delete;
    ~AnimationEffect() override;

    void SetPosition(const vec2<float>& p) override;

    // The effect's slot in the Effecter; -1 none.
    int32_t effect = -1;
};
