// The world's liquids (with the water's strips of a fifth of a cell, its
// edges under ceilings, surface band and body), ice and furnishing blocks,
// the farm field with its fence, the snow crust and the waving grass strip
// of the borders, the item pictures, the planet backgrounds (skies for the
// three day phases, distant hills and a cloud) and the cave parallax layers.
#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);
constexpr Rgba Water = Hex(0x2f6fb0, 0.8f);
constexpr Rgba WaterLight = Hex(0x6fb0e0, 0.8f);
constexpr Rgba Lava = Hex(0xd8501c);
constexpr Rgba LavaHot = Hex(0xffc040);
constexpr Rgba Ice = Hex(0xbfe6f2);
constexpr Rgba Snow = Hex(0xf4f8fc);

// Horizontal bands of a liquid with brighter ripples.
void Liquid(Canvas& c, Rgba base, Rgba light, uint32_t seed) {
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = Fractal(x / kB * 4, y / kB * 4, seed, 3, 4);
        return Mix(base, light, std::fmin(1.0f, std::fmax(0.0f, n * 1.4f - 0.3f)));
    });
}

void IceBlock(Canvas& c) {
    c.FillRect(0, 0, kB, kB, Ice);
    Sequence random(83);
    for (int i = 0; i < 4; ++i) {
        const float x = random.Uniform(4, kB - 4);
        const float y = random.Uniform(4, kB - 4);
        c.Line(x, y, x + random.Uniform(-9, 9), y + random.Uniform(-9, 9), 1.0f, WithAlpha(palette::White, 0.8f));
    }
    c.FillRoundRectRing(0.5f, 0.5f, kB - 1, kB - 1, 3, 1.2f, Shade(Ice, -0.25f));
}

void Lamp(Canvas& c) {
    c.FillRect(kB / 2 - 2, 14, 4, kB - 14, palette::WoodDark);
    c.FillCircle(kB / 2, 11, 9, WithAlpha(LavaHot, 0.35f));
    c.FillRoundRect(kB / 2 - 6, 4, 12, 14, 3, palette::Gold);
    c.FillRoundRect(kB / 2 - 4, 6, 8, 10, 2, LavaHot);
}

// A dwarf's ghost: a pale hooded wisp with dark eyes, fading at its tail.
void DwarfSpirit(Canvas& c) {
    c.FillCircle(kB / 2, kB / 2, kB / 2 - 2, WithAlpha(palette::White, 0.18f));
    c.FillRoundRect(kB / 2 - 9, 8, 18, kB - 14, 8, WithAlpha(palette::White, 0.55f));
    c.FillCircle(kB / 2, 14, 9, WithAlpha(palette::White, 0.75f));
    c.FillCircle(kB / 2 - 4, 14, 2, WithAlpha(palette::WoodDark, 0.8f));
    c.FillCircle(kB / 2 + 4, 14, 2, WithAlpha(palette::WoodDark, 0.8f));
}

void Door(Canvas& c) {
    c.FillRect(6, 0, kB - 12, kB, palette::Wood);
    for (int i = 1; i < 4; ++i) c.FillRect(6 + i * (kB - 12) / 4, 0, 1, kB, palette::WoodDark);
    c.FillRect(6, 6, kB - 12, 3, palette::WoodDark);
    c.FillRect(6, kB - 9, kB - 12, 3, palette::WoodDark);
    c.FillCircle(kB - 11, kB / 2, 2, palette::Gold);
}

// Trampled straw over earth: the floor farm animals live on.
void FarmField(Canvas& c) {
    c.FillRect(0, 0, kB, kB, palette::Earth);
    Sequence random(97);
    for (int i = 0; i < 28; ++i) {
        const float x = random.Uniform(0, kB);
        const float y = random.Uniform(kB * 0.3f, kB);
        c.Line(x, y, x + random.Uniform(-6, 6), y + random.Uniform(-2, 2), 1.2f, Shade(palette::Gold, -0.2f));
    }
}

void Fence(Canvas& c) {
    c.FillRect(3, 6, 4, kB - 6, palette::Wood);
    c.FillRect(kB - 7, 6, 4, kB - 6, palette::Wood);
    c.FillRect(0, 12, kB, 4, palette::WoodDark);
    c.FillRect(0, 26, kB, 4, palette::WoodDark);
}

void SnowCrust(Canvas& c) {
    const float h = c.LogicalHeight();
    c.FillRect(0, h - 5, kB, 5, Snow);
    Sequence random(101);
    for (int i = 0; i < 8; ++i) c.FillEllipse(random.Uniform(0, kB), h - 5, random.Uniform(3, 6), 2.5f, Snow);
}

