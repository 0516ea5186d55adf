// The tornado's dust specks: soft puffs of sand and grit that the funnel
// whirls up, stretched and tinted by the game as they rise.
#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kSpeck = 8.0f;

// A puff whose alpha falls off from its middle, roughened by noise.
void Puff(Canvas& c, Rgba colour, uint32_t seed) {
    c.Paint(0, 0, kSpeck, kSpeck, [&](float x, float y) {
        const float dx = (x - kSpeck / 2) / (kSpeck / 2);
        const float dy = (y - kSpeck / 2) / (kSpeck / 2);
        const float d = std::sqrt(dx * dx + dy * dy);
        const float grain = Fractal(x / kSpeck * 3, y / kSpeck * 3, seed, 2, 3);
        const float alpha = std::fmax(0.0f, std::fmin(1.0f, (1.0f - d) * 1.6f)) * (0.7f + 0.3f * grain);
        return WithAlpha(Mix(colour, palette::Light, 0.25f * grain), alpha);
    });
}

void SandSpeck(Canvas& c) { Puff(c, palette::Sand, 301); }
void GritSpeck(Canvas& c) { Puff(c, Shade(palette::Sand, -0.3f), 307); }
void DustSpeck(Canvas& c) { Puff(c, palette::Stone, 311); }

}  // namespace

std::vector<Drawing> TornadoDrawings() {
    return {
        {"gfx/items/tornado_speck", 8, 8, Drawing::Files, nullptr, SandSpeck},
        {"gfx/items/tornado_speck1", 8, 8, Drawing::Files, nullptr, GritSpeck},
        {"gfx/items/tornado_speck2", 8, 8, Drawing::Files, nullptr, DustSpeck},
    };
}

}  // namespace assets
