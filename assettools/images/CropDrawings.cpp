// The wheat crop: its block picture (what the world shows from afar) and
// the parts and page of its skeleton "anim/wheat/wheat", green while it
// grows and golden when ripe.
#include <string>

#include "Drawing.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);
constexpr Rgba kStalk = Hex(0x6a9a30);
constexpr Rgba kStalkRipe = Hex(0xc8a040);
constexpr Rgba kEar = Hex(0x9ab848);
constexpr Rgba kEarRipe = Hex(0xe8c050);

// A stalk lies along its bone: from the ground (left) to the ear (right).
void Stalk(Canvas& c, Rgba colour) {
    c.FillRect(0, 1, 26, 2, Shade(colour, -0.35f));
    c.FillRect(0, 1.5f, 26, 1, colour);
}

// Grains in two rows with an awn at the tip.
void Ear(Canvas& c, Rgba colour) {
    c.FillEllipse(5, 3, 4.8f, 2.8f, Shade(colour, -0.4f));
    for (int i = 0; i < 4; ++i) {
        const float x = 2.0f + 2.0f * static_cast<float>(i);
        c.FillEllipse(x, 2, 1.2f, 1.0f, colour);
        c.FillEllipse(x + 1.0f, 4, 1.2f, 1.0f, Shade(colour, 0.15f));
    }
    c.Line(8.5f, 3, 10, 3, 0.5f, Shade(colour, -0.2f));
}

void Leaf(Canvas& c) {
    c.FillEllipse(6, 2, 5.8f, 1.8f, palette::GrassDark);
    c.FillEllipse(6, 2, 5.0f, 1.2f, palette::Grass);
}

struct Part {
    const char* name;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

// Places and sizes as "anim/wheat/wheat.atlas" lists them.
constexpr Part kWheatParts[] = {
    {"stalk", 0, 0, 26, 4, [](Canvas& c) { Stalk(c, kStalk); }},
    {"stalk_ripe", 0, 4, 26, 4, [](Canvas& c) { Stalk(c, kStalkRipe); }},
    {"ear", 0, 8, 10, 6, [](Canvas& c) { Ear(c, kEar); }},
    {"ear_ripe", 10, 8, 10, 6, [](Canvas& c) { Ear(c, kEarRipe); }},
    {"leaf", 20, 8, 12, 4, Leaf},
};

void WheatPage(Canvas& c) {
    for (const Part& part : kWheatParts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

// Stalks across the cell with ears on top; the world squeezes it to the
// crop's height.
void WheatBlock(Canvas& c) {
    for (int i = 0; i < 5; ++i) {
        const float x = 5.0f + 7.5f * static_cast<float>(i);
        const float top = i % 2 ? 10.0f : 6.0f;
        c.Line(x, kB, x + (i % 2 ? 1.5f : -1.5f), top + 6, 1.6f, Shade(kStalk, -0.2f));
        c.FillEllipse(x + (i % 2 ? 1.5f : -1.5f), top + 3, 2.6f, 5.0f, palette::Ink);
        c.FillEllipse(x + (i % 2 ? 1.5f : -1.5f), top + 3, 2.0f, 4.4f, kEarRipe);
    }
    c.FillEllipse(kB / 2, kB - 2, 17, 3, kStalk);
}

}  // namespace

std::vector<Drawing> CropDrawings() {
    std::vector<Drawing> list;
    for (const Part& part : kWheatParts) {
        static std::string names[sizeof(kWheatParts) / sizeof(kWheatParts[0])];
        std::string& name = names[&part - kWheatParts];
        name = std::string("anim/wheat/") + part.name;
        list.push_back({name.c_str(), part.width, part.height, Drawing::Plain, nullptr, part.draw});
    }
    list.push_back({"anim/wheat/wheat", 32, 16, Drawing::Plain, nullptr, WheatPage});
    list.push_back({"gfx/level_tiles/blocks/wheat", kBlockSize, kBlockSize, Drawing::Files, nullptr, WheatBlock});
    return list;
}

}  // namespace assets
