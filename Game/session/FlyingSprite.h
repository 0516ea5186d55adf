// A picture on its way from the world to the HUD. Its own value animations
// carry it (offset, angle, scale), so the shared picture of the resource
// keeps no state of one flight; it has arrived once they have all run out.
#pragma once

#include "framework/core/AnimationContainer.h"
#include "framework/core/ReferenceCount.h"

class Sprite;

class FlyingSprite : public ReferenceCount, public AnimationContainer {
public:
    // Takes a count of the picture; null flies without one.
    explicit FlyingSprite(Sprite* picture);
    ~FlyingSprite() override;
    FlyingSprite(const FlyingSprite&) = delete;
    FlyingSprite& operator=(const FlyingSprite&) = delete;

    void Update(float dt);

    Ref<Sprite> sprite;
    bool arrived = false;
};
