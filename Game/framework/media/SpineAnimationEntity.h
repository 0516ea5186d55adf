// A playing skeletal animation: one skeleton with its animation state.
#pragma once

#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity : public ReferenceCount {
public:
    SpineAnimationEntity() = default;
    SpineAnimationEntity(const SpineAnimationEntity&) = delete;
    SpineAnimationEntity& operator=(const SpineAnimationEntity&) = delete;

    // Advances the animation by dt; force advances it even while nothing
    // reports it visible.
    virtual void Update(bool force, float dt);
};
