// Caves and the biome planet's camps: stalactites and stalagmites, hanging
// roots, the dragon cave's bones, nest and idol, obsidian, lianas, the frozen
// ring's ice, mine posts, rails and trolleys, ice platforms and scaffolds,
// the elves' fence, torch, flag and shield, and the camp's crystal, tower and
// hut.
#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

// Float twin of kBlockSize, so kB / 2 keeps its fraction. Coordinates start at the top left with y
// growing downwards: 0 is the ceiling, kB the floor.
constexpr float kB = static_cast<float>(kBlockSize);
// Shared by the ice posts, platforms, staging and frozen liana, so a change recolours them
// together.
constexpr Rgba kIce = Hex(0xa8d8f0);
constexpr Rgba kIceDeep = Hex(0x5f9cc8);
constexpr Rgba kLeaf = Hex(0x4f8a3a);
constexpr Rgba kObsidian = Hex(0x221c2c);
constexpr Rgba kElfCloth = Hex(0x3f7fb0);

// Earth broken by noise, as the ground blocks are.
void Earthy(Canvas& c, uint32_t seed) {
    using namespace palette;
    // Dividing by kB before scaling gives five noise units across the cell at any block size. The
    // last argument equals that scale, as in the other Fractal calls (4 and 4, 3 and 3).
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = Fractal(x / kB * 5, y / kB * 5, seed, 3, 5);
        // The cap holds the weight at 1: n = 0.5 gives 0.8, and from 0.625 upwards the result is
        // plain Earth.
        return Mix(EarthDark, Earth, std::fmin(1.0f, n * 1.6f));
    });
}

// A cone of earth from the ceiling (down) or the floor (up), drawn over the
// cell's own earth.
void Spike(Canvas& c, bool down, uint32_t seed) {
    // Must come first, as it fills the whole cell and would hide the cone.
    Earthy(c, seed);
    // Only y depends on the direction, so both spikes share their x positions. The tip stops 2
    // units short of the far edge.
    const float tip = down ? kB - 2 : 2;
    const float base = down ? 0 : kB;
    c.FillPolygon({{8, base}, {kB - 8, base}, {kB / 2 + 2, tip}}, Shade(palette::Clay, -0.1f));
    // Repaints the left side in a second tone to give the cone volume. It shares the corner at x =
    // 8, so move both polygons together.
    c.FillPolygon({{8, base}, {kB / 2 - 2, base}, {kB / 2 + 1, tip}}, Shade(palette::Clay, 0.15f));
}

void HangingRoots(Canvas& c) {
    Earthy(c, 91);
    // The seed is fixed and the roots draw from one sequence in turn, so an extra Uniform call
    // shifts every root after it.
    Sequence random(92);
    for (int i = 0; i < 5; ++i) {
        float x = random.Uniform(5, kB - 5);
        float y = kB * 0.5f;
        // Each step adds at least 4 to y, so the walk ends. The last segment may run up to 7 units
        // past kB, which carries the root to the cell's edge instead of stopping short.
        while (y < kB) {
            const float nx = x + random.Uniform(-3, 3);
            const float ny = y + random.Uniform(4, 7);
            c.Line(x, y, nx, ny, 1.6f, Hex(0xc89868));
            x = nx;
            y = ny;
        }
    }
}

// Paints no background, unlike the spikes and roots, so the bones are laid on the canvas as it
// comes.
void Bones(Canvas& c) {
    const Rgba bone = Hex(0xe8e0c8);
    // The two circles below sit on this line's end points and have to move with it.
    c.Line(4, kB - 6, kB - 6, kB - 10, 3.0f, bone);
    c.FillCircle(4, kB - 6, 3, bone);
    c.FillCircle(kB - 6, kB - 10, 3, bone);
    // Ribs start at x = 12, 19 and 26, each leaning 3 to the right and rising 9.
    for (int i = 0; i < 3; ++i) c.Line(12 + i * 7, kB - 9, 15 + i * 7, kB - 18, 2.0f, Shade(bone, -0.1f));
}

