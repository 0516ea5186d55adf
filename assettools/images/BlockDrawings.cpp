// Block tiles, their border decorations and the dig cracks: earthy ground
// with seamless noise, so neighbouring cells join without visible edges.
#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);
// Noise features per cell; the noise wraps at the cell, so tiles join.
constexpr int kGrain = 5;

float TileNoise(float x, float y, uint32_t seed, int octaves = 3) {
    return Fractal(x / kB * kGrain, y / kB * kGrain, seed, octaves, kGrain);
}

// Ground of a natural block: base colour broken by noise, darker pockets and
// a few pebbles.
void Ground(Canvas& c, Rgba base, Rgba dark, uint32_t seed, int pebbles, Rgba pebble) {
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = TileNoise(x, y, seed);
        Rgba colour = Mix(dark, base, std::fmin(1.0f, n * 1.6f));
        const float fine = Random01(static_cast<int>(x * 2), static_cast<int>(y * 2), seed + 7);
        return Shade(colour, (fine - 0.5f) * 0.12f);
    });
    Sequence random(seed * 31 + 5);
    for (int i = 0; i < pebbles; ++i) {
        const float px = random.Uniform(4, kB - 4);
        const float py = random.Uniform(4, kB - 4);
        const float r = random.Uniform(1.2f, 2.6f);
        c.FillEllipse(px + 0.5f, py + 0.7f, r * 1.2f, r, Shade(pebble, -0.45f));
        c.FillEllipse(px, py, r * 1.2f, r, pebble);
        c.FillCircle(px - r * 0.4f, py - r * 0.4f, r * 0.35f, Shade(pebble, 0.35f));
    }
}

// Wandering lines: each starts at a random point at least margin from the
// edges and takes steps of up to reach in any direction.
void Seams(Canvas& c, uint32_t seed, int count, int steps, float margin, float reach, float width, Rgba colour) {
    Sequence random(seed);
    for (int i = 0; i < count; ++i) {
        float x = random.Uniform(margin, kB - margin);
        float y = random.Uniform(margin, kB - margin);
        for (int step = 0; step < steps; ++step) {
            const float nx = x + random.Uniform(-reach, reach);
            const float ny = y + random.Uniform(-reach, reach);
            c.Line(x, y, nx, ny, width, colour);
            x = nx;
            y = ny;
        }
    }
}

// Hard rock: ground plus a few dark seams.
void RockGround(Canvas& c, uint32_t seed) {
    Ground(c, palette::Rock, palette::RockDark, seed, 3, palette::Stone);
    Seams(c, seed + 99, 2, 3, 6, 7, 1.0f, WithAlpha(palette::Ink, 0.45f));
}

// Rock with nuggets of an ore: a dark rim and a light glint each.
void Ore(Canvas& c, Rgba ore, uint32_t seed) {
    RockGround(c, seed);
    Sequence random(seed * 7 + 3);
    for (int i = 0; i < 5; ++i) {
        const float x = random.Uniform(7, kB - 7);
        const float y = random.Uniform(7, kB - 7);
        const float r = random.Uniform(2.5f, 4.0f);
        std::vector<Point> shape;
        for (int k = 0; k < 6; ++k) {
            const float angle = k * 1.0471976f + random.Uniform(-0.3f, 0.3f);
            const float radius = r * random.Uniform(0.75f, 1.15f);
            shape.push_back({x + std::cos(angle) * radius, y + std::sin(angle) * radius});
        }
        std::vector<Point> rim = shape;
        for (Point& p : rim) {
            p.x += (p.x - x) * 0.3f;
            p.y += (p.y - y) * 0.3f;
        }
        c.FillPolygon(rim, Shade(ore, -0.6f));
        c.FillPolygon(shape, ore);
        c.FillCircle(x - r * 0.35f, y - r * 0.35f, r * 0.3f, Shade(ore, 0.6f));
    }
}

// Built wall of cut stones in courses, offset every other row.
void StoneWall(Canvas& c) {
    c.FillRect(0, 0, kB, kB, Shade(palette::Stone, -0.45f));  // mortar
    const float course = kB / 4;
    for (int row = 0; row < 4; ++row) {
        const float offset = (row % 2) ? kB / 4 : 0.0f;
        for (int col = -1; col < 2; ++col) {
            const float x = offset + col * kB / 2 + 1;
            const float y = row * course + 1;
            const float w = kB / 2 - 2;
            const float h = course - 2;
            const float tone = (Random01(row, col + 2, 17) - 0.5f) * 0.2f;
            c.FillRect(x, y, w, h, Shade(palette::Stone, tone));
            c.FillRect(x, y, w, 1, Shade(palette::Stone, tone + 0.25f));
            c.FillRect(x, y + h - 1, w, 1, Shade(palette::Stone, tone - 0.3f));
        }
    }
}

