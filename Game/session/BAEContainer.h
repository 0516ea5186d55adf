// The block animation effects of the level by cell (shakes and the like).
// For now what drawing reads of them: the effects at a cell, each with its
// flag and offset; the effects' life comes with the block effects.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/vec2.h"

struct BlockEffectOffset {
    // 1 moves the background, 2 the cell and its foreground.
    uint8_t flags = 0;
    vec2<float> offset;
};

class BAEContainer {
public:
    // Null when the cell has none.
    const std::vector<BlockEffectOffset>* EffectsAt(int cellIndex) const {
        auto it = byCell.find(cellIndex);
        return it == byCell.end() || it->second.empty() ? nullptr : &it->second;
    }

    // The effects' life comes with the block effects.
    void Update(float dt) { (void)dt; }

    std::map<int, std::vector<BlockEffectOffset>> byCell;
};