void Nest(Canvas& c) {
    // Drawn back to front: the bowl, then twigs across it, then the two ovals that cover the
    // twigs.
    c.FillEllipse(kB / 2, kB - 9, kB / 2 - 1, 8, palette::WoodDark);
    Sequence random(93);
    for (int i = 0; i < 10; ++i) {
        const float x = random.Uniform(2, kB - 2);
        // Twig ends lie 4 to 14 above the floor, within the bowl's height of 1 to 17.
        c.Line(x - 6, kB - random.Uniform(4, 14), x + 6, kB - random.Uniform(4, 14), 1.2f, palette::Wood);
    }
    // Both ovals end at the same height, kB - 8 (-16 + 8 and -15 + 7), so they appear to rest on
    // one level inside the bowl.
    c.FillEllipse(kB / 2 - 6, kB - 16, 6, 8, Hex(0xd8c8a0));
    c.FillEllipse(kB / 2 + 7, kB - 15, 5, 7, Hex(0xc8b890));
}

void Idol(Canvas& c) {
    const Rgba stone = Hex(0x7a8a6a);
    // Spans x = 11 to kB - 11, the same width as the base of the pointed cap below. The features
    // mirror about kB / 2: the left eye covers 14 to 18, the right kB - 18 to kB - 14.
    c.FillRoundRect(11, 8, kB - 22, kB - 10, 4, stone);
    c.FillRect(14, 15, 4, 4, Hex(0xe8a030));
    c.FillRect(kB - 18, 15, 4, 4, Hex(0xe8a030));
    c.FillRect(15, 26, kB - 30, 3, Shade(stone, -0.45f));
    c.FillPolygon({{11, 8}, {kB / 2, 1}, {kB - 11, 8}}, Shade(stone, 0.2f));
}

void Obsidian(Canvas& c) {
    c.Paint(0, 0, kB, kB, [](float x, float y) {
        const float n = Fractal(x / kB * 4, y / kB * 4, 94, 3, 4);
        return Mix(kObsidian, Hex(0x4a3c5c), n);
    });
    Sequence random(95);
    for (int i = 0; i < 3; ++i) {
        const float x = random.Uniform(6, kB - 6);
        const float y = random.Uniform(6, kB - 6);
        // Partly transparent, so the noise shows through the streak.
        c.Line(x, y, x + random.Uniform(-8, 8), y + random.Uniform(-8, 8), 1.0f, Hex(0x9a88c0, 0.7f));
    }
}

// Only the colour is a parameter. With the seed fixed, the green and frozen lianas get the same
// strands and leaves.
void Liana(Canvas& c, Rgba colour) {
    Sequence random(96);
    for (int strand = 0; strand < 3; ++strand) {
        // Strands start at x = 8, 20 and 32, then wander by up to 2 units a step.
        float x = 8 + strand * 12.0f;
        for (float y = 0; y < kB; y += 5) {
            const float nx = x + random.Uniform(-2, 2);
            c.Line(x, y, nx, y + 5, 1.5f, colour);
            // With y going 0, 5, 10, this puts a leaf on every other segment. The test depends on
            // the step: with steps of 4, leaves would come only at 0, 20, 40. The cast is needed
            // because % takes integers.
            if (static_cast<int>(y) % 10 == 0) c.FillEllipse(nx + 2, y + 3, 3, 1.6f, Shade(colour, 0.2f));
            x = nx;
        }
    }
}

// Serves the three frozen ring tiles and the ice base, which differ only in tone and seed.
void FrozenIce(Canvas& c, Rgba tone, uint32_t seed) {
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = Fractal(x / kB * 3, y / kB * 3, seed, 3, 3);
        return Mix(Shade(tone, -0.2f), tone, n);
    });
    // Drawn after the fill, which would cover it. The darker edge sets each block apart from its
    // neighbours.
    c.FillRoundRectRing(0.5f, 0.5f, kB - 1, kB - 1, 3, 1.0f, Shade(tone, -0.3f));
}

