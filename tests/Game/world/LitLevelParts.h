// Pieces of the lit test levels that the drawing oracles build: a light that
// moves, the view, the prism with sea columns at both sides, the deep areas,
// lamps and windows, and glowing drops. Each draws from the seeded random
// sequence in a fixed order, so a level is the same for a seed.
#pragma once

#include <cstdint>

#include "framework/core/Random.h"
#include "objects/DynamicEntity.h"
#include "world/DynamicLighting.h"
#include "world/LevelPrism.h"
#include "world/WorldRecords.h"
#include "world/World.h"
#include "data/Scale.h"

namespace litlevel {

class MovingLight : public DLight {
public:
    MovingLight(int radius, vec2<float> at, TBaseColor3<int> color) : DLight(radius, 0.8f, color), position(at) {}
    vec2<float> GetLightPosition() const override { return position; }
    vec2<float> position;
};

// Cells (x, y) at the view's top left, at the zoom.
inline void ViewAt(World& world, float zoom, int x, int y) {
    Scale::Instance()->factors[0] = zoom;
    Scale::Instance()->index = 0;
    world.UpdateViewport();
    world.scroll = vec2<float>(static_cast<float>(-x * 40), static_cast<float>(-y * 40));
}

// Deep areas: some enclosed, the others lit by their own colour.
inline void RandomCoarseAreas(World& world) {
    for (CoarseCell& coarse : world.coarseCells) {
        coarse.open = static_cast<uint8_t>(RandomBelow(3) != 0);
        coarse.lightColor = 0xff000000u | static_cast<uint32_t>(RandomBelow(0x1000000));
    }
}

// Walls that narrow below the horizon, leaving sea columns at both sides.
inline void SeaPrism(int width, int height, int horizon) {
    LevelPrism* prism = LevelPrism::Instance();
    prism->firstColumn.assign(static_cast<size_t>(height), 0);
    prism->lastColumn.assign(static_cast<size_t>(height), width - 1);
    for (int y = horizon; y < height; ++y) {
        prism->firstColumn[static_cast<size_t>(y)] = 3 + (y - horizon) / 8;
        prism->lastColumn[static_cast<size_t>(y)] = width - 4 - (y - horizon) / 10;
    }
}

// Lamps and, every windowEvery-th, windows, some deep in unrevealed rock,
// seen for the first time while drawing.
inline void ScatterLamps(World& world, int count, int width, int height, int horizon, int maxRadius,
                         int windowEvery) {
    for (int i = 0; i < count; ++i) {
        StaticLight light;
        light.x = RandomRange(0, width - 1);
        light.y = RandomRange(horizon - 2, height - 1);
        light.radius = RandomRange(1, maxRadius);
        light.kind = i % windowEvery == 0 ? STATIC_LIGHT_WINDOW : STATIC_LIGHT_BLOCK;
        light.intensity = 0.4f + 0.1f * static_cast<float>(RandomBelow(8));
        light.color = TBaseColor3<int>(RandomRange(80, 255), RandomRange(80, 255), RandomRange(80, 255));
        light.centreX = static_cast<float>(light.x * 40 + 20);
        light.centreY = static_cast<float>(light.y * 40 + 20);
        world.staticLightRecords.push_back(light);
    }
    world.RebuildStaticLights();
}

// Dropped resources over and around the level; every darkEvery-th does not glow.
inline void ScatterGlowingDrops(World& world, int count, int width, int height, int horizon, int darkEvery) {
    for (int i = 0; i < count; ++i) {
        DynamicEntity* drop = world.CreateDroppedResource(-1, -1);
        drop->scrollGlow = i % darkEvery != 0;
        drop->position = vec2<float>(static_cast<float>(RandomRange(-100, width * 40 + 100)),
                                     static_cast<float>(RandomRange(horizon * 40 - 200, height * 40)));
    }
}

}  // namespace litlevel
