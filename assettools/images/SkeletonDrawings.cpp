// The dwarf skeleton's part pictures, each at the size its atlas region
// declares, and the atlas page "anim/dwarf/dwarf" that holds them all at the
// places content/main/anim/dwarf/dwarf.atlas gives. Parts are drawn along
// their bone: arms and legs run from the joint (left) to the hand or foot
// (right), the tools lie across the hand with their working end right.
#include <iterator>
#include <string>

#include "Drawing.h"

namespace assets {
namespace {

constexpr Rgba kSkin = Hex(0xe0a878);
constexpr Rgba kSkinDark = Hex(0xb07850);
constexpr Rgba kBeardBrown = Hex(0x7a4420);
constexpr Rgba kBeardGrey = Hex(0xc8c4bc);
constexpr Rgba kTunic = Hex(0x3a6a9a);
constexpr Rgba kTunicDark = Hex(0x24486c);
constexpr Rgba kBoot = Hex(0x3a2818);

void Head(Canvas& c) {
    c.FillCircle(8, 8, 7.5f, palette::Ink);
    c.FillCircle(8, 8, 6.5f, kSkin);
    c.FillEllipse(13, 9, 2.5f, 2.0f, kSkinDark);  // nose, facing right
    c.FillCircle(10.5f, 6.5f, 1.1f, palette::Ink);  // eye
}

void Beard(Canvas& c, Rgba colour) {
    c.FillPolygon({{0.5f, 0.5f}, {13.5f, 0.5f}, {11, 8}, {7, 11.5f}, {3, 8}}, palette::Ink);
    c.FillPolygon({{1.5f, 1}, {12.5f, 1}, {10.5f, 7.5f}, {7, 10.5f}, {3.5f, 7.5f}}, colour);
    c.Line(5, 3, 6.5f, 8, 0.6f, Shade(colour, -0.3f));
    c.Line(9, 3, 8, 8, 0.6f, Shade(colour, -0.3f));
}
void BeardBrown(Canvas& c) { Beard(c, kBeardBrown); }
void BeardGrey(Canvas& c) { Beard(c, kBeardGrey); }

void Helmet(Canvas& c) {
    c.FillEllipse(9, 8, 8.5f, 7.5f, palette::Ink);
    c.FillEllipse(9, 8, 7.5f, 6.5f, palette::Iron);
    c.FillRect(0, 7, 18, 3, palette::Ink);
    c.FillRect(1, 7.5f, 16, 2, palette::Stone);
    c.FillCircle(9, 3, 1.5f, palette::Gold);  // lamp
}

void Hood(Canvas& c) {
    c.FillPolygon({{0.5f, 9.5f}, {4, 1}, {12, 0.5f}, {17.5f, 9.5f}}, palette::Ink);
    c.FillPolygon({{1.5f, 9}, {4.5f, 2}, {11.5f, 1.5f}, {16.5f, 9}}, palette::Clay);
    c.Line(4, 8, 13, 8, 0.8f, Shade(palette::Clay, -0.3f));
}

void Arm(Canvas& c) {
    c.FillRoundRect(0, 0, 14, 6, 3, palette::Ink);
    c.FillRoundRect(0.8f, 0.8f, 9.5f, 4.4f, 2, kTunic);
    c.FillCircle(11, 3, 2.4f, kSkin);  // hand
}

void Torso(Canvas& c) {
    c.FillRoundRect(0, 0, 16, 20, 4, palette::Ink);
    c.FillRoundRect(1, 1, 14, 18, 3.5f, kTunic);
    c.FillRect(1, 12, 14, 3, palette::WoodDark);  // belt
    c.FillRect(6.5f, 12, 3, 3, palette::Gold);
    c.Line(4, 3, 4, 11, 0.8f, kTunicDark);
}

void Leg(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 14, 6, 2.5f, palette::Ink);
    c.FillRoundRect(0.8f, 1.3f, 12.5f, 4.4f, 2, kTunicDark);
    c.FillRoundRect(12, 0, 8, 7, 2, palette::Ink);  // boot, toes up front
    c.FillRoundRect(12.8f, 0.8f, 6.4f, 5.4f, 1.5f, kBoot);
}

void Handle(Canvas& c, float length) {
    c.FillRoundRect(0, c.LogicalHeight() / 2 - 1.5f, length, 3, 1.5f, palette::Ink);
    c.FillRect(0.8f, c.LogicalHeight() / 2 - 0.8f, length - 1.6f, 1.6f, palette::Wood);
}

void Pickaxe(Canvas& c) {
    Handle(c, 19);
    c.FillPolygon({{14, 0}, {20, 2}, {22, 5}, {20, 8}, {14, 10}, {17, 5}}, palette::Ink);
    c.FillPolygon({{15.5f, 1}, {19.5f, 2.8f}, {21, 5}, {19.5f, 7.2f}, {15.5f, 9}, {17.8f, 5}},
                  palette::Stone);
}

void Shovel(Canvas& c) {
    Handle(c, 14);
    c.FillRoundRect(12, 0, 8, 8, 3, palette::Ink);
    c.FillRoundRect(13, 1, 6, 6, 2.5f, palette::Iron);
}

struct Part {
    const char* name;
    int x, y, width, height;
    void (*draw)(Canvas&);
};

// Places and sizes as the atlas lists them.
constexpr Part kParts[] = {
    {"head", 0, 0, 16, 16, Head},          {"beard_brown", 16, 0, 14, 12, BeardBrown},
    {"beard_grey", 30, 0, 14, 12, BeardGrey}, {"helmet", 44, 0, 18, 10, Helmet},
    {"hood", 44, 10, 18, 10, Hood},        {"arm", 16, 12, 14, 6, Arm},
    {"torso", 0, 16, 16, 20, Torso},       {"leg", 16, 18, 20, 7, Leg},
    {"pickaxe", 36, 20, 22, 10, Pickaxe},  {"shovel", 16, 36, 20, 8, Shovel},
};

void DwarfPage(Canvas& c) {
    for (const Part& part : kParts) {
        Canvas picture(part.width, part.height, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

}  // namespace

std::vector<Drawing> SkeletonDrawings() {
    // Names live as long as the program: the table keeps pointers to them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Part& part : kParts) out.push_back(std::string("anim/dwarf/") + part.name);
        return out;
    }();
    std::vector<Drawing> list;
    for (size_t i = 0; i < std::size(kParts); ++i)
        list.push_back({names[i].c_str(), kParts[i].width, kParts[i].height, Drawing::Plain, nullptr,
                        kParts[i].draw});
    list.push_back({"anim/dwarf/dwarf", 64, 64, Drawing::Plain, nullptr, DwarfPage});
    return list;
}

}  // namespace assets