// Background planks, darker than anything in front.
void WoodWall(Canvas& c) {
    const float plank = kB / 4;
    for (int i = 0; i < 4; ++i) {
        const float x = i * plank;
        const float tone = (Random01(i, 0, 23) - 0.5f) * 0.15f - 0.2f;
        c.Paint(x, 0, x + plank, kB, [&](float px, float py) {
            const float grain = ValueNoise(px * 0.8f, py / kB * 3, 40 + i, 0);
            return Shade(palette::Wood, tone + (grain - 0.5f) * 0.2f);
        });
        c.FillRect(x, 0, 1, kB, Shade(palette::WoodDark, -0.3f));
    }
    for (float y : {6.0f, kB - 8}) {
        for (int i = 0; i < 4; ++i) c.FillCircle(i * plank + plank / 2, y, 1.2f, palette::Ink);
    }
}

// Tufts of grass standing on the top edge of a cell; the picture's bottom
// rows overlap the block.
void GrassTop(Canvas& c, uint32_t seed) {
    const float h = c.LogicalHeight();
    c.FillRect(0, h - 5, kB, 5, palette::GrassDark);
    c.FillRect(0, h - 5, kB, 2, palette::Grass);
    Sequence random(seed);
    for (int i = 0; i < 16; ++i) {
        const float x = random.Uniform(0, kB);
        const float top = random.Uniform(1, h - 6);
        const float lean = random.Uniform(-3, 3);
        const Rgba colour = random.Below(3) ? palette::Grass : Shade(palette::Grass, 0.25f);
        c.FillPolygon({{x - 1.6f, h - 3}, {x + 1.6f, h - 3}, {x + lean, top}}, colour);
    }
}

// The desert's earth: baked red-brown ground split by dry cracks.
void DesertEarth(Canvas& c, uint32_t seed) {
    Ground(c, Hex(0xa86a40), Hex(0x7a4628), seed, 2, Hex(0xd8a870));
    Seams(c, seed + 17, 3, 4, 3, 6, 1.1f, WithAlpha(Hex(0x3a1e10), 0.6f));
}

// The cold planets' earth: dark ground under a bluish frost, with white
// ice needles in its pockets.
void FrozenEarth(Canvas& c, uint32_t seed) {
    Ground(c, Hex(0x5a5660), Hex(0x36343e), seed, 3, Hex(0x9ab8cc));
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = TileNoise(x + 11, y + 5, seed + 3, 2);
        return WithAlpha(Hex(0xc8e4f4), std::fmax(0.0f, n - 0.45f) * 0.9f);
    });
    Sequence random(seed + 29);
    for (int i = 0; i < 6; ++i) {
        const float x = random.Uniform(3, kB - 3);
        const float y = random.Uniform(3, kB - 3);
        const float a = random.Uniform(0, 3.1415926f);
        c.Line(x - std::cos(a) * 2.5f, y - std::sin(a) * 2.5f, x + std::cos(a) * 2.5f, y + std::sin(a) * 2.5f, 0.9f,
               Hex(0xf0f8ff, 0.9f));
    }
}

// Sparse, bleached tufts on a strip of dry turf: the desert's grass.
void DryGrassTop(Canvas& c, uint32_t seed) {
    const float h = c.LogicalHeight();
    const Rgba straw = Hex(0xc8a850);
    c.FillRect(0, h - 4, kB, 4, Hex(0x8a6a38));
    c.FillRect(0, h - 4, kB, 1.5f, Shade(straw, -0.1f));
    Sequence random(seed);
    for (int i = 0; i < 8; ++i) {
        const float x = random.Uniform(0, kB);
        const float top = random.Uniform(3, h - 5);
        const float lean = random.Uniform(-5, 5);
        const Rgba colour = random.Below(2) ? straw : Hex(0x9a8a48);
        c.FillPolygon({{x - 1.2f, h - 3}, {x + 1.2f, h - 3}, {x + lean, top}}, colour);
    }
}

