// The game's immediate drawing of textured quads in the world view and the
// HUD: one engine primitive per call, with half-texel insets so that atlas
// neighbours do not bleed in. "Zoomed" multiplies position and size by the
// current zoom; without colours the engine's current colour applies; a
// texture of -1 draws an untextured quad. Angles in degrees.
#pragma once

#include <cstdint>

#include "framework/core/vec2.h"

class engImage;

// Top-left placement.
void DrawImage(bool mirror, int texture, float x, float y, float w, float h, bool zoomed);
// Centred, always zoomed, rotated about the centre.
void DrawImageZoomed(bool mirror, int texture, float cx, float cy, float w, float h, float angle);
// u and v are the caller's; the insets are added to them in place.
void DrawImageRegionZoomed(float u[4], float v[4], bool mirror, int texture, float cx, float cy, float w, float h,
                           float angle);
// Corner colours ARGB: top-left, top-right, bottom-right, bottom-left;
// rotated about the quad's centre.
void DrawImageColored(bool mirror, int texture, float x, float y, float w, float h, bool zoomed, float angle,
                      const uint32_t colors[4]);
// A texture region (u, v from 0 to 1), without rotation or mirror.
void DrawImageRegionColored(int texture, bool zoomed, float x, float y, float w, float h, float uLeft, float vTop,
                            float uRight, float vBottom, const uint32_t colors[4]);
// Centred on (cx, cy), rotated about the pivot; always zoomed, pivot too.
void DrawImagePivot(int texture, float cx, float cy, float pivotX, float pivotY, float w, float h, float angle);
// Loads the image when needed; a null image draws untextured.
void DrawImageResource(const vec2<float>& position, const vec2<float>& size, float angle, engImage* image);
// Four lines in the current colour; always zoomed.
void DrawSquareOutlineZoomed(float x, float y, float side);
