#include "objects/TotemEntity.h"

#include "world/World.h"

void TotemEntity::SlowUpdate(float dt) {
    ItemEntity::SlowUpdate(dt);
    if (house || removed || !CurrentWorld || !CurrentWorld->houses) return;
    const vec2<int> at = GetCell();
    CurrentWorld->houses->StartSearch(false, at.x, at.y);
}