// Grass pushing through snow: dark tufts with white caps on a snowy strip.
void SnowyGrassTop(Canvas& c, uint32_t seed) {
    const float h = c.LogicalHeight();
    Sequence random(seed);
    for (int i = 0; i < 12; ++i) {
        const float x = random.Uniform(0, kB);
        const float top = random.Uniform(2, h - 6);
        const float lean = random.Uniform(-2, 2);
        c.FillPolygon({{x - 1.5f, h - 3}, {x + 1.5f, h - 3}, {x + lean, top}}, Shade(palette::GrassDark, -0.1f));
        if (random.Below(2)) c.FillCircle(x + lean * 0.8f, top + 1.5f, 1.3f, Hex(0xf4f8fc));
    }
    c.FillRect(0, h - 5, kB, 5, Hex(0xe8f0f8));
    c.FillRect(0, h - 5, kB, 1.5f, palette::White);
    for (int i = 0; i < 6; ++i) c.FillEllipse(random.Uniform(0, kB), h - 5, random.Uniform(2, 5), 2, palette::White);
}

// A rime of frost along an open side of frozen earth.
void FrostRim(Canvas& c, uint32_t seed) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    Sequence random(seed);
    for (int i = 0; i < 10; ++i) {
        const float x = (i + 0.5f) / 10 * w;
        const float r = random.Uniform(1.8f, 3.2f);
        c.FillEllipse(x, h * 0.5f, r * 1.5f, r, Hex(0xd8ecf8, 0.9f));
        c.FillCircle(x - r * 0.5f, h * 0.5f - r * 0.3f, r * 0.4f, palette::White);
    }
}

// A rough lighter rim along one side of exposed rock.
void RockRim(Canvas& c, bool horizontal, bool lit, uint32_t seed) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    const Rgba colour = lit ? Shade(palette::Stone, 0.15f) : Shade(palette::RockDark, -0.3f);
    Sequence random(seed);
    const int pieces = 9;
    for (int i = 0; i < pieces; ++i) {
        const float t = (i + 0.5f) / pieces;
        const float r = random.Uniform(2.0f, 3.6f);
        if (horizontal)
            c.FillEllipse(t * w, h * 0.5f, r * 1.4f, r, colour);
        else
            c.FillEllipse(w * 0.5f, t * h, r, r * 1.4f, colour);
    }
}

// Cracks of a block being dug: stage 0 to 2, more and longer with each stage.
void Cracks(Canvas& c, int stage) {
    Sequence random(1234);
    const int branches = 3 + stage * 3;
    for (int i = 0; i < branches; ++i) {
        float x = kB / 2 + random.Uniform(-3, 3);
        float y = kB / 2 + random.Uniform(-3, 3);
        const float angle = random.Uniform(0, 6.2831853f);
        const int steps = 2 + stage;
        for (int s = 0; s < steps; ++s) {
            const float a = angle + random.Uniform(-0.5f, 0.5f);
            const float nx = x + std::cos(a) * 5.5f;
            const float ny = y + std::sin(a) * 5.5f;
            c.Line(x, y, nx, ny, 1.6f - s * 0.25f, WithAlpha(palette::Ink, 0.8f));
            x = nx;
            y = ny;
        }
    }
}

// A plank table standing on two legs, its top at a third of the cell.
void Table(Canvas& c) {
    using namespace palette;
    c.FillRect(3, 12, kB - 6, 5, Wood);
    c.FillRect(3, 12, kB - 6, 1.5f, Shade(Wood, 0.3f));
    c.FillRect(6, 17, 4, kB - 17, WoodDark);
    c.FillRect(kB - 10, 17, 4, kB - 17, WoodDark);
}

// A low bed: a wooden frame, a blanket and a pillow at the left.
void Bed(Canvas& c) {
    using namespace palette;
    c.FillRect(1, kB - 14, kB - 2, 8, WoodDark);
    c.FillRect(1, kB - 6, 4, 6, WoodDark);
    c.FillRect(kB - 5, kB - 6, 4, 6, WoodDark);
    c.FillRoundRect(3, kB - 19, kB - 6, 7, 2.5f, Hex(0xb04038));
    c.FillRoundRect(4, kB - 21, 10, 6, 2.5f, Light);
}

// A grave marker: a rounded slab with a carved cross, on open air.
void Gravestone(Canvas& c) {
    using namespace palette;
    c.FillRoundRect(10, 8, kB - 20, kB - 8, 6.0f, Stone);
    c.FillRect(10, kB - 4, kB - 20, 4, Shade(Stone, -0.3f));
    c.FillRect(kB / 2 - 1.5f, 13, 3, 14, Shade(Stone, -0.45f));
    c.FillRect(kB / 2 - 6, 17, 12, 3, Shade(Stone, -0.45f));
}

