// The character sheet's empty equipment cells ("gfx/ui/new_interface/
// inventory/..."): the inventory slot with a faint outline of what belongs
// in it. Outlines are drawn in a 32 x 32 box inset into the cell.
#include "Drawing.h"

namespace assets {
namespace {

// Uses the frame's own colour, slightly transparent so that the dark slot tints it.
const Rgba kOutline = WithAlpha(palette::PanelEdge, 0.85f);

// Fills the whole cell, so each drawing calls it before its outline. Height is taken from the
// width, which requires a square canvas.
void EmptyCell(Canvas& c) {
    const float s = c.LogicalWidth();
    c.FillRoundRect(0, 0, s, s, 6, palette::PanelEdge);
    // Leaves a 3 unit border of the first rectangle visible as the frame.
    c.FillRoundRect(3, 3, s - 6, s - 6, 4, palette::PanelDark);
    // Shadows along the top and left make the slot look sunken.
    c.FillRect(4, 4, s - 8, 3, WithAlpha(palette::Ink, 0.45f));
    c.FillRect(4, 4, 3, s - 8, WithAlpha(palette::Ink, 0.3f));
}

// Box units of 32 mapped onto the cell's inner 40 pixels.
struct Inner {
    // For a width of 56, k is (56 - 16) / 32 = 1.25, leaving a margin of 8 on each side.
    explicit Inner(Canvas& canvas) : c(canvas), k((canvas.LogicalWidth() - 16.0f) / 32.0f) {}
    // For positions: 16 maps to 8 + 20 = 28, the middle of the cell.
    float operator()(float v) const { return 8.0f + v * k; }
    // For sizes, radii and line widths, which must not include the margin: 12 becomes 15.
    float L(float v) const { return v * k; }
    Point P(float x, float y) const { return {8.0f + x * k, 8.0f + y * k}; }
    Canvas& c;
    float k;
};

void Helmet(Canvas& c) {
    EmptyCell(c);
    Inner b(c);
    c.FillEllipse(b(16), b(18), b.L(12), b.L(10), kOutline);
    c.FillRect(b(3), b(18), b.L(26), b.L(6), kOutline);
    // The crest reaches down to 10, past the dome's top at 8, so the two join.
    c.FillRect(b(14), b(4), b.L(4), b.L(6), kOutline);
}

void Boots(Canvas& c) {
    EmptyCell(c);
    Inner b(c);
    c.FillRect(b(5), b(6), b.L(8), b.L(18), kOutline);
    c.FillRoundRect(b(3), b(20), b.L(14), b.L(7), b.L(2), kOutline);
    // The second boot is the first moved 14 units right.
    c.FillRect(b(19), b(6), b.L(8), b.L(18), kOutline);
    c.FillRoundRect(b(17), b(20), b.L(14), b.L(7), b.L(2), kOutline);
}

void Body(Canvas& c) {
    EmptyCell(c);
    Inner b(c);
    // Corners mirror about x = 16, as with 9 and 23 or 2 and 30.
    c.FillPolygon({b.P(9, 4), b.P(23, 4), b.P(30, 12), b.P(25, 15), b.P(24, 28), b.P(8, 28), b.P(7, 15), b.P(2, 12)},
                  kOutline);
}

void Pickaxe(Canvas& c) {
    EmptyCell(c);
    Inner b(c);
    c.Line(b(8), b(28), b(22), b(8), b.L(3), kOutline);
    c.FillPolygon({b.P(6, 8), b.P(16, 3), b.P(28, 6), b.P(30, 14), b.P(24, 8), b.P(16, 6)}, kOutline);
}

void Axe(Canvas& c) {
    EmptyCell(c);
    Inner b(c);
    c.Line(b(10), b(29), b(20), b(4), b.L(3), kOutline);
    // The blade starts at x = 18, left of the handle's top, so it wraps the shaft.
    c.FillPolygon({b.P(18, 6), b.P(28, 3), b.P(30, 14), b.P(20, 13)}, kOutline);
}

void Weapon(Canvas& c) {
    EmptyCell(c);
    Inner b(c);
    c.FillPolygon({b.P(26, 3), b.P(29, 6), b.P(12, 23), b.P(9, 20)}, kOutline);
    // The guard crosses the blade at right angles, centred on its lower end at (10.5, 21.5).
    c.Line(b(6), b(17), b(15), b(26), b.L(3), kOutline);
    c.Line(b(10), b(22), b(4), b(28), b.L(3), kOutline);
}

}  // namespace

// The outlines scale with the size given here, but the frame and margin stay fixed.
std::vector<Drawing> CharInvDrawings() {
    return {
        {"gfx/ui/new_interface/inventory/helmet", 56, 56, Drawing::Files, nullptr, Helmet},
        {"gfx/ui/new_interface/inventory/boots", 56, 56, Drawing::Files, nullptr, Boots},
        {"gfx/ui/new_interface/inventory/body", 56, 56, Drawing::Files, nullptr, Body},
        {"gfx/ui/new_interface/inventory/pickaxe", 56, 56, Drawing::Files, nullptr, Pickaxe},
        {"gfx/ui/new_interface/inventory/axe", 56, 56, Drawing::Files, nullptr, Axe},
        {"gfx/ui/new_interface/inventory/weapon", 56, 56, Drawing::Files, nullptr, Weapon},
    };
}

}  // namespace assets