// Four frames of grass swaying side to side, one frame per cell width.
void GrassWave(Canvas& c) {
    const float h = c.LogicalHeight();
    for (int frame = 0; frame < 4; ++frame) {
        const float left = frame * kB;
        const float sway = std::sin(frame * 1.5707963f) * 3.0f;
        c.FillRect(left, h - 4, kB, 4, palette::GrassDark);
        Sequence random(113);
        for (int i = 0; i < 12; ++i) {
            const float x = left + random.Uniform(2, kB - 2);
            const float top = random.Uniform(1, h - 6);
            c.FillPolygon({{x - 1.5f, h - 3}, {x + 1.5f, h - 3}, {x + sway, top}}, palette::Grass);
        }
    }
}

void Chest(Canvas& c) {
    c.FillRoundRect(2, 8, kB - 4, kB - 10, 3, palette::Wood);
    c.FillRect(2, 16, kB - 4, 3, palette::WoodDark);
    c.FillRect(kB / 2 - 3, 14, 6, 8, palette::Gold);
}

void Bed(Canvas& c) {
    c.FillRect(2, kB - 14, kB * 2 - 4, 10, palette::Wood);
    c.FillRect(4, kB - 20, kB * 2 - 8, 7, palette::Light);
    c.FillRoundRect(6, kB - 24, 14, 8, 3, palette::White);
    c.FillRect(2, kB - 6, 4, 6, palette::WoodDark);
    c.FillRect(kB * 2 - 6, kB - 6, 4, 6, palette::WoodDark);
}

// A carved pole two cells high: stacked faces under a golden crest.
void Totem(Canvas& c) {
    c.FillRect(kB / 2 - 9, 10, 18, kB * 2 - 12, palette::Wood);
    c.FillRect(kB / 2 - 12, kB * 2 - 6, 24, 6, palette::WoodDark);
    for (int face = 0; face < 3; ++face) {
        const float y = 18.0f + static_cast<float>(face) * 22.0f;
        c.FillRect(kB / 2 - 9, y - 4, 18, 2, palette::WoodDark);
        c.FillCircle(kB / 2 - 4, y + 3, 2, palette::WoodDark);
        c.FillCircle(kB / 2 + 4, y + 3, 2, palette::WoodDark);
        c.FillRect(kB / 2 - 4, y + 10, 8, 2, palette::WoodDark);
    }
    c.FillRoundRect(kB / 2 - 12, 2, 24, 10, 4, palette::Gold);
    c.FillCircle(kB / 2, 7, 3, palette::Light);
}

// The monsters' gate, two cells high: a ring of dark stone round a swirl of
// red light over a stone sill.
void HellPortal(Canvas& c) {
    const float cx = kB / 2.0f;
    const float cy = kB * 0.9f;
    c.FillEllipse(cx, cy, kB / 2.0f - 1, kB * 0.85f, palette::RockDark);
    c.FillEllipse(cx, cy, kB / 2.0f - 6, kB * 0.85f - 6, Shade(palette::Warning, -0.45f));
    for (int ring = 0; ring < 4; ++ring) {
        const float t = static_cast<float>(ring) / 4.0f;
        c.FillEllipse(cx, cy + t * 4, (kB / 2.0f - 8) * (1.0f - t * 0.8f), (kB * 0.85f - 8) * (1.0f - t * 0.8f),
                      Mix(palette::Warning, palette::Accent, t));
    }
    c.FillCircle(cx, cy + 4, 3, palette::Light);
    c.FillRect(2, kB * 2 - 8, kB - 4, 8, palette::Rock);
    c.FillRect(2, kB * 2 - 8, kB - 4, 2, palette::Stone);
}

// The colony's home: a timber house two cells wide under a red roof.
void Home(Canvas& c, Rgba roof) {
    c.FillRect(6, kB - 4, kB * 2 - 12, kB + 2, palette::Wood);
    c.FillPolygon({{2, kB - 2}, {kB * 1.0f, 6}, {kB * 2.0f - 2, kB - 2}}, roof);
    c.FillRect(kB - 7, kB + 14, 14, kB - 16, palette::WoodDark);
    c.FillRect(14, kB + 6, 12, 10, palette::Light);
    c.FillRect(kB * 2 - 26, kB + 6, 12, 10, palette::Light);
}

