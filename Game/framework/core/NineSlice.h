// Framed interface images drawn from a texture cut into nine parts: four
// corners that keep their size, and four edges and a centre that fill the
// remaining space by tiling or stretching their source strip.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/DrawHelper.h"
#include "framework/core/vec2.h"

struct NineSliceSpec {
    // Bits of the parts to build; the corners follow from the edges.
    static constexpr int32_t PART_TOP = 1;
    static constexpr int32_t PART_BOTTOM = 2;
    static constexpr int32_t PART_LEFT = 4;
    static constexpr int32_t PART_RIGHT = 8;
    static constexpr int32_t PART_CENTRE = 16;

    int32_t parts = 0;
    // Non-zero stretches edges and centre; zero tiles them.
    int32_t stretch = 0;
    // Texels of the source's columns and rows.
    int32_t left = 0;
    int32_t top = 0;
    int32_t middleWidth = 0;
    int32_t middleHeight = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Appends the quads of a frame of size (width, height) centred on the
// origin, y down, each with texture -1. False, with nothing added, when the
// engine does not know the texture.
bool BuildNineSliceQuads(int texture, const NineSliceSpec& layout, const vec2<float>& size,
                         std::vector<QuadVertices>& out);

// One quad over position .. position + size showing the source rectangle
// (texels) of a texture of textureSize texels.
void AddStretchedQuad(const vec2<float>& position, const vec2<float>& size,
                      const vec2<float>& sourcePosition, const vec2<float>& sourceSize,
                      const vec2<float>& textureSize, std::vector<QuadVertices>& out);
