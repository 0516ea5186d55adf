// The tutorial window's pictures: the two guide figures (the "warrior", a
// dwarf in a horned helmet with an axe, and the "scientist", a grey-bearded
// dwarf in goggles holding a flask) as skeleton parts with their atlas pages
// "anim/tutorial_warrior/tutorial_warrior" and
// "anim/tutorial_scientist/tutorial_scientist", the speech panel, and the
// pointers: a gloved hand and a golden arrow in each of four directions.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr Rgba kSkin = Hex(0xe8b48a);
constexpr Rgba kBeardRed = Hex(0xb0502a);
constexpr Rgba kBeardGrey = Hex(0xc8c4bc);
constexpr Rgba kTunicRed = Hex(0x8a2e2a);
constexpr Rgba kCoatGreen = Hex(0x3e6a52);
constexpr Rgba kSteel = Hex(0xa8b0b8);
constexpr Rgba kHorn = Hex(0xefe2c0);
constexpr Rgba kGlove = Hex(0xf4f0e8);
constexpr Rgba kPotion = Hex(0x70e060);

// A stocky dwarf body shared by both figures: legs, body, head and beard.
void DwarfBody(Canvas& c, Rgba cloth, Rgba beard) {
    c.FillRoundRect(30, 104, 14, 22, 4, palette::Ink);
    c.FillRoundRect(52, 104, 14, 22, 4, palette::Ink);
    c.FillRoundRect(31, 105, 12, 20, 3, palette::WoodDark);
    c.FillRoundRect(53, 105, 12, 20, 3, palette::WoodDark);
    c.FillRoundRect(20, 58, 56, 52, 14, palette::Ink);
    c.FillRoundRect(22, 60, 52, 48, 12, cloth);
    c.FillRect(22, 92, 52, 6, palette::WoodDark);
    c.FillRect(44, 92, 8, 6, palette::Gold);
    c.FillCircle(48, 40, 22, palette::Ink);
    c.FillCircle(48, 40, 20.5f, kSkin);
    c.FillCircle(41, 38, 2.5f, palette::Ink);
    c.FillCircle(55, 38, 2.5f, palette::Ink);
    c.FillEllipse(48, 45, 4, 3, Shade(kSkin, -0.15f));
    c.FillPolygon({{28, 46}, {68, 46}, {60, 84}, {48, 92}, {36, 84}}, palette::Ink);
    c.FillPolygon({{30, 47}, {66, 47}, {59, 82}, {48, 89}, {37, 82}}, beard);
    c.FillEllipse(48, 52, 6, 2.5f, Shade(beard, -0.3f));
}

void WarriorPicture(Canvas& c) {
    // The axe behind the right shoulder.
    c.Line(80, 30, 72, 110, 5, palette::Ink);
    c.Line(80, 30, 72, 110, 3, palette::Wood);
    c.FillPolygon({{76, 22}, {94, 14}, {94, 44}, {78, 38}}, palette::Ink);
    c.FillPolygon({{78, 24}, {92, 17}, {92, 41}, {79, 36}}, kSteel);
    DwarfBody(c, kTunicRed, kBeardRed);
    // Helmet with two horns.
    c.FillPolygon({{24, 34}, {12, 8}, {30, 26}}, palette::Ink);
    c.FillPolygon({{72, 34}, {84, 8}, {66, 26}}, palette::Ink);
    c.FillPolygon({{25, 31}, {15, 12}, {30, 27}}, kHorn);
    c.FillPolygon({{71, 31}, {81, 12}, {66, 27}}, kHorn);
    c.FillEllipse(48, 28, 24, 14, palette::Ink);
    c.FillEllipse(48, 28, 22, 12, kSteel);
    c.FillRect(26, 32, 44, 5, palette::Ink);
    c.FillRect(27, 33, 42, 3, Shade(kSteel, -0.2f));
}

void ScientistPicture(Canvas& c) {
    DwarfBody(c, kCoatGreen, kBeardGrey);
    // Goggles up on the brow and a pointed cap.
    c.FillPolygon({{28, 30}, {48, 2}, {68, 30}}, palette::Ink);
    c.FillPolygon({{31, 28}, {48, 6}, {65, 28}}, Hex(0x5a4a8a));
    c.FillCircle(48, 6, 4, palette::Gold);
    c.FillRect(26, 26, 44, 5, palette::Ink);
    c.FillCircle(39, 30, 6, palette::Ink);
    c.FillCircle(57, 30, 6, palette::Ink);
    c.FillCircle(39, 30, 4.5f, palette::Crystal);
    c.FillCircle(57, 30, 4.5f, palette::Crystal);
    // A bubbling flask in the left hand.
    c.FillCircle(14, 92, 11, palette::Ink);
    c.FillCircle(14, 92, 9.5f, WithAlpha(kPotion, 0.9f));
    c.FillRect(10, 74, 8, 12, palette::Ink);
    c.FillRect(11, 75, 6, 11, palette::Light);
    c.FillCircle(10, 88, 2, palette::Light);
    c.FillCircle(17, 94, 1.5f, palette::Light);
    c.FillCircle(22, 90, 5, palette::Ink);
    c.FillCircle(22, 90, 4, kSkin);
}

