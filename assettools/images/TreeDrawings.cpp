// The trees and the bush: the block pictures of the two tree columns (top,
// trunk and foot, drawn by the world from afar) and the bush; and the tree
// skeleton's part pictures ("anim/tree/trunk", "anim/tree/crown",
// "anim/tree/crown_glow") with their atlas page "anim/tree/tree" at the
// places "anim/tree/tree.atlas" gives.
#include <cmath>

#include "Drawing.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);
constexpr Rgba kBark = Hex(0x6e4a2a);
constexpr Rgba kBarkDark = Hex(0x4a301a);
constexpr Rgba kLeaf = Hex(0x4f8f36);
constexpr Rgba kLeafDark = Hex(0x2f6324);
constexpr Rgba kGlowLeaf = Hex(0x3c8a6a);
constexpr Rgba kGlowBerry = Hex(0xb8ff7a);

void Bark(Canvas& c, float x, float w, float y0, float y1) {
    c.FillRect(x - 1, y0, w + 2, y1 - y0, palette::Ink);
    c.FillRect(x, y0, w, y1 - y0, kBark);
    for (float y = y0 + 5; y < y1 - 2; y += 9) c.Line(x + 2, y, x + w - 3, y + 3, 1.0f, kBarkDark);
}

// A leafy crown of overlapping blobs; berries that glow on the glowing kind.
void Crown(Canvas& c, float cx, float cy, float rx, float ry, Rgba leaf, bool glow) {
    const struct {
        float dx, dy, r;
    } blobs[] = {{-0.5f, 0.2f, 0.55f}, {0.5f, 0.2f, 0.55f}, {0.0f, -0.3f, 0.6f}, {0.0f, 0.35f, 0.5f}};
    for (const auto& b : blobs)
        c.FillEllipse(cx + b.dx * rx, cy + b.dy * ry, b.r * rx + 1.2f, b.r * ry + 1.2f, palette::Ink);
    for (const auto& b : blobs) c.FillEllipse(cx + b.dx * rx, cy + b.dy * ry, b.r * rx, b.r * ry, leaf);
    c.FillEllipse(cx - 0.25f * rx, cy - 0.35f * ry, 0.3f * rx, 0.22f * ry, Shade(leaf, 0.25f));
    c.FillEllipse(cx + 0.3f * rx, cy + 0.4f * ry, 0.35f * rx, 0.2f * ry, Shade(leaf, -0.3f));
    if (!glow) return;
    const float spots[][2] = {{-0.45f, 0.1f}, {0.35f, -0.25f}, {0.1f, 0.45f}, {-0.1f, -0.5f}, {0.55f, 0.3f}};
    for (const auto& s : spots) {
        c.FillCircle(cx + s[0] * rx, cy + s[1] * ry, 2.6f, WithAlpha(kGlowBerry, 0.45f));
        c.FillCircle(cx + s[0] * rx, cy + s[1] * ry, 1.4f, kGlowBerry);
    }
}

void TreeTop(Canvas& c, Rgba leaf, bool glow) {
    Bark(c, kB / 2 - 5, 10, kB * 0.6f, kB);
    Crown(c, kB / 2, kB * 0.45f, kB * 0.48f, kB * 0.42f, leaf, glow);
}

void TreeTrunk(Canvas& c) { Bark(c, kB / 2 - 5, 10, 0, kB); }

// The foot flares into roots over the ground.
void TreeFoot(Canvas& c) {
    Bark(c, kB / 2 - 5, 10, 0, kB - 4);
    c.FillPolygon({{kB / 2 - 6, kB - 10}, {kB / 2 + 6, kB - 10}, {kB / 2 + 12, kB}, {kB / 2 - 12, kB}},
                  palette::Ink);
    c.FillPolygon({{kB / 2 - 5, kB - 9}, {kB / 2 + 5, kB - 9}, {kB / 2 + 10, kB - 0.5f}, {kB / 2 - 10, kB - 0.5f}},
                  kBark);
}

void Bush(Canvas& c) {
    Crown(c, kB / 2, kB * 0.68f, kB * 0.46f, kB * 0.3f, kLeaf, false);
    c.FillCircle(kB * 0.35f, kB * 0.62f, 1.6f, Hex(0xc83a3a));
    c.FillCircle(kB * 0.62f, kB * 0.72f, 1.6f, Hex(0xc83a3a));
}

// Skeleton parts, at the sizes of the atlas regions. The skeleton stands in
// world pixels, so a trunk part is one world cell tall (data/world.xml's
// "blocksize", 64), not a block tile's 40.
void PartTrunk(Canvas& c) {
    c.FillRect(0, 0, 20, 64, palette::Ink);
    c.FillRect(1.5f, 0, 17, 64, kBark);
    for (float y = 6; y < 61; y += 14) c.Line(4, y, 15, y + 5, 1.5f, kBarkDark);
}
void PartCrown(Canvas& c) { Crown(c, 48, 38.5f, 45, 35, kLeaf, false); }
void PartCrownGlow(Canvas& c) { Crown(c, 48, 38.5f, 45, 35, kGlowLeaf, true); }

struct Part {
    const char* name;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

constexpr Part kTreeParts[] = {
    {"anim/tree/trunk", 0, 0, 20, 64, PartTrunk},
    {"anim/tree/crown", 24, 0, 96, 77, PartCrown},
    {"anim/tree/crown_glow", 124, 0, 96, 77, PartCrownGlow},
};

void TreePage(Canvas& c) {
    for (const Part& part : kTreeParts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

}  // namespace

std::vector<Drawing> TreeDrawings() {
    constexpr int B = kBlockSize;
    std::vector<Drawing> list = {
        {"gfx/level_tiles/blocks/tree_top", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { TreeTop(c, kLeaf, false); }},
        {"gfx/level_tiles/blocks/tree_trunk", B, B, Drawing::Files, nullptr, TreeTrunk},
        {"gfx/level_tiles/blocks/tree_foot", B, B, Drawing::Files, nullptr, TreeFoot},
        {"gfx/level_tiles/blocks/glow_tree_top", B, B, Drawing::Files, nullptr,
         [](Canvas& c) { TreeTop(c, kGlowLeaf, true); }},
        {"gfx/level_tiles/blocks/bush", B, B, Drawing::Files, nullptr, Bush},
    };
    for (const Part& part : kTreeParts)
        list.push_back({part.name, part.width, part.height, Drawing::Plain, nullptr, part.draw});
    list.push_back({"anim/tree/tree", 224, 80, Drawing::Plain, nullptr, TreePage});
    return list;
}

}  // namespace assets
