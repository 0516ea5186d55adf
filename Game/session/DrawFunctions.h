// The game's immediate drawing of textured quads in the world view: centred
// quads scaled by the current zoom, with half-texel insets so that atlas
// neighbours do not bleed in.
#pragma once

// A texture of -1 draws an untextured quad. Angles in degrees.
void DrawImageZoomed(bool mirror, int texture, float cx, float cy, float w, float h, float angle);
// u and v are the caller's; the insets are added to them in place.
void DrawImageRegionZoomed(float u[4], float v[4], bool mirror, int texture, float cx, float cy, float w, float h,
                           float angle);