// A knight's throne, two cells high: a tall stone back with a gold crest,
// arms and a red cushion on a stepped plinth.
void KnightThrone(Canvas& c) {
    c.FillRect(4, kB * 2 - 8, kB - 8, 8, palette::RockDark);
    c.FillRoundRect(9, 8, kB - 18, kB * 2 - 18, 4, palette::Stone);
    c.FillRect(12, 14, kB - 24, kB - 8, palette::Rock);
    c.FillPolygon({{kB / 2.0f - 7, 9}, {kB / 2.0f, 1}, {kB / 2.0f + 7, 9}}, palette::Gold);
    c.FillCircle(kB / 2.0f, 7, 2, palette::Warning);
    c.FillRect(5, kB + 2, 8, 18, palette::Stone);
    c.FillRect(kB - 13, kB + 2, 8, 18, palette::Stone);
    c.FillRoundRect(10, kB + 10, kB - 20, 9, 3, Shade(palette::Warning, -0.15f));
}

// A goblin's war horn on a forked stand: a curved horn banded in brass.
void GoblinHorn(Canvas& c) {
    c.Line(kB / 2.0f, kB - 2, kB / 2.0f, kB / 2.0f, 4, palette::WoodDark);
    c.Line(kB / 2.0f, kB / 2.0f + 2, kB / 2.0f - 8, kB / 2.0f - 4, 3, palette::WoodDark);
    c.Line(kB / 2.0f, kB / 2.0f + 2, kB / 2.0f + 8, kB / 2.0f - 4, 3, palette::WoodDark);
    c.FillPolygon({{6, 12}, {16, 8}, {28, 9}, {36, 15}, {33, 19}, {24, 15}, {14, 16}, {8, 20}}, palette::Sand);
    c.FillEllipse(7, 16, 4, 6, Shade(palette::Sand, -0.35f));
    for (const float x : {14.0f, 24.0f}) c.FillRect(x, 9, 3, 8, palette::Gold);
    c.FillCircle(35, 17, 2, palette::Grass);
}

// A trader's stall: an awning in stripes over a counter.
void Shop(Canvas& c, Rgba stripe) {
    for (int i = 0; i < 8; ++i)
        c.FillRect(4.0f + static_cast<float>(i) * (kB * 2 - 8) / 8.0f, 10, (kB * 2 - 8) / 8.0f, 14,
                   i % 2 ? palette::Light : stripe);
    c.FillRect(8, 24, 4, kB * 2 - 24, palette::WoodDark);
    c.FillRect(kB * 2 - 12, 24, 4, kB * 2 - 24, palette::WoodDark);
    c.FillRect(6, kB + 14, kB * 2 - 12, 12, palette::Wood);
    c.FillCircle(kB - 8, kB + 10, 4, palette::Gold);
    c.FillCircle(kB + 6, kB + 10, 4, palette::Crystal);
}

// A heap of gold with a jewel.
// A nailed plank crate; it drops when nothing holds it and bursts on landing.
void Crate(Canvas& c) {
    c.FillRect(3, 5, kB - 6, kB - 7, palette::Wood);
    c.Line(5, 8, kB - 5, kB - 5, 3, palette::WoodDark);
    c.Line(kB - 5, 8, 5, kB - 5, 3, palette::WoodDark);
    c.FillRect(3, 5, kB - 6, 3, palette::WoodDark);
    c.FillRect(3, kB - 5, kB - 6, 3, palette::WoodDark);
    for (float x : {6.0f, kB - 8.0f}) c.FillCircle(x, 7, 1.2f, palette::Iron);
}

// A banner's pole (drawn behind dwarves) and its cloth (drawn over them).
void BannerPole(Canvas& c) {
    c.FillRect(kB / 2 - 2, 4, 4, kB * 2 - 6, palette::WoodDark);
    c.FillRect(kB / 2 - 8, kB * 2 - 4, 16, 4, palette::RockDark);
    c.FillCircle(kB / 2, 4, 4, palette::Gold);
}

void BannerCloth(Canvas& c) {
    c.FillPolygon({{kB / 2.0f + 2, 10}, {kB - 4.0f, 12}, {kB - 8.0f, 34}, {kB / 2.0f + 2, 38}}, palette::Warning);
    c.FillCircle(kB * 0.7f, 24, 4, palette::Gold);
}

// A sign: a post with its foot, and the plank its label is written on.
void SignPost(Canvas& c) {
    c.FillRect(kB / 2 - 2.5f, 10, 5, kB * 2 - 14, palette::WoodDark);
    c.FillRect(kB / 2 - 7, kB * 2 - 6, 14, 4, palette::RockDark);
}

