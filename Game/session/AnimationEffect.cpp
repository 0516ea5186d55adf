/*
 * Passes each new position on to the Effecter slot and stops that slot on destruction, unless the
 * slot is negative or no Effecter exists.
 */
#include "session/AnimationEffect.h"

#include "session/Effecter.h"

AnimationEffect::~AnimationEffect() {
    if (effect >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(effect, 0, 0.0f);
}

void AnimationEffect::SetPosition(const vec2<float>& p) {
    AnimationContainer::SetPosition(p);
    if (effect >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->SetPosition(effect, p);
}
