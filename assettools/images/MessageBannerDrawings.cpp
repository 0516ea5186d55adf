// The match announcement banner over the game screen: a plate in four
// colourings (the plain message, the friendly green, the hostile red and the
// grey of a lost match), the ribbon ends behind it and the emblem above it,
// one per colouring, with their atlas page
// "anim/message_banner/message_banner".
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr float kPi = 3.14159265f;

// A wide plate with a rim and a soft sheen across its upper half.
void Plate(Canvas& c, Rgba ground, Rgba rim) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, 18, palette::Ink);
    c.FillRoundRect(3, 3, w - 6, h - 6, 15, rim);
    c.FillRoundRect(8, 8, w - 16, h - 16, 11, ground);
    c.Paint(10, 10, w - 10, h * 0.45f, [ground, h](float, float y) {
        return WithAlpha(Shade(ground, 0.35f), 0.5f * (1.0f - y / (h * 0.45f)));
    });
    // Rivets at the four corners of the rim.
    for (float x : {14.0f, w - 14.0f})
        for (float y : {14.0f, h - 14.0f}) c.FillCircle(x, y, 3, Shade(rim, 0.3f));
}

void PlateMessage(Canvas& c) { Plate(c, Hex(0x2c3a52), palette::PanelEdge); }
void PlateGreen(Canvas& c) { Plate(c, Hex(0x2f6a36), Hex(0xc8b060)); }
void PlateRed(Canvas& c) { Plate(c, Hex(0x7a2424), Hex(0x9a8060)); }
void PlateGrey(Canvas& c) { Plate(c, Hex(0x45464c), Hex(0x6a6660)); }

// A cloth tail folding back, notched at its outer end (drawn for the left;
// the skeleton mirrors it for the right).
void Ribbon(Canvas& c) {
    const Rgba cloth = Hex(0x8a3030);
    c.FillPolygon({{0, 8}, {48, 0}, {48, 64}, {0, 56}, {14, 32}}, palette::Ink);
    c.FillPolygon({{4, 11}, {45, 4}, {45, 60}, {4, 53}, {17, 32}}, cloth);
    c.FillPolygon({{30, 6}, {45, 4}, {45, 60}, {30, 58}}, Shade(cloth, -0.3f));
}

// A round badge with its rim; the mark on it tells the occasion.
void Badge(Canvas& c, Rgba ground) {
    c.FillCircle(24, 24, 23, palette::Ink);
    c.FillCircle(24, 24, 20.5f, palette::Gold);
    c.FillCircle(24, 24, 17, ground);
}

// An exclamation mark: a plain announcement.
void EmblemMessage(Canvas& c) {
    Badge(c, Hex(0x2c3a52));
    c.FillRoundRect(21, 11, 6, 18, 3, palette::Light);
    c.FillCircle(24, 35, 3.2f, palette::Light);
}

// A five-pointed star: a friendly match or a win.
void EmblemStar(Canvas& c) {
    Badge(c, Hex(0x2f6a36));
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? 5.5f : 13.0f;
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        star.push_back({24 + r * std::cos(a), 25 + r * std::sin(a)});
    }
    c.FillPolygon(star, palette::Gold);
}

// Two crossed blades: a match against the other player.
void EmblemSwords(Canvas& c) {
    Badge(c, Hex(0x7a2424));
    c.Line(13, 35, 35, 13, 4, palette::Light);
    c.Line(13, 13, 35, 35, 4, palette::Light);
    c.Line(14, 28, 20, 34, 3, palette::GoldDark);
    c.Line(28, 34, 34, 28, 3, palette::GoldDark);
}

// A cracked badge: the match is lost.
void EmblemBroken(Canvas& c) {
    Badge(c, Hex(0x45464c));
    c.Line(22, 7, 26, 18, 2.5f, palette::Ink);
    c.Line(26, 18, 20, 28, 2.5f, palette::Ink);
    c.Line(20, 28, 27, 41, 2.5f, palette::Ink);
}

struct Part {
    const char* file;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

// Places and sizes as "anim/message_banner/message_banner.atlas" lists them.
constexpr Part kParts[] = {
    {"anim/message_banner/plate_message", 0, 0, 360, 96, PlateMessage},
    {"anim/message_banner/plate_green", 0, 96, 360, 96, PlateGreen},
    {"anim/message_banner/plate_red", 0, 192, 360, 96, PlateRed},
    {"anim/message_banner/plate_grey", 0, 288, 360, 96, PlateGrey},
    {"anim/message_banner/ribbon", 360, 0, 48, 64, Ribbon},
    {"anim/message_banner/emblem_message", 360, 64, 48, 48, EmblemMessage},
    {"anim/message_banner/emblem_star", 360, 112, 48, 48, EmblemStar},
    {"anim/message_banner/emblem_swords", 360, 160, 48, 48, EmblemSwords},
    {"anim/message_banner/emblem_broken", 360, 208, 48, 48, EmblemBroken},
};

void Page(Canvas& c) {
    for (const Part& part : kParts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

}  // namespace

std::vector<Drawing> MessageBannerDrawings() {
    std::vector<Drawing> list;
    for (const Part& part : kParts) list.push_back({part.file, part.width, part.height, Drawing::Plain, nullptr, part.draw});
    list.push_back({"anim/message_banner/message_banner", 512, 384, Drawing::Plain, nullptr, Page});
    // The match result's banner wears the same parts.
    list.push_back({"anim/match_result/match_result", 512, 384, Drawing::Plain, nullptr, Page});
    return list;
}

}  // namespace assets