void SignBoard(Canvas& c) {
    c.FillRoundRect(1, 1, 62, 22, 3, palette::Ink);
    c.FillRoundRect(2, 2, 60, 20, 2.5f, palette::Wood);
    c.Line(4, 8, 60, 8, 0.6f, palette::WoodDark);
    c.Line(4, 16, 60, 16, 0.6f, palette::WoodDark);
    for (float x : {5.0f, 59.0f}) c.FillCircle(x, 12, 1.2f, palette::Iron);
}

// A wide stone monument: the cells around it and above stay free.
void Monument(Canvas& c) {
    c.FillRect(8, kB * 2 - 10, kB * 3 - 16, 10, palette::RockDark);
    c.FillRoundRect(kB - 6, 12, kB + 12, kB * 2 - 20, 6, palette::Stone);
    c.FillRect(kB + 2, 24, kB - 4, 4, palette::Rock);
    c.FillRect(kB + 2, 34, kB - 4, 3, palette::Rock);
}

void Treasury(Canvas& c) {
    c.FillEllipse(kB / 2, kB - 8, kB / 2 - 2, 10, palette::GoldDark);
    c.FillEllipse(kB / 2, kB - 12, kB / 2 - 8, 10, palette::Gold);
    c.FillCircle(kB / 2 + 4, kB - 18, 3, palette::Crystal);
}

// A stone sarcophagus with a golden mask: where the pyramid's guards rise.
void Sarcophagus(Canvas& c) {
    c.FillRoundRect(4, 10, kB - 8, kB - 12, 4, palette::Stone);
    c.FillRoundRect(8, 14, kB - 16, kB - 20, 3, palette::Sand);
    c.FillEllipse(kB / 2, 20, 6, 7, palette::Gold);
    c.FillRect(kB / 2 - 4, 19, 3, 2, palette::Ink);
    c.FillRect(kB / 2 + 1, 19, 3, 2, palette::Ink);
}

// The octopuses' nest: a mound of dark weed on a cell and a half, with a
// clutch of pale eggs in its hollow when it holds some.
void OctopusNest(Canvas& c, bool eggs) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillEllipse(w / 2, h - 10, w / 2 - 2, 12, palette::Ink);
    c.FillEllipse(w / 2, h - 10, w / 2 - 4, 10, Hex(0x2e5a4a));
    for (float x : {w * 0.2f, w * 0.4f, w * 0.6f, w * 0.8f})
        c.Line(x, h - 18, x + 4, h - 26, 2, Hex(0x3e7a5e));
    c.FillEllipse(w / 2, h - 14, w / 4, 5, Hex(0x1c3a30));
    if (!eggs) return;
    for (float x : {w / 2 - 8, w / 2, w / 2 + 8}) {
        c.FillEllipse(x, h - 17, 4.2f, 5.2f, palette::Ink);
        c.FillEllipse(x, h - 17, 3.4f, 4.4f, Hex(0xa8d0c0));
    }
}

// A beetle nest: a clay mound with a dark hole in its top and crumbs of
// earth around its foot, as the first frame of "beetle_nest_die" shows it.
void BeetleNest(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillEllipse(w / 2, h - 12, 17, 12.5f, palette::Ink);
    c.FillEllipse(w / 2, h - 12, 16, 11.5f, palette::Clay);
    c.FillEllipse(w / 2, h - 8, 12, 6, palette::Earth);
    c.FillEllipse(w / 2, h - 20, 4, 3, palette::EarthDark);
    for (float x : {w * 0.2f, w * 0.42f, w * 0.65f}) c.Line(x, h - 15, x + 3, h - 5, 1.0f, palette::EarthDark);
    for (float x : {4.0f, 9.0f, w - 9, w - 4}) c.FillCircle(x, h - 2.5f, 1.6f, palette::Earth);
}

// A clay vase on a sand-coloured cell.
void Vase(Canvas& c) {
    c.FillRect(0, 0, kB, kB, Shade(palette::Sand, 0.15f));
    c.FillEllipse(kB / 2, kB - 14, 11, 12, palette::Clay);
    c.FillRect(kB / 2 - 5, 6, 10, 10, palette::Clay);
    c.FillRect(kB / 2 - 7, 4, 14, 4, Shade(palette::Clay, 0.3f));
    c.FillRect(kB / 2 - 11, kB - 16, 22, 3, palette::GoldDark);
}

// A sandstone column piece.
void Column(Canvas& c) {
    c.FillRect(8, 0, kB - 16, kB, palette::Sand);
    for (int i = 0; i < 3; ++i) c.FillRect(12.0f + static_cast<float>(i) * 6.0f, 0, 2, kB, Shade(palette::Sand, 0.25f));
}

