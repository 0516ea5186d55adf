/*
 * Runs the flight's animations each frame and flags arrival once none is left.
 */
#include "session/FlyingSprite.h"

#include "session/Sprite.h"

FlyingSprite::FlyingSprite(Sprite* picture) : sprite(picture) {}

FlyingSprite::~FlyingSprite() = default;

void FlyingSprite::Update(float dt) {
    UpdateAnimations(dt);
    if (animations.empty()) arrived = true;
}
