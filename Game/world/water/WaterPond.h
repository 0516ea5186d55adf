// A pond: a connected body of water cells of at least a minimum level, as
// fish and other pond dwellers see it. Made by Water::CollectPonds or built
// from one cell with Fill.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class Water;

class BlockWaterPond : public ReferenceCount {
public:
    explicit BlockWaterPond(Water* water);
    ~BlockWaterPond() override;
    BlockWaterPond(const BlockWaterPond&) = delete;
    BlockWaterPond& operator=(const BlockWaterPond&) = delete;

    // Rebuilt by a flood from the start cell over the cells of at least the
    // level (left, right, below, above); false, and empty with a zero box,
    // when the start cell is below it. Next to the island the sea's rows
    // count as full, so a pond touching the sea grows into them.
    bool Fill(const vec2<int>& start, int minimumLevel);
    bool Contains(int x, int y) const;

    std::vector<vec2<int>> cells;
    // Held, so a pond kept past its level never reads a freed Water.
    Ref<Water> owner;
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
};
