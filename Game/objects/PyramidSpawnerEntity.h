// The spawner inside a pyramid. The level generator tells it the width of
// the treasure chamber and the box of the pyramid's buried base; its
// behaviour comes with its own subsystem.
#pragma once

#include <cstdint>

#include "objects/ItemEntity.h"

class PyramidSpawnerEntity : public ItemEntity {
public:
    explicit PyramidSpawnerEntity(const Item* type) : ItemEntity(type) {}

    // The chamber's width in cells; the box as left column, top row, width
    // and height.
    void SetTreasury(int width, int left, int top, int boxWidth, int boxHeight) {
        treasuryWidth = width;
        box[0] = left;
        box[1] = top;
        box[2] = boxWidth;
        box[3] = boxHeight;
    }

    int32_t treasuryWidth = 0;
    int32_t box[4] = {};
};
