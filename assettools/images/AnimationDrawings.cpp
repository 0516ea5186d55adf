// Strips of the frame animations in "data/animations.xml": frames side by
// side, one cell each, with the masks drawn in white for the game to tint.

#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);
constexpr float kPi = 3.14159265f;

// A crystal on a rock foot, its facet light moving along with the frame.
void CrystalShape(Canvas& c, float left, Rgba body, Rgba facet, int frame) {
    c.FillEllipse(left + kB / 2, kB - 5, 14, 5, palette::RockDark);
    c.FillPolygon({{left + 12, kB - 6}, {left + 20, 4}, {left + 28, kB - 6}}, body);
    c.FillPolygon({{left + 6, kB - 6}, {left + 11, 16}, {left + 16, kB - 6}}, body);
    c.FillPolygon({{left + 25, kB - 6}, {left + 31, 20}, {left + 35, kB - 6}}, body);
    const float shine = 8.0f + 6.0f * frame;
    c.FillPolygon({{left + 17, shine}, {left + 20, shine - 4}, {left + 22, shine + 6}, {left + 18, shine + 8}}, facet);
}

void Crystal(Canvas& c) {
    for (int frame = 0; frame < 4; ++frame)
        CrystalShape(c, frame * kB, palette::Crystal, palette::Light, frame);
}

// The silhouette of the crystal, white where the tint goes.
void CrystalMask(Canvas& c) {
    for (int frame = 0; frame < 4; ++frame) {
        const float left = frame * kB;
        c.FillPolygon({{left + 10, kB - 4}, {left + 20, 1}, {left + 30, kB - 4}}, palette::White);
        c.FillPolygon({{left + 4, kB - 4}, {left + 11, 13}, {left + 18, kB - 4}}, palette::White);
        c.FillPolygon({{left + 23, kB - 4}, {left + 31, 17}, {left + 37, kB - 4}}, palette::White);
    }
}

// A four-pointed spark, small then large.
void Spark(Canvas& c) {
    const float half = kB / 4;
    for (int frame = 0; frame < 2; ++frame) {
        const float cx = frame * kB / 2 + half;
        const float r = frame == 0 ? 5.0f : 9.0f;
        c.FillPolygon({{cx, half - r}, {cx + 2, half}, {cx, half + r}, {cx - 2, half}}, palette::Light);
        c.FillPolygon({{cx - r, half}, {cx, half - 2}, {cx + r, half}, {cx, half + 2}}, palette::Light);
        c.FillCircle(cx, half, 2, palette::White);
    }
}

// A beetle nest mound that cracks, bursts and sinks to a heap of crumbs.
void BeetleNestDie(Canvas& c) {
    for (int frame = 0; frame < 6; ++frame) {
        const float left = frame * kB;
        const float sink = frame < 3 ? 0.0f : (frame - 2) * 6.0f;
        const float height = 24.0f - sink;
        c.FillEllipse(left + kB / 2, kB - height / 2 - 2, 16 - sink / 3, height / 2, palette::Clay);
        c.FillEllipse(left + kB / 2, kB - height / 2 + 2, 12 - sink / 3, height / 3, palette::Earth);
        if (frame < 3) c.FillCircle(left + kB / 2, kB - height + 8, 3, palette::EarthDark);
        Sequence random(200 + frame);
        for (int crack = 0; crack < frame * 2 && frame < 4; ++crack) {
            const float x = left + random.Uniform(10, kB - 10);
            c.Line(x, kB - height + 4, x + random.Uniform(-4, 4), kB - 6, 1.2f, palette::EarthDark);
        }
        for (int crumb = 0; crumb < frame * 3; ++crumb) {
            const float angle = random.Uniform(0, kPi);
            const float reach = 6 + frame * 2.5f;
            c.FillCircle(left + kB / 2 + std::cos(angle) * reach, kB - 4 - std::sin(angle) * reach * 0.5f, 1.5f,
                         palette::Earth);
        }
    }
}

}  // namespace

std::vector<Drawing> AnimationDrawings() {
    return {
        {"gfx/animations/crystal", static_cast<int>(kB) * 4, static_cast<int>(kB), Drawing::Files, nullptr, Crystal},
        {"gfx/animations/crystal_mask", static_cast<int>(kB) * 4, static_cast<int>(kB), Drawing::Files, nullptr,
         CrystalMask},
        {"gfx/animations/crystal_spark", static_cast<int>(kB), static_cast<int>(kB) / 2, Drawing::Files, nullptr, Spark},
        {"gfx/animations/beetle_nest_die", static_cast<int>(kB) * 6, static_cast<int>(kB), Drawing::Files, nullptr,
         BeetleNestDie},
    };
}

}  // namespace assets
