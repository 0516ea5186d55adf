// The level's exit: a stone ring on a plinth with three empty sockets, the
// pieces that fill them (two crystal shards and a gold keystone), the glow a
// filled socket shows, and the green gate that opens inside the ring once
// every piece is in.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr float kSide = 120.0f;
constexpr Rgba kRingStone = Hex(0x5c6670);
constexpr Rgba kSocket = Hex(0x22262c);
constexpr Rgba kGateDeep = Hex(0x0e4a3a);
constexpr Rgba kGateBright = Hex(0x9cf0c8);

// A ring of dressed stone around an empty middle, a plinth under it and a
// dark socket at each place a piece goes (left, right, top).
void LevelPortalFrame(Canvas& c) {
    c.Paint(0, 0, kSide, kSide, [](float x, float y) {
        const float dx = (x - 60.0f) / 50.0f;
        const float dy = (y - 58.0f) / 54.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 1.0f || d < 0.68f) return palette::Clear;
        if (d > 0.96f || d < 0.72f) return palette::Ink;
        // Joints between the stones every 30 degrees.
        const float turn = std::atan2(dy, dx) * 6.0f / 3.14159265f;
        if (std::fabs(turn - std::round(turn)) < 0.05f) return Shade(kRingStone, -0.4f);
        return Shade(kRingStone, 0.2f * (d - 0.72f) / 0.24f - 0.1f);
    });
    c.FillRect(14, 108, 92, 12, palette::Ink);
    c.FillRect(16, 109, 88, 9, palette::Rock);
    c.FillRect(16, 109, 88, 2, palette::Stone);
    for (const Point& socket : {Point{20, 48}, Point{100, 48}, Point{60, 14}}) {
        c.FillCircle(socket.x, socket.y, 12, palette::Ink);
        c.FillCircle(socket.x, socket.y, 10, kSocket);
    }
}

// A long crystal shard standing on its point.
void LevelPortalShard(Canvas& c) {
    c.FillPolygon({{12, 1}, {20, 9}, {15, 23}, {9, 23}, {4, 9}}, palette::Ink);
    c.FillPolygon({{12, 3}, {18, 9}, {14, 21}, {10, 21}, {6, 9}}, palette::Crystal);
    c.FillPolygon({{12, 3}, {12, 21}, {10, 21}, {6, 9}}, Shade(palette::Crystal, 0.35f));
}

// A gold wedge with a carved mark.
void LevelPortalKeystone(Canvas& c) {
    c.FillPolygon({{2, 3}, {22, 3}, {18, 22}, {6, 22}}, palette::Ink);
    c.FillPolygon({{4, 5}, {20, 5}, {16, 20}, {8, 20}}, palette::Gold);
    c.FillRect(4, 5, 16, 3, Shade(palette::Gold, 0.3f));
    c.Line(12, 9, 12, 17, 2, palette::GoldDark);
    c.Line(9, 12, 15, 12, 2, palette::GoldDark);
}

// A soft ring of light round a filled socket.
void LevelPortalGlow(Canvas& c) {
    c.Paint(0, 0, 32, 32, [](float x, float y) {
        const float d = std::sqrt((x - 16.0f) * (x - 16.0f) + (y - 16.0f) * (y - 16.0f)) / 16.0f;
        if (d >= 1.0f) return palette::Clear;
        const float ring = 1.0f - std::fabs(d - 0.75f) / 0.25f;
        return WithAlpha(kGateBright, ring > 0.0f ? 0.85f * ring : 0.0f);
    });
}

// The open gate: an oval of green light brightening towards its heart.
void LevelPortalGate(Canvas& c) {
    c.Paint(0, 0, 64, 80, [](float x, float y) {
        const float nx = (x - 32.0f) / 31.5f;
        const float ny = (y - 40.0f) / 39.5f;
        const float r = std::sqrt(nx * nx + ny * ny);
        if (r >= 1.0f) return palette::Clear;
        const float wave = 0.5f + 0.5f * std::sin(std::atan2(ny, nx) * 4.0f + r * 10.0f);
        return WithAlpha(Shade(Mix(kGateBright, kGateDeep, r), 0.2f * wave * (1.0f - r)), 0.95f - 0.4f * r * r);
    });
}

}  // namespace

std::vector<Drawing> LevelPortalDrawings() {
    return {
        {"gfx/items/level_portal_frame", 120, 120, Drawing::Files, nullptr, LevelPortalFrame},
        {"gfx/items/level_portal_shard", 24, 24, Drawing::Files, nullptr, LevelPortalShard},
        {"gfx/items/level_portal_keystone", 24, 24, Drawing::Files, nullptr, LevelPortalKeystone},
        {"gfx/items/level_portal_glow", 32, 32, Drawing::Files, nullptr, LevelPortalGlow},
        {"gfx/items/level_portal_gate", 64, 80, Drawing::Files, nullptr, LevelPortalGate},
    };
}

}  // namespace assets
