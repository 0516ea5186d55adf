#include "world/AnimatedItemEntity.h"

#include "framework/core/Colors.h"
#include "framework/core/GlobalObjects.h"

AnimatedItemEntity::~AnimatedItemEntity() { attached.clear(); }

bool AnimatedItemEntity::Update(float dt) {
    AnimationContainer::UpdateAnimations(dt);
    return ItemEntity::Update(dt);
}

// An update through the container runs the whole object's update.
void AnimatedItemEntity::UpdateAnimations(float dt) { Update(dt); }

void AnimatedItemEntity::Render(const vec2<float>& scroll) {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    if (g_Engine) g_Engine->GetColor(&r, &g, &b, &a);
    const TBaseColor<int> before(r, g, b, a);
    const TBaseColor<int> tinted = TBaseColor<int>::Multiply(before, color);
    if (g_Engine) g_Engine->SetColor(tinted.r, tinted.g, tinted.b, tinted.a);
    ItemEntity::Render(scroll);
    if (g_Engine) g_Engine->SetColor(before.r, before.g, before.b, before.a);
    const vec2<float> at = ItemEntity::position + scroll;
    for (const std::unique_ptr<IAnimation>& animation : attached)
        if (animation) animation->Draw(at, 1.0f, false, 0);
}