// A sealed crypt in the deep rock: a dark stone coffin under a heavy lid,
// its seal glowing red where the lord sleeps.
void Crypt(Canvas& c) {
    using namespace palette;
    const Rgba body = Shade(Stone, -0.35f);
    c.FillRect(0, 0, kB, kB, Shade(Stone, -0.55f));
    c.FillRoundRect(3, 10, kB - 6, kB - 12, 3.0f, body);
    c.FillRoundRect(1, 6, kB - 2, 7, 2.0f, Shade(Stone, -0.15f));
    c.FillRect(5, kB - 5, kB - 10, 2, Shade(Stone, -0.6f));
    c.FillCircle(kB / 2.0f, 21, 4.0f, Hex(0x7a1010));
    c.FillCircle(kB / 2.0f, 21, 2.0f, Hex(0xd83030));
}

// The goblins' ladder: two crooked poles with rungs of sticks lashed on
// with rope, rougher than the dwarves' ladder.
void GoblinLadder(Canvas& c) {
    using namespace palette;
    const Rgba pole = Hex(0x6a4a2a);
    const Rgba rung = Hex(0x8a6a3a);
    const Rgba rope = Hex(0xb8a070);
    c.Line(7, 0, 9, kB, 3.0f, pole);
    c.Line(kB - 8, 0, kB - 10, kB, 3.0f, pole);
    for (int i = 0; i < 4; ++i) {
        const float y = 4.0f + 8.0f * static_cast<float>(i);
        const float tilt = (i % 2 == 0) ? 1.5f : -1.5f;
        c.Line(5, y - tilt, kB - 5, y + tilt, 2.2f, rung);
        c.FillCircle(8, y, 1.3f, rope);
        c.FillCircle(kB - 9, y, 1.3f, rope);
    }
}

// A bridge of bones: long bones laid side by side over the gap, their
// knobbed ends lashed together, a lower bone beneath as a brace.
void BoneBridge(Canvas& c) {
    using namespace palette;
    const Rgba bone = Hex(0xe6dcc2);
    const Rgba shade = Hex(0xb8ab8c);
    for (int i = 0; i < 3; ++i) {
        const float y = 4.0f + 5.0f * static_cast<float>(i);
        c.FillRoundRect(3, y, kB - 6, 3.5f, 1.5f, i == 1 ? shade : bone);
        c.FillCircle(3.5f, y + 1.0f, 2.2f, bone);
        c.FillCircle(3.5f, y + 2.5f, 2.2f, bone);
        c.FillCircle(kB - 3.5f, y + 1.0f, 2.2f, bone);
        c.FillCircle(kB - 3.5f, y + 2.5f, 2.2f, bone);
    }
    c.Line(6, 20, kB - 6, 20, 2.0f, Hex(0x6a5238));
    c.Line(8, 21, kB / 2, 30, 3.0f, shade);
    c.Line(kB - 8, 21, kB / 2, 30, 3.0f, shade);
}

// A wet rock that feeds a spring: rock with dark damp streaks and a
// bead of water at its lower edge.
void SpringRock(Canvas& c) {
    using namespace palette;
    RockGround(c, 47);
    for (float x : {9.0f, 20.0f, 31.0f}) c.FillRoundRect(x - 1.5f, 4, 3, kB - 10, 1.5f, Hex(0x2e3c50, 0.6f));
    c.FillEllipse(kB / 2, kB - 3, 3, 3, Hex(0x6aa8e0));
    c.FillCircle(kB / 2 - 1, kB - 4, 1, Hex(0xd0e8ff));
}

// The wall behind a spring: dark rock, wet streaks running down it.
void SpringBack(Canvas& c) {
    using namespace palette;
    Ground(c, Shade(Rock, -0.45f), Shade(RockDark, -0.5f), 49, 0, Stone);
    for (float x : {7.0f, 16.0f, 27.0f, 34.0f})
        c.FillRoundRect(x - 1.0f, 2, 2, kB - 4, 1.0f, Hex(0x3a5a7a, 0.45f));
}

// Loose stones on the floor of the cell, each with a shadow and a lit top.
void LooseRocks(Canvas& c, Rgba stone, uint32_t seed) {
    Sequence random(seed);
    const float sizes[] = {7.0f, 5.0f, 3.5f};
    const float xs[] = {kB * 0.38f, kB * 0.68f, kB * 0.16f};
    for (int i = 0; i < 3; ++i) {
        const float rx = sizes[i] + random.Uniform(-0.8f, 0.8f);
        const float ry = rx * random.Uniform(0.6f, 0.8f);
        const float x = xs[i] + random.Uniform(-2.0f, 2.0f);
        const float y = kB - ry - 1.0f;
        c.FillEllipse(x + 1.0f, kB - 1.5f, rx * 1.1f, 1.5f, WithAlpha(palette::Ink, 0.35f));
        c.FillEllipse(x, y, rx, ry, Shade(stone, -0.25f));
        c.FillEllipse(x - rx * 0.15f, y - ry * 0.2f, rx * 0.8f, ry * 0.7f, stone);
        c.FillCircle(x - rx * 0.4f, y - ry * 0.45f, rx * 0.22f, Shade(stone, 0.35f));
    }
}