// A mine post of ice or wood, with a rail across it and its end pieces, or
// a trolley on the rail.
void Post(Canvas& c, bool ice) {
    const Rgba post = ice ? kIce : palette::Wood;
    // Runs the full height, so posts in stacked cells join into one.
    c.FillRect(kB / 2 - 4, 0, 8, kB, post);
    c.FillRect(kB / 2 - 4, 0, 2, kB, Shade(post, 0.2f));
    c.FillRect(2, 2, kB - 4, 5, Shade(post, -0.2f));
}

void PostEnd(Canvas& c, bool ice, bool left) {
    const Rgba post = ice ? kIce : palette::Wood;
    // The post stands 4 units in from its own side: x = 4 to 12 on the left, kB - 12 to kB - 4 on
    // the right.
    const float x = left ? 4 : kB - 12;
    c.FillRect(x, 0, 8, kB, post);
    // The beam runs from the post's outer side to the opposite cell edge: 4 to kB for the left
    // piece, 0 to kB - 4 for the right.
    c.FillRect(left ? x : 0, 2, left ? kB - x : x + 8, 5, Shade(post, -0.2f));
}

// Part 1 is the left end, 2 the right end, and other values give the full width. It clears
// nothing, so it can be laid over a post or trolley.
void Rail(Canvas& c, int part) {
    const Rgba iron = Hex(0x8a8c94);
    const float from = part == 1 ? 10 : 0;
    const float to = part == 2 ? kB - 10 : kB;
    c.FillRect(from, kB - 8, to - from, 3, iron);
    // Sleepers fall at 3, 13, 23 and so on. The left end starts at 10 + 3 = 13, on the same grid,
    // because the trim equals the spacing; change both together.
    for (float x = from + 3; x < to; x += 10) c.FillRect(x, kB - 5, 4, 5, palette::WoodDark);
}

void Trolley(Canvas& c) {
    const Rgba body = Hex(0x6a5a48);
    c.FillRect(6, 12, kB - 12, 16, body);
    c.FillRect(6, 12, kB - 12, 3, Shade(body, 0.25f));
    c.FillCircle(12, kB - 9, 5, palette::Ink);
    c.FillCircle(kB - 12, kB - 9, 5, palette::Ink);
    // Comes last so that the rail passes in front of the wheels, which reach down to kB - 4, below
    // the rail's top at kB - 8.
    Rail(c, 0);
}

void Platform(Canvas& c, int part) {
    // Either end piece is 3 units narrower: part 1 covers 3 to kB, part 2 covers 0 to kB - 3.
    c.FillRoundRect(part == 1 ? 3 : 0, 0, kB - (part ? 3 : 0), 10, 3, kIce);
    c.FillRect(0, 8, kB, 2, kIceDeep);
    // Icicles hang from the slab's underside at y = 10, one every 12 units.
    for (float x = 6; x < kB; x += 12) c.FillPolygon({{x, 10}, {x + 4, 10}, {x + 2, 17}}, kIce);
}

void Staging(Canvas& c, bool top) {
    c.FillRect(6, 0, 4, kB, kIceDeep);
    c.FillRect(kB - 10, 0, 4, kB, kIceDeep);
    // Rungs span 6 to kB - 6, exactly the outer sides of the two uprights.
    for (float y = 6; y < kB; y += 12) c.FillRect(6, y, kB - 12, 3, kIce);
    if (top) c.FillRect(2, 0, kB - 4, 5, kIce);
}

void Fence(Canvas& c) {
    const Rgba wood = Hex(0x6a8ab0);
    // Pickets stand at x = 4, 15, 26 and so on, each 5 wide with its point over the middle at x +
    // 2.5.
    for (float x = 4; x < kB; x += 11) {
        c.FillRect(x, 6, 5, kB - 6, wood);
        c.FillPolygon({{x, 6}, {x + 2.5f, 1}, {x + 5, 6}}, wood);
    }
    // Both rails follow the pickets so they cross in front, and run edge to edge so that
    // neighbouring fences connect.
    c.FillRect(0, 14, kB, 3, Shade(wood, -0.25f));
    c.FillRect(0, kB - 12, kB, 3, Shade(wood, -0.25f));
}

