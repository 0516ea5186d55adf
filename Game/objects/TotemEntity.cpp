#include "objects/TotemEntity.h"

#include "world/World.h"

void TotemEntity::TickSecond(float dt) {
    ItemEntity::TickSecond(dt);
    if (house || removed || !CurrentWorld || !CurrentWorld->houses) return;
    const vec2<int> at = GetCell();
    CurrentWorld->houses->StartSearch(false, at.x, at.y);
}