// A vertical gradient from the zenith to the horizon.
void Sky(Canvas& c, Rgba zenith, Rgba horizon) {
    const float h = c.LogicalHeight();
    c.Paint(0, 0, c.LogicalWidth(), h, [&](float, float y) { return Mix(zenith, horizon, y / h); });
}

// Two ranges of land filled below their skyline, the far one first: the
// skyline's height (0 top, 1 bottom) at a share u of the width, per layer
// (0 far, 1 near). A skyline that joins at u = 0 and 1 makes a strip that
// repeats sideways.
template <class Skyline>
void Ranges(Canvas& c, Rgba near, Rgba far, int points, Skyline skyline) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    for (int layer = 0; layer < 2; ++layer) {
        std::vector<Point> outline = {{0, h}};
        for (int i = 0; i <= points; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(points);
            outline.push_back({w * u, h * skyline(u, layer)});
        }
        outline.push_back({w, h});
        c.FillPolygon(outline, layer == 0 ? far : near);
    }
}

// Rolling hills that join at the left and right edges.
void Hills(Canvas& c, Rgba near, Rgba far) {
    Ranges(c, near, far, 32, [](float u, int layer) {
        const float t = u * 6.2831853f;
        return 0.35f + layer * 0.2f + std::sin(t * (2 + layer)) * 0.1f + std::sin(t * (5 - layer) + 1.0f) * 0.05f;
    });
}

// Long sand dunes with sharp crests, joining at the edges.
void Dunes(Canvas& c, Rgba near, Rgba far) {
    Ranges(c, near, far, 48, [](float u, int layer) {
        // A saw of gentle windward slopes and steep lee sides.
        const float t = u * (3 + layer);
        const float phase = t - std::floor(t);
        const float crest = phase < 0.75f ? phase / 0.75f : (1 - phase) / 0.25f;
        return 0.45f + layer * 0.2f - crest * (0.16f - layer * 0.04f);
    });
}

// Snow-capped peaks in two ranges, joining at the edges.
void Mountains(Canvas& c, Rgba rock, Rgba far, Rgba snow) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    for (int layer = 0; layer < 2; ++layer) {
        const int peaks = 4 + layer * 2;
        const float base = h * (0.75f + layer * 0.1f);
        for (int p = 0; p <= peaks; ++p) {
            const float x = w * p / peaks + (layer ? w / (2.0f * peaks) : 0.0f);
            const float half = w / peaks * 0.75f;
            const float top = h * (0.15f + layer * 0.3f) + (p % 2) * h * 0.08f;
            const Rgba colour = layer == 0 ? far : rock;
            for (float dx : {-w, 0.0f, w}) {
                c.FillPolygon({{x + dx - half, base}, {x + dx, top}, {x + dx + half, base}}, colour);
                const float cap = (base - top) * 0.3f;
                c.FillPolygon({{x + dx - half * 0.3f, top + cap}, {x + dx, top}, {x + dx + half * 0.3f, top + cap},
                               {x + dx, top + cap * 0.75f}},
                              snow);
            }
        }
        c.FillRect(0, base, w, h - base, layer == 0 ? far : rock);
    }
}

// A warning sign: a yellow triangle with its mark on a wooden post.
void BewareSign(Canvas& c) {
    c.FillRect(kB / 2 - 2, 18, 4, kB - 18, palette::WoodDark);
    c.FillPolygon({{kB / 2, 2}, {kB - 4, 26}, {4, 26}}, palette::Ink);
    c.FillPolygon({{kB / 2, 6}, {kB - 8, 24}, {8, 24}}, Hex(0xf0c030));
    c.FillRect(kB / 2 - 1.5f, 11, 3, 7, palette::Ink);
    c.FillCircle(kB / 2, 21, 1.6f, palette::Ink);
}

// A scaffold: two poles, two boards and a cross brace.
void Scaffold(Canvas& c) {
    for (float x : {5.0f, kB - 9}) c.FillRect(x, 0, 4, kB, palette::Wood);
    for (float y : {4.0f, kB / 2 + 2}) {
        c.FillRect(1, y, kB - 2, 5, palette::WoodDark);
        c.FillRect(1, y, kB - 2, 1.5f, Shade(palette::Wood, 0.25f));
    }
    c.Line(7, 9, kB - 7, kB / 2 + 2, 2, Shade(palette::Wood, -0.2f));
    c.Line(kB - 7, kB / 2 + 7, 7, kB, 2, Shade(palette::Wood, -0.2f));
}