void IceTorch(Canvas& c) {
    c.FillRect(kB / 2 - 2, 16, 4, kB - 16, kIceDeep);
    // The translucent glow goes over the stick but under the flame, so it tints the stick's top
    // and leaves the flame's colour alone. The flame ends at 19, overlapping the stick by 3.
    c.FillCircle(kB / 2, 11, 10, Hex(0x80d0ff, 0.3f));
    c.FillEllipse(kB / 2, 11, 5, 8, Hex(0xc0ecff));
}

void Flag(Canvas& c) {
    c.FillRect(8, 2, 3, kB - 2, palette::WoodDark);
    c.FillPolygon({{11, 4}, {kB - 4, 10}, {11, 18}}, kElfCloth);
}

void Shield(Canvas& c) {
    c.FillPolygon({{8, 6}, {kB - 8, 6}, {kB - 10, 24}, {kB / 2, kB - 4}, {10, 24}}, kElfCloth);
    c.FillCircle(kB / 2, 18, 5, palette::Gold);
}

void BiomeCrystal(Canvas& c) {
    // Needs a canvas two blocks high. The crystal's lower tip at 2 * kB - 8 falls inside this
    // ellipse, so it seems to stand in it.
    c.FillEllipse(kB / 2, kB * 2 - 6, kB / 2 - 4, 5, kIceDeep);
    c.FillPolygon({{kB / 2, 4}, {kB - 8, kB}, {kB / 2, kB * 2 - 8}, {8, kB}}, Hex(0x90e8ff));
    // The left half again in another tone; it reuses three corners of the full shape, so edit both
    // together.
    c.FillPolygon({{kB / 2, 4}, {kB / 2, kB * 2 - 8}, {8, kB}}, Hex(0x60c0f0));
}

void Tower(Canvas& c) {
    const Rgba wall = Hex(0xc8d8e8);
    c.FillRect(8, 20, kB - 16, kB * 3 - 20, wall);
    // The eaves come down to 22 while the wall starts at 20, an overlap that leaves no gap.
    c.FillPolygon({{4, 22}, {kB / 2, 0}, {kB - 4, 22}}, kElfCloth);
    // Windows start at 36, 64, 92 and so on. They are 10 high, so the limit keeps the last one
    // above the tower's foot.
    for (float y = 36; y < kB * 3 - 10; y += 28) c.FillRect(kB / 2 - 3, y, 6, 10, palette::Ink);
}

void Hut(Canvas& c) {
    const Rgba wall = Hex(0xb8c8d8);
    // Wall and door both end at 2 * kB (0.8 + 1.2 and 1.25 + 0.75), the bottom of a canvas three
    // blocks wide and two high.
    c.FillRect(6, kB * 0.8f, kB * 3 - 12, kB * 1.2f, wall);
    c.FillPolygon({{0, kB * 0.85f}, {kB * 1.5f, 4}, {kB * 3, kB * 0.85f}}, kElfCloth);
    c.FillRect(kB * 1.5f - 8, kB * 1.25f, 16, kB * 0.75f, palette::WoodDark);
}

}  // namespace

