// A world object that runs value animations (colour, scale, offset) and
// carries frame animations drawn over it: objects that fade out or play an
// effect where they stand.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "framework/media/IAnimation.h"
#include "objects/ItemEntity.h"

class AnimatedItemEntity : public ItemEntity, public AnimationContainer {
public:
    explicit AnimatedItemEntity(const Item* type) : ItemEntity(type) {}
    ~AnimatedItemEntity() override;

    // Value animations first, then the object's own update.
    bool Update(float dt) override;
    void UpdateAnimations(float dt) override;
    // Drawn tinted by the container's colour; the attached animations are
    // drawn over it untinted.
    void Render(const vec2<float>& scroll) override;

    // Owned; drawn in order at the object's position.
    std::vector<std::unique_ptr<IAnimation>> attached;
};
