// What the lit world draws besides its blocks: the edge-shading masks of the
// neighbour shapes (one per shape row), the cave backgrounds of the underground layers (2 × 2-cell tiles), the day and
// night colour gradient, and the blocks that show light and composites: a
// window, a stone pillar column, a plank bridge row and a two-layer torch
// holder.
#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

// The cell size as a float, so that expressions such as kB / 2 in the shapes below are not cut
// short by integer division.
constexpr float kB = static_cast<float>(kBlockSize);

// A soft dark band along the top side whose depth grows with the row; rows
// from 6 on also shade the top-left corner, from 10 on the left side.
template <int Row>
void EdgeMask(Canvas& c) {
    // The depth restarts every six rows: row 0 gives 6, row 5 gives 16, row 6 is back at 6 and row
    // 13 gives 8. What sets rows 6 to 13 apart from the first six is the extra corner and side
    // shading.
    const float depth = 6.0f + static_cast<float>(Row % 6) * 2.0f;
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        float shade = std::fmax(0.0f, 1.0f - y / depth);
        // Taking the larger of the shades instead of their sum keeps the result within 1 where
        // they overlap. In row 6 the corner reaches 9 units, so at (0, 6), where the top band has
        // faded to 0, it still gives 1 - 6/9, about 0.33.
        if (Row >= 6) shade = std::fmax(shade, std::fmax(0.0f, 1.0f - std::hypot(x, y) / (depth * 1.5f)));
        if (Row >= 10) shade = std::fmax(shade, std::fmax(0.0f, 1.0f - x / depth));
        // The cap of 0.8 keeps even the outermost edge from turning fully to ink; halfway into the
        // band the alpha is 0.4.
        return WithAlpha(palette::Ink, shade * 0.8f);
    });
}

// Rough cave walls: dark rock with lighter veins, or with moss patches.
template <uint32_t Seed, bool Moss>
void CaveWall(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.Paint(0, 0, w, h, [&](float x, float y) {
        // Dividing by the picture's size ties the pattern to the tile and not to its pixels: three
        // noise units span it at any size.
        const float n = Fractal(x / w * 3, y / h * 3, Seed, 4, 3);
        // The noise is clamped first so that the mix never runs past either rock colour.
        Rgba base = Mix(palette::RockDark, palette::Rock, std::fmin(1.0f, std::fmax(0.0f, n)));
        if (Moss) {
            // The shifted seed and finer scale keep the moss from following the rock's own veins.
            // The threshold below gives patches with a hard edge, not a gradual tint.
            const float m = Fractal(x / w * 5, y / h * 5, Seed + 7, 3, 4);
            if (m > 0.62f) base = Mix(base, palette::GrassDark, 0.6f);
        }
        // Darkening comes last so that rock and moss are dimmed alike.
        return Shade(base, -0.35f);
    });
}

// Left to right over a day: night blue, dawn orange, day white, dusk
// orange, night blue again.
void DayNightGradient(Canvas& c) {
    const Rgba night = Hex(0x3a4a8a);
    const Rgba dawn = Hex(0xf0a060);
    const Rgba day = palette::White;
    const float w = c.LogicalWidth();
    c.Paint(0, 0, w, c.LogicalHeight(), [&](float x, float) {
        // Each branch rescales its own stretch of t to 0..1 and ends on the colour the next one
        // starts with, so no seam shows. At x = 64 of 256, t is 0.25 and the colour is a third of
        // the way from dawn to day. Both ends are night, which lets the day wrap round.
        const float t = x / w;
        if (t < 0.2f) return Mix(night, dawn, t / 0.2f);
        if (t < 0.35f) return Mix(dawn, day, (t - 0.2f) / 0.15f);
        if (t < 0.65f) return day;
        if (t < 0.8f) return Mix(day, dawn, (t - 0.65f) / 0.15f);
        return Mix(dawn, night, (t - 0.8f) / 0.2f);
    });
}

void Window(Canvas& c) {
    c.FillRect(0, 0, kB, kB, palette::Stone);
    c.FillRect(6, 6, kB - 12, kB - 12, Hex(0xcfe8f8, 0.7f));
    // The bars go over the pane, and the frame after them, so it covers the bars wherever they
    // meet.
    c.FillRect(kB / 2 - 1, 6, 2, kB - 12, palette::WoodDark);
    c.FillRect(6, kB / 2 - 1, kB - 12, 2, palette::WoodDark);
    c.FillRoundRectRing(5, 5, kB - 10, kB - 10, 1, 1.5f, palette::WoodDark);
}

void PillarTop(Canvas& c) {
    // The shaft starts at 10 while the cap reaches down to 12; the overlap leaves no gap under the
    // cap's rounded corners. The side inset of 8 must match in all pillar pieces, or stacked cells
    // would not line up.
    c.FillRect(8, 10, kB - 16, kB - 10, palette::Stone);
    c.FillRoundRect(2, 2, kB - 4, 10, 2, Shade(palette::Stone, 0.15f));
}

void PillarShaft(Canvas& c) {
    c.FillRect(8, 0, kB - 16, kB, palette::Stone);
    c.FillRect(12, 0, 3, kB, Shade(palette::Stone, 0.2f));
}

void PillarShaftRing(Canvas& c) {
    PillarShaft(c);
    // Two units wider than the shaft on each side, and drawn after it to cover the light stripe.
    c.FillRect(6, kB / 2 - 3, kB - 12, 6, Shade(palette::Stone, -0.2f));
}

