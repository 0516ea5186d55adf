/*
 * Runs a list of counted animations against the values of their owner. AddAnimation links an
 * animation to the container, and UpdateAnimations takes each one through its delay, start, steps
 * and removal. The link back is a plain pointer, which the destructor clears.
 */
#include "framework/core/AnimationContainer.h"

AnimationContainer::AnimationContainer(const AnimationContainer& other)
    : fadeFlag(other.fadeFlag),
      angle(other.angle),
      scale(other.scale),
      color(other.color),
      position(other.position) {}

// The target keeps its own animations and its idle flag; only the values are replaced.
AnimationContainer& AnimationContainer::operator=(const AnimationContainer& other) {
    fadeFlag = other.fadeFlag;
    angle = other.angle;
    scale = other.scale;
    color = other.color;
    position = other.position;
    return *this;
}

AnimationContainer::~AnimationContainer() {
    // An animation somebody else still holds must not reach back to us.
    for (Ref<AnimationBase>& animation : animations) animation->owner = nullptr;
}

void AnimationContainer::AddAnimation(AnimationBase* animation, float delay, bool paused) {
    if (!animation) return;
    animations.push_back(Ref<AnimationBase>(animation));
    animation->owner = this;
    // OnStart runs before delay and paused are stored, so whatever it writes to them is
    // overwritten. A delay of exactly -1 equals STARTED and prevents a second start on the first
    // update.
    if (delay <= 0.0f) animation->OnStart();
    animation->delay = delay;
    animation->paused = paused;
    idle = false;
}

void AnimationContainer::SetColor(const TBaseColor<int>& c) { color = c; }

TBaseColor<int> AnimationContainer::GetColor() { return color; }

void AnimationContainer::SetScale(float s) { scale = s; }

float AnimationContainer::GetScale() { return scale; }

void AnimationContainer::SetPosition(const vec2<float>& p) { position = p; }

vec2<float> AnimationContainer::GetPosition() { return position; }

void AnimationContainer::SetAngle(float a) { angle = a; }

float AnimationContainer::GetAngle() { return angle; }

void AnimationContainer::UpdateAnimations(float dt) {
    if (animations.empty()) return;
    int i = 0;
    while (i < animations.Size()) {
        // Held for the step: the owner's value operations may change the list.
        const Ref<AnimationBase> current = animations[static_cast<size_t>(i)];
        if (current->paused) {
            ++i;
            continue;
        }
        // A delay of 0.05 with dt 0.02 goes to 0.03, 0.01 and -0.01, so the animation starts in
        // the third call and advances by the full 0.02.
        if (current->delay != AnimationBase::STARTED) current->delay -= dt;
        if (current->delay > 0.0f) {
            ++i;
            continue;
        }
        if (current->delay != AnimationBase::STARTED) {
            current->OnStart();
            current->delay = AnimationBase::STARTED;
        }
        current->Update(dt);
        if (current->IsFinished()) {
            // Update may have changed the list, so i can point at another animation. It is then
            // searched for, and a negative index means it is already gone.
            const bool inPlace = i < animations.Size() && animations[static_cast<size_t>(i)] == current;
            const int at = inPlace ? i : animations.IndexOf(current);
            if (at >= 0) {
                RemoveRefSwap(animations, at);
                if (animations.empty()) idle = true;
                // The last animation now sits at i and has not run yet.
                if (at == i) continue;
            }
        }
        ++i;
    }
}

bool AnimationContainer::IsAnimating() const {
    for (const Ref<AnimationBase>& animation : animations)
        if (!animation->paused) return true;
    return false;
}
