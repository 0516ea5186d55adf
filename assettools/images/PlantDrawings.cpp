// The wild growth of a level: the creeping plant and predator plant blocks
// (the predator's skeleton parts are with the other skeletons), the five
// crystals and mushrooms and the pumpkin.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

// Paints the block pictures as flat shapes laid back to front, so that later fills cover the
// joints of earlier ones. PlantDrawings returns the list that ties each file name to its drawing
// function; the crystals share one function and so do the mushrooms, with the colour passed in.
// Shapes that stand on the floor measure their height up from kB, the cell's bottom edge, because
// y grows downwards.
constexpr float kB = static_cast<float>(kBlockSize);
constexpr Rgba kVine = Hex(0x3f7a2c);
constexpr Rgba kVineDark = Hex(0x24501a);
constexpr Rgba kMaw = Hex(0x8a2038);
constexpr Rgba kMawDark = Hex(0x561024);

// Tendrils hanging across the cell with a few leaves.
void Creepers(Canvas& c) {
    using namespace palette;
    // Even strands lean 3 units left, odd ones 3 right. The leaves keep to the strand's upper x,
    // not its slant, and sit 2 units lower on each next strand: y 8, 20, 32 on the first, 14, 26,
    // 38 on the last.
    for (int i = 0; i < 4; ++i) {
        const float x = 5.0f + 10.0f * static_cast<float>(i);
        c.Line(x, 0, x + (i % 2 ? 3.0f : -3.0f), kB, 2.0f, i % 2 ? kVineDark : kVine);
        for (int k = 0; k < 3; ++k) {
            const float y = 8.0f + 12.0f * static_cast<float>(k) + static_cast<float>(i * 2);
            c.FillEllipse(x + (k % 2 ? 3.5f : -3.5f), y, 3.5f, 2.0f, k % 2 ? Grass : GrassDark);
        }
    }
}

// A closed bud on its stem: the predator as the world draws it from afar.
void PredatorBlock(Canvas& c) {
    c.FillRect(kB / 2 - 2, kB / 2, 4, kB / 2, kVineDark);
    c.FillEllipse(kB / 2 - 7, kB - 8, 7, 3, kVine);
    c.FillEllipse(kB / 2 + 7, kB - 10, 7, 3, kVine);
    // The bud must follow the stem to hide its top: the ink reaches 9 units below the point where
    // the stem starts.
    c.FillEllipse(kB / 2, kB / 2 - 4, 11, 13, palette::Ink);
    c.FillEllipse(kB / 2, kB / 2 - 4, 10, 12, kMaw);
    c.Line(kB / 2, kB / 2 - 15, kB / 2, kB / 2 + 7, 1.5f, kMawDark);
}

// A cluster of prisms standing on the cell's floor.
void Crystals(Canvas& c, Rgba colour, bool needles) {
    const float widths[] = {5, 7, 4};
    const float heights[] = {needles ? 26.0f : 16.0f, needles ? 32.0f : 22.0f, needles ? 20.0f : 12.0f};
    const float xs[] = {11, 20, 28};
    // Neighbours overlap by 3 units (6 to 16, then 13 to 27), so the order decides which prism
    // stands in front.
    for (int i = 0; i < 3; ++i) {
        const float x = xs[i], w = widths[i], h = heights[i];
        c.FillPolygon({{x - w, kB}, {x - w, kB - h + w}, {x, kB - h}, {x + w, kB - h + w}, {x + w, kB}}, palette::Ink);
        c.FillPolygon({{x - w + 1, kB}, {x - w + 1, kB - h + w}, {x, kB - h + 1.5f}, {x, kB}}, Shade(colour, 0.3f));
        c.FillPolygon({{x, kB}, {x, kB - h + 1.5f}, {x + w - 1, kB - h + w}, {x + w - 1, kB}}, colour);
    }
}
// Stalks with round caps, spotted.
void Mushrooms(Canvas& c, Rgba cap) {
    const float xs[] = {13, 26};
    const float sizes[] = {9, 7};
    for (int i = 0; i < 2; ++i) {
        // The height follows the cap's size: r = 9 puts the cap's middle 19.8 units above the
        // floor, r = 7 puts it 15.4.
        const float x = xs[i], r = sizes[i], top = kB - 2.2f * r;
        c.FillRect(x - r * 0.3f, top, r * 0.6f, kB - top, Shade(palette::Sand, 0.2f));
        c.FillEllipse(x, top, r + 1, r * 0.7f + 1, palette::Ink);
        c.FillEllipse(x, top, r, r * 0.7f, cap);
        c.FillCircle(x - r * 0.4f, top - r * 0.2f, r * 0.18f, Shade(cap, 0.5f));
        c.FillCircle(x + r * 0.35f, top - r * 0.1f, r * 0.14f, Shade(cap, 0.5f));
    }
}
void Pumpkin(Canvas& c) {
    const Rgba orange = Hex(0xe07818);
    c.FillEllipse(kB / 2, kB - 13, 16, 12, palette::Ink);
    c.FillEllipse(kB / 2, kB - 13, 15, 11, orange);
    c.FillEllipse(kB / 2, kB - 13, 6, 11, Shade(orange, 0.15f));
    // At 8 units off the middle the orange reaches about 9.3 up and down and the ink about 10.4,
    // so a groove of 10 ends inside the rim.
    c.Line(kB / 2 - 8, kB - 23, kB / 2 - 8, kB - 3, 0.8f, Shade(orange, -0.35f));
    c.Line(kB / 2 + 8, kB - 23, kB / 2 + 8, kB - 3, 0.8f, Shade(orange, -0.35f));
    c.FillRect(kB / 2 - 1.5f, kB - 29, 3, 6, palette::WoodDark);
}

}  // namespace

std::vector<Drawing> PlantDrawings() {
    constexpr int B = kBlockSize;
    // A drawing entry is called with just a Canvas, so the lambdas fix the colour and the needle
    // flag.
    return {
        {"gfx/level_tiles/blocks/creep_plants", B, B, Drawing::Files, nullptr, Creepers},
        {"gfx/level_tiles/blocks/predator", B, B, Drawing::Files, nullptr, PredatorBlock},
        {"gfx/level_tiles/blocks/quartz", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Crystals(c, Hex(0xe8eef8), false); }},
        {"gfx/level_tiles/blocks/pink_crystal", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Crystals(c, Hex(0xf070b8), false); }},
        {"gfx/level_tiles/blocks/needle_crystal", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Crystals(c, Hex(0x60d8e8), true); }},
        {"gfx/level_tiles/blocks/grey_mushroom", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Mushrooms(c, Hex(0x9a9a9a)); }},
        {"gfx/level_tiles/blocks/pink_mushroom", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Mushrooms(c, Hex(0xe060a0)); }},
        {"gfx/level_tiles/blocks/pumpkin", B, B, Drawing::Files, nullptr, Pumpkin},
    };
}

}  // namespace assets
