#include "creatures/Battle.h"

#include "world/World.h"

Battle::Battle(World* world_, const std::string& kindName) : AI(world_, kindName) {}

BBox Battle::GetBoundingBox() {
    const float size = world ? static_cast<float>(world->blockSize) : 0.0f;
    return BBox(position, vec2<float>(size, size));
}