std::vector<Drawing> CaveDrawings() {
    constexpr int B = kBlockSize;
    // The sizes must suit the function named: the crystal, tower and hut measure themselves in
    // several blocks. Rail entries call Post first, since the post would otherwise cover the rail.
    return {
        {"gfx/level_tiles/caves/stalactite", B, B, Drawing::Files, nullptr, [](Canvas& c) { Spike(c, true, 97); }},
        {"gfx/level_tiles/caves/stalagmite", B, B, Drawing::Files, nullptr, [](Canvas& c) { Spike(c, false, 98); }},
        {"gfx/level_tiles/caves/roots_down", B, B, Drawing::Files, nullptr, HangingRoots},
        {"gfx/level_tiles/caves/dragon_bones", B, B, Drawing::Files, nullptr, Bones},
        {"gfx/level_tiles/caves/dragon_nest", B, B, Drawing::Files, nullptr, Nest},
        {"gfx/level_tiles/caves/tricky_toki", B, B, Drawing::Files, nullptr, Idol},
        {"gfx/level_tiles/caves/obsidian", B, B, Drawing::Files, nullptr, Obsidian},
        {"gfx/level_tiles/caves/liana", B, B, Drawing::Files, nullptr, [](Canvas& c) { Liana(c, kLeaf); }},
        {"gfx/level_tiles/caves/liana_frozen", B, B, Drawing::Files, nullptr, [](Canvas& c) { Liana(c, kIce); }},
        {"gfx/level_tiles/caves/frozen_core", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { FrozenIce(c, Hex(0x4a86c0), 99); }},
        {"gfx/level_tiles/caves/frozen_middle", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { FrozenIce(c, Hex(0x78b4dc), 100); }},
        {"gfx/level_tiles/caves/frozen_rim", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { FrozenIce(c, Hex(0xb0dcf0), 101); }},
        {"gfx/level_tiles/caves/ice_post", B, B, Drawing::Files, nullptr, [](Canvas& c) { Post(c, true); }},
        {"gfx/level_tiles/caves/wood_post", B, B, Drawing::Files, nullptr, [](Canvas& c) { Post(c, false); }},
        {"gfx/level_tiles/caves/wood_post_left", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { PostEnd(c, false, true); }},
        {"gfx/level_tiles/caves/wood_post_right", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { PostEnd(c, false, false); }},
        {"gfx/level_tiles/caves/ice_rail", B, B, Drawing::Files, nullptr, [](Canvas& c) { Post(c, true); Rail(c, 0); }},
        {"gfx/level_tiles/caves/ice_rail_left", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Post(c, true); Rail(c, 1); }},
        {"gfx/level_tiles/caves/ice_rail_right", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Post(c, true); Rail(c, 2); }},
        {"gfx/level_tiles/caves/wood_rail", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Post(c, false); Rail(c, 0); }},
        {"gfx/level_tiles/caves/wood_rail_left", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Post(c, false); Rail(c, 1); }},
        {"gfx/level_tiles/caves/wood_rail_right", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Post(c, false); Rail(c, 2); }},
        {"gfx/level_tiles/caves/trolley", B, B, Drawing::Files, nullptr, Trolley},
        {"gfx/level_tiles/caves/ice_platform", B, B, Drawing::Files, nullptr, [](Canvas& c) { Platform(c, 0); }},
        {"gfx/level_tiles/caves/ice_platform_left", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Platform(c, 1); }},
        {"gfx/level_tiles/caves/ice_platform_right", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Platform(c, 2); }},
        {"gfx/level_tiles/caves/ice_staging", B, B, Drawing::Files, nullptr, [](Canvas& c) { Staging(c, false); }},
        {"gfx/level_tiles/caves/ice_staging_top", B, B, Drawing::Files, nullptr, [](Canvas& c) { Staging(c, true); }},
        {"gfx/level_tiles/caves/ice_base", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { FrozenIce(c, Hex(0x98c8e8), 102); }},
        {"gfx/level_tiles/caves/elf_fence", B, B, Drawing::Files, nullptr, Fence},
        {"gfx/level_tiles/caves/ice_torch", B, B, Drawing::Files, nullptr, IceTorch},
        {"gfx/level_tiles/caves/elven_flag", B, B, Drawing::Files, nullptr, Flag},
        {"gfx/level_tiles/caves/elven_shield", B, B, Drawing::Files, nullptr, Shield},
        {"gfx/items/biome1_crystal", B, B * 2, Drawing::Files, nullptr, BiomeCrystal},
        {"gfx/items/elf_tower", B, B * 3, Drawing::Files, nullptr, Tower},
        {"gfx/items/elf_hut", B * 3, B * 2, Drawing::Files, nullptr, Hut},
    };
}

}  // namespace assets