// A dripping ceiling: rock with short stalactite tips and drops under them.
void DripRock(Canvas& c) {
    using namespace palette;
    RockGround(c, 48);
    for (float x : {8.0f, 22.0f, 33.0f}) {
        c.FillPolygon({{x - 3, kB - 8}, {x + 3, kB - 8}, {x, kB - 2}}, Shade(Rock, -0.25f));
        c.FillCircle(x, kB - 1.5f, 1.2f, Hex(0x6aa8e0));
    }
}

// A rail: two iron bars on wooden sleepers along the cell's floor.
void RailTrack(Canvas& c) {
    using namespace palette;
    for (float x : {2.0f, 15.0f, 28.0f}) c.FillRect(x, kB - 7, 9, 5, WoodDark);
    c.FillRect(0, kB - 10, kB, 3, Shade(Iron, -0.3f));
    c.FillRect(0, kB - 10, kB, 1, Shade(Iron, 0.3f));
}

// A spider's web spanning the cell from its corners.
void WebStrands(Canvas& c) {
    const Rgba silk = Hex(0xe8e8f0, 0.8f);
    const float m = kB / 2;
    for (float a = 0; a < 8; ++a) {
        const float angle = a * 3.14159265f / 4;
        c.Line(m, m, m + std::cos(angle) * m, m + std::sin(angle) * m, 0.8f, silk);
    }
    for (float r : {5.0f, 10.0f, 15.0f, 19.0f})
        for (float a = 0; a < 8; ++a) {
            const float a0 = a * 3.14159265f / 4;
            const float a1 = a0 + 3.14159265f / 4;
            c.Line(m + std::cos(a0) * r, m + std::sin(a0) * r, m + std::cos(a1) * r, m + std::sin(a1) * r, 0.6f, silk);
        }
}

// Earth with a seed showing at its top.
void SeedEarth(Canvas& c) {
    using namespace palette;
    Ground(c, Earth, EarthDark, 17, 2, Clay);
    c.FillEllipse(kB / 2, 5, 4, 2.6f, Hex(0xd8c070));
    c.FillEllipse(kB / 2 - 1, 4.5f, 1.5f, 1, Hex(0xf0e0a0));
}

// A young sprout on open air, standing on the cell's floor.
void Sprout(Canvas& c) {
    using namespace palette;
    c.FillRect(kB / 2 - 1, kB - 16, 2, 16, GrassDark);
    c.FillEllipse(kB / 2 - 6, kB - 16, 6, 3, Grass);
    c.FillEllipse(kB / 2 + 6, kB - 20, 6, 3, Grass);
}

// Roots reaching down through the cell: thin brown strands from the top.
void Roots(Canvas& c, uint32_t seed, bool earth) {
    using namespace palette;
    if (earth) Ground(c, Earth, EarthDark, seed, 3, Clay);
    Sequence random(seed);
    for (int i = 0; i < 4; ++i) {
        float x = random.Uniform(6, kB - 6);
        float y = 0;
        while (y < kB) {
            const float nx = x + random.Uniform(-4, 4);
            const float ny = y + random.Uniform(6, 10);
            c.Line(x, y, nx, ny, earth ? 1.2f : 2.0f, Hex(0xc89868));
            x = nx;
            y = ny;
        }
    }
}

// A stone idol that a skeletal animation stands in for once it wakes.
void Idol(Canvas& c) {
    using namespace palette;
    c.FillRect(8, kB - 6, kB - 16, 6, Shade(Stone, -0.3f));
    c.FillRoundRect(12, 6, kB - 24, kB - 12, 5, Stone);
    c.FillRect(15, 14, 4, 3, Ink);
    c.FillRect(kB - 19, 14, 4, 3, Ink);
    c.FillRect(16, 24, kB - 32, 2, Shade(Stone, -0.45f));
}

// Sandstone courses of a pyramid: rows of bricks, offset every other row.
void PyramidBricks(Canvas& c) {
    using namespace palette;
    const Rgba stone = Shade(Sand, -0.1f);
    c.FillRect(0, 0, kB, kB, stone);
    const float row = kB / 4.0f;
    for (int r = 0; r < 4; ++r) {
        c.FillRect(0, r * row, kB, 1.2f, Shade(stone, -0.35f));
        const float shift = (r % 2) * kB / 4.0f;
        for (float x = shift; x < kB; x += kB / 2.0f) c.FillRect(x, r * row, 1.2f, row, Shade(stone, -0.35f));
    }
}

