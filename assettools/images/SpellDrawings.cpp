// The pictures of the spells: the biome portal's skeleton parts "frame" (a
// stone arch with violet runes) and "swirl" (the gate's glowing whirl), their
// atlas page "anim/biome_portal/biome_portal", and the compass's arrow.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr Rgba kArchStone = Hex(0x6a6470);
constexpr Rgba kRune = Hex(0xc070ff);
constexpr Rgba kSwirlDeep = Hex(0x3a1460);
constexpr Rgba kSwirlBright = Hex(0xd8a0ff);

// A round-topped arch, open inside, with runes down both sides.
void PortalFrame(Canvas& c) {
    c.Paint(0, 0, 56, 96, [](float x, float y) {
        const float cx = 28.0f;
        const float top = 28.0f;
        const float dx = x - cx;
        const float dy = y < top ? y - top : 0.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > 27.5f) return palette::Clear;
        if (d > 26.0f) return palette::Ink;
        if (d > 19.0f) return Shade(kArchStone, -0.15f + 0.3f * (d - 19.0f) / 7.0f);
        if (d > 17.5f) return palette::Ink;
        return palette::Clear;
    });
    for (int i = 0; i < 4; ++i) {
        const float y = 40.0f + 13.0f * static_cast<float>(i);
        c.FillRect(3.5f, y, 3, 6, kRune);
        c.FillRect(49.5f, y, 3, 6, kRune);
    }
    c.FillRect(0, 92, 56, 4, palette::Ink);
}

// An upright oval of violet light winding to a bright heart.
void PortalSwirl(Canvas& c) {
    c.Paint(0, 0, 44, 80, [](float x, float y) {
        const float nx = (x - 22.0f) / 21.5f;
        const float ny = (y - 42.0f) / 38.0f;
        const float r = std::sqrt(nx * nx + ny * ny);
        if (r >= 1.0f) return palette::Clear;
        const float arm = 0.5f + 0.5f * std::sin(std::atan2(ny, nx) * 3.0f + r * 9.0f);
        const Rgba base = Mix(kSwirlBright, kSwirlDeep, r);
        return WithAlpha(Shade(base, 0.25f * arm * (1.0f - r)), 0.9f - 0.5f * r * r);
    });
}

struct PortalPart {
    const char* name;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

// Places and sizes as "anim/biome_portal/biome_portal.atlas" lists them.
constexpr PortalPart kPortalParts[] = {
    {"anim/biome_portal/frame", 0, 0, 56, 96, PortalFrame},
    {"anim/biome_portal/swirl", 56, 0, 44, 80, PortalSwirl},
};

void PortalPage(Canvas& c) {
    for (const PortalPart& part : kPortalParts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

// The horn spell's skeleton part "horn" (a copper hunting horn, mouthpiece
// on the left, bell on the right) and its atlas page
// "anim/magic_horn/magic_horn".
constexpr Rgba kHornCopper = Hex(0xd08a40);
constexpr Rgba kHornBell = Hex(0x5a3418);

void HornPicture(Canvas& c) {
    // The tube bends down from the mouthpiece and widens towards the bell.
    const Point tube[] = {{4, 9}, {9, 15}, {15, 19}, {22, 20}, {29, 18}};
    for (int i = 0; i + 1 < 5; ++i) {
        const float w = 3.0f + 0.8f * static_cast<float>(i);
        c.Line(tube[i].x, tube[i].y, tube[i + 1].x, tube[i + 1].y, w + 2.0f, palette::Ink);
    }
    for (int i = 0; i + 1 < 5; ++i) {
        const float w = 3.0f + 0.8f * static_cast<float>(i);
        c.Line(tube[i].x, tube[i].y, tube[i + 1].x, tube[i + 1].y, w, kHornCopper);
    }
    c.FillEllipse(33, 16, 6, 12, palette::Ink);
    c.FillEllipse(33, 16, 5, 11, Shade(kHornCopper, 0.15f));
    c.FillEllipse(34, 16, 2.5f, 8, kHornBell);
    c.FillRect(14, 16, 2, 6, palette::Gold);
    c.FillCircle(4, 9, 3, palette::Ink);
    c.FillCircle(4, 9, 2, palette::Gold);
}

void HornPage(Canvas& c) {
    Canvas picture(40, 32, c.Scale());
    HornPicture(picture);
    c.Paste(picture, 0, 0);
}

// The compass arrow: a pale shaft hanging down from its tail to a golden
// head, so that the picture points straight down unturned. The arrow turns
// about a point a third of its height from the top.
void CompassArrow(Canvas& c) {
    c.FillRoundRect(8, 2, 8, 8, 3, palette::Ink);
    c.FillRoundRect(9, 3, 6, 6, 2, palette::Light);
    c.FillRect(10, 8, 4, 58, palette::Ink);
    c.FillRect(11, 8, 2, 58, palette::Light);
    c.FillPolygon({{1, 62}, {23, 62}, {12, 94}}, palette::Ink);
    c.FillPolygon({{4, 64}, {20, 64}, {12, 89}}, palette::Gold);
    c.FillPolygon({{12, 64}, {20, 64}, {12, 89}}, palette::GoldDark);
}

}  // namespace

std::vector<Drawing> SpellDrawings() {
    std::vector<Drawing> list;
    for (const PortalPart& part : kPortalParts)
        list.push_back({part.name, part.width, part.height, Drawing::Plain, nullptr, part.draw});
    list.push_back({"anim/biome_portal/biome_portal", 112, 96, Drawing::Plain, nullptr, PortalPage});
    list.push_back({"anim/magic_horn/horn", 40, 32, Drawing::Plain, nullptr, HornPicture});
    list.push_back({"anim/magic_horn/magic_horn", 40, 32, Drawing::Plain, nullptr, HornPage});
    // The compass spell's arrow.
    list.push_back({"gfx/spells/compas_arrow", 24, 96, Drawing::Files, nullptr, CompassArrow});
    return list;
}

}  // namespace assets
