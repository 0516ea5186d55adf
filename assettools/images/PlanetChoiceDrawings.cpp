// The planet choice: its night sky and the strip of stars that scrolls
// across it, the four planet pictures that "data/planet_icons.xml" assigns,
// the browsing arrows, and the padlock skeleton of a planet not yet reached
// (its parts "body" and "shackle" and their atlas page "anim/padlock/padlock").
#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kPi = 3.14159265f;

// Top to bottom, from deep night to a faint glow at the horizon.
void Sky(Canvas& c) {
    const float h = c.LogicalHeight();
    c.Paint(0, 0, c.LogicalWidth(), h, [h](float, float y) {
        return Mix(Hex(0x0b0e24), Hex(0x26305a), y / h);
    });
}

// Scattered stars on a transparent strip; it repeats side by side, so no
// star is cut at the left or right edge.
void Stars(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    for (int i = 0; i < 60; ++i) {
        const float x = 4 + Random01(i, 1, 71u) * (w - 8);
        const float y = 4 + Random01(i, 2, 71u) * (h - 8);
        const float r = 0.5f + Random01(i, 3, 71u) * 1.2f;
        const float glow = 0.45f + Random01(i, 4, 71u) * 0.55f;
        c.FillCircle(x, y, r * 2.2f, WithAlpha(Hex(0x9fb4ff), 0.18f * glow));
        c.FillCircle(x, y, r, WithAlpha(palette::White, glow));
    }
}

// A lit sphere: ground colours from noise, the terminator on the lower
// right, an atmosphere rim.
void Planet(Canvas& c, Rgba low, Rgba high, Rgba rim, uint32_t seed) {
    const float size = c.LogicalWidth();
    const float centre = size * 0.5f;
    const float radius = size * 0.44f;
    c.FillCircle(centre, centre, radius + 6, WithAlpha(rim, 0.25f));
    c.Paint(centre - radius - 1, centre - radius - 1, centre + radius + 1, centre + radius + 1,
            [=](float x, float y) {
                const float dx = (x - centre) / radius;
                const float dy = (y - centre) / radius;
                const float d2 = dx * dx + dy * dy;
                if (d2 > 1.0f) return palette::Clear;
                const float n = Fractal(x / 24.0f, y / 24.0f, seed, 4);
                Rgba ground = Mix(low, high, n);
                // Light from the upper left.
                const float dz = std::sqrt(1.0f - d2);
                const float light = std::fmax(0.15f, (-dx * 0.5f - dy * 0.5f + dz * 0.7f));
                ground = Shade(ground, (light - 0.6f) * 0.8f);
                const float edge = std::fmin(1.0f, (1.0f - std::sqrt(d2)) * radius);
                return WithAlpha(ground, edge);
            });
    c.FillCircle(centre - radius * 0.35f, centre - radius * 0.4f, radius * 0.18f,
                 WithAlpha(palette::White, 0.12f));
}

void PlanetGreen(Canvas& c) { Planet(c, Hex(0x2f6f3a), Hex(0x3e7cc0), Hex(0x8fd0ff), 11u); }
void PlanetDesert(Canvas& c) { Planet(c, Hex(0xc0843c), Hex(0xe8c880), Hex(0xffd9a0), 23u); }
void PlanetWinter(Canvas& c) { Planet(c, Hex(0x9fb8d0), Hex(0xf4f8ff), Hex(0xd0f0ff), 37u); }
void PlanetCave(Canvas& c) { Planet(c, Hex(0x3a3040), Hex(0x7a5a3a), Hex(0xff9050), 53u); }

// A round button with an arrow pointing left or right.
void Arrow(Canvas& c, bool right, bool lit) {
    const float s = c.LogicalWidth();
    c.FillCircle(s / 2, s / 2, s / 2 - 2, palette::Ink);
    c.FillCircle(s / 2, s / 2, s / 2 - 4, lit ? palette::Button : palette::ButtonDark);
    c.FillRoundRectRing(4, 4, s - 8, s - 8, (s - 8) / 2, 2, palette::PanelEdge);
    const float tip = right ? s * 0.68f : s * 0.32f;
    const float back = right ? s * 0.40f : s * 0.60f;
    c.FillPolygon({{tip, s / 2}, {back, s * 0.28f}, {back, s * 0.72f}}, lit ? palette::Light : palette::Stone);
}

// The padlock's parts, drawn upright: the case with its keyhole and the
// shackle, an arch open at the bottom.
void PadlockBody(Canvas& c) {
    c.FillRoundRect(0, 0, 24, 20, 3, palette::Ink);
    c.FillRoundRect(1, 1, 22, 18, 2.5f, palette::Gold);
    c.FillRect(2, 2, 20, 3, Shade(palette::Gold, 0.2f));
    c.FillCircle(12, 8.5f, 2.5f, palette::Ink);
    c.FillPolygon({{11, 9}, {13, 9}, {14, 15}, {10, 15}}, palette::Ink);
}

void PadlockShackle(Canvas& c) {
    c.Paint(0, 0, 18, 16, [](float x, float y) {
        const float dx = x - 9;
        const float dy = y - 9;
        const float d = std::sqrt(dx * dx + dy * dy);
        const bool arch = y < 9 && d > 5 && d < 8.5f;
        const bool legs = y >= 9 && ((x > 0.5f && x < 4) || (x > 14 && x < 17.5f));
        if (!arch && !legs) return palette::Clear;
        return Shade(palette::Iron, -0.1f + 0.25f * std::cos((x / 18) * kPi));
    });
}

struct Part {
    const char* name;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

// Places and sizes as "anim/padlock/padlock.atlas" lists them.
constexpr Part kPadlockParts[] = {
    {"body", 0, 0, 24, 20, PadlockBody},
    {"shackle", 24, 0, 18, 16, PadlockShackle},
};

void PadlockPage(Canvas& c) {
    for (const Part& part : kPadlockParts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

}  // namespace

std::vector<Drawing> PlanetChoiceDrawings() {
    std::vector<Drawing> list = {
        {"gfx/ui/choose_level/sky", 64, 64, Drawing::Files, nullptr, Sky},
        {"gfx/ui/choose_level/stars", 256, 128, Drawing::Files, nullptr, Stars},
        {"gfx/ui/choose_level/planet_green", 256, 256, Drawing::Files, nullptr, PlanetGreen},
        {"gfx/ui/choose_level/planet_desert", 256, 256, Drawing::Files, nullptr, PlanetDesert},
        {"gfx/ui/choose_level/planet_winter", 256, 256, Drawing::Files, nullptr, PlanetWinter},
        {"gfx/ui/choose_level/planet_cave", 256, 256, Drawing::Files, nullptr, PlanetCave},
        {"gfx/ui/choose_level/arrow_left", 64, 64, Drawing::Files, nullptr, [](Canvas& c) { Arrow(c, false, false); }},
        {"gfx/ui/choose_level/arrow_left_hover", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Arrow(c, false, true); }},
        {"gfx/ui/choose_level/arrow_right", 64, 64, Drawing::Files, nullptr, [](Canvas& c) { Arrow(c, true, false); }},
        {"gfx/ui/choose_level/arrow_right_hover", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { Arrow(c, true, true); }},
    };
    for (const Part& part : kPadlockParts)
        list.push_back({part.name[0] == 'b' ? "anim/padlock/body" : "anim/padlock/shackle", part.width, part.height,
                        Drawing::Plain, nullptr, part.draw});
    list.push_back({"anim/padlock/padlock", 48, 24, Drawing::Plain, nullptr, PadlockPage});
    return list;
}

}  // namespace assets
