// The lift: its winch head three cells wide standing over the shaft, the
// platform that rides the shaft, a cell of cable and the anchor bolted into
// the shaft's floor; and the rail switch with the trolley wheels' spark.
#include "Drawing.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);

// A timber frame with a brass winch drum in its middle, the cable leaving
// it through the frame's floor at the centre column.
void LiftHead(Canvas& c) {
    const float w = kB * 3;
    c.FillRect(6, kB * 3 - 8, w - 12, 8, palette::WoodDark);
    c.FillRect(10, 14, 8, kB * 3 - 20, palette::Wood);
    c.FillRect(w - 18, 14, 8, kB * 3 - 20, palette::Wood);
    c.FillRect(4, 8, w - 8, 10, palette::WoodDark);
    c.Line(18, 24, w / 2 - 10, kB * 2, 4, palette::Wood);
    c.Line(w - 18, 24, w / 2 + 10, kB * 2, 4, palette::Wood);
    c.FillCircle(w / 2, kB * 1.3f, 22, palette::RockDark);
    c.FillCircle(w / 2, kB * 1.3f, 17, palette::GoldDark);
    c.FillCircle(w / 2, kB * 1.3f, 6, palette::Coal);
    c.FillRect(w / 2 - 2, kB * 1.3f, 4, kB * 1.7f, palette::Coal);
}

// A plank floor on iron straps, hung from a yoke: the platform fills the
// lower of its two cells, the yoke the upper.
void LiftPlatform(Canvas& c) {
    c.Line(kB / 2, 4, 4, kB + 6, 2, palette::Coal);
    c.Line(kB / 2, 4, kB - 4, kB + 6, 2, palette::Coal);
    c.FillCircle(kB / 2, 5, 4, palette::GoldDark);
    c.FillRect(0, kB + 4, kB, 10, palette::Wood);
    c.FillRect(0, kB + 6, kB, 2, palette::WoodDark);
    c.FillRect(0, kB + 14, kB, 4, palette::Iron);
    c.FillRect(2, kB + 18, 4, 6, palette::RockDark);
    c.FillRect(kB - 6, kB + 18, 4, 6, palette::RockDark);
}

// One cell of twisted cable down the shaft's middle.
void LiftCable(Canvas& c) {
    c.FillRect(kB / 2 - 2, 0, 4, kB, palette::Coal);
    for (int i = 0; i < 5; ++i) {
        const float y = static_cast<float>(i) * kB / 5;
        c.Line(kB / 2 - 2, y, kB / 2 + 2, y + kB / 10, 1, palette::Rock);
    }
}

// A stone block with an iron ring where the cable ends.
void LiftAnchor(Canvas& c) {
    c.FillRoundRect(6, kB - 14, kB - 12, 14, 3, palette::Stone);
    c.FillRect(6, kB - 14, kB - 12, 3, palette::Rock);
    c.FillRoundRectRing(kB / 2 - 7, kB - 28, 14, 14, 7, 3, palette::Iron);
}

// A chevron pointing up: the arrows that run up a lift's shaft.
void LiftArrow(Canvas& c) { c.FillPolygon({{1, 12}, {8, 3}, {15, 12}, {11, 14}, {8, 10}, {5, 14}}, palette::White); }

// A rail switch: an iron post on a base plate with its lever upright (no
// call), leaning left or right after a trolley was called that way, a lamp
// on the lever's tip lit for a set direction.
void RailSwitch(Canvas& c, int direction) {
    c.FillRect(8, kB - 8, kB - 16, 6, palette::RockDark);
    c.FillRect(kB / 2 - 3, kB - 20, 6, 14, palette::Iron);
    const float tipX = direction == 1 ? 8.0f : direction == 2 ? kB - 8.0f : kB / 2;
    const float tipY = direction == 0 ? 6.0f : 10.0f;
    c.Line(kB / 2, kB - 18, tipX, tipY, 3, palette::WoodDark);
    c.FillCircle(tipX, tipY, 4, direction == 0 ? palette::RockDark : palette::GoldDark);
    if (direction == 1) c.FillPolygon({{4, kB - 26}, {12, kB - 31}, {12, kB - 21}}, palette::GoldDark);
    if (direction == 2) c.FillPolygon({{kB - 4, kB - 26}, {kB - 12, kB - 31}, {kB - 12, kB - 21}}, palette::GoldDark);
}

// A hot spark thrown off a wheel on the rail.
void WheelSpark(Canvas& c) {
    c.FillCircle(4, 4, 3.5f, palette::GoldDark);
    c.FillCircle(4, 4, 2, palette::White);
}

}  // namespace

std::vector<Drawing> LiftDrawings() {
    return {
        {"gfx/items/elevator", kBlockSize * 3, kBlockSize * 3, Drawing::Files, nullptr, LiftHead},
        {"gfx/items/elevator_platform", kBlockSize, kBlockSize * 2, Drawing::Files, nullptr, LiftPlatform},
        {"gfx/items/elevator_cable", kBlockSize, kBlockSize, Drawing::Files, nullptr, LiftCable},
        {"gfx/items/elevator_anchor", kBlockSize, kBlockSize, Drawing::Files, nullptr, LiftAnchor},
        {"gfx/particles/lift_arrow", 16, 16, Drawing::Files, nullptr, LiftArrow},
        {"gfx/items/trolley_switch", kBlockSize, kBlockSize, Drawing::Files, nullptr,
         [](Canvas& c) { RailSwitch(c, 0); }},
        {"gfx/items/trolley_switch_left", kBlockSize, kBlockSize, Drawing::Files, nullptr,
         [](Canvas& c) { RailSwitch(c, 1); }},
        {"gfx/items/trolley_switch_right", kBlockSize, kBlockSize, Drawing::Files, nullptr,
         [](Canvas& c) { RailSwitch(c, 2); }},
        {"gfx/particles/wheelspark", 8, 8, Drawing::Files, nullptr, WheelSpark},
    };
}

}  // namespace assets