// Open sea: deep water, lighter towards the surface when it is the top.
void Sea(Canvas& c, bool surface, bool floor) {
    const Rgba deep = Hex(0x1d4f7a);
    const Rgba shallow = Hex(0x3f86b8);
    c.Paint(0, 0, kB, kB, [&](float, float y) {
        const float t = surface ? y / kB : 1.0f;
        return Mix(shallow, deep, t);
    });
    if (surface) c.FillRect(0, 0, kB, 2, Hex(0x9fd0f0));
    if (floor) c.FillRect(0, kB - 6, kB, 6, Shade(palette::Sand, -0.3f));
}

// Work stations, standing on the floor of their cell.
void Workbench(Canvas& c) {
    using namespace palette;
    c.FillRect(2, 14, kB - 4, 6, Wood);
    c.FillRect(2, 14, kB - 4, 1.5f, Shade(Wood, 0.3f));
    c.FillRect(5, 20, 4, kB - 20, WoodDark);
    c.FillRect(kB - 9, 20, 4, kB - 20, WoodDark);
    c.FillRect(9, 8, 10, 6, Stone);
    c.FillRect(24, 10, 10, 2, Iron);
}

void Workshop(Canvas& c) {
    using namespace palette;
    c.FillRect(2, 12, kB - 4, 8, Stone);
    c.FillRect(2, 12, kB - 4, 1.5f, Shade(Stone, 0.3f));
    c.FillRect(4, 20, kB - 8, kB - 20, Shade(Stone, -0.3f));
    c.FillCircle(kB - 12, 7, 4, Iron);
    c.FillRect(8, 6, 8, 6, WoodDark);
}

void Anvil(Canvas& c) {
    using namespace palette;
    c.FillRect(12, kB - 8, kB - 24, 8, Shade(RockDark, -0.2f));
    c.FillRect(16, 22, kB - 32, kB - 30, RockDark);
    c.FillRoundRect(6, 14, kB - 12, 9, 3, Shade(Iron, -0.2f));
    c.FillRect(6, 14, kB - 12, 1.5f, Shade(Iron, 0.3f));
}

void Millstone(Canvas& c) {
    using namespace palette;
    c.FillRect(4, kB - 10, kB - 8, 10, Shade(Stone, -0.25f));
    c.FillEllipse(kB / 2, kB - 16, 15, 9, Stone);
    c.FillCircle(kB / 2, kB - 16, 3, Shade(Stone, -0.5f));
    c.FillRect(kB / 2 - 1, 4, 2, 14, WoodDark);
}

void Stove(Canvas& c) {
    using namespace palette;
    c.FillRoundRect(5, 8, kB - 10, kB - 8, 3, Clay);
    c.FillRect(5, 8, kB - 10, 2, Shade(Clay, 0.3f));
    c.FillRoundRect(12, 20, kB - 24, 12, 3, Ink);
    c.FillEllipse(kB / 2, 29, 6, 3, Hex(0xf08030));
    c.FillRect(kB - 14, 0, 5, 8, Shade(Clay, -0.3f));
}

void LabTable(Canvas& c) {
    using namespace palette;
    c.FillRect(3, 16, kB - 6, 5, Wood);
    c.FillRect(6, 21, 4, kB - 21, WoodDark);
    c.FillRect(kB - 10, 21, 4, kB - 21, WoodDark);
    c.FillRoundRect(8, 6, 6, 10, 2, Hex(0x90d0e8, 0.8f));
    c.FillCircle(24, 12, 4, Hex(0xa070e0, 0.8f));
    c.FillRect(23, 4, 2, 5, Hex(0x90d0e8, 0.8f));
}

}  // namespace