// The soul keeper: a violet stone glowing on a carved plinth.
void SoulKeeper(Canvas& c) {
    c.FillCircle(kB / 2, 15, 14, Hex(0x9a5ae0, 0.25f));
    c.FillRect(8, kB - 12, kB - 16, 12, palette::Stone);
    c.FillRect(8, kB - 12, kB - 16, 2, Shade(palette::Stone, 0.3f));
    c.FillRect(12, kB - 18, kB - 24, 6, Shade(palette::Stone, -0.2f));
    c.FillPolygon({{kB / 2, 2}, {kB / 2 + 8, 12}, {kB / 2, kB - 17}, {kB / 2 - 8, 12}}, Hex(0x6a3ab0));
    c.FillPolygon({{kB / 2, 4}, {kB / 2 + 6, 12}, {kB / 2, 13}}, Hex(0xc8a0f8));
}

void Cloud(Canvas& c) {
    const Rgba white = WithAlpha(palette::White, 0.85f);
    c.FillEllipse(40, 40, 30, 16, white);
    c.FillEllipse(70, 30, 28, 20, white);
    c.FillEllipse(96, 42, 24, 14, white);
}

// One fifth of a cell of water: depth 0 is the top fifth, brighter.
void WaterFifth(Canvas& c, int depth) {
    const float h = c.LogicalHeight();
    const Rgba top = Mix(WaterLight, Water, 0.3f + depth * 0.15f);
    const Rgba bottom = Mix(WaterLight, Water, 0.45f + depth * 0.15f);
    c.Paint(0, 0, kB, h, [&](float, float y) { return Mix(top, bottom, y / h); });
    if (depth == 0) c.FillRect(0, 0, kB, 1, WithAlpha(palette::White, 0.6f));
}

// The fifth under a ceiling: a dark line where it meets the ceiling, and the
// closed sides shaded.
void WaterEdge(Canvas& c, bool leftOpen, bool rightOpen) {
    WaterFifth(c, 0);
    const float h = c.LogicalHeight();
    c.FillRect(0, 0, kB, 1.5f, Shade(Water, -0.4f));
    if (!leftOpen) c.FillRect(0, 0, 2, h, Shade(Water, -0.3f));
    if (!rightOpen) c.FillRect(kB - 2, 0, 2, h, Shade(Water, -0.3f));
}

// Five rows of a fifth each: the surface with its light line, then deeper
// water; the body continues it, darker, tiling downwards.
void WaterSurface(Canvas& c) {
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = Fractal(x / kB * 4, y / kB * 2, 84, 2, 4) * 0.15f;
        return Mix(WaterLight, Water, std::fmin(1.0f, 0.25f + y / kB * 0.6f + n));
    });
    for (int i = 0; i < 4; ++i)
        c.FillEllipse(5 + i * 10.0f, 1.2f, 4.5f, 1.0f, WithAlpha(palette::White, 0.7f));
}

void WaterBody(Canvas& c) {
    c.Paint(0, 0, kB, kB, [&](float x, float y) {
        const float n = Fractal(x / kB * 4, y / kB * 4, 85, 3, 4);
        return Mix(Shade(Water, -0.1f), Water, std::fmin(1.0f, std::fmax(0.0f, n)));
    });
}

// Cave parallax: far rock ridges, near hanging rocks and a crystal cluster,
// all dark and cool so the cave's own light colours them.
void CaveFar(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRect(0, 0, w, h, Hex(0x1c1a22));
    std::vector<Point> ridge = {{0, h}};
    for (int i = 0; i <= 24; ++i) {
        const float x = w * i / 24.0f;
        ridge.push_back({x, h * 0.55f + std::sin(x / w * 12.566f) * h * 0.12f + (i % 3) * 4.0f});
    }
    ridge.push_back({w, h});
    c.FillPolygon(ridge, Hex(0x2a2733));
}

void CaveNear(Canvas& c) {
    const float w = c.LogicalWidth();
    Sequence random(131);
    for (int i = 0; i < 9; ++i) {
        const float x = random.Uniform(0, w);
        const float width = random.Uniform(10, 24);
        const float length = random.Uniform(20, 60);
        c.FillPolygon({{x - width / 2, 0}, {x + width / 2, 0}, {x, length}}, Shade(palette::RockDark, -0.2f));
    }
}

void CaveCrystals(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    Sequence random(137);
    for (int i = 0; i < 7; ++i) {
        const float x = random.Uniform(12, w - 12);
        const float top = random.Uniform(h * 0.2f, h * 0.7f);
        c.FillPolygon({{x - 6, h}, {x, top}, {x + 6, h}}, WithAlpha(palette::Crystal, 0.7f));
        c.Line(x, top + 4, x, h - 2, 1.0f, WithAlpha(palette::White, 0.4f));
    }
}

}  // namespace

