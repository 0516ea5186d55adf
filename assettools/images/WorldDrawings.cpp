// The world's liquids, ice and furnishing blocks, the farm field with its
// fence, the snow crust and the waving grass strip of the borders, the item
// pictures, and the planet backgrounds: skies for the three day phases,
// distant hills and a cloud.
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

// A vertical gradient from the zenith to the horizon.
void Sky(Canvas& c, Rgba zenith, Rgba horizon) {
    const float h = c.LogicalHeight();
    c.Paint(0, 0, c.LogicalWidth(), h, [&](float, float y) { return Mix(zenith, horizon, y / h); });
}

// Rolling hills that join at the left and right edges.
void Hills(Canvas& c, Rgba near, Rgba far) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    for (int layer = 0; layer < 2; ++layer) {
        const Rgba colour = layer == 0 ? far : near;
        std::vector<Point> outline = {{0, h}};
        for (int i = 0; i <= 32; ++i) {
            const float x = w * i / 32.0f;
            const float t = x / w * 6.2831853f;
            const float y = h * (0.35f + layer * 0.2f) + std::sin(t * (2 + layer)) * h * 0.1f +
                            std::sin(t * (5 - layer) + 1.0f) * h * 0.05f;
            outline.push_back({x, y});
        }
        outline.push_back({w, h});
        c.FillPolygon(outline, colour);
    }
}

void Cloud(Canvas& c) {
    const Rgba white = WithAlpha(palette::White, 0.85f);
    c.FillEllipse(40, 40, 30, 16, white);
    c.FillEllipse(70, 30, 28, 20, white);
    c.FillEllipse(96, 42, 24, 14, white);
}

}  // namespace

std::vector<Drawing> WorldDrawings() {
    constexpr int B = kBlockSize;
    return {
        {"gfx/level_tiles/blocks/water", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Liquid(c, Water, WaterLight, 81); }},
        {"gfx/level_tiles/blocks/lava", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { Liquid(c, Lava, LavaHot, 82); }},
        {"gfx/level_tiles/blocks/ice", B, B, Drawing::Files, nullptr, IceBlock},
        {"gfx/level_tiles/blocks/lamp", B, B, Drawing::Files, nullptr, Lamp},
        {"gfx/level_tiles/blocks/door", B, B, Drawing::Files, nullptr, Door},
        {"gfx/level_tiles/blocks/farm_field", B, B, Drawing::Files, nullptr, FarmField},
        {"gfx/level_tiles/blocks/farm_fence", B, B, Drawing::Files, nullptr, Fence},
        {"gfx/level_tiles/borders/snow_top", B, 10, Drawing::Files, nullptr, SnowCrust},
        {"gfx/level_tiles/borders/grass_wave", B * 4, 14, Drawing::Files, nullptr, GrassWave},

        {"gfx/items/chest", B, B, Drawing::Files, nullptr, Chest},
        {"gfx/items/bed", B * 2, B, Drawing::Files, nullptr, Bed},
        {"gfx/items/lamp", B, B, Drawing::Files, nullptr, Lamp},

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