std::vector<Drawing> BlockDrawings() {
    using namespace palette;
    constexpr int B = kBlockSize;
    return {
        // Numbered sequences (earth, earth1, earth2 ...) give cells variety.
        {"gfx/level_tiles/blocks/earth", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Earth, EarthDark, 11, 4, Clay); }},
        {"gfx/level_tiles/blocks/earth1", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Earth, EarthDark, 12, 3, Stone); }},
        {"gfx/level_tiles/blocks/earth2", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Earth, EarthDark, 13, 5, Clay); }},
        {"gfx/level_tiles/blocks/desert_earth", B, B, Drawing::Files, nullptr, [](Canvas& c) { DesertEarth(c, 15); }},
        {"gfx/level_tiles/blocks/desert_earth1", B, B, Drawing::Files, nullptr, [](Canvas& c) { DesertEarth(c, 16); }},
        {"gfx/level_tiles/blocks/desert_earth2", B, B, Drawing::Files, nullptr, [](Canvas& c) { DesertEarth(c, 17); }},
        {"gfx/level_tiles/blocks/frozen_earth", B, B, Drawing::Files, nullptr, [](Canvas& c) { FrozenEarth(c, 18); }},
        {"gfx/level_tiles/blocks/frozen_earth1", B, B, Drawing::Files, nullptr, [](Canvas& c) { FrozenEarth(c, 19); }},
        {"gfx/level_tiles/blocks/frozen_earth2", B, B, Drawing::Files, nullptr, [](Canvas& c) { FrozenEarth(c, 20); }},
        {"gfx/level_tiles/blocks/earth_back", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Shade(Earth, -0.45f), Shade(EarthDark, -0.5f), 14, 0, Clay); }},
        {"gfx/level_tiles/blocks/clay", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Clay, Shade(Clay, -0.35f), 21, 2, Sand); }},
        {"gfx/level_tiles/blocks/sand", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Sand, Shade(Sand, -0.25f), 31, 6, Shade(Sand, 0.3f)); }},
        {"gfx/level_tiles/blocks/snow", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, White, Hex(0xc8d8e8), 33, 3, Hex(0xe8f0f8)); }},
        {"gfx/level_tiles/blocks/table", B, B, Drawing::Files, nullptr, Table},
        {"gfx/level_tiles/blocks/bed", B, B, Drawing::Files, nullptr, Bed},
        {"gfx/level_tiles/blocks/workbench", B, B, Drawing::Files, nullptr, Workbench},
        {"gfx/level_tiles/blocks/workshop", B, B, Drawing::Files, nullptr, Workshop},
        {"gfx/level_tiles/blocks/anvil", B, B, Drawing::Files, nullptr, Anvil},
        {"gfx/level_tiles/blocks/millstone", B, B, Drawing::Files, nullptr, Millstone},
        {"gfx/level_tiles/blocks/stove", B, B, Drawing::Files, nullptr, Stove},
        {"gfx/level_tiles/blocks/lab_table", B, B, Drawing::Files, nullptr, LabTable},
        {"gfx/level_tiles/blocks/rock", B, B, Drawing::Files, nullptr, [](Canvas& c) { RockGround(c, 41); }},
        {"gfx/level_tiles/blocks/rock1", B, B, Drawing::Files, nullptr, [](Canvas& c) { RockGround(c, 42); }},
        {"gfx/level_tiles/blocks/coal_ore", B, B, Drawing::Files, nullptr, [](Canvas& c) { Ore(c, Coal, 51); }},
        {"gfx/level_tiles/blocks/iron_ore", B, B, Drawing::Files, nullptr, [](Canvas& c) { Ore(c, Iron, 52); }},
        {"gfx/level_tiles/blocks/gold_ore", B, B, Drawing::Files, nullptr, [](Canvas& c) { Ore(c, Gold, 53); }},
        {"gfx/level_tiles/blocks/granite", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Ground(c, Hex(0x4c4850), Hex(0x2c2a30), 45, 6, Hex(0xb0a8b8)); }},
        {"gfx/level_tiles/blocks/gravestone", B, B, Drawing::Files, nullptr, Gravestone},
        {"gfx/level_tiles/blocks/crypt", B, B, Drawing::Files, nullptr, Crypt},
        {"gfx/level_tiles/blocks/bone_bridge", B, B, Drawing::Files, nullptr, BoneBridge},
        {"gfx/level_tiles/blocks/goblin_ladder", B, B, Drawing::Files, nullptr, GoblinLadder},
        {"gfx/level_tiles/blocks/pyramid", B, B, Drawing::Files, nullptr, PyramidBricks},
        {"gfx/level_tiles/blocks/spring", B, B, Drawing::Files, nullptr, SpringRock},
        {"gfx/level_tiles/blocks/spring_back", B, B, Drawing::Files, nullptr, SpringBack},
        {"gfx/level_tiles/blocks/drip_rock", B, B, Drawing::Files, nullptr, DripRock},
        {"gfx/level_tiles/blocks/rock_gray", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { LooseRocks(c, Stone, 91); }},
        {"gfx/level_tiles/blocks/rock_sand", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { LooseRocks(c, Shade(Sand, -0.1f), 92); }},
        {"gfx/level_tiles/blocks/rail", B, B, Drawing::Files, nullptr, RailTrack},
        {"gfx/level_tiles/blocks/web", B, B, Drawing::Files, nullptr, WebStrands},
        {"gfx/level_tiles/blocks/seed", B, B, Drawing::Files, nullptr, SeedEarth},
        {"gfx/level_tiles/blocks/sprout", B, B, Drawing::Files, nullptr, Sprout},
        {"gfx/level_tiles/blocks/dirt_roots", B, B, Drawing::Files, nullptr, [](Canvas& c) { Roots(c, 81, true); }},
        {"gfx/level_tiles/blocks/down_roots1", B, B, Drawing::Files, nullptr, [](Canvas& c) { Roots(c, 82, false); }},
        {"gfx/level_tiles/blocks/down_roots2", B, B, Drawing::Files, nullptr, [](Canvas& c) { Roots(c, 83, false); }},
        {"gfx/level_tiles/blocks/down_roots3", B, B, Drawing::Files, nullptr, [](Canvas& c) { Roots(c, 84, false); }},
        {"gfx/level_tiles/blocks/idol", B, B, Drawing::Files, nullptr, Idol},
        {"gfx/level_tiles/blocks/sea_up", B, B, Drawing::Files, nullptr, [](Canvas& c) { Sea(c, true, false); }},
        {"gfx/level_tiles/blocks/sea", B, B, Drawing::Files, nullptr, [](Canvas& c) { Sea(c, false, false); }},
        {"gfx/level_tiles/blocks/sea_down", B, B, Drawing::Files, nullptr, [](Canvas& c) { Sea(c, false, true); }},
        {"gfx/level_tiles/blocks/stone_wall", B, B, Drawing::Files, nullptr, StoneWall},
        {"gfx/level_tiles/blocks/wood_wall", B, B, Drawing::Files, nullptr, WoodWall},

        {"gfx/level_tiles/borders/grass_top", B, 14, Drawing::Files, nullptr, [](Canvas& c) { GrassTop(c, 61); }},
        {"gfx/level_tiles/borders/grass_top1", B, 14, Drawing::Files, nullptr, [](Canvas& c) { GrassTop(c, 62); }},
        {"gfx/level_tiles/borders/dry_grass_top", B, 14, Drawing::Files, nullptr, [](Canvas& c) { DryGrassTop(c, 63); }},
        {"gfx/level_tiles/borders/dry_grass_top1", B, 14, Drawing::Files, nullptr, [](Canvas& c) { DryGrassTop(c, 64); }},
        {"gfx/level_tiles/borders/snowy_grass_top", B, 14, Drawing::Files, nullptr, [](Canvas& c) { SnowyGrassTop(c, 65); }},
        {"gfx/level_tiles/borders/snowy_grass_top1", B, 14, Drawing::Files, nullptr,
         [](Canvas& c) { SnowyGrassTop(c, 66); }},
        {"gfx/level_tiles/borders/frost_top", B, 8, Drawing::Files, nullptr, [](Canvas& c) { FrostRim(c, 75); }},
        {"gfx/level_tiles/borders/rock_top", B, 8, Drawing::Files, nullptr,
         [](Canvas& c) { RockRim(c, true, true, 71); }},
        {"gfx/level_tiles/borders/rock_bottom", B, 8, Drawing::Files, nullptr,
         [](Canvas& c) { RockRim(c, true, false, 72); }},
        {"gfx/level_tiles/borders/rock_left", 8, B, Drawing::Files, nullptr,
         [](Canvas& c) { RockRim(c, false, true, 73); }},
        {"gfx/level_tiles/borders/rock_right", 8, B, Drawing::Files, nullptr,
         [](Canvas& c) { RockRim(c, false, false, 74); }},

        {"gfx/level_tiles/cracks/crack", B, B, Drawing::Files, nullptr, [](Canvas& c) { Cracks(c, 0); }},
        {"gfx/level_tiles/cracks/crack1", B, B, Drawing::Files, nullptr, [](Canvas& c) { Cracks(c, 1); }},
        {"gfx/level_tiles/cracks/crack2", B, B, Drawing::Files, nullptr, [](Canvas& c) { Cracks(c, 2); }},
        {"gfx/level_tiles/cracks/crack3", B, B, Drawing::Files, nullptr, [](Canvas& c) { Cracks(c, 3); }},
        {"gfx/level_tiles/cracks/crack4", B, B, Drawing::Files, nullptr, [](Canvas& c) { Cracks(c, 4); }},
    };
}

}  // namespace assets
