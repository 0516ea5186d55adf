// One item picture painted by a dialog's draw listener over a layout anchor:
// a copy of the resource's sprite, where and in which colour it is drawn,
// and an optional glow that starts after its own delay.
#pragma once

#include <memory>

#include "framework/core/Colors.h"
#include "framework/core/vec2.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/engParticleEmitterRef.h"
#include "session/Sprite.h"

struct ItemIcon {
    // No sprite: the record draws nothing.
    Ref<Sprite> sprite;
    float x = 0.0f;
    float y = 0.0f;
    TBaseColor<int> color{255, 255, 255, 255};
    std::shared_ptr<engParticleEmitterRef> glow;
    // Seconds before the glow starts stepping.
    float glowDelay = 0.0f;
    // The glow's own clock since its last step.
    float glowClock = 0.0f;
};

// Draws the picture of an item slot or craft cell at the point: at its own
// size while its smaller side is under 66 pixels, else shrunk so that side
// is 65, so large pictures fit the slot.
void DrawSlotPicture(Sprite& sprite, const vec2<float>& at, const TBaseColor<int>& color);