std::vector<Drawing> WorldDrawings() {
    constexpr int B = kBlockSize;
    return {
        {"gfx/level_tiles/blocks/water", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Liquid(c, Water, WaterLight, 81); }},
        // The water type's extra images 0..4 (bottom to top fifth), 5..8
        // (edges: both sides open, right open, closed, left open), 9 and 10.
        {"gfx/level_tiles/water/fifth0", B, 8, Drawing::Files, nullptr, [](Canvas& c) { WaterFifth(c, 4); }},
        {"gfx/level_tiles/water/fifth1", B, 8, Drawing::Files, nullptr, [](Canvas& c) { WaterFifth(c, 3); }},
        {"gfx/level_tiles/water/fifth2", B, 8, Drawing::Files, nullptr, [](Canvas& c) { WaterFifth(c, 2); }},
        {"gfx/level_tiles/water/fifth3", B, 8, Drawing::Files, nullptr, [](Canvas& c) { WaterFifth(c, 1); }},
        {"gfx/level_tiles/water/fifth4", B, 8, Drawing::Files, nullptr, [](Canvas& c) { WaterFifth(c, 0); }},
        {"gfx/level_tiles/water/edge_both", B, 8, Drawing::Files, nullptr, [](Canvas& c) { WaterEdge(c, true, true); }},
        {"gfx/level_tiles/water/edge_right", B, 8, Drawing::Files, nullptr,
         [](Canvas& c) { WaterEdge(c, false, true); }},
        {"gfx/level_tiles/water/edge_closed", B, 8, Drawing::Files, nullptr,
         [](Canvas& c) { WaterEdge(c, false, false); }},
        {"gfx/level_tiles/water/edge_left", B, 8, Drawing::Files, nullptr,
         [](Canvas& c) { WaterEdge(c, true, false); }},
        {"gfx/level_tiles/water/surface", B, B, Drawing::Files, nullptr, WaterSurface},
        {"gfx/level_tiles/water/body", B, B, Drawing::Files, nullptr, WaterBody},
        {"gfx/level_tiles/blocks/lava", B, B, Drawing::Files, nullptr, [](Canvas& c) { Liquid(c, Lava, LavaHot, 82); }},
        {"gfx/level_tiles/blocks/ice", B, B, Drawing::Files, nullptr, IceBlock},
        {"gfx/level_tiles/blocks/lamp", B, B, Drawing::Files, nullptr, Lamp},
        {"gfx/level_tiles/blocks/door", B, B, Drawing::Files, nullptr, Door},
        {"gfx/level_tiles/blocks/farm_field", B, B, Drawing::Files, nullptr, FarmField},
        {"gfx/level_tiles/blocks/farm_fence", B, B, Drawing::Files, nullptr, Fence},
        {"gfx/level_tiles/borders/snow_top", B, 10, Drawing::Files, nullptr, SnowCrust},
        {"gfx/level_tiles/borders/grass_wave", B * 4, 14, Drawing::Files, nullptr, GrassWave},

        {"gfx/parallax/cave_far", 320, 160, Drawing::Files, nullptr, CaveFar},
        {"gfx/parallax/cave_near", 320, 96, Drawing::Files, nullptr, CaveNear},
        {"gfx/parallax/crystals", 160, 80, Drawing::Files, nullptr, CaveCrystals},

        {"gfx/items/chest", B, B, Drawing::Files, nullptr, Chest},
        {"gfx/items/bed", B * 2, B, Drawing::Files, nullptr, Bed},
        {"gfx/items/lamp", B, B, Drawing::Files, nullptr, Lamp},
        {"gfx/items/totem", B, B * 2, Drawing::Files, nullptr, Totem},
        {"gfx/items/beware", B, B, Drawing::Files, nullptr, BewareSign},
        {"gfx/items/staging", B, B, Drawing::Files, nullptr, Scaffold},
        {"gfx/items/soul_keep", B, B, Drawing::Files, nullptr, SoulKeeper},
        {"gfx/items/hell_portal", B, B * 2, Drawing::Files, nullptr, HellPortal},
        {"gfx/items/dwarf_spirit", B, B, Drawing::Files, nullptr, DwarfSpirit},
        {"gfx/items/home", B * 2, B * 2, Drawing::Files, nullptr, [](Canvas& c) { Home(c, palette::Warning); }},
        {"gfx/items/home_enemy", B * 2, B * 2, Drawing::Files, nullptr, [](Canvas& c) { Home(c, palette::Button); }},
        {"gfx/items/home_add", B * 2, B * 2, Drawing::Files, nullptr, [](Canvas& c) { Home(c, palette::Grass); }},
        {"gfx/items/knight_throne", B, B * 2, Drawing::Files, nullptr, KnightThrone},
        {"gfx/items/goblin_horn", B, B, Drawing::Files, nullptr, GoblinHorn},
        {"gfx/items/shop", B * 2, B * 2, Drawing::Files, nullptr, [](Canvas& c) { Shop(c, palette::Warning); }},
        {"gfx/items/shop_goblin", B * 2, B * 2, Drawing::Files, nullptr, [](Canvas& c) { Shop(c, palette::Grass); }},
        {"gfx/items/pyramid_treasury", B, B, Drawing::Files, nullptr, Treasury},
        {"gfx/items/crate", B, B, Drawing::Files, nullptr, Crate},
        {"gfx/items/banner_pole", B, B * 2, Drawing::Files, nullptr, BannerPole},
        {"gfx/items/banner_cloth", B, B, Drawing::Files, nullptr, BannerCloth},
        {"gfx/items/monument", B * 3, B * 2, Drawing::Files, nullptr, Monument},
        {"gfx/items/sign_post", B, B * 2, Drawing::Files, nullptr, SignPost},
        {"gfx/items/sign_board", 64, 24, Drawing::Files, nullptr, SignBoard},
        {"gfx/items/pyramid_guardian", B, B, Drawing::Files, nullptr, Sarcophagus},
        {"gfx/items/beetle_nest", B, B, Drawing::Files, nullptr, BeetleNest},
        {"gfx/items/octopus_nest", B * 3 / 2, B, Drawing::Files, nullptr, [](Canvas& c) { OctopusNest(c, false); }},
        {"gfx/items/octopus_nest_eggs", B * 3 / 2, B, Drawing::Files, nullptr, [](Canvas& c) { OctopusNest(c, true); }},
        {"gfx/level_tiles/blocks/pyramid_vase", B, B, Drawing::Files, nullptr, Vase},
        {"gfx/level_tiles/blocks/collumn_pyramid", B, B, Drawing::Files, nullptr, Column},

        {"gfx/backgrounds/sky_day", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x3a78c8), Hex(0xa8d0f0)); }},
        {"gfx/backgrounds/sky_sunset", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x4a3a78), Hex(0xf0905a)); }},
        {"gfx/backgrounds/sky_night", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x080c20), Hex(0x202a50)); }},
        {"gfx/backgrounds/hills_day", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Hills(c, palette::Grass, Shade(palette::Grass, 0.3f)); }},
        {"gfx/backgrounds/hills_sunset", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Hills(c, Hex(0x5a4a3a), Hex(0x8a6a5a)); }},
        {"gfx/backgrounds/hills_night", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Hills(c, Hex(0x1a2430), Hex(0x283444)); }},
        // The desert's dunes and the cold planets' snowy ranges.
        {"gfx/backgrounds/dunes_day", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Dunes(c, Hex(0xd8b070), Hex(0xe8cc98)); }},
        {"gfx/backgrounds/dunes_sunset", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Dunes(c, Hex(0x9a5a3a), Hex(0xc07a50)); }},
        {"gfx/backgrounds/dunes_night", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Dunes(c, Hex(0x2a2430), Hex(0x3a3040)); }},
        {"gfx/backgrounds/mountains_day", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Mountains(c, Hex(0x6a7a90), Hex(0x9aaac0), Hex(0xf4f8fc)); }},
        {"gfx/backgrounds/mountains_sunset", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Mountains(c, Hex(0x5a4a60), Hex(0x8a6a80), Hex(0xf0c8c0)); }},
        {"gfx/backgrounds/mountains_night", 512, 256, Drawing::Files, nullptr,
         [](Canvas& c) { Mountains(c, Hex(0x1a2234), Hex(0x283448), Hex(0x8a9ab8)); }},
        {"gfx/backgrounds/cloud", 128, 64, Drawing::Files, nullptr, Cloud},

        // The sky colours the day and night cycle lays over the level.
        {"gfx/level_tiles/bg/sky_storm", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x2a3038), Hex(0x5a6470)); }},
        {"gfx/level_tiles/bg/sky_day", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x3a78c8), Hex(0xa8d0f0)); }},
        {"gfx/level_tiles/bg/sky_sunset", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x4a3a78), Hex(0xf0905a)); }},
        {"gfx/level_tiles/bg/sky_night", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Sky(c, Hex(0x080c20), Hex(0x202a50)); }},
    };
}

}  // namespace assets
