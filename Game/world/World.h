// The world of a running level: its block grid and the view onto it. The
// game publishes its world as CurrentWorld; temporary worlds never are.
#pragma once

#include <cstdint>
#include <vector>

#include "data/ResourceType.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World : public ReferenceCount {
public:
    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() override;

    // In game mode the view is kept inside the level; elsewhere any value
    // is stored.
    void SetScroll(float x, float y);

    // World pixels; normally at most 0 on both axes.
    vec2<float> scroll;
    // Size in cells.
    int32_t width = 0;
    int32_t height = 0;
    // Pixels per cell side.
    int32_t blockSize = 0;
    // Screen pixels of the view.
    vec2<int> viewportSize;
    // 1 while a level is played, 0 in the editor.
    int32_t gameMode = 0;
    // The resource table; a record's position is its resource id.
    std::vector<ResourceType> resources;
};

// The current world, or null.
extern World* CurrentWorld;
