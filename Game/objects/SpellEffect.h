// A spell's effect in progress, kept by the Game: it advances with the
// frame time, says when it is over, and draws itself over the world.
#pragma once

#include <cstdint>

#include "framework/core/ReferenceCount.h"

class SpellEffect : public ReferenceCount {
public:
    virtual void Update(float dt) = 0;
    // scrollX, scrollY: the World's scroll, without the camera's offset.
    virtual void Draw(float scrollX, float scrollY) = 0;

    // Set once the effect is over; the Game then drops it.
    uint8_t finished = 0;
};
