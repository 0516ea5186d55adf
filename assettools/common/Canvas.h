// A picture being drawn: premultiplied float RGBA pixels with shapes filled
// by their coverage. Drawing code works in logical pixels; the canvas maps
// them to its own pixels through its scale, so one drawing can be made at
// any resolution.
#pragma once

#include <cstdint>
#include <vector>

#include "Palette.h"

namespace assets {

struct Point {
    float x, y;
};

class Canvas {
public:
    // logicalWidth x logicalHeight logical pixels, scale pixels each.
    Canvas(int logicalWidth, int logicalHeight, int scale = 1);

    int Width() const { return width_; }    // in pixels
    int Height() const { return height_; }
    int Scale() const { return scale_; }
    float LogicalWidth() const { return static_cast<float>(width_) / scale_; }
    float LogicalHeight() const { return static_cast<float>(height_) / scale_; }

    // Fills with c where inside(x, y) holds, x and y logical, within the
    // logical box; each pixel is sampled 4 x 4 times for its coverage.
    template <typename Inside>
    void Fill(float x0, float y0, float x1, float y1, Rgba c, Inside inside);

    // Colours every pixel of the logical box with colour(x, y) at the pixel's
    // centre, blended over what is there.
    template <typename Colour>
    void Paint(float x0, float y0, float x1, float y1, Colour colour);

    void FillRect(float x, float y, float w, float h, Rgba c);
    void FillRoundRect(float x, float y, float w, float h, float radius, Rgba c);
    // The band between a rounded rectangle and the one inset by thickness.
    void FillRoundRectRing(float x, float y, float w, float h, float radius, float thickness,
                           Rgba c);
    void FillCircle(float cx, float cy, float radius, Rgba c);
    void FillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    void FillPolygon(const std::vector<Point>& points, Rgba c);
    // A straight stroke with round ends.
    void Line(float x0, float y0, float x1, float y1, float width, Rgba c);

    // Blends c over one pixel (pixel coordinates) with the given coverage.
    void BlendPixel(int px, int py, Rgba c, float coverage = 1.0f);
    Rgba PixelAt(int px, int py) const;  // straight colour
    // Copies source's pixels over this canvas with their top-left at (px, py).
    void Paste(const Canvas& source, int px, int py);

    // Every factor x factor block averaged into one pixel (premultiplied, so
    // transparent pixels do not darken edges); the scale shrinks with it.
    Canvas Downsampled(int factor) const;
    // Straight-alpha 8-bit RGBA, rounded.
    std::vector<uint8_t> ToRgba8() const;

private:
    struct Premultiplied {
        float r = 0, g = 0, b = 0, a = 0;
    };
    Canvas(int width, int height, int scale, bool /*pixels*/);

    int width_;
    int height_;
    int scale_;
    std::vector<Premultiplied> pixels_;
};

template <typename Inside>
void Canvas::Fill(float x0, float y0, float x1, float y1, Rgba c, Inside inside) {
    constexpr int kSamples = 4;
    const int px0 = static_cast<int>(x0 * scale_) - 1;
    const int py0 = static_cast<int>(y0 * scale_) - 1;
    const int px1 = static_cast<int>(x1 * scale_) + 1;
    const int py1 = static_cast<int>(y1 * scale_) + 1;
    for (int py = py0 < 0 ? 0 : py0; py <= py1 && py < height_; ++py) {
        for (int px = px0 < 0 ? 0 : px0; px <= px1 && px < width_; ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside((px + (sx + 0.5f) / kSamples) / scale_,
                               (py + (sy + 0.5f) / kSamples) / scale_))
                        ++hits;
            if (hits) BlendPixel(px, py, c, static_cast<float>(hits) / (kSamples * kSamples));
        }
    }
}

template <typename Colour>
void Canvas::Paint(float x0, float y0, float x1, float y1, Colour colour) {
    const int px0 = static_cast<int>(x0 * scale_);
    const int py0 = static_cast<int>(y0 * scale_);
    const int px1 = static_cast<int>(x1 * scale_);
    const int py1 = static_cast<int>(y1 * scale_);
    for (int py = py0 < 0 ? 0 : py0; py < py1 && py < height_; ++py)
        for (int px = px0 < 0 ? 0 : px0; px < px1 && px < width_; ++px)
            BlendPixel(px, py, colour((px + 0.5f) / scale_, (py + 0.5f) / scale_));
}

}  // namespace assets
