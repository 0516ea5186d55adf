// The spawner inside a pyramid. The level generator tells it the width of
// the treasure chamber and the box of the pyramid's buried base; while it
// stands unbroken no magic works inside its pyramid. Its garrison comes with
// its own subsystem.
#pragma once

#include <cstdint>

#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class PyramidSpawnerEntity : public ItemEntity, public CacheContainer<PyramidSpawnerEntity> {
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

    // The cell lies within three cells of a pyramid block of an unbroken
    // spawner's pyramid.
    static bool IsInPyramid(const vec2<int>& cell);

    int32_t treasuryWidth = 0;
    int32_t box[4] = {};
    uint8_t broken = 0;
};
