/*
 * Ties value animations to a world object's update and drawing: either update entry point advances
 * both, and the attached animations are drawn after the object.
 */
#include "world/AnimatedItemEntity.h"

#include "framework/core/Colors.h"
#include "framework/core/GlobalObjects.h"
#include "objects/ItemLooks.h"

AnimatedItemEntity::~AnimatedItemEntity() { attached.clear(); }

bool AnimatedItemEntity::Update(float dt) {
    // The qualified call bypasses the override below, which would call Update again without end.
    AnimationContainer::UpdateAnimations(dt);
    return ItemEntity::Update(dt);
}

// An update through the container runs the whole object's update.
void AnimatedItemEntity::UpdateAnimations(float dt) { Update(dt); }

void AnimatedItemEntity::Render(const vec2<float>& scroll) {
    {
        const ItemTint tint(color);
        ItemEntity::Render(scroll);
    }
    const vec2<float> at = ItemEntity::position + scroll;
    for (const std::unique_ptr<IAnimation>& animation : attached)
        if (animation) animation->Draw(at, 1.0f, false, 0);
}
