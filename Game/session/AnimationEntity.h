// A playing frame animation of the animator's layered cut-out animations.
#pragma once

#include "framework/core/ReferenceCount.h"

class AnimationEntity : public ReferenceCount {
public:
    AnimationEntity() = default;
    AnimationEntity(const AnimationEntity&) = delete;
    AnimationEntity& operator=(const AnimationEntity&) = delete;

    virtual void Update(float dt);
};
