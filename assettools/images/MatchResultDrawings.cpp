// The match result dialog's pictures: round portraits of the rival of a
// single biome game (an elf, a lord, an orc) and of the other player, and
// the knob that rides the balance bar.
#include "Drawing.h"

namespace assets {
namespace {

// A round frame with a coloured ground; the face goes on top.
void Portrait(Canvas& c, Rgba ground) {
    c.FillCircle(48, 48, 47, palette::Ink);
    c.FillCircle(48, 48, 44, palette::PanelEdge);
    c.FillCircle(48, 48, 40, ground);
}

void Face(Canvas& c, Rgba skin) {
    c.FillCircle(48, 52, 22, palette::Ink);
    c.FillCircle(48, 52, 20, skin);
    c.FillCircle(40, 50, 3, palette::Ink);
    c.FillCircle(56, 50, 3, palette::Ink);
}

// Pointed ears and a leaf-green hood.
void Elf(Canvas& c) {
    Portrait(c, Hex(0x2f6a36));
    c.FillPolygon({{24, 50}, {12, 36}, {30, 44}}, Hex(0xe8c8a0));
    c.FillPolygon({{72, 50}, {84, 36}, {66, 44}}, Hex(0xe8c8a0));
    Face(c, Hex(0xe8c8a0));
    c.FillPolygon({{26, 42}, {48, 16}, {70, 42}, {48, 34}}, palette::Grass);
    c.Line(42, 62, 54, 62, 2, palette::Ink);
}

// A golden crown over a bearded face.
void Lord(Canvas& c) {
    Portrait(c, Hex(0x3a3060));
    Face(c, Hex(0xf0d0b0));
    c.FillPolygon({{30, 66}, {48, 82}, {66, 66}, {48, 70}}, Hex(0x8a5a30));
    c.FillPolygon({{30, 36}, {30, 22}, {39, 30}, {48, 18}, {57, 30}, {66, 22}, {66, 36}}, palette::Gold);
    c.FillCircle(48, 30, 3, Hex(0xc03030));
}

// Green skin, tusks and a heavy brow.
void Orc(Canvas& c) {
    Portrait(c, Hex(0x6a3020));
    Face(c, Hex(0x6a9a40));
    c.Line(36, 44, 60, 44, 4, Hex(0x3c5b27));
    c.FillPolygon({{40, 64}, {42, 56}, {44, 64}}, palette::Light);
    c.FillPolygon({{52, 64}, {54, 56}, {56, 64}}, palette::Light);
}

// The other player: a dwarf in a red helmet.
void Enemy(Canvas& c) {
    Portrait(c, Hex(0x7a2424));
    Face(c, Hex(0xe0b890));
    c.FillPolygon({{28, 70}, {48, 88}, {68, 70}, {48, 66}}, Hex(0xc0a070));
    c.FillRoundRect(26, 26, 44, 16, 8, Hex(0xb03030));
    c.Line(48, 14, 48, 28, 4, palette::Stone);
}

// The knob on the balance bar.
void BarPoint(Canvas& c) {
    c.FillCircle(12, 12, 12, palette::Ink);
    c.FillCircle(12, 12, 9, palette::Gold);
    c.FillCircle(10, 9, 3, palette::Light);
}

}  // namespace

std::vector<Drawing> MatchResultDrawings() {
    return {
        {"gfx/ui/pvpstats/ava_elf", 96, 96, Drawing::Files, nullptr, Elf},
        {"gfx/ui/pvpstats/ava_lord", 96, 96, Drawing::Files, nullptr, Lord},
        {"gfx/ui/pvpstats/ava_orc", 96, 96, Drawing::Files, nullptr, Orc},
        {"gfx/ui/pvpstats/ava_enemy", 96, 96, Drawing::Files, nullptr, Enemy},
        {"gfx/ui/pvpstats/bar_point", 24, 24, Drawing::Files, nullptr, BarPoint},
    };
}

}  // namespace assets
