#include "world/World.h"

#include <cmath>

#include "data/Scale.h"

World* CurrentWorld = nullptr;

World::~World() {
    if (CurrentWorld == this) CurrentWorld = nullptr;
}

void World::SetScroll(float x, float y) {
    scroll = vec2<float>(x, y);
    if (!gameMode) return;
    if (scroll.x > 0.0f) scroll.x = 0.0f;
    if (scroll.y > 0.0f) scroll.y = 0.0f;
    const float zoom = Scale::Instance()->GetZoom();
    const float viewWidth = std::floor(static_cast<float>(viewportSize.x) / zoom + 0.5f);
    const float viewHeight = std::floor(static_cast<float>(viewportSize.y) / zoom + 0.5f);
    // A level smaller than the view gets a positive minimum, which wins.
    const float minX = -(static_cast<float>(blockSize * width) - viewWidth);
    const float minY = -(static_cast<float>(blockSize * height) - viewHeight);
    if (scroll.x < minX) scroll.x = minX;
    if (scroll.y < minY) scroll.y = minY;
}