void PillarBase(Canvas& c) {
    c.FillRect(8, 0, kB - 16, kB - 10, palette::Stone);
    c.FillRoundRect(2, kB - 12, kB - 4, 10, 2, Shade(palette::Stone, -0.15f));
}

void Plank(Canvas& c, bool leftPost, bool rightPost) {
    // The planks run the full width so that neighbouring cells join without a break.
    c.FillRect(0, 4, kB, 8, palette::Wood);
    c.FillRect(0, 11, kB, 2, palette::WoodDark);
    // Posts start at the plank's top and reach the cell's bottom; the right one mirrors the left,
    // both 2 units in from the edge.
    if (leftPost) c.FillRect(2, 4, 5, kB - 4, palette::WoodDark);
    if (rightPost) c.FillRect(kB - 7, 4, 5, kB - 4, palette::WoodDark);
}

void Bridge(Canvas& c) { Plank(c, true, true); }
void BridgeLeft(Canvas& c) { Plank(c, true, false); }
void BridgeRight(Canvas& c) { Plank(c, false, true); }

void TorchHolder(Canvas& c) {
    c.FillRect(kB / 2 - 3, 14, 6, kB - 14, palette::Iron);
    c.FillRect(kB / 2 - 8, 14, 16, 4, Shade(palette::Iron, -0.2f));
}

void TorchFlame(Canvas& c) {
    // The flame spans 0 to 18, down to the lower edge of the holder's cup at 14 to 18. Moving the
    // cup means moving both ellipses too.
    c.FillEllipse(kB / 2, 9, 6, 9, Hex(0xffc040, 0.9f));
    c.FillEllipse(kB / 2, 11, 3, 5, Hex(0xfff0b0));
}

}  // namespace

// Row, seed and moss are template arguments so that each variant is a function taking just the
// canvas, as the entries need. The number in a mask's path must equal its EdgeMask row.
std::vector<Drawing> LightingDrawings() {
    constexpr int B = kBlockSize;
    return {
        {"gfx/level_tiles/masks/edge0", B, B, Drawing::Files, nullptr, EdgeMask<0>},
        {"gfx/level_tiles/masks/edge1", B, B, Drawing::Files, nullptr, EdgeMask<1>},
        {"gfx/level_tiles/masks/edge2", B, B, Drawing::Files, nullptr, EdgeMask<2>},
        {"gfx/level_tiles/masks/edge3", B, B, Drawing::Files, nullptr, EdgeMask<3>},
        {"gfx/level_tiles/masks/edge4", B, B, Drawing::Files, nullptr, EdgeMask<4>},
        {"gfx/level_tiles/masks/edge5", B, B, Drawing::Files, nullptr, EdgeMask<5>},
        {"gfx/level_tiles/masks/edge6", B, B, Drawing::Files, nullptr, EdgeMask<6>},
        {"gfx/level_tiles/masks/edge7", B, B, Drawing::Files, nullptr, EdgeMask<7>},
        {"gfx/level_tiles/masks/edge8", B, B, Drawing::Files, nullptr, EdgeMask<8>},
        {"gfx/level_tiles/masks/edge9", B, B, Drawing::Files, nullptr, EdgeMask<9>},
        {"gfx/level_tiles/masks/edge10", B, B, Drawing::Files, nullptr, EdgeMask<10>},
        {"gfx/level_tiles/masks/edge11", B, B, Drawing::Files, nullptr, EdgeMask<11>},
        {"gfx/level_tiles/masks/edge12", B, B, Drawing::Files, nullptr, EdgeMask<12>},
        {"gfx/level_tiles/masks/edge13", B, B, Drawing::Files, nullptr, EdgeMask<13>},
        {"gfx/level_tiles/caves/rock", 2 * B, 2 * B, Drawing::Files, nullptr, CaveWall<301, false>},
        {"gfx/level_tiles/caves/rock1", 2 * B, 2 * B, Drawing::Files, nullptr, CaveWall<302, false>},
        {"gfx/level_tiles/caves/moss", 2 * B, 2 * B, Drawing::Files, nullptr, CaveWall<303, true>},
        {"gfx/level_tiles/caves/moss1", 2 * B, 2 * B, Drawing::Files, nullptr, CaveWall<304, true>},
        {"gfx/templates/day_night", 256, 8, Drawing::Plain, nullptr, DayNightGradient},
        {"gfx/level_tiles/blocks/window", B, B, Drawing::Files, nullptr, Window},
        {"gfx/level_tiles/blocks/pillar_top", B, B, Drawing::Files, nullptr, PillarTop},
        {"gfx/level_tiles/blocks/pillar_shaft", B, B, Drawing::Files, nullptr, PillarShaft},
        {"gfx/level_tiles/blocks/pillar_ring", B, B, Drawing::Files, nullptr, PillarShaftRing},
        {"gfx/level_tiles/blocks/pillar_base", B, B, Drawing::Files, nullptr, PillarBase},
        {"gfx/level_tiles/blocks/bridge", B, B, Drawing::Files, nullptr, Bridge},
        {"gfx/level_tiles/blocks/bridge_left", B, B, Drawing::Files, nullptr, BridgeLeft},
        {"gfx/level_tiles/blocks/bridge_right", B, B, Drawing::Files, nullptr, BridgeRight},
        {"gfx/level_tiles/blocks/torch_holder", B, B, Drawing::Files, nullptr, TorchHolder},
        {"gfx/level_tiles/blocks/torch_flame", B, B, Drawing::Files, nullptr, TorchFlame},
    };
}

}  // namespace assets
