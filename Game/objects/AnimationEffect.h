// One particle effect driven by value animations: moving the container moves
// the effect, so a move animation carries it along (the lift's arrows).
#pragma once

#include <cstdint>

#include "framework/core/AnimationContainer.h"
#include "framework/core/ReferenceCount.h"
#include "session/Effecter.h"

class AnimationEffect : public ReferenceCount, public AnimationContainer {
public:
    explicit AnimationEffect(int effect_ = -1) : effect(effect_) {}
    AnimationEffect(const AnimationEffect&) = delete;
    AnimationEffect& operator=(const AnimationEffect&) = delete;

    void SetPosition(const vec2<float>& p) override {
        if (effect >= 0)
            if (Effecter* effects = Effecter::PeekInstance()) effects->SetPosition(effect, p);
        position = p;
    }
    vec2<float> GetPosition() override { return position; }

    // The effect's slot in the Effecter; -1 none.
    int32_t effect = -1;
};
