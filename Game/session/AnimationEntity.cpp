#include "session/AnimationEntity.h"

#include "framework/core/GlobalObjects.h"
#include "session/DrawFunctions.h"

AnimationEntity::AnimationEntity(Animation* animation_) : animation(animation_) {
    if (animation) removeWhenFinished = animation->remove;
}

AnimationEntity::~AnimationEntity() {
    if (Animator* animator = Animator::PeekInstance()) animator->RemoveEntity(this);
}

void AnimationEntity::Play(bool loop) {
    orderPosition = 0;
    playing = true;
    frameTimer = 0.0f;
    if (animation) animation->continuously = loop;
}

bool AnimationEntity::IsFinished() {
    if (!playing || !animation || animation->order.empty()) return false;
    return orderPosition >= static_cast<int>(animation->order.size()) - 1;
}

void AnimationEntity::Update(float dt) {
    currentEvent.clear();
    if (stopped || !animation || animation->frameRate <= 0) return;
    frameTimer += dt;
    if (frameTimer < 1.0f / static_cast<float>(animation->frameRate)) return;
    frameTimer = 0.0f;
    const int last = static_cast<int>(animation->order.size()) - 1;
    if (orderPosition < last) {
        ++orderPosition;
    } else if (animation->continuously || replay) {
        orderPosition = 0;
        replay = false;
    }
}

int AnimationEntity::CurrentFrame() const {
    if (!animation || orderPosition < 0 || orderPosition >= static_cast<int>(animation->order.size())) return -1;
    return animation->order[static_cast<size_t>(orderPosition)] - 1;
}

void AnimationEntity::Draw(const vec2<float>& position, const vec2<float>& size, float angle, int frameOffset) {
    int frame = CurrentFrame();
    if (frame < 0) return;
    for (AnimationLayer& layer : animation->layers) {
        if (!layer.show || !layer.sprite || layer.frames <= 0) continue;
        const int texture = layer.sprite->GetImageHandle();
        if (texture < 0) continue;
        const int g = (frame % layer.frames + (frameOffset > 0 ? frameOffset % layer.frames : 0)) % layer.frames;
        const float n = static_cast<float>(layer.frames);
        float u[4] = {g / n, (g + 1) / n, (g + 1) / n, g / n};
        float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawImageRegionZoomed(u, v, false, texture, position.x + origin.x, position.y + origin.y, size.x, size.y,
                              angle);
    }
}

void AnimationEntity::Draw(const vec2<float>& pos, float scale, bool mirror, int angle) {
    const int frame = CurrentFrame();
    if (frame < 0 || !g_Engine) return;
    const float s = animation->scale * scale;
    for (AnimationLayer& layer : animation->layers) {
        if (!layer.show || !layer.sprite || layer.frames <= 0) continue;
        const int texture = layer.sprite->GetImageHandle();
        int width = 0;
        int height = 0;
        if (texture < 0 || !g_Engine->GetTextureSize(texture, &width, &height)) continue;
        const int g = frame % layer.frames;
        const float n = static_cast<float>(layer.frames);
        float u[4] = {g / n, (g + 1) / n, (g + 1) / n, g / n};
        float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        DrawImageRegionZoomed(u, v, mirror, texture, pos.x + origin.x, pos.y + origin.y,
                              static_cast<float>(width) / n * s, static_cast<float>(height) * s,
                              static_cast<float>(angle));
    }
}
