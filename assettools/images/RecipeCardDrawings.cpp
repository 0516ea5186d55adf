// The recipe cards: the cell under an ingredient, the question mark of an
// unknown one, and the small marks beside the stat values.
#include "Drawing.h"

namespace assets {
namespace {

// Draws small flat icons from strokes and filled shapes, most of them as a wide ink shape with a
// narrower coloured one over it, so that the ink left showing is the outline. RecipeCardDrawings
// lists them with their file names and sizes. The coordinates are fixed numbers that fit those
// sizes, 64 for the cell and 32 for the marks, so a size can't be changed there alone.
constexpr Rgba kParchment = Hex(0xe9dcc0);
constexpr Rgba kParchmentDark = Hex(0xb89d72);
constexpr Rgba kBlood = Hex(0xc83a32);
constexpr Rgba kSteel = Hex(0xb9c1c9);

// A sunken square with a soft rim.
void Cell(Canvas& c) {
    c.FillRoundRect(1, 1, 62, 62, 8, palette::Ink);
    c.FillRoundRect(3, 3, 58, 58, 7, kParchmentDark);
    c.FillRoundRect(6, 6, 52, 52, 6, Shade(kParchment, -0.1f));
}

// A hooked stroke over a dot.
void Question(Canvas& c) {
    // The whole hook is stroked once per call, so all its ink lies under all its light. Inking
    // segment by segment would let each new piece cut a dark notch into the one before.
    const auto hook = [&c](float width, Rgba colour) {
        c.Line(10, 11, 13, 6, width, colour);
        c.Line(13, 6, 19, 5, width, colour);
        c.Line(19, 5, 23, 9, width, colour);
        c.Line(23, 9, 22, 14, width, colour);
        c.Line(22, 14, 16, 18, width, colour);
        c.Line(16, 18, 16, 22, width, colour);
    };
    // The widths leave a rim of (6.0 - 3.6) / 2 = 1.2 on each side, the same as the dot's 3.4 -
    // 2.2.
    hook(6.0f, palette::Ink);
    hook(3.6f, palette::Light);
    c.FillCircle(16, 27, 3.4f, palette::Ink);
    c.FillCircle(16, 27, 2.2f, palette::Light);
}

void Shield(Canvas& c) {  // armour
    const std::vector<Point> outline = {{6, 5}, {26, 5}, {26, 15}, {16, 28}, {6, 15}};
    c.FillPolygon(outline, palette::Ink);
    // The face is inset by 2 at the top and sides and by 3 at the tip.
    const std::vector<Point> face = {{8, 7}, {24, 7}, {24, 15}, {16, 25}, {8, 15}};
    c.FillPolygon(face, kSteel);
}

void Sword(Canvas& c) {  // damage
    c.Line(8, 24, 25, 7, 5.0f, palette::Ink);
    c.Line(8, 24, 25, 7, 3.0f, kSteel);
    c.Line(6, 18, 14, 26, 4.0f, palette::Ink);
    // The grip continues the blade's line, where x + y = 32, and goes over the guard's ink.
    c.Line(4, 28, 8, 24, 4.0f, palette::Wood);
}

void Brick(Canvas& c) {  // durability
    c.FillRect(4, 9, 24, 14, palette::Ink);
    c.FillRect(5, 10, 22, 12, palette::Clay);
    c.Line(16, 10, 16, 22, 1.2f, palette::Ink);
}

void Meal(Canvas& c) {  // feeding
    c.FillEllipse(16, 14, 10, 8, palette::Ink);
    c.FillEllipse(16, 14, 9, 7, Hex(0xc0703a));
    c.Line(9, 20, 5, 26, 3.5f, palette::Ink);
    c.Line(9, 20, 5, 26, 2.0f, palette::Light);
}

void Pick(Canvas& c) {  // mining
    c.Line(9, 27, 20, 10, 3.5f, palette::Wood);
    // The head is inked over the handle's upper end, which it hides.
    c.Line(6, 10, 16, 5, 3.5f, palette::Ink);
    c.Line(16, 5, 27, 12, 3.5f, palette::Ink);
    c.Line(7, 10, 16, 6, 1.8f, kSteel);
    c.Line(16, 6, 26, 12, 1.8f, kSteel);
}

void Chair(Canvas& c) {  // comfort
    c.FillRect(8, 4, 4, 24, palette::WoodDark);
    c.FillRect(8, 16, 16, 4, palette::Wood);
    c.FillRect(20, 16, 4, 12, palette::WoodDark);
}

void Axe(Canvas& c) {  // lumbering
    c.Line(10, 28, 20, 6, 3.5f, palette::Wood);
    c.FillEllipse(22, 10, 6, 5, palette::Ink);
    c.FillEllipse(22, 10, 5, 4, kSteel);
}

void Heart(Canvas& c) {  // healing
    c.FillCircle(11, 12, 6, kBlood);
    c.FillCircle(21, 12, 6, kBlood);
    // The upper corners lie almost on the circles' outer edges: at y = 14 the left circle reaches
    // x = 5.34, so the sides run on without a step.
    const std::vector<Point> point = {{5.5f, 14}, {26.5f, 14}, {16, 27}};
    c.FillPolygon(point, kBlood);
}

void Target(Canvas& c) {  // accuracy
    c.FillCircle(16, 16, 12, kBlood);
    c.FillCircle(16, 16, 8, palette::Light);
    c.FillCircle(16, 16, 4, kBlood);
}

void Arrow(Canvas& c) {  // distance
    c.Line(4, 16, 24, 16, 3.0f, palette::Ink);
    // The head's base at x = 20 overlaps the shaft, which runs on to 24, so no gap shows.
    const std::vector<Point> head = {{28, 16}, {20, 10}, {20, 22}};
    c.FillPolygon(head, palette::Ink);
}

}  // namespace

std::vector<Drawing> RecipeCardDrawings() {
    return {
        {"gfx/ui/cards/cell", 64, 64, Drawing::Files, nullptr, Cell},
        {"gfx/ui/cards/question", 32, 32, Drawing::Files, nullptr, Question},
        {"gfx/ui/cards/armor", 32, 32, Drawing::Files, nullptr, Shield},
        {"gfx/ui/cards/damage", 32, 32, Drawing::Files, nullptr, Sword},
        {"gfx/ui/cards/durability", 32, 32, Drawing::Files, nullptr, Brick},
        {"gfx/ui/cards/feeding", 32, 32, Drawing::Files, nullptr, Meal},
        {"gfx/ui/cards/minning", 32, 32, Drawing::Files, nullptr, Pick},
        {"gfx/ui/cards/comfort", 32, 32, Drawing::Files, nullptr, Chair},
        {"gfx/ui/cards/lumbering", 32, 32, Drawing::Files, nullptr, Axe},
        {"gfx/ui/cards/healing", 32, 32, Drawing::Files, nullptr, Heart},
        {"gfx/ui/cards/accuracy", 32, 32, Drawing::Files, nullptr, Target},
        {"gfx/ui/cards/distance", 32, 32, Drawing::Files, nullptr, Arrow},
    };
}

}  // namespace assets
