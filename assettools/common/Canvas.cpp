/*
 * Draws shapes by testing points against them. Each shape method hands Fill a bounding box and an
 * inside test in logical coordinates; Fill turns the sample hits into a coverage and BlendPixel
 * lays the colour over the pixel with it. Pixels lie row by row, premultiplied, and become
 * straight colour again in PixelAt and ToRgba8. Later shapes cover earlier ones, so call order
 * shapes the picture, while Paste and Downsampled copy whole pixels without blending.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {

float DistanceToSegment(float px, float py, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero; t = 0 measures to its single point, so Line
    // then draws a dot.
    float t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0f;
    // Holding t to the segment gives Line its round ends. From (0,0) to (10,0), the point (13,4)
    // has t = 1.3, cut to 1, and distance 5.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = px - (x0 + t * dx);
    const float ey = py - (y0 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

bool InRoundRect(float px, float py, float x, float y, float w, float h, float radius) {
    // The right and bottom edges are outside, so touching boxes never claim the same sample. A box
    // of zero or negative size contains nothing.
    if (px < x || py < y || px >= x + w || py >= y + h) return false;
    // A larger radius would put clamp's lower bound above its upper one, which is undefined. A 10
    // x 4 box asked for radius 5 gets 2.
    radius = std::min(radius, std::min(w, h) * 0.5f);
    // (cx, cy) is the nearest point of the box inset by radius, so only the corners are cut.
    const float cx = std::clamp(px, x + radius, x + w - radius);
    const float cy = std::clamp(py, y + radius, y + h - radius);
    const float dx = px - cx;
    const float dy = py - cy;
    return dx * dx + dy * dy <= radius * radius;
}

}  // namespace

Canvas::Canvas(int logicalWidth, int logicalHeight, int scale)
    : Canvas(logicalWidth * scale, logicalHeight * scale, scale, true) {}

// Sizes here are already pixels; the unnamed bool only tells this constructor from the public one.
// The minimum of 1 keeps divisions by scale_ valid.
Canvas::Canvas(int width, int height, int scale, bool)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      scale_(std::max(scale, 1)),
      pixels_(static_cast<size_t>(width_) * height_) {}

void Canvas::BlendPixel(int px, int py, Rgba c, float coverage) {
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return;
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    Premultiplied& p = pixels_[static_cast<size_t>(py) * width_ + px];
    // White at coverage 0.5 over opaque black gives 1 * 0.5 + 0 * 0.5 = 0.5, with alpha 0.5 + 1 *
    // 0.5 = 1.
    p.r = c.r * a + p.r * (1 - a);
    p.g = c.g * a + p.g * (1 - a);
    p.b = c.b * a + p.b * (1 - a);
    p.a = a + p.a * (1 - a);
}

Rgba Canvas::PixelAt(int px, int py) const {
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return {};
    const Premultiplied& p = pixels_[static_cast<size_t>(py) * width_ + px];
    // Without alpha there is no colour to recover, and the division would be by zero.
    if (p.a <= 0) return {};
    return {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}

void Canvas::Paste(const Canvas& source, int px, int py) {
    for (int y = 0; y < source.height_; ++y) {
        if (py + y < 0 || py + y >= height_) continue;
        for (int x = 0; x < source.width_; ++x) {
            if (px + x < 0 || px + x >= width_) continue;
            // Alpha is replaced too, so transparent source pixels erase what was here.
            pixels_[static_cast<size_t>(py + y) * width_ + px + x] =
                source.pixels_[static_cast<size_t>(y) * source.width_ + x];
        }
    }
}

void Canvas::FillRect(float x, float y, float w, float h, Rgba c) {
    Fill(x, y, x + w, y + h, c,
         [=](float px, float py) { return px >= x && py >= y && px < x + w && py < y + h; });
}

void Canvas::FillRoundRect(float x, float y, float w, float h, float radius, Rgba c) {
    Fill(x, y, x + w, y + h, c,
         [=](float px, float py) { return InRoundRect(px, py, x, y, w, h, radius); });
}

void Canvas::FillRoundRectRing(float x, float y, float w, float h, float radius, float thickness,
                               Rgba c) {
    // The inner radius shrinks by the thickness so the band stays equally wide round the corners.
    const float inner = std::max(radius - thickness, 0.0f);
    Fill(x, y, x + w, y + h, c, [=](float px, float py) {
        return InRoundRect(px, py, x, y, w, h, radius) &&
               !InRoundRect(px, py, x + thickness, y + thickness, w - 2 * thickness,
                            h - 2 * thickness, inner);
    });
}

void Canvas::FillCircle(float cx, float cy, float radius, Rgba c) {
    FillEllipse(cx, cy, radius, radius, c);
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float px, float py) {
        const float dx = (px - cx) / rx;
        const float dy = (py - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    });
}

void Canvas::FillPolygon(const std::vector<Point>& points, Rgba c) {
    if (points.size() < 3) return;
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Holding points by reference is fine because Fill is done with the test before it returns.
    Fill(x0, y0, x1, y1, c, [&points](float px, float py) {
        // Even-odd rule over the edges.
        bool inside = false;
        // j trails i and starts at the last point, which closes the outline.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            // Counts edges crossed to the right of the point. The first test skips level edges, so
            // b.y - a.y is never zero, and counts a shared corner once.
            if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    const float r = width * 0.5f;
    // The box grows by r on each side, or Fill would clip the stroke's edges and ends.
    Fill(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, c,
         [=](float px, float py) { return DistanceToSegment(px, py, x0, y0, x1, y1) <= r; });
}

Canvas Canvas::Downsampled(int factor) const {
    if (factor <= 1) return *this;
    // Division rounds down, so pixels short of a full block are dropped: 10 wide by factor 4 gives
    // 2, from the first 8.
    Canvas result(width_ / factor, height_ / factor, std::max(scale_ / factor, 1), true);
    const float weight = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < result.height_; ++y) {
        for (int x = 0; x < result.width_; ++x) {
            Premultiplied sum;
            for (int sy = 0; sy < factor; ++sy) {
                for (int sx = 0; sx < factor; ++sx) {
                    const Premultiplied& p =
                        pixels_[static_cast<size_t>(y * factor + sy) * width_ + x * factor + sx];
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                }
            }
            result.pixels_[static_cast<size_t>(y) * result.width_ + x] = {
                sum.r * weight, sum.g * weight, sum.b * weight, sum.a * weight};
        }
    }
    return result;
}

std::vector<uint8_t> Canvas::ToRgba8() const {
    std::vector<uint8_t> bytes(pixels_.size() * 4);
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (size_t i = 0; i < pixels_.size(); ++i) {
        const Premultiplied& p = pixels_[i];
        const uint8_t alpha = byte(p.a);
        // Also keeps the divisions below from meeting a zero alpha.
        if (alpha == 0) continue;  // fully transparent stays 0,0,0,0
        bytes[i * 4 + 0] = byte(p.r / p.a);
        bytes[i * 4 + 1] = byte(p.g / p.a);
        bytes[i * 4 + 2] = byte(p.b / p.a);
        bytes[i * 4 + 3] = alpha;
    }
    return bytes;
}

}  // namespace assets
