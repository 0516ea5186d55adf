// What is drawn over and under creatures: the attack-target marks and the
// dwarves' command marks (shear, catch, release, guard), the soft shadow
// under a lit creature, the skeleton's and the beholder's small map icons and
// the sign over an owned bed.
#include <cmath>
#include <utility>

#include "Drawing.h"

namespace assets {
namespace {

// Each function here paints one picture from back to front: a dark shape goes down first and a
// smaller coloured one covers its middle, so the order of the calls makes the outlines. Apart from
// the bed sign, shapes are fractions of the canvas's logical size. Ring builds its circle from 48
// short lines, since the middle has to stay open. CreatureDrawings ties the functions to file
// names and sizes, and nothing is painted until a table entry's draw pointer is called.
void Ring(Canvas& c, float cx, float cy, float radius, float width, Rgba colour) {
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / kSteps;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSteps;
        c.Line(cx + std::cos(a0) * radius, cy + std::sin(a0) * radius, cx + std::cos(a1) * radius,
               cy + std::sin(a1) * radius, width, colour);
    }
}

// A red ring with four ticks: the creature the player chose to attack.
void Target(Canvas& c) {
    const float s = c.LogicalWidth();
    // At 32 pixels this ring is 3.2 wide and the red one 1.92, so a dark edge remains on both
    // sides.
    Ring(c, s / 2, s / 2, s * 0.32f, s * 0.1f, palette::Ink);
    Ring(c, s / 2, s / 2, s * 0.32f, s * 0.06f, palette::Warning);
    // The pairs are unit directions. At 32 pixels each tick runs from 6.4 to 14.72 from the centre
    // and so crosses the ring at 10.24. One element has to spell out the pair type, or the loop
    // cannot deduce it from bare braces.
    for (const auto& tick : {std::pair<float, float>{0, -1}, {0, 1}, {-1, 0}, {1, 0}})
        c.Line(s / 2 + tick.first * s * 0.2f, s / 2 + tick.second * s * 0.2f, s / 2 + tick.first * s * 0.46f,
               s / 2 + tick.second * s * 0.46f, s * 0.07f, palette::Warning);
}

void Scissors(Canvas& c) {
    const float s = c.LogicalWidth();
    c.Line(s * 0.2f, s * 0.15f, s * 0.75f, s * 0.7f, s * 0.08f, palette::Stone);
    c.Line(s * 0.8f, s * 0.15f, s * 0.25f, s * 0.7f, s * 0.08f, palette::Stone);
    Ring(c, s * 0.22f, s * 0.78f, s * 0.12f, s * 0.06f, palette::Warning);
    Ring(c, s * 0.78f, s * 0.78f, s * 0.12f, s * 0.06f, palette::Warning);
    // The blades cross at 0.5, 0.45, so the rivet sits practically on the crossing and must be
    // drawn after both.
    c.FillCircle(s * 0.5f, s * 0.44f, s * 0.05f, palette::Ink);
}

void Lasso(Canvas& c) {
    const float s = c.LogicalWidth();
    Ring(c, s * 0.45f, s * 0.38f, s * 0.28f, s * 0.07f, palette::Wood);
    c.Line(s * 0.62f, s * 0.6f, s * 0.85f, s * 0.92f, s * 0.07f, palette::Wood);
    // The knot lies 0.278 from the loop's centre, on its 0.28 radius, and hides the joint with the
    // rope.
    c.FillCircle(s * 0.62f, s * 0.6f, s * 0.07f, palette::WoodDark);
}

// An open gate with an arrow out of it.
void Release(Canvas& c) {
    const float s = c.LogicalWidth();
    c.FillRect(s * 0.1f, s * 0.2f, s * 0.08f, s * 0.7f, palette::Wood);
    c.FillRect(s * 0.1f, s * 0.2f, s * 0.35f, s * 0.08f, palette::Wood);
    // The shaft runs on to 0.78 while the head starts at 0.7; the overlap leaves no gap between
    // them.
    c.Line(s * 0.3f, s * 0.55f, s * 0.78f, s * 0.55f, s * 0.09f, palette::Positive);
    c.FillPolygon({{s * 0.7f, s * 0.38f}, {s * 0.94f, s * 0.55f}, {s * 0.7f, s * 0.72f}}, palette::Positive);
}

// The face polygon repeats the rim polygon further in, so a change to one outline needs the same
// change in the other.
void ShieldOf(Canvas& c, Rgba face, Rgba rim) {
    const float s = c.LogicalWidth();
    c.FillPolygon({{s * 0.12f, s * 0.1f}, {s * 0.88f, s * 0.1f}, {s * 0.84f, s * 0.55f}, {s * 0.5f, s * 0.94f},
                   {s * 0.16f, s * 0.55f}},
                  rim);
    c.FillPolygon({{s * 0.2f, s * 0.17f}, {s * 0.8f, s * 0.17f}, {s * 0.77f, s * 0.52f}, {s * 0.5f, s * 0.84f},
                   {s * 0.23f, s * 0.52f}},
                  face);
    c.Line(s * 0.5f, s * 0.2f, s * 0.5f, s * 0.8f, s * 0.06f, rim);
}
void Shield(Canvas& c) { ShieldOf(c, palette::Button, palette::PanelEdge); }
void ShieldStrong(Canvas& c) { ShieldOf(c, palette::GoldDark, palette::Ink); }

// Soft and round: the game tints it black and sets its alpha.
void Shadow(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    // The ellipses shrink from full size to an eighth. The edge gets one faint layer and the
    // centre all eight, which with ordinary alpha blending adds up to about 0.7.
    for (int i = 0; i < 8; ++i) {
        const float t = 1.0f - static_cast<float>(i) / 8.0f;
        c.FillEllipse(w / 2, h / 2, w / 2 * t, h / 2 * t, WithAlpha(palette::White, 0.14f));
    }
}

void SkullIcon(Canvas& c) {
    const float s = c.LogicalWidth();
    c.FillCircle(s / 2, s * 0.42f, s * 0.4f, palette::Ink);
    c.FillCircle(s / 2, s * 0.42f, s * 0.32f, Hex(0xe8e2d0));
    // The jaw starts at 0.6, inside the cranium that ends at 0.74, and so paints over the dark rim
    // between them.
    c.FillRect(s * 0.32f, s * 0.6f, s * 0.36f, s * 0.3f, Hex(0xe8e2d0));
    c.FillCircle(s * 0.36f, s * 0.42f, s * 0.09f, palette::Ink);
    c.FillCircle(s * 0.64f, s * 0.42f, s * 0.09f, palette::Ink);
}

// A round violet body with one wide eye and three short eye stalks.
void BeholderIcon(Canvas& c) {
    const float s = c.LogicalWidth();
    const Rgba body = Hex(0x8a4fa0);
    // The stalks come first because the body must cover their shared root at 0.5, 0.45.
    for (float x : {0.3f, 0.5f, 0.7f}) {
        c.Line(s * 0.5f, s * 0.45f, s * x, s * 0.1f, s * 0.08f, palette::Ink);
        c.FillCircle(s * x, s * 0.1f, s * 0.08f, body);
    }
    c.FillCircle(s / 2, s * 0.56f, s * 0.4f, palette::Ink);
    c.FillCircle(s / 2, s * 0.56f, s * 0.33f, body);
    c.FillEllipse(s / 2, s * 0.54f, s * 0.2f, s * 0.14f, palette::Light);
    c.FillCircle(s / 2, s * 0.54f, s * 0.08f, palette::Ink);
}

// A small hanging board with a crescent moon: someone sleeps here.
void BedSign(Canvas& c) {
    // These are plain pixels for the 32 x 24 entry below; another size there needs new numbers
    // here.
    c.Line(8, 0, 8, 6, 1.0f, palette::WoodDark);
    c.Line(24, 0, 24, 6, 1.0f, palette::WoodDark);
    c.FillRoundRect(2, 6, 28, 18, 3, palette::Ink);
    c.FillRoundRect(3, 7, 26, 16, 2.5f, palette::Wood);
    c.FillCircle(16, 15, 5.5f, palette::Light);
    // This disc cuts the crescent out of the light one, so it must have the board's colour.
    c.FillCircle(18.5f, 13.5f, 5, palette::Wood);
}

}  // namespace

// The sheet is null because only Atlas entries use it. Keep the sizes even for the half-size
// files.
std::vector<Drawing> CreatureDrawings() {
    return {
        {"gfx/extra/target", 32, 32, Drawing::Files, nullptr, Target},
        {"gfx/extra/scissors", 32, 32, Drawing::Files, nullptr, Scissors},
        {"gfx/extra/lasso", 32, 32, Drawing::Files, nullptr, Lasso},
        {"gfx/extra/release", 32, 32, Drawing::Files, nullptr, Release},
        {"gfx/extra/shield", 32, 32, Drawing::Files, nullptr, Shield},
        {"gfx/extra/shield_02", 32, 32, Drawing::Files, nullptr, ShieldStrong},
        {"gfx/extra/shadow", 64, 16, Drawing::Files, nullptr, Shadow},
        {"gfx/level_tiles/map_obj/mini/skeleton", 16, 16, Drawing::Files, nullptr, SkullIcon},
        {"gfx/level_tiles/map_obj/mini/beholder", 16, 16, Drawing::Files, nullptr, BeholderIcon},
        {"gfx/extra/bed_sign", 32, 24, Drawing::Files, nullptr, BedSign},
    };
}

}  // namespace assets
