// Pictures of moving things: the frame sheet of a burning torch, the
// particle textures of the spark effect and a snore, the lightning strip of the spark
// spell, and the hearts of the health row.
// Frames sit side by side, left to right, as their ".txt" descriptions in
// content/ say; particle pictures are white so that the effect's colour
// gradients tint them.
#include <cmath>
#include <utility>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kPi = 3.14159265f;

// Four frames of 32 x 48: a wooden handle with a flame that sways and
// flickers from frame to frame.
void Torch(Canvas& c) {
    constexpr int kFrames = 4;
    const float frameWidth = c.LogicalWidth() / kFrames;
    for (int i = 0; i < kFrames; ++i) {
        const float x0 = i * frameWidth;
        const float mid = x0 + frameWidth / 2;
        const float sway = std::sin(i * kPi / 2) * 2.0f;
        const float lift = (i % 2) * 2.0f;
        c.FillRect(mid - 3, 26, 6, 20, palette::WoodDark);
        c.FillRect(mid - 2, 26, 2, 20, palette::Wood);
        c.FillRect(mid - 5, 22, 10, 5, palette::Iron);
        // Flame: a red outer tongue, orange body, a light core.
        const Rgba outer = WithAlpha(palette::Warning, 0.85f);
        c.FillEllipse(mid + sway * 0.5f, 14 - lift * 0.5f, 8, 11 + lift, outer);
        c.FillPolygon({{mid - 6, 16}, {mid + sway, 1 + lift}, {mid + 6, 16}}, outer);
        c.FillEllipse(mid + sway * 0.7f, 15 - lift * 0.3f, 5.5f, 8 + lift * 0.5f,
                      palette::Accent);
        c.FillEllipse(mid + sway * 0.8f, 17, 3, 5, palette::Light);
    }
}

// Four frames of 16 x 16: a four-pointed glint turning by a quarter of its
// symmetry each frame.
void Spark(Canvas& c) {
    constexpr int kFrames = 4;
    const float size = c.LogicalHeight();
    for (int i = 0; i < kFrames; ++i) {
        const float cx = i * size + size / 2;
        const float cy = size / 2;
        const float turn = i * kPi / 8;
        std::vector<Point> star;
        for (int k = 0; k < 8; ++k) {
            const float angle = turn + k * kPi / 4;
            const float radius = k % 2 ? 2.0f : 7.5f;
            star.push_back({cx + std::cos(angle) * radius, cy + std::sin(angle) * radius});
        }
        c.FillPolygon(star, WithAlpha(palette::White, 0.9f));
        c.FillCircle(cx, cy, 2.5f, palette::White);
    }
}

// Seven frames of 16 x 128: a lightning bolt running from the top to the
// bottom of its column along a different jagged path in each, a soft glow
// around a white core with a forked side branch.
void Lightning(Canvas& c) {
    constexpr int kFrames = 7;
    const float frameWidth = c.LogicalWidth() / kFrames;
    const float h = c.LogicalHeight();
    Sequence random(4099);
    for (int i = 0; i < kFrames; ++i) {
        const float mid = i * frameWidth + frameWidth / 2;
        const float swing = frameWidth * 0.3f;
        std::vector<Point> path{{mid, 0}};
        for (float y = 10; y < h - 6; y += random.Uniform(8, 16))
            path.push_back({mid + random.Uniform(-swing, swing), y});
        path.push_back({mid, h});
        const size_t fork = path.size() / 2;
        const Point forkEnd{path[fork].x + (i % 2 ? swing : -swing), path[fork].y + 18};
        for (size_t k = 1; k < path.size(); ++k)
            c.Line(path[k - 1].x, path[k - 1].y, path[k].x, path[k].y, 4.0f, WithAlpha(palette::White, 0.35f));
        c.Line(path[fork].x, path[fork].y, forkEnd.x, forkEnd.y, 2.5f, WithAlpha(palette::White, 0.3f));
        for (size_t k = 1; k < path.size(); ++k)
            c.Line(path[k - 1].x, path[k - 1].y, path[k].x, path[k].y, 1.6f, palette::White);
        c.Line(path[fork].x, path[fork].y, forkEnd.x, forkEnd.y, 1.0f, palette::White);
    }
}

// A soft round glow, opaque in the middle and fading to nothing at the rim.
void Glow(Canvas& c) {
    const float r = c.LogicalWidth() / 2;
    c.Paint(0, 0, c.LogicalWidth(), c.LogicalHeight(), [r](float x, float y) {
        const float d = std::sqrt((x - r) * (x - r) + (y - r) * (y - r)) / r;
        const float a = d >= 1 ? 0.0f : (1 - d) * (1 - d);
        return WithAlpha(palette::White, a);
    });
}

// A letter Z of a snore with a soft halo, white for the effect to tint.
void Snore(Canvas& c) {
    const float s = c.LogicalWidth();
    const float m = s * 0.2f;
    const float w = s * 0.16f;
    const Rgba halo = WithAlpha(palette::White, 0.3f);
    for (const auto& [width, colour] : {std::pair<float, Rgba>{w * 1.9f, halo}, {w, palette::White}}) {
        c.Line(m, m, s - m, m, width, colour);
        c.Line(s - m, m, m, s - m, width, colour);
        c.Line(m, s - m, s - m, s - m, width, colour);
    }
}

// A heart of the health row over a creature: a dark rim, the body in its
// colour and a small highlight on the left lobe.
void Heart(Canvas& c, Rgba body) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    auto shape = [&](float inset, Rgba colour) {
        const float r = w / 4 - inset * 0.6f;
        c.FillCircle(w / 4 + inset * 0.3f, h * 0.32f + inset * 0.2f, r, colour);
        c.FillCircle(w * 3 / 4 - inset * 0.3f, h * 0.32f + inset * 0.2f, r, colour);
        c.FillPolygon({{inset * 0.6f + 0.4f, h * 0.40f}, {w - inset * 0.6f - 0.4f, h * 0.40f}, {w / 2, h - inset * 1.2f - 0.5f}},
                      colour);
    };
    shape(0.0f, palette::Ink);
    shape(1.5f, body);
    c.FillEllipse(w * 0.28f, h * 0.28f, w * 0.08f, h * 0.07f, WithAlpha(palette::Light, 0.8f));
}

void HeartRed(Canvas& c) { Heart(c, palette::Warning); }
void HeartGreen(Canvas& c) { Heart(c, palette::Positive); }
void HeartYellow(Canvas& c) { Heart(c, palette::Gold); }
void HeartBuilding(Canvas& c) { Heart(c, palette::Button); }

}  // namespace

std::vector<Drawing> EffectDrawings() {
    return {
        {"gfx/anim/torch", 128, 48, Drawing::Files, nullptr, Torch},
        {"gfx/particles/spark", 64, 16, Drawing::Files, nullptr, Spark},
        {"gfx/particles/glow", 32, 32, Drawing::Files, nullptr, Glow},
        {"gfx/particles/zzz", 32, 32, Drawing::Files, nullptr, Snore},
        {"gfx/particles/lightining", 112, 128, Drawing::Files, nullptr, Lightning},
        {"gfx/characters/extra/heart", 18, 16, Drawing::Files, nullptr, HeartRed},
        {"gfx/characters/extra/heart_green", 18, 16, Drawing::Files, nullptr, HeartGreen},
        {"gfx/characters/extra/heart_yellow", 18, 16, Drawing::Files, nullptr, HeartYellow},
        {"gfx/characters/extra/build_hp", 18, 16, Drawing::Files, nullptr, HeartBuilding},
    };
}

}  // namespace assets
