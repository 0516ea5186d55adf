// Pictures of the weather: two rain streaks and two snowflakes. The rain is
// drawn faint by the game (a low alpha per drop), so the streaks are pale
// and nearly opaque along their core, fading towards the tail at the top.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr float kPi = 3.14159265f;
constexpr Rgba kRain = Hex(0xdceeff);

// A vertical streak: widest and brightest at its falling head (the
// bottom), thinning and fading up the tail.
void Streak(Canvas& c, float halfWidth) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.Paint(0, 0, w, h, [=](float x, float y) {
        const float along = y / h;  // 0 at the tail, 1 at the head
        const float half = halfWidth * (0.35f + 0.65f * along);
        const float across = std::fabs(x - w / 2) / half;
        if (across >= 1) return WithAlpha(kRain, 0.0f);
        return WithAlpha(kRain, (1 - across * across) * (0.15f + 0.85f * along));
    });
}

void RainDrop(Canvas& c) { Streak(c, 2.0f); }
void RainDropThin(Canvas& c) { Streak(c, 1.2f); }

// A soft round flake.
void SnowFlake(Canvas& c) {
    const float r = c.LogicalWidth() / 2;
    c.Paint(0, 0, c.LogicalWidth(), c.LogicalHeight(), [r](float x, float y) {
        const float d = std::sqrt((x - r) * (x - r) + (y - r) * (y - r)) / r;
        return WithAlpha(palette::White, d >= 1 ? 0.0f : 1 - d * d * d);
    });
}

// A six-armed crystal with a bright centre.
void SnowCrystal(Canvas& c) {
    const float r = c.LogicalWidth() / 2;
    for (int k = 0; k < 3; ++k) {
        const float a = k * kPi / 3;
        c.Line(r - std::cos(a) * (r - 0.5f), r - std::sin(a) * (r - 0.5f), r + std::cos(a) * (r - 0.5f),
               r + std::sin(a) * (r - 0.5f), 1.0f, WithAlpha(palette::White, 0.9f));
    }
    c.FillCircle(r, r, r * 0.35f, palette::White);
}

}  // namespace

std::vector<Drawing> WeatherDrawings() {
    return {
        {"gfx/level_tiles/weather/rain_drope", 4, 32, Drawing::Files, nullptr, RainDrop},
        {"gfx/level_tiles/weather/rain_drope1", 4, 24, Drawing::Files, nullptr, RainDropThin},
        {"gfx/level_tiles/weather/snow", 8, 8, Drawing::Files, nullptr, SnowFlake},
        {"gfx/level_tiles/weather/snow1", 10, 10, Drawing::Files, nullptr, SnowCrystal},
    };
}

}  // namespace assets