template <void (*Draw)(Canvas&)>
void FigurePage(Canvas& c) {
    Canvas picture(96, 128, c.Scale());
    Draw(picture);
    c.Paste(picture, 0, 0);
}

// The speech panel behind a figure's text: parchment in a brass rim.
void SpeechPanel(Canvas& c) {
    c.FillRoundRect(0, 0, 340, 150, 14, palette::Ink);
    c.FillRoundRect(2, 2, 336, 146, 12, palette::PanelEdge);
    c.FillRoundRect(6, 6, 328, 138, 10, Hex(0x2a2420));
    c.FillRoundRect(8, 8, 324, 134, 9, Hex(0x3a3028));
}

// The pointers lie in a 48 x 48 box with their tip at the corner they point
// to; (sx, sy) is that corner's direction: +1 right or down, -1 left or up.
Point Corner(float sx, float sy, float x, float y) {
    const float px = sx > 0 ? x : 48.0f - x;
    const float py = sy > 0 ? y : 48.0f - y;
    return {px, py};
}

template <int SX, int SY>
void Hand(Canvas& c) {
    const float sx = static_cast<float>(SX);
    const float sy = static_cast<float>(SY);
    // The forearm from the far corner, the fist and the index finger on the
    // diagonal to the tip.
    c.Line(Corner(sx, sy, 4, 4).x, Corner(sx, sy, 4, 4).y, Corner(sx, sy, 24, 24).x, Corner(sx, sy, 24, 24).y, 16,
           palette::Ink);
    c.Line(Corner(sx, sy, 4, 4).x, Corner(sx, sy, 4, 4).y, Corner(sx, sy, 24, 24).x, Corner(sx, sy, 24, 24).y, 13,
           kTunicRed);
    c.FillCircle(Corner(sx, sy, 27, 27).x, Corner(sx, sy, 27, 27).y, 10, palette::Ink);
    c.FillCircle(Corner(sx, sy, 27, 27).x, Corner(sx, sy, 27, 27).y, 8.5f, kGlove);
    c.Line(Corner(sx, sy, 30, 30).x, Corner(sx, sy, 30, 30).y, Corner(sx, sy, 45, 45).x, Corner(sx, sy, 45, 45).y, 8,
           palette::Ink);
    c.Line(Corner(sx, sy, 30, 30).x, Corner(sx, sy, 30, 30).y, Corner(sx, sy, 45, 45).x, Corner(sx, sy, 45, 45).y, 5,
           kGlove);
}

template <int SX, int SY>
void Arrow(Canvas& c) {
    const float sx = static_cast<float>(SX);
    const float sy = static_cast<float>(SY);
    c.Line(Corner(sx, sy, 4, 4).x, Corner(sx, sy, 4, 4).y, Corner(sx, sy, 34, 34).x, Corner(sx, sy, 34, 34).y, 12,
           palette::Ink);
    c.Line(Corner(sx, sy, 4, 4).x, Corner(sx, sy, 4, 4).y, Corner(sx, sy, 34, 34).x, Corner(sx, sy, 34, 34).y, 8,
           palette::Gold);
    c.FillPolygon({Corner(sx, sy, 47, 47), Corner(sx, sy, 22, 40), Corner(sx, sy, 40, 22)}, palette::Ink);
    c.FillPolygon({Corner(sx, sy, 44, 44), Corner(sx, sy, 26, 39), Corner(sx, sy, 39, 26)}, palette::Gold);
}

}  // namespace

std::vector<Drawing> TutorialDrawings() {
    return {
        {"anim/tutorial_warrior/body", 96, 128, Drawing::Plain, nullptr, WarriorPicture},
        {"anim/tutorial_warrior/tutorial_warrior", 96, 128, Drawing::Plain, nullptr, FigurePage<WarriorPicture>},
        {"anim/tutorial_scientist/body", 96, 128, Drawing::Plain, nullptr, ScientistPicture},
        {"anim/tutorial_scientist/tutorial_scientist", 96, 128, Drawing::Plain, nullptr, FigurePage<ScientistPicture>},
        {"gfx/ui/tutorial/panel", 340, 150, Drawing::Files, nullptr, SpeechPanel},
        {"gfx/ui/tutorial/hand_left_up", 48, 48, Drawing::Files, nullptr, Hand<-1, -1>},
        {"gfx/ui/tutorial/hand_right_up", 48, 48, Drawing::Files, nullptr, Hand<1, -1>},
        {"gfx/ui/tutorial/hand_left_down", 48, 48, Drawing::Files, nullptr, Hand<-1, 1>},
        {"gfx/ui/tutorial/hand_right_down", 48, 48, Drawing::Files, nullptr, Hand<1, 1>},
        {"gfx/ui/tutorial/arrow_left_up", 48, 48, Drawing::Files, nullptr, Arrow<-1, -1>},
        {"gfx/ui/tutorial/arrow_right_up", 48, 48, Drawing::Files, nullptr, Arrow<1, -1>},
        {"gfx/ui/tutorial/arrow_left_down", 48, 48, Drawing::Files, nullptr, Arrow<-1, 1>},
        {"gfx/ui/tutorial/arrow_right_down", 48, 48, Drawing::Files, nullptr, Arrow<1, 1>},
    };
}

}  // namespace assets
