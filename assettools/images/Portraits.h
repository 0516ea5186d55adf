// The bestiary's portraits: a skeleton's setup pose drawn large over a
// medallion of the creature's home, from the same part drawings as its
// atlas page.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Drawing.h"

namespace assets {

// A part as the skeleton's setup pose places it, back to front: its
// picture's top-left corner (origin) and the steps of one picture pixel
// along its rows (u) and down its columns (v), in figure pixels, y down,
// the feet's middle at (0, 0); the slot's tint.
struct Placed {
    void (*draw)(Canvas&);
    int width, height;
    float ox, oy, ux, uy, vx, vy;
    uint32_t tint;
};

// The picture's straight colour at a point of its pixels, bilinear in
// premultiplied colour.
inline Rgba Sample(const Canvas& picture, float x, float y) {
    const int x0 = static_cast<int>(std::floor(x - 0.5f));
    const int y0 = static_cast<int>(std::floor(y - 0.5f));
    const float fx = x - 0.5f - static_cast<float>(x0);
    const float fy = y - 0.5f - static_cast<float>(y0);
    float r = 0, g = 0, b = 0, a = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int px = x0 + dx;
            const int py = y0 + dy;
            if (px < 0 || py < 0 || px >= picture.Width() || py >= picture.Height()) continue;
            const float weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const Rgba p = picture.PixelAt(px, py);
            r += p.r * p.a * weight;
            g += p.g * p.a * weight;
            b += p.b * p.a * weight;
            a += p.a * weight;
        }
    if (a <= 0) return palette::Clear;
    return {r / a, g / a, b / a, a};
}

// Draws the placed part at figure scale k with the feet's middle at (fx, fy)
// of the canvas, in logical pixels.
inline void DrawPlaced(Canvas& c, const Placed& part, float k, float fx, float fy) {
    const int density = std::max(1, static_cast<int>(std::ceil(k * static_cast<float>(c.Scale()))));
    Canvas picture(part.width, part.height, density);
    part.draw(picture);
    const float cs = static_cast<float>(c.Scale());
    // Canvas pixels of one picture pixel step along u and v.
    const float ux = part.ux * k * cs, uy = part.uy * k * cs, vx = part.vx * k * cs, vy = part.vy * k * cs;
    const float ox = (fx + part.ox * k) * cs, oy = (fy + part.oy * k) * cs;
    const float det = ux * vy - uy * vx;
    if (std::fabs(det) < 1e-6f) return;
    const float w = static_cast<float>(part.width), h = static_cast<float>(part.height);
    float minX = ox, maxX = ox, minY = oy, maxY = oy;
    for (const Point corner : {Point{w, 0}, Point{0, h}, Point{w, h}}) {
        const float x = ox + corner.x * ux + corner.y * vx;
        const float y = oy + corner.x * uy + corner.y * vy;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const Rgba tint = Hex(part.tint);
    for (int py = std::max(0, static_cast<int>(minY)); py <= static_cast<int>(maxY) && py < c.Height(); ++py)
        for (int px = std::max(0, static_cast<int>(minX)); px <= static_cast<int>(maxX) && px < c.Width(); ++px) {
            const float dx = static_cast<float>(px) + 0.5f - ox;
            const float dy = static_cast<float>(py) + 0.5f - oy;
            const float a = (dx * vy - dy * vx) / det;  // picture pixels along u
            const float b = (ux * dy - uy * dx) / det;  // and along v
            if (a < -0.5f || b < -0.5f || a > w + 0.5f || b > h + 0.5f) continue;
            const Rgba s = Sample(picture, a * static_cast<float>(density), b * static_cast<float>(density));
            if (s.a <= 0) continue;
            c.BlendPixel(px, py, {s.r * tint.r, s.g * tint.g, s.b * tint.b, s.a});
        }
}

// The medallion a portrait stands in: a dark ring, a backdrop of the
// creature's home in its colour and the ground it stands on.
inline void Medallion(Canvas& c, Rgba backdrop) {
    const float s = c.LogicalWidth();
    c.FillCircle(s / 2, s / 2, s * 0.49f, palette::Ink);
    c.FillCircle(s / 2, s / 2, s * 0.465f, palette::PanelEdge);
    c.FillCircle(s / 2, s / 2, s * 0.435f, Shade(backdrop, -0.35f));
    c.FillCircle(s / 2, s * 0.46f, s * 0.36f, backdrop);
    c.FillCircle(s / 2, s * 0.4f, s * 0.22f, Shade(backdrop, 0.18f));
    c.Fill(0, s * 0.78f, s, s, Shade(backdrop, -0.5f), [s](float x, float y) {
        const float dx = x - s / 2, dy = y - s / 2;
        return dx * dx + dy * dy < s * s * 0.435f * 0.435f;
    });
    c.FillEllipse(s / 2, s * 0.8f, s * 0.22f, s * 0.04f, WithAlpha(palette::Ink, 0.45f));
}

// The box of a pose's figure: left, right, top and bottom (the feet at 0;
// a spider's legs reach below them).
struct Extent {
    float left = 0, right = 0, top = 0, bottom = 0;
};
template <size_t N>
Extent ExtentOf(const Placed (&pose)[N]) {
    Extent e;
    for (const Placed& part : pose)
        for (const Point corner : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}}) {
            const float x = part.ox + corner.x * part.width * part.ux + corner.y * part.height * part.vx;
            const float y = part.oy + corner.x * part.width * part.uy + corner.y * part.height * part.vy;
            e.left = std::min(e.left, x), e.right = std::max(e.right, x), e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    return e;
}

// The figure of a pose stood on the medallion's ground, as tall as it fits.
template <size_t N>
void Portrait(Canvas& c, const Placed (&pose)[N], Rgba backdrop) {
    Medallion(c, backdrop);
    const Extent e = ExtentOf(pose);
    const float s = c.LogicalWidth();
    const float k = std::min(s * 0.64f / (e.bottom - e.top), s * 0.74f / (e.right - e.left));
    const float fx = s / 2 - (e.left + e.right) / 2 * k;
    // What reaches below the feet stands on the ground instead.
    for (const Placed& part : pose) DrawPlaced(c, part, k, fx, s * 0.8f - e.bottom * k);
}

// Two figures side by side, the one behind a step up and to the left.
template <size_t B, size_t F>
void PortraitPair(Canvas& c, const Placed (&behind)[B], const Placed (&front)[F], Rgba backdrop) {
    Medallion(c, backdrop);
    const Extent b = ExtentOf(behind);
    const Extent f = ExtentOf(front);
    const float s = c.LogicalWidth();
    const float k = std::min(s * 0.6f / -std::min(b.top, f.top), s * 0.8f / (b.right - b.left + f.right - f.left));
    const float middle = s / 2;
    for (const Placed& part : behind) DrawPlaced(c, part, k, middle - b.right * k + s * 0.04f, s * 0.76f);
    for (const Placed& part : front) DrawPlaced(c, part, k, middle - f.left * k - s * 0.06f, s * 0.81f);
}

template <const auto& pose, const Rgba& backdrop>
void PortraitOf(Canvas& c) {
    Portrait(c, pose, backdrop);
}

// A bestiary portrait's file and its drawing.
struct PortraitEntry {
    const char* name;
    void (*draw)(Canvas&);
};

template <size_t N>
void AddPortraits(std::vector<Drawing>& list, const PortraitEntry (&portraits)[N]) {
    constexpr int kPortraitSize = 100;
    for (const PortraitEntry& portrait : portraits)
        list.push_back({portrait.name, kPortraitSize, kPortraitSize, Drawing::Files, nullptr, portrait.draw});
}

}  // namespace assets
