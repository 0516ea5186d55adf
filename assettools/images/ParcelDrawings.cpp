// The gift parcel that drops from the sky: a striped parachute canopy with
// its cords, and the wrapped box that hangs under it.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr float kChute = 48.0f;
constexpr float kBox = 24.0f;

// A half-dome canopy in alternating panels, cords running down to the middle
// of the bottom edge where the box hangs.
void ParcelChute(Canvas& c) {
    const Rgba panels[2] = {Hex(0xd04a3a), palette::Light};
    c.Paint(0, 0, kChute, kChute * 0.5f, [&](float x, float y) {
        const float dx = (x - kChute / 2) / (kChute / 2);
        const float dy = (kChute * 0.5f - y) / (kChute * 0.5f);
        if (dx * dx + dy * dy > 1.0f || dy < 0.0f) return palette::Clear;
        const int panel = static_cast<int>((std::atan2(dy, dx) / 3.14159265f) * 6.0f);
        return Shade(panels[panel & 1], -0.25f * (1.0f - dy));
    });
    for (float from : {2.0f, kChute / 3, kChute * 2 / 3, kChute - 2.0f})
        c.Line(from, kChute * 0.5f, kChute / 2, kChute - 1.0f, 1.0f, palette::Ink);
}

// A wrapped box with a ribbon cross and a bow.
void ParcelGiftBox(Canvas& c) {
    c.FillRoundRect(1, 4, kBox - 2, kBox - 5, 2, Hex(0x3a7ad0));
    c.FillRect(kBox / 2 - 2, 4, 4, kBox - 5, palette::Gold);
    c.FillRect(1, kBox / 2, kBox - 2, 4, palette::Gold);
    c.FillEllipse(kBox / 2 - 4, 3, 4, 3, palette::GoldDark);
    c.FillEllipse(kBox / 2 + 4, 3, 4, 3, palette::GoldDark);
}

}  // namespace

std::vector<Drawing> ParcelDrawings() {
    return {
        {"gfx/items/parcel_chute", 48, 48, Drawing::Files, nullptr, ParcelChute},
        {"gfx/items/parcel_box", 24, 24, Drawing::Files, nullptr, ParcelGiftBox},
    };
}

}  // namespace assets
