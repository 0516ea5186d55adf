// The game's immediate drawing of textured quads in the world view: centred
// quads scaled by the current zoom, with half-texel insets so that atlas
// neighbours do not bleed in.
#pragma once

#include <cstdint>

// A texture of -1 draws an untextured quad. Angles in degrees.
void DrawImageZoomed(bool mirror, int texture, float cx, float cy, float w, float h, float angle);
// u and v are the caller's; the insets are added to them in place.
void DrawImageRegionZoomed(float u[4], float v[4], bool mirror, int texture, float cx, float cy, float w, float h,
                           float angle);
// Top-left placement; zoomed multiplies position and size by the zoom.
// Corner colours ARGB: top-left, top-right, bottom-right, bottom-left.
void DrawImageColored(bool mirror, int texture, float x, float y, float w, float h, bool zoomed, float angle,
                      const uint32_t colors[4]);
// A texture region (u, v from 0 to 1), without rotation or mirror.
void DrawImageRegionColored(int texture, bool zoomed, float x, float y, float w, float h, float uLeft, float vTop,
                            float uRight, float vBottom, const uint32_t colors[4]);
