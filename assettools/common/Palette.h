// The one palette every generated picture is drawn from, so tiles, borders,
// icons and interface pieces look like parts of one game. Warm earth and
// stone tones, a dark slate for the interface, a few accents.
#pragma once

#include <cstdint>

namespace assets {

// Straight (not premultiplied) colour, each part 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba Hex(uint32_t rgb, float alpha = 1.0f) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
            alpha};
}

// A colour moved towards white (amount > 0) or black (amount < 0).
constexpr Rgba Shade(Rgba c, float amount) {
    const float t = amount < 0 ? -amount : amount;
    const float target = amount < 0 ? 0.0f : 1.0f;
    return {c.r + (target - c.r) * t, c.g + (target - c.g) * t, c.b + (target - c.b) * t, c.a};
}

constexpr Rgba WithAlpha(Rgba c, float alpha) { return {c.r, c.g, c.b, alpha}; }

constexpr Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

namespace palette {

constexpr Rgba Ink = Hex(0x18161c);        // outlines
constexpr Rgba Light = Hex(0xfff6e0);      // highlights, text-like marks
constexpr Rgba White = Hex(0xffffff);
constexpr Rgba Clear = {0, 0, 0, 0};

constexpr Rgba Earth = Hex(0x7a5132);
constexpr Rgba EarthDark = Hex(0x4e321f);
constexpr Rgba Clay = Hex(0xa0643c);
constexpr Rgba Sand = Hex(0xd2b27a);
constexpr Rgba Rock = Hex(0x6d6a70);
constexpr Rgba RockDark = Hex(0x46444b);
constexpr Rgba Stone = Hex(0x9a938a);
constexpr Rgba Grass = Hex(0x5f9a3a);
constexpr Rgba GrassDark = Hex(0x3c6b27);
constexpr Rgba Wood = Hex(0x8a5a30);
constexpr Rgba WoodDark = Hex(0x5a3a1e);
constexpr Rgba Coal = Hex(0x2a2a30);
constexpr Rgba Iron = Hex(0xb07a5a);
constexpr Rgba Gold = Hex(0xf0c040);
constexpr Rgba GoldDark = Hex(0xb08020);
constexpr Rgba Crystal = Hex(0x6ad0e0);

constexpr Rgba Panel = Hex(0x2f3440);      // interface ground
constexpr Rgba PanelDark = Hex(0x1f232c);
constexpr Rgba PanelEdge = Hex(0x8c7a5c);  // brass rim of frames and buttons
constexpr Rgba Button = Hex(0x4a6a8a);
constexpr Rgba ButtonDark = Hex(0x2e4560);
constexpr Rgba Disabled = Hex(0x5c5c60);
constexpr Rgba Accent = Hex(0xe8a030);     // selection glow
constexpr Rgba Positive = Hex(0x58c060);
constexpr Rgba Warning = Hex(0xd84a3a);

}  // namespace palette
}  // namespace assets
