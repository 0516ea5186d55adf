// The skeletons' part pictures, each at the size its atlas region declares,
// and each skeleton's atlas page ("anim/dwarf/dwarf", "anim/farm_gate/
// farm_gate", "anim/bird/bird", "anim/sky/sky", "anim/crystal_plant/
// crystal_plant", "anim/predator_plant/predator_plant", "anim/skeleton/
// skeleton", "anim/pyramid_trap/pyramid_trap", the placed traps'
// "anim/spike_trap/spike_trap" and "anim/cage_trap/cage_trap",
// "anim/idol/idol", the home
// warehouse's "anim/main_portal/main_portal", the arrow tower's
// "anim/arrow_tower/arrow_tower", the main menu's
// "anim/main_menu/main_menu", "anim/menu_goblin/menu_goblin", the raiding
// goblin's "anim/goblin/goblin",
// "anim/menu_twit_face/menu_twit_face" and the animal bag's
// "anim/animal_bag/animal_bag", "anim/animal_bag_back/animal_bag_back" and
// the chest's "anim/chest/chest", the elf camps' "anim/elf_hut/elf_hut",
// "anim/elf_tower/elf_tower" and "anim/biome1_crystal/biome1_crystal" and
// the steam pump's "anim/steam_pump_back/steam_pump_back" and
// "anim/steam_pump_front/steam_pump_front", the cave god's
// "anim/cave_god/cave_god", the god altar's "anim/god_altar/god_altar",
// the totem's "anim/totem/totem", the shop's "anim/shop/shop", the
// dragon egg's "anim/dragon_egg/dragon_egg", the little dragon's
// "anim/little_dragon/little_dragon", the tesla towers'
// "anim/tesla_tower1/tesla_tower1" to "anim/tesla_tower3/tesla_tower3", the
// zombie's "anim/zombie/zombie", the parachute's "anim/parashute/parashute",
// the yeti's "anim/yeti/yeti", the beholder's "anim/beholder/beholder",
// the tree mite's "anim/mite/mite", the sand scorpion's
// "anim/scorpion/scorpion", the slug's "anim/slug/slug", the octopus's
// "anim/octopus/octopus", the pond fish's "anim/fish/fish", the beetle's "anim/beetle/beetle", the black
// fluffy's "anim/black_fluffy/black_fluffy", the ghost's "anim/ghost/ghost",
// the spider's "anim/spider/spider", the worm's "anim/worm/worm", the cave
// goblin's "anim/cave_goblin/cave_goblin", the frostling's
// "anim/frostling/frostling" and its camp's "anim/frostling_camp/frostling_camp")
// that holds them all at the places its ".atlas" gives; the monsters of the
// pyramids, the ambushes, the altar shaman's summons and the dragon caves
// come from MonsterDrawings.cpp. The bestiary's portraits of the creatures
// met first ("gfx/ui/beastiary/<kind>") are their setup poses drawn large.
// Parts are drawn along
// their bone: arms and legs run from the joint (left) to the hand or foot
// (right), the tools lie across the hand with their working end right.
#include <cmath>
#include <iterator>
#include <string>

#include "Portraits.h"
#include "SkeletonPages.h"

namespace assets {
namespace {

constexpr Rgba kSkin = Hex(0xe0a878);
constexpr Rgba kSkinDark = Hex(0xb07850);
constexpr Rgba kBeardBrown = Hex(0x7a4420);
constexpr Rgba kBeardGrey = Hex(0xc8c4bc);
constexpr Rgba kTunic = Hex(0x3a6a9a);
constexpr Rgba kTunicDark = Hex(0x24486c);
constexpr Rgba kBoot = Hex(0x3a2818);

void HeadOf(Canvas& c, Rgba skin, Rgba nose) {
    c.FillCircle(8, 8, 7.5f, palette::Ink);
    c.FillCircle(8, 8, 6.5f, skin);
    c.FillEllipse(13, 9, 2.5f, 2.0f, nose);  // facing right
    c.FillCircle(10.5f, 6.5f, 1.1f, palette::Ink);  // eye
}
void Head(Canvas& c) { HeadOf(c, kSkin, kSkinDark); }
// The other faces a dressed-up dwarf may wear.
void HeadPale(Canvas& c) { HeadOf(c, Hex(0xf0c8a8), Hex(0xc89878)); }
void HeadTan(Canvas& c) { HeadOf(c, Hex(0xa87048), Hex(0x7a4c2c)); }

// Hair over the crown, pale so that a slot tint gives its colour; its side
// part, in plain brown, hangs behind the head.
constexpr Rgba kHairPale = Hex(0xe8e4dc);
constexpr Rgba kHairSide = Hex(0x6a4020);

void HairCapShort(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 15, 5, 2.5f, palette::Ink);
    c.FillRoundRect(1.3f, 1.2f, 13.4f, 3.6f, 1.8f, kHairPale);
}
void HairCapLong(Canvas& c) {
    c.FillPolygon({{0.5f, 5.5f}, {1.5f, 0.5f}, {14.5f, 0.5f}, {15.5f, 5.5f}, {11, 3.5f}, {6, 4.5f}}, palette::Ink);
    c.FillPolygon({{1.5f, 4.5f}, {2.2f, 1.2f}, {13.8f, 1.2f}, {14.5f, 4.5f}, {11, 2.8f}, {6, 3.8f}}, kHairPale);
}
void HairCapBraid(Canvas& c) {
    c.FillRoundRect(0.5f, 1.5f, 15, 4, 2, palette::Ink);
    c.FillRoundRect(1.3f, 2.2f, 13.4f, 2.6f, 1.3f, kHairPale);
    c.FillCircle(4, 2, 1.8f, palette::Ink);  // the knot on top
    c.FillCircle(4, 2, 1.1f, kHairPale);
}
void HairSideShort(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 5, 9, 2, palette::Ink);
    c.FillRoundRect(1.2f, 1.2f, 3.6f, 7.6f, 1.5f, kHairSide);
}
void HairSideLong(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 5, 13, 2, palette::Ink);
    c.FillRoundRect(1.2f, 1.2f, 3.6f, 11.6f, 1.5f, kHairSide);
    c.Line(3, 3, 3, 11, 0.6f, Shade(kHairSide, -0.3f));
}
void HairSideBraid(Canvas& c) {
    for (int i = 0; i < 4; ++i) {
        c.FillCircle(3, 2.2f + 3.7f * i, 2.2f, palette::Ink);
        c.FillCircle(3, 2.2f + 3.7f * i, 1.5f, kHairSide);
    }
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

// The farm gate: two posts, a beam across them and a swinging sign.
void Post(Canvas& c) {
    c.FillRoundRect(0, 0, 30, 6, 1.5f, palette::Ink);
    c.FillRect(1, 1, 28, 4, palette::Wood);
    c.Line(4, 2, 26, 2, 0.6f, palette::WoodDark);
}

void Beam(Canvas& c) {
    c.FillRoundRect(0, 0, 44, 6, 2, palette::Ink);
    c.FillRect(1, 1, 42, 4, palette::WoodDark);
}

void Sign(Canvas& c) {
    c.FillRoundRect(0, 0, 16, 12, 2, palette::Ink);
    c.FillRoundRect(1, 1, 14, 10, 1.5f, palette::Wood);
    c.FillCircle(8, 6, 2.5f, palette::Light);  // an egg painted on it
}

// The bird that crosses the sky, facing right.
constexpr Rgba kFeather = Hex(0x3a3440);
constexpr Rgba kFeatherLight = Hex(0x6a6070);

void BirdBody(Canvas& c) {
    c.FillEllipse(10, 5, 9.5f, 4.5f, palette::Ink);
    c.FillEllipse(10, 5, 8.5f, 3.6f, kFeather);
    c.FillEllipse(11, 6.2f, 6, 1.8f, kFeatherLight);  // the lighter belly
}

void BirdHead(Canvas& c) {
    c.FillCircle(4.5f, 4, 3.6f, kFeather);
    c.FillPolygon({{7.5f, 3}, {10, 4.2f}, {7.5f, 5.4f}}, palette::Gold);  // beak
    c.FillCircle(5.5f, 3.2f, 0.8f, palette::Light);
}

void BirdWing(Canvas& c) {
    c.FillPolygon({{16, 1}, {9, 0.5f}, {0.5f, 7.5f}, {10, 5}, {16, 6}}, kFeather);
    c.Line(3, 6, 13, 2, 0.7f, kFeatherLight);
}

void BirdTail(Canvas& c) { c.FillPolygon({{8, 2}, {0.5f, 0.5f}, {0.5f, 5.5f}, {8, 4}}, kFeather); }

// The sun and the moon of the sky layer.
void Sun(Canvas& c) {
    c.FillCircle(32, 32, 31, WithAlpha(palette::Gold, 0.25f));
    c.FillCircle(32, 32, 22, WithAlpha(palette::Gold, 0.5f));
    c.FillCircle(32, 32, 16, Hex(0xfff2b0));
}

void Moon(Canvas& c) {
    c.FillCircle(24, 24, 23, WithAlpha(palette::Light, 0.2f));
    c.FillCircle(24, 24, 16, Hex(0xe8ecf4));
    c.FillCircle(19, 20, 3.5f, Hex(0xc4cad6));  // craters
    c.FillCircle(29, 29, 2.5f, Hex(0xc4cad6));
}

// The crystal plant: a stem and a crystal in one of three colours (skins).
void Stem(Canvas& c) {
    c.FillRoundRect(0, 0, 24, 6, 2, palette::Ink);
    c.FillRoundRect(1, 1, 22, 4, 1.5f, palette::GrassDark);
}

void CrystalOf(Canvas& c, Rgba colour) {
    c.FillPolygon({{0, 7}, {6, 0.5f}, {19.5f, 7}, {6, 13.5f}}, palette::Ink);
    c.FillPolygon({{1.5f, 7}, {6.5f, 2}, {17.5f, 7}, {6.5f, 12}}, colour);
    c.Line(4, 7, 15, 7, 0.8f, WithAlpha(palette::White, 0.6f));
}
void CrystalBlue(Canvas& c) { CrystalOf(c, palette::Crystal); }
void CrystalGreen(Canvas& c) { CrystalOf(c, Hex(0x70e090)); }
void CrystalViolet(Canvas& c) { CrystalOf(c, Hex(0xb080f0)); }

// The undead skeleton: bones in two skins (bleached and mossy), three
// helmets, three weapons and a round shield.
constexpr Rgba kBone = Hex(0xe8e2d0);
constexpr Rgba kBoneShade = Hex(0xb8b09a);
constexpr Rgba kMoss = Hex(0x7a9a52);

void SkullOf(Canvas& c, Rgba moss) {
    c.FillCircle(7, 6.5f, 6.5f, palette::Ink);
    c.FillCircle(7, 6.5f, 5.6f, kBone);
    c.FillRoundRect(5, 9, 8, 4.5f, 1.5f, palette::Ink);
    c.FillRoundRect(5.8f, 9.6f, 6.4f, 3.2f, 1, kBone);
    c.FillCircle(9, 6, 1.6f, palette::Ink);  // eye socket, facing right
    c.FillCircle(4.8f, 6, 1.4f, palette::Ink);
    c.Line(7, 10.5f, 7, 12.5f, 0.5f, kBoneShade);
    if (moss.a > 0) c.FillEllipse(5, 2.5f, 3.5f, 1.8f, moss);
}
void Skull(Canvas& c) { SkullOf(c, palette::Clear); }
void SkullMoss(Canvas& c) { SkullOf(c, kMoss); }

void RibsOf(Canvas& c, Rgba moss) {
    c.FillRoundRect(6.5f, 0, 3, 18, 1.2f, palette::Ink);  // spine
    c.FillRect(7.2f, 0.5f, 1.6f, 17, kBone);
    for (int i = 0; i < 4; ++i) {
        const float y = 2.5f + 3.5f * static_cast<float>(i);
        c.Line(1.5f, y + 1.5f, 14.5f, y + 1.5f, 2.2f, palette::Ink);
        c.Line(2, y + 1.5f, 14, y + 1.5f, 1.2f, kBone);
    }
    if (moss.a > 0) {
        c.FillEllipse(4, 6, 2.5f, 1.4f, moss);
        c.FillEllipse(12, 13, 2.2f, 1.2f, moss);
    }
}
void Ribs(Canvas& c) { RibsOf(c, palette::Clear); }
void RibsMoss(Canvas& c) { RibsOf(c, kMoss); }

void LongBone(Canvas& c) {
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, h / 2 - 1.5f, c.LogicalWidth(), 3, 1.5f, palette::Ink);
    c.FillRect(1, h / 2 - 0.7f, c.LogicalWidth() - 2, 1.4f, kBone);
    c.FillCircle(1.8f, h / 2, h / 2 - 0.2f, palette::Ink);
    c.FillCircle(1.8f, h / 2, h / 2 - 1.0f, kBone);
    c.FillCircle(c.LogicalWidth() - 1.8f, h / 2, h / 2 - 0.2f, palette::Ink);
    c.FillCircle(c.LogicalWidth() - 1.8f, h / 2, h / 2 - 1.0f, kBone);
}

void HelmetOf(Canvas& c, Rgba metal, bool horns) {
    c.FillEllipse(8, 8, 7.5f, 7, palette::Ink);
    c.FillEllipse(8, 8, 6.5f, 6, metal);
    c.FillRect(0, 6.5f, 16, 2.5f, palette::Ink);
    if (horns) {
        c.FillPolygon({{1, 4}, {0, 0}, {3.5f, 3}}, kBone);
        c.FillPolygon({{15, 4}, {16, 0}, {12.5f, 3}}, kBone);
    }
}
void HelmetIron(Canvas& c) { HelmetOf(c, palette::Rock, false); }
void HelmetBronze(Canvas& c) { HelmetOf(c, palette::GoldDark, false); }
void HelmetHorned(Canvas& c) { HelmetOf(c, palette::RockDark, true); }

void Sword(Canvas& c) {
    c.FillRect(0, 2, 6, 2, palette::WoodDark);  // grip
    c.FillRect(5, 0, 2, 6, palette::Ink);       // guard
    c.FillPolygon({{7, 1.5f}, {20, 1.5f}, {22, 3}, {20, 4.5f}, {7, 4.5f}}, palette::Ink);
    c.FillPolygon({{7.5f, 2.2f}, {19.6f, 2.2f}, {21, 3}, {19.6f, 3.8f}, {7.5f, 3.8f}}, palette::Stone);
}

void Axe(Canvas& c) {
    Handle(c, 18);
    c.FillPolygon({{12, 0}, {19, 1}, {20, 5}, {19, 9}, {12, 10}, {14, 5}}, palette::Ink);
    c.FillPolygon({{13.5f, 1}, {18.2f, 1.8f}, {19, 5}, {18.2f, 8.2f}, {13.5f, 9}, {15, 5}}, palette::Rock);
}

void Club(Canvas& c) {
    c.FillPolygon({{0, 3}, {12, 1}, {20, 0.5f}, {20, 7.5f}, {12, 7}, {0, 5}}, palette::Ink);
    c.FillPolygon({{1, 3.5f}, {12, 2}, {19, 1.5f}, {19, 6.5f}, {12, 6}, {1, 4.5f}}, palette::Wood);
    c.FillCircle(16, 3, 0.8f, palette::Stone);
    c.FillCircle(17, 5.5f, 0.8f, palette::Stone);
}

void RoundShield(Canvas& c) {
    c.FillEllipse(6, 7, 6, 7, palette::Ink);
    c.FillEllipse(6, 7, 5, 6, palette::WoodDark);
    c.FillEllipse(6, 7, 1.8f, 2, palette::Iron);
}

// The predator plant: its stem, a leaf and the two halves of its maw.
constexpr Rgba kVine = Hex(0x3f7a2c);
constexpr Rgba kMaw = Hex(0x8a2038);
constexpr Rgba kMawDark = Hex(0x561024);
constexpr Rgba kTooth = Hex(0xf0ead8);

void PlantStem(Canvas& c) {
    c.FillRoundRect(0, 1, c.LogicalWidth(), 4, 2, palette::Ink);
    c.FillRoundRect(0.5f, 1.8f, c.LogicalWidth() - 1, 2.4f, 1.2f, kVine);
}
void PlantLeaf(Canvas& c) {
    c.FillEllipse(8, 4, 8, 4, palette::Ink);
    c.FillEllipse(8, 4, 7, 3, palette::Grass);
    c.Line(1, 4, 15, 4, 0.6f, palette::GrassDark);
}
// Teeth along the cut edge: the bottom of the upper half, the top of the lower.
void Jaw(Canvas& c, bool upper) {
    const float w = c.LogicalWidth(), h = c.LogicalHeight();
    const float edge = upper ? h : 0.0f;
    const float back = upper ? 0.0f : h;
    c.FillPolygon({{0, edge}, {w * 0.3f, back}, {w * 0.8f, back}, {w, edge}}, palette::Ink);
    c.FillPolygon({{1, edge}, {w * 0.32f, upper ? 1.0f : h - 1}, {w * 0.78f, upper ? 1.0f : h - 1}, {w - 1, edge}},
                  upper ? kMaw : kMawDark);
    for (int i = 0; i < 4; ++i) {
        const float x = 3.0f + static_cast<float>(i) * (w - 6.0f) / 3.0f;
        const float tip = upper ? edge - 3.5f : edge + 3.5f;
        c.FillPolygon({{x - 1.5f, edge}, {x + 1.5f, edge}, {x, tip}}, kTooth);
    }
}
void JawUpper(Canvas& c) { Jaw(c, true); }
void JawLower(Canvas& c) { Jaw(c, false); }

// The main menu: a big cog behind three riveted plates (the centre one
// larger) and two small cogs between them.
Point Around(float cx, float cy, float radius, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

// Eight teeth, so a turn by any multiple of 45 degrees looks the same; s
// across, centred on (x, y).
void CogAt(Canvas& c, Rgba metal, float x, float y, float s) {
    const float body = s * 0.39f;
    for (int i = 0; i < 8; ++i) {
        const float at = i * 45.0f;
        c.FillPolygon({Around(x, y, body * 0.9f, at - 13), Around(x, y, s * 0.49f, at - 8),
                       Around(x, y, s * 0.49f, at + 8), Around(x, y, body * 0.9f, at + 13)},
                      palette::Ink);
        c.FillPolygon({Around(x, y, body * 0.9f, at - 11), Around(x, y, s * 0.47f, at - 6),
                       Around(x, y, s * 0.47f, at + 6), Around(x, y, body * 0.9f, at + 11)},
                      metal);
    }
    c.FillCircle(x, y, body, palette::Ink);
    c.FillCircle(x, y, body - s * 0.02f, metal);
    c.FillCircle(x, y, body * 0.62f, Shade(metal, -0.25f));
    c.FillCircle(x, y, body * 0.3f, palette::Ink);
    c.FillCircle(x, y, body * 0.22f, palette::GoldDark);
}
void CogOf(Canvas& c, Rgba metal) { CogAt(c, metal, c.LogicalWidth() / 2, c.LogicalHeight() / 2, c.LogicalWidth()); }
void MenuGear(Canvas& c) { CogOf(c, palette::Stone); }
void MenuCog(Canvas& c) { CogOf(c, palette::Iron); }

void PlateOf(Canvas& c) {
    const float w = c.LogicalWidth(), h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, 14, palette::Ink);
    c.FillRoundRect(2, 2, w - 4, h - 4, 12, palette::PanelEdge);
    c.FillRoundRect(7, 7, w - 14, h - 14, 9, palette::Wood);
    for (float y = 18; y < h - 12; y += 16) c.Line(12, y, w - 12, y, 1.0f, palette::WoodDark);
    for (const Point at : {Point{13, 13}, Point{w - 13, 13}, Point{13, h - 13}, Point{w - 13, h - 13}}) {
        c.FillCircle(at.x, at.y, 4.5f, palette::Ink);
        c.FillCircle(at.x, at.y, 3.2f, palette::Gold);
    }
}
void PlateCentre(Canvas& c) { PlateOf(c); }

// The left plate leads to the saved games: three scrolls on a shelf.
void PlateSlots(Canvas& c) {
    PlateOf(c);
    const float w = c.LogicalWidth(), h = c.LogicalHeight();
    c.FillRoundRect(w / 2 - 48, h - 34, 96, 8, 3, palette::Ink);
    c.FillRect(w / 2 - 46, h - 32.5f, 92, 5, palette::WoodDark);
    for (int i = 0; i < 3; ++i) {
        const float x = w / 2 - 40 + i * 28;
        c.FillRoundRect(x - 1.5f, 30, 27, h - 64, 6, palette::Ink);
        c.FillRoundRect(x, 31.5f, 24, h - 67, 5, i == 1 ? palette::Sand : palette::Light);
        c.Line(x + 5, 42, x + 19, 42, 1.2f, palette::Clay);
        c.Line(x + 5, 50, x + 19, 50, 1.2f, palette::Clay);
    }
}

// The right plate leads to the options: a cog on the board.
void PlateOptions(Canvas& c) {
    PlateOf(c);
    CogAt(c, palette::Iron, c.LogicalWidth() / 2, c.LogicalHeight() / 2, 60);
}

// The goblin of the quit button, facing left, holding up a sign.
constexpr Rgba kGoblin = Hex(0x78a040);
constexpr Rgba kGoblinDark = Hex(0x4e7028);
constexpr Rgba kRag = Hex(0x7a5a3a);

void GoblinBody(Canvas& c) {
    c.FillRoundRect(4, 0, 36, 44, 12, palette::Ink);
    c.FillRoundRect(6, 2, 32, 40, 10, kRag);
    c.FillRect(6, 26, 32, 4, palette::WoodDark);  // belt
    c.FillRoundRect(6, 40, 14, 12, 4, palette::Ink);  // feet
    c.FillRoundRect(24, 40, 14, 12, 4, palette::Ink);
    c.FillRoundRect(7.5f, 41.5f, 11, 9, 3, kGoblinDark);
    c.FillRoundRect(25.5f, 41.5f, 11, 9, 3, kGoblinDark);
}

void GoblinHead(Canvas& c) {
    c.FillPolygon({{0, 10}, {12, 12}, {10, 20}}, palette::Ink);  // ears
    c.FillPolygon({{40, 10}, {28, 12}, {30, 20}}, palette::Ink);
    c.FillPolygon({{2, 11}, {12, 13}, {10.5f, 18}}, kGoblin);
    c.FillPolygon({{38, 11}, {28, 13}, {29.5f, 18}}, kGoblin);
    c.FillEllipse(20, 18, 13, 15, palette::Ink);
    c.FillEllipse(20, 18, 11.5f, 13.5f, kGoblin);
    c.FillCircle(14.5f, 15, 3, palette::Light);  // eyes
    c.FillCircle(25.5f, 15, 3, palette::Light);
    c.FillCircle(14, 15.5f, 1.4f, palette::Ink);
    c.FillCircle(25, 15.5f, 1.4f, palette::Ink);
    c.Line(14, 25, 26, 25, 1.2f, palette::Ink);  // grin
    c.FillPolygon({{17, 25}, {19, 25}, {18, 28}}, palette::Light);
}

void GoblinArm(Canvas& c) {
    c.FillRoundRect(0, 0, 28, 12, 6, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 25, 9, 4.5f, kGoblin);
}

// The raiding goblin's parts: a big-eared head looking right, a ragged
// body, thin green limbs and a knotted club.
void RaiderHead(Canvas& c) {
    c.FillPolygon({{0, 4}, {7, 7}, {5, 11}}, palette::Ink);  // back ear
    c.FillPolygon({{1.5f, 5}, {7, 7.5f}, {5.5f, 10}}, kGoblinDark);
    c.FillEllipse(11, 9, 7.5f, 6.5f, palette::Ink);
    c.FillEllipse(11, 9, 6.5f, 5.5f, kGoblin);
    c.FillPolygon({{16, 8}, {20, 10}, {16, 11}}, kGoblinDark);  // nose
    c.FillCircle(14, 7.5f, 1.6f, palette::Light);
    c.FillCircle(14.4f, 7.6f, 0.8f, palette::Ink);
    c.Line(11, 12.5f, 15, 12, 0.6f, palette::Ink);  // grin
}

void RaiderBody(Canvas& c) {
    c.FillRoundRect(1, 0, 14, 16, 4, palette::Ink);
    c.FillRoundRect(2, 1, 12, 14, 3, kRag);
    c.FillRect(2, 9, 12, 2, palette::WoodDark);  // belt
    c.Line(4, 13, 6, 15, 0.6f, palette::Ink);    // torn hem
    c.Line(10, 13, 12, 15, 0.6f, palette::Ink);
}

void RaiderArm(Canvas& c) {
    c.FillRoundRect(0, 0, 12, 6, 3, palette::Ink);
    c.FillRoundRect(1, 1, 10, 4, 2, kGoblin);
}

void RaiderLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 14, 7, 3, palette::Ink);
    c.FillRoundRect(1, 1, 9, 5, 2, kGoblin);
    c.FillRoundRect(9, 0.5f, 5, 6, 2, kGoblinDark);  // foot
}

void RaiderClub(Canvas& c) {
    c.FillRoundRect(0, 2.5f, 10, 3, 1.5f, palette::WoodDark);
    c.FillEllipse(12, 4, 4, 3.8f, palette::Ink);
    c.FillEllipse(12, 4, 3, 2.8f, palette::Wood);
    c.FillCircle(13, 3, 0.8f, palette::WoodDark);  // knot
}

// A board with a door drawn on it: the way out.
void GoblinSign(Canvas& c) {
    c.FillRoundRect(0, 0, 56, 36, 5, palette::Ink);
    c.FillRoundRect(2, 2, 52, 32, 4, palette::Wood);
    c.FillRoundRect(20, 7, 16, 23, 3, palette::Ink);
    c.FillRoundRect(22, 9, 12, 21, 2, palette::WoodDark);
    c.FillCircle(31, 20, 1.3f, palette::Gold);
    c.Line(9, 18, 16, 18, 2.0f, palette::Light);  // an arrow to the door
    c.FillPolygon({{15, 14}, {19, 18}, {15, 22}}, palette::Light);
}

// The two round badges of the social button: a speech bubble and a star.
void BadgeOf(Canvas& c, Rgba ground) {
    c.FillCircle(32, 32, 31, palette::Ink);
    c.FillCircle(32, 32, 29, palette::PanelEdge);
    c.FillCircle(32, 32, 25, ground);
}

void BadgeFirst(Canvas& c) {
    BadgeOf(c, palette::ButtonDark);
    c.FillRoundRect(16, 18, 32, 22, 8, palette::Light);
    c.FillPolygon({{22, 38}, {30, 38}, {20, 47}}, palette::Light);
    for (float x : {24.0f, 32.0f, 40.0f}) c.FillCircle(x, 29, 2.2f, palette::ButtonDark);
}

void BadgeSecond(Canvas& c) {
    BadgeOf(c, palette::GrassDark);
    std::vector<Point> star;
    for (int i = 0; i < 10; ++i) star.push_back(Around(32, 33, i % 2 ? 7.5f : 17.0f, -90.0f + i * 36.0f));
    c.FillPolygon(star, palette::Gold);
}

// Places and sizes as the atlas lists them.
constexpr Part kParts[] = {
    {"head", 0, 0, 16, 16, Head},          {"beard_brown", 16, 0, 14, 12, BeardBrown},
    {"beard_grey", 30, 0, 14, 12, BeardGrey}, {"helmet", 44, 0, 18, 10, Helmet},
    {"hood", 44, 10, 18, 10, Hood},        {"arm", 16, 12, 14, 6, Arm},
    {"torso", 0, 16, 16, 20, Torso},       {"leg", 16, 18, 20, 7, Leg},
    {"pickaxe", 36, 20, 22, 10, Pickaxe},  {"shovel", 16, 36, 20, 8, Shovel},
    {"head_pale", 0, 36, 16, 16, HeadPale},  {"head_tan", 16, 44, 16, 16, HeadTan},
    {"hair_c_short", 36, 30, 16, 6, HairCapShort}, {"hair_c_long", 36, 36, 16, 6, HairCapLong},
    {"hair_c_braid", 36, 42, 16, 6, HairCapBraid}, {"hair_s_short", 52, 30, 6, 10, HairSideShort},
    {"hair_s_long", 58, 30, 6, 14, HairSideLong},  {"hair_s_braid", 52, 44, 6, 16, HairSideBraid},
};

constexpr Part kGateParts[] = {
    {"post", 0, 0, 30, 6, Post},
    {"sign", 32, 0, 16, 12, Sign},
    {"beam", 0, 14, 44, 6, Beam},
};

constexpr Part kBirdParts[] = {
    {"body", 0, 0, 20, 10, BirdBody},
    {"head", 22, 0, 10, 8, BirdHead},
    {"wing", 34, 0, 16, 8, BirdWing},
    {"tail", 52, 0, 8, 6, BirdTail},
};

constexpr Part kSkyParts[] = {
    {"sun", 0, 0, 64, 64, Sun},
    {"moon", 64, 0, 48, 48, Moon},
};

// A sandstone floor plate of the pyramid trap, hinged at its left end.
void TrapPlate(Canvas& c) {
    c.FillRect(0, 0, 20, 8, palette::Ink);
    c.FillRect(0.5f, 0.5f, 19, 7, Shade(palette::Sand, -0.1f));
    c.Line(10, 1, 10, 7, 0.6f, Shade(palette::Sand, -0.45f));
}

// The stone idol: a plinth, a body with folded arms and a head with eyes
// that glow in alarm.
void IdolBase(Canvas& c) {
    c.FillRoundRect(0, 0, 24, 6, 1.5f, palette::Ink);
    c.FillRect(1, 1, 22, 4, Shade(palette::Stone, -0.3f));
}

void IdolBody(Canvas& c) {
    c.FillRoundRect(0, 0, 22, 16, 3, palette::Ink);
    c.FillRoundRect(1, 1, 20, 14, 2.5f, palette::Stone);
    c.FillRect(4, 6, 14, 3, Shade(palette::Stone, -0.35f));
}

void IdolHead(Canvas& c) {
    c.FillRoundRect(0, 0, 14, 12, 3, palette::Ink);
    c.FillRoundRect(1, 1, 12, 10, 2.5f, palette::Stone);
    c.FillRect(3, 4, 3, 2, palette::Accent);
    c.FillRect(8, 4, 3, 2, palette::Accent);
}

// The home warehouse: a stone house with a timber roof and an arched gate,
// and the gate's glow, blue on the home level and green in the biome look.
void WarehouseHouse(Canvas& c) {
    c.FillRoundRect(4, 18, 72, 38, 3, palette::Ink);
    c.FillRoundRect(5, 19, 70, 36, 2.5f, palette::Stone);
    for (int row = 0; row < 4; ++row)
        c.FillRect(5, 26.0f + row * 8.0f, 70, 0.8f, Shade(palette::Stone, -0.3f));
    c.FillPolygon({{0, 20}, {40, 0}, {80, 20}}, palette::Ink);
    c.FillPolygon({{3, 19}, {40, 2}, {77, 19}}, palette::Wood);
    c.Line(10, 16, 70, 16, 1.0f, palette::WoodDark);
    c.FillRoundRect(27, 22, 26, 34, 11, palette::Ink);
    c.FillRoundRect(29, 24, 22, 32, 10, palette::Coal);
}

void GateGlow(Canvas& c, Rgba colour) {
    c.Paint(0, 0, 22, 34, [colour](float x, float y) {
        const float dx = (x - 11) / 11;
        const float dy = (y - 17) / 17;
        const float d = dx * dx + dy * dy;
        if (d >= 1) return palette::Clear;
        return WithAlpha(Mix(palette::White, colour, d), 1.0f - d * 0.6f);
    });
}

void WarehouseGate(Canvas& c) { GateGlow(c, palette::Crystal); }
void WarehouseGateBiome(Canvas& c) { GateGlow(c, palette::Positive); }

constexpr Part kWarehouseParts[] = {
    {"house", 0, 0, 80, 56, WarehouseHouse},
    {"gate", 82, 0, 22, 34, WarehouseGate},
    {"gate_biom", 104, 0, 22, 34, WarehouseGateBiome},
};

// The arrow tower: a stone keep with a wooden top and the bow that turns
// on its "barrel" bone.
void ArrowTowerBody(Canvas& c) {
    c.FillRect(4, 14, 32, 42, palette::Ink);
    c.FillRect(5, 15, 30, 40, palette::Stone);
    for (int row = 0; row < 5; ++row) c.FillRect(5, 21.0f + row * 7.0f, 30, 0.8f, Shade(palette::Stone, -0.3f));
    c.FillRect(17, 26, 6, 10, palette::Coal);
    c.FillRect(0, 6, 40, 10, palette::Ink);
    c.FillRect(1, 7, 38, 8, palette::Wood);
    for (int merlon = 0; merlon < 4; ++merlon) {
        c.FillRect(1.0f + merlon * 10.0f, 0, 7, 7, palette::Ink);
        c.FillRect(2.0f + merlon * 10.0f, 1, 5, 6, palette::WoodDark);
    }
}

void ArrowTowerBow(Canvas& c) {
    c.Line(2, 2, 20, 4, 1.6f, palette::WoodDark);
    c.Line(20, 4, 2, 6, 1.6f, palette::WoodDark);
    c.Line(2, 2, 2, 6, 0.6f, Shade(palette::Sand, 0.3f));
    c.Line(0, 4, 22, 4, 1.0f, Shade(palette::Stone, -0.4f));
}

constexpr Part kArrowTowerParts[] = {
    {"tower", 0, 0, 40, 56, ArrowTowerBody},
    {"bow", 42, 0, 22, 8, ArrowTowerBow},
};

// The tesla tower: an iron column banded with copper, a cell taller at each
// level, and the crystal coil that crowns it on its "barrel" bone.
template <int Height>
void TeslaColumn(Canvas& c) {
    c.FillRect(2, 0, 20, Height, palette::Ink);
    c.FillRect(3, 1, 18, Height - 2, palette::RockDark);
    c.FillRect(5, 1, 4, Height - 2, Shade(palette::Rock, 0.2f));
    for (int y = 6; y < Height - 4; y += 8) c.FillRect(2, static_cast<float>(y), 20, 3, palette::Iron);
    c.FillRect(0, static_cast<float>(Height - 5), 24, 5, palette::Ink);
    c.FillRect(1, static_cast<float>(Height - 4), 22, 3, palette::Stone);
}

void TeslaCoil(Canvas& c) {
    c.FillEllipse(14, 7, 13, 6.5f, palette::Ink);
    c.FillEllipse(14, 7, 11.5f, 5, palette::Iron);
    for (float x : {6.0f, 11.0f, 17.0f, 22.0f}) c.Line(x, 2.5f, x, 11.5f, 1.0f, Shade(palette::Iron, -0.4f));
    c.FillCircle(14, 7, 3.5f, palette::Crystal);
    c.FillCircle(13, 6, 1.2f, palette::Light);
}

constexpr Part kTesla1Parts[] = {{"column", 0, 0, 24, 32, TeslaColumn<32>}, {"coil", 26, 0, 28, 14, TeslaCoil}};
constexpr Part kTesla2Parts[] = {{"column", 0, 0, 24, 72, TeslaColumn<72>}, {"coil", 26, 0, 28, 14, TeslaCoil}};
constexpr Part kTesla3Parts[] = {{"column", 0, 0, 24, 112, TeslaColumn<112>}, {"coil", 26, 0, 28, 14, TeslaCoil}};

constexpr Part kTrapParts[] = {
    {"plate", 0, 0, 20, 8, TrapPlate},
};

// The spike trap: a plank plate over a row of iron spikes that shoot up
// through it; and the animal cage: its back wall, floor and side bars behind
// the caught creature, the barred door and the top beam in front of it.
void SpikePlate(Canvas& c) {
    c.FillRoundRect(0, 0, 24, 6, 1.5f, palette::Ink);
    c.FillRect(1, 1, 22, 4, palette::Wood);
    for (float x : {6.0f, 12.0f, 18.0f}) c.Line(x, 1, x, 5, 0.6f, palette::WoodDark);
}
void Spikes(Canvas& c) {
    for (int i = 0; i < 5; ++i) {
        const float x = 2.0f + static_cast<float>(i) * 4.0f;
        c.FillPolygon({{x - 1.8f, 8}, {x, 0}, {x + 1.8f, 8}}, palette::Ink);
        c.FillPolygon({{x - 1.0f, 8}, {x, 1.2f}, {x + 1.0f, 8}}, palette::Stone);
    }
}
void CageBack(Canvas& c) {
    c.FillRect(0, 0, 30, 26, palette::Ink);
    c.FillRect(1, 1, 28, 24, palette::WoodDark);
    for (float y = 6; y < 26; y += 6) c.Line(1, y, 29, y, 0.7f, palette::Ink);
}
void CageDoor(Canvas& c) {
    c.FillRect(0, 0, 30, 3, palette::Ink);
    c.FillRect(0, 23, 30, 3, palette::Ink);
    for (float x = 1.5f; x < 30; x += 6.5f) {
        c.FillRect(x - 0.5f, 0, 2.5f, 26, palette::Ink);
        c.FillRect(x, 0.5f, 1.5f, 25, palette::Stone);
    }
}
void CageFloor(Canvas& c) {
    c.FillRect(0, 0, 34, 4, palette::Ink);
    c.FillRect(1, 1, 32, 2, palette::Wood);
}
void CageTop(Canvas& c) {
    c.FillRoundRect(0, 0, 34, 4, 1, palette::Ink);
    c.FillRect(1, 1, 32, 2, palette::WoodDark);
}
void CageBar(Canvas& c) {
    c.FillRect(0, 0, 3, 30, palette::Ink);
    c.FillRect(0.8f, 0.5f, 1.4f, 29, palette::Wood);
}

constexpr Part kSpikeTrapParts[] = {
    {"plate", 0, 0, 24, 6, SpikePlate},
    {"spikes", 0, 7, 20, 8, Spikes},
};

// Slots 0-3 of the cage (back, floor, bars) are drawn behind a caught
// creature, 4-5 (door, top) in front of it.
constexpr Part kCageTrapParts[] = {
    {"back", 0, 0, 30, 26, CageBack},
    {"door", 32, 0, 30, 26, CageDoor},
    {"floor", 0, 28, 34, 4, CageFloor},
    {"top", 0, 34, 34, 4, CageTop},
    {"bar", 36, 28, 3, 30, CageBar},
};

constexpr Part kIdolParts[] = {
    {"base", 0, 0, 24, 6, IdolBase},
    {"body", 0, 8, 22, 16, IdolBody},
    {"head", 24, 8, 14, 12, IdolHead},
};

// The sack a dwarf carries an animal in, seen from the side (with the
// creature's ears over its rim) and from the back (the strap across it).
constexpr Rgba kSack = Hex(0x9a7a4a);
constexpr Rgba kSackDark = Hex(0x6a5030);

void SackSide(Canvas& c) {
    c.FillRoundRect(0, 4, 18, 16, 5, palette::Ink);
    c.FillRoundRect(1, 5, 16, 14, 4.5f, kSack);
    c.FillRect(2, 7, 14, 2, kSackDark);
    c.FillPolygon({{5, 5}, {6.5f, 0.5f}, {8, 5}}, kSackDark);
    c.FillPolygon({{10, 5}, {11.5f, 0.5f}, {13, 5}}, kSackDark);
}

void SackBack(Canvas& c) {
    c.FillRoundRect(0, 0, 18, 18, 5, palette::Ink);
    c.FillRoundRect(1, 1, 16, 16, 4.5f, kSack);
    c.Line(2, 2, 16, 16, 1.5f, kSackDark);
}

constexpr Part kBagSideParts[] = {
    {"sack", 0, 0, 18, 20, SackSide},
};

constexpr Part kBagBackParts[] = {
    {"sack", 0, 0, 18, 18, SackBack},
};

constexpr Part kCrystalParts[] = {
    {"stem", 0, 0, 24, 6, Stem},
    {"crystal_blue", 0, 8, 20, 14, CrystalBlue},
    {"crystal_green", 22, 8, 20, 14, CrystalGreen},
    {"crystal_violet", 42, 8, 20, 14, CrystalViolet},
};

constexpr Part kPredatorParts[] = {
    {"stem", 0, 0, 24, 6, PlantStem},
    {"leaf", 26, 0, 16, 8, PlantLeaf},
    {"jaw_upper", 0, 8, 20, 10, JawUpper},
    {"jaw_lower", 22, 8, 20, 10, JawLower},
};

constexpr Part kUndeadParts[] = {
    {"skull", 0, 0, 14, 14, Skull},           {"skull_moss", 14, 0, 14, 14, SkullMoss},
    {"ribs", 28, 0, 16, 18, Ribs},            {"ribs_moss", 44, 0, 16, 18, RibsMoss},
    {"helmet_a", 0, 18, 16, 10, HelmetIron},  {"helmet_b", 16, 18, 16, 10, HelmetBronze},
    {"helmet_c", 32, 18, 16, 10, HelmetHorned}, {"shield", 48, 18, 12, 14, RoundShield},
    {"arm", 0, 32, 14, 6, LongBone},          {"leg", 14, 32, 20, 6, LongBone},
    {"sword", 34, 32, 22, 6, Sword},          {"axe", 0, 40, 20, 10, Axe},
    {"club", 20, 40, 20, 8, Club},
};

constexpr Part kMainMenuParts[] = {
    {"gear", 0, 0, 160, 160, MenuGear},
    {"plate_centre", 160, 0, 240, 150, PlateCentre},
    {"plate_slots", 0, 160, 180, 120, PlateSlots},
    {"plate_options", 180, 160, 180, 120, PlateOptions},
    {"cog", 360, 160, 64, 64, MenuCog},
};

constexpr Part kGoblinParts[] = {
    {"body", 0, 0, 44, 52, GoblinBody},
    {"head", 44, 0, 40, 34, GoblinHead},
    {"arm", 84, 0, 28, 12, GoblinArm},
    {"sign", 0, 52, 56, 36, GoblinSign},
};

constexpr Part kRaiderParts[] = {
    {"head", 0, 0, 20, 16, RaiderHead}, {"body", 20, 0, 16, 16, RaiderBody}, {"arm", 36, 0, 12, 6, RaiderArm},
    {"leg", 36, 6, 14, 7, RaiderLeg},   {"club", 0, 16, 16, 8, RaiderClub},
};

constexpr Part kSocialParts[] = {
    {"badge_first", 0, 0, 64, 64, BadgeFirst},
    {"badge_second", 64, 0, 64, 64, BadgeSecond},
};

// The chest: a wooden box and its lid hinged at the back, banded with iron;
// the "gold" skin for boost chests has golden bands and a gem on the lock.
void ChestBoxOf(Canvas& c, Rgba band) {
    c.FillRoundRect(0, 0, 36, 20, 2, palette::Ink);
    c.FillRoundRect(1, 1, 34, 18, 1.5f, palette::Wood);
    for (float y : {6.5f, 12.5f}) c.Line(2, y, 34, y, 0.8f, palette::WoodDark);
    c.FillRect(4, 1, 3, 18, band);
    c.FillRect(29, 1, 3, 18, band);
    c.FillRoundRect(15, 2, 6, 7, 1, band);
    c.FillCircle(18, 5, 1.2f, palette::Ink);
}
void ChestBox(Canvas& c) { ChestBoxOf(c, palette::Rock); }
void ChestBoxGold(Canvas& c) {
    ChestBoxOf(c, palette::Gold);
    c.FillCircle(18, 5, 1.6f, palette::Crystal);
}
void ChestLidOf(Canvas& c, Rgba band) {
    c.FillRoundRect(0, 0, 38, 10, 4, palette::Ink);
    c.FillRoundRect(1, 1, 36, 8, 3.5f, palette::Wood);
    c.Line(3, 3, 35, 3, 0.8f, palette::Light);
    c.FillRect(5, 1, 3, 8, band);
    c.FillRect(30, 1, 3, 8, band);
}
void ChestLid(Canvas& c) { ChestLidOf(c, palette::Rock); }
void ChestLidGold(Canvas& c) { ChestLidOf(c, palette::Gold); }

constexpr Part kChestParts[] = {
    {"box", 0, 0, 36, 20, ChestBox},
    {"box_gold", 40, 0, 36, 20, ChestBoxGold},
    {"lid", 80, 0, 38, 10, ChestLid},
    {"lid_gold", 80, 12, 38, 10, ChestLidGold},
};

// The elf camps' enemy buildings: a hut of planks under a roof that comes
// plain, mossy or thatched ("moss" and "straw" skins), a watch tower whose
// platform falls off at its death leaving a broken stump, and the biome
// crystal, whole, cracked twice and shattered, with its inner glow.
void HutWalls(Canvas& c) {
    c.FillRoundRect(0, 0, 100, 44, 3, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 97, 41, 2, palette::Wood);
    for (float x : {18.0f, 36.0f, 54.0f, 72.0f, 90.0f}) c.Line(x, 2, x, 42, 1.0f, palette::WoodDark);
    c.FillRoundRect(40, 14, 20, 28, 2, palette::WoodDark);
    c.FillRoundRect(12, 12, 14, 12, 2, palette::Coal);
    c.FillRoundRect(74, 12, 14, 12, 2, palette::Coal);
}
void HutRoofOf(Canvas& c, Rgba top, Rgba edge) {
    c.FillPolygon({{0, 34}, {58, 0}, {116, 34}}, palette::Ink);
    c.FillPolygon({{4, 32}, {58, 3}, {112, 32}}, top);
    for (float y : {12.0f, 20.0f, 28.0f}) c.Line(58 - y * 1.55f, y, 58 + y * 1.55f, y, 1.0f, edge);
}
void HutRoof(Canvas& c) { HutRoofOf(c, palette::Clay, palette::EarthDark); }
void HutRoofMoss(Canvas& c) { HutRoofOf(c, palette::Grass, palette::GrassDark); }
void HutRoofStraw(Canvas& c) { HutRoofOf(c, palette::Sand, palette::Earth); }
void TowerShaft(Canvas& c) {
    c.FillRect(0, 0, 30, 96, palette::Ink);
    c.FillRect(2, 0, 26, 96, palette::Wood);
    for (float y = 8; y < 96; y += 16) {
        c.Line(2, y, 28, y + 10, 1.2f, palette::WoodDark);
        c.Line(28, y, 2, y + 10, 1.2f, palette::WoodDark);
    }
}
void TowerTop(Canvas& c) {
    c.FillRoundRect(0, 8, 40, 16, 2, palette::Ink);
    c.FillRoundRect(1.5f, 9.5f, 37, 13, 1.5f, palette::WoodDark);
    c.FillPolygon({{2, 9}, {20, 0}, {38, 9}}, palette::Clay);
    c.Line(4, 16, 36, 16, 1.0f, palette::Wood);
}
void TowerStump(Canvas& c) {
    c.FillPolygon({{0, 24}, {0, 6}, {8, 0}, {14, 8}, {22, 2}, {30, 10}, {30, 24}}, palette::Ink);
    c.FillPolygon({{2, 24}, {2, 7}, {8, 2.5f}, {14, 10}, {22, 4.5f}, {28, 11}, {28, 24}}, palette::Wood);
}
void CrystalBodyOf(Canvas& c, int cracks) {
    c.FillPolygon({{48, 0}, {92, 60}, {80, 200}, {16, 200}, {4, 60}}, palette::Ink);
    c.FillPolygon({{48, 4}, {88, 61}, {77, 197}, {19, 197}, {8, 61}}, palette::Crystal);
    c.FillPolygon({{48, 4}, {58, 60}, {48, 197}, {38, 60}}, Shade(palette::Crystal, 0.25f));
    c.FillPolygon({{20, 70}, {36, 60}, {30, 150}}, WithAlpha(palette::Light, 0.5f));
    if (cracks >= 1) {
        c.Line(30, 40, 48, 90, 1.6f, palette::Ink);
        c.Line(48, 90, 40, 130, 1.6f, palette::Ink);
    }
    if (cracks >= 2) {
        c.Line(70, 70, 56, 120, 1.6f, palette::Ink);
        c.Line(56, 120, 66, 170, 1.6f, palette::Ink);
        c.Line(20, 150, 36, 180, 1.6f, palette::Ink);
    }
}
void CrystalBody(Canvas& c) { CrystalBodyOf(c, 0); }
void CrystalCracked1(Canvas& c) { CrystalBodyOf(c, 1); }
void CrystalCracked2(Canvas& c) { CrystalBodyOf(c, 2); }
void CrystalShards(Canvas& c) {
    c.FillPolygon({{0, 60}, {14, 10}, {30, 60}}, palette::Ink);
    c.FillPolygon({{3, 58}, {14, 16}, {27, 58}}, Shade(palette::Crystal, 0.3f));
    c.FillPolygon({{30, 60}, {52, 0}, {70, 60}}, palette::Ink);
    c.FillPolygon({{34, 58}, {52, 6}, {66, 58}}, Shade(palette::Crystal, 0.3f));
    c.FillPolygon({{66, 60}, {82, 24}, {96, 60}}, palette::Ink);
    c.FillPolygon({{69, 58}, {82, 30}, {93, 58}}, Shade(palette::Crystal, 0.3f));
}
void CrystalGlow(Canvas& c) {
    for (int i = 8; i > 0; --i) c.FillCircle(24, 24, 3.0f * static_cast<float>(i), WithAlpha(palette::Light, 0.06f));
}

constexpr Part kHutParts[] = {
    {"walls", 0, 0, 100, 44, HutWalls},
    {"roof", 0, 46, 116, 34, HutRoof},
    {"roof_moss", 0, 82, 116, 34, HutRoofMoss},
    {"roof_straw", 0, 118, 116, 34, HutRoofStraw},
};
// The cave goblins' main building: a hut whose roof is the settlement's skin.
constexpr Part kCaveCampParts[] = {
    {"camp_walls", 0, 0, 100, 44, HutWalls},
    {"camp_roof1", 0, 46, 116, 34, HutRoof},
    {"camp_roof2", 0, 82, 116, 34, HutRoofMoss},
    {"camp_roof3", 0, 118, 116, 34, HutRoofStraw},
};
constexpr Part kTowerParts[] = {
    {"shaft", 0, 0, 30, 96, TowerShaft},
    {"top", 32, 0, 40, 24, TowerTop},
    {"stump", 32, 26, 30, 24, TowerStump},
};
constexpr Part kBiomeCrystalParts[] = {
    {"crystal", 0, 0, 96, 200, CrystalBody},
    {"crystal_cracked1", 98, 0, 96, 200, CrystalCracked1},
    {"crystal_cracked2", 196, 0, 96, 200, CrystalCracked2},
    {"shards", 294, 0, 96, 60, CrystalShards},
    {"glow", 294, 62, 48, 48, CrystalGlow},
};

// The steam pump of the biome camps: a boiler with a piston behind the
// creatures, a grille with a pressure lamp in front of them.
void PumpBoiler(Canvas& c) {
    c.FillRoundRect(0, 0, 60, 50, 8, palette::Ink);
    c.FillRoundRect(2, 2, 56, 46, 7, palette::Iron);
    for (float x : {12.0f, 30.0f, 48.0f}) c.FillCircle(x, 8, 2, palette::Rock);
    c.FillRoundRect(8, 30, 44, 14, 3, palette::RockDark);
}
void PumpPiston(Canvas& c) {
    c.FillRect(0, 0, 10, 30, palette::Ink);
    c.FillRect(2, 0, 6, 30, palette::Stone);
}
void PumpGrille(Canvas& c) {
    c.FillRoundRectRing(0, 0, 40, 20, 3, 2, palette::Ink);
    for (float x = 6; x < 38; x += 6) c.Line(x, 2, x, 18, 1.5f, palette::RockDark);
}
void PumpLamp(Canvas& c) {
    c.FillCircle(6, 6, 6, palette::Ink);
    c.FillCircle(6, 6, 4.5f, palette::Accent);
}
constexpr Part kPumpBackParts[] = {
    {"boiler", 0, 0, 60, 50, PumpBoiler},
    {"piston", 62, 0, 10, 30, PumpPiston},
};
constexpr Part kPumpFrontParts[] = {
    {"grille", 0, 0, 40, 20, PumpGrille},
    {"lamp", 42, 0, 12, 12, PumpLamp},
};


// The pyramid's guardian spawner: a sandstone coffer with a gold face and
// its stone slab, which slides off and falls beside it when it is broken.
void GuardianCoffer(Canvas& c) {
    c.FillRoundRect(0, 0, 36, 20, 2, palette::Ink);
    c.FillRoundRect(1, 1, 34, 18, 1.5f, palette::Sand);
    c.FillRect(3, 3, 30, 14, Shade(palette::Sand, -0.15f));
    c.FillEllipse(18, 10, 5, 6, palette::Gold);
    c.FillRect(15, 9, 2, 1.5f, palette::Ink);
    c.FillRect(19, 9, 2, 1.5f, palette::Ink);
}
void GuardianSlab(Canvas& c) {
    c.FillRoundRect(0, 0, 38, 8, 2, palette::Ink);
    c.FillRoundRect(1, 1, 36, 6, 1.5f, palette::Stone);
    for (float x : {10.0f, 19.0f, 28.0f}) c.Line(x, 1.5f, x, 6.5f, 0.6f, palette::Rock);
}

constexpr Part kGuardianParts[] = {
    {"coffer", 0, 0, 36, 20, GuardianCoffer},
    {"slab", 0, 22, 38, 8, GuardianSlab},
};


// The cave god: a hunched body of living rock with moss on its shoulders, a
// head with glowing eyes and a stone arm (drawn twice, behind and in front).
void CaveGodBody(Canvas& c) {
    c.FillRoundRect(0, 0, 80, 110, 22, palette::Ink);
    c.FillRoundRect(2, 2, 76, 106, 20, palette::RockDark);
    c.FillEllipse(40, 60, 28, 40, palette::Rock);
    for (float y : {30.0f, 55.0f, 80.0f}) c.Line(18, y, 62, y + 4, 1.2f, Shade(palette::RockDark, -0.3f));
    c.FillEllipse(14, 10, 14, 6, palette::GrassDark);
    c.FillEllipse(66, 10, 14, 6, palette::GrassDark);
    c.FillCircle(40, 70, 6, palette::Crystal);
}
void CaveGodHead(Canvas& c) {
    c.FillRoundRect(0, 0, 56, 48, 16, palette::Ink);
    c.FillRoundRect(2, 2, 52, 44, 14, palette::Stone);
    c.FillRect(8, 14, 40, 4, Shade(palette::Stone, -0.35f));
    c.FillEllipse(18, 24, 5, 4, palette::Accent);
    c.FillEllipse(38, 24, 5, 4, palette::Accent);
    c.Line(16, 38, 40, 38, 2.0f, palette::Ink);
}
void CaveGodArm(Canvas& c) {
    c.FillRoundRect(0, 0, 30, 70, 12, palette::Ink);
    c.FillRoundRect(2, 2, 26, 66, 10, palette::Rock);
    c.FillEllipse(15, 58, 12, 10, palette::Stone);
    for (float x : {8.0f, 15.0f, 22.0f}) c.Line(x, 60, x, 68, 1.5f, palette::Ink);
}

constexpr Part kCaveGodParts[] = {
    {"god_body", 0, 0, 80, 110, CaveGodBody},
    {"god_head", 82, 0, 56, 48, CaveGodHead},
    {"god_arm", 140, 0, 30, 70, CaveGodArm},
};

// The god altar: a stone plinth with five rune marks that light as it
// fills, a bowl for the offerings and a gem whose colour is the god's mood.
void AltarBase(Canvas& c) {
    c.FillRoundRect(0, 0, 40, 24, 3, palette::Ink);
    c.FillRoundRect(1, 1, 38, 22, 2.5f, palette::Stone);
    c.FillRect(1, 18, 38, 5, Shade(palette::Stone, -0.3f));
}
void AltarBowl(Canvas& c) {
    c.FillEllipse(18, 7, 18, 7, palette::Ink);
    c.FillEllipse(18, 6, 16, 5, palette::GoldDark);
    c.FillEllipse(18, 5, 12, 3, palette::Coal);
}
void AltarRune(Canvas& c) {
    c.Line(3, 1, 3, 7, 1.4f, palette::Crystal);
    c.Line(1, 3, 5, 5, 1.2f, palette::Crystal);
}
void AltarGemOf(Canvas& c, Rgba colour) {
    c.FillPolygon({{6, 0}, {12, 6}, {6, 12}, {0, 6}}, palette::Ink);
    c.FillPolygon({{6, 1.5f}, {10.5f, 6}, {6, 10.5f}, {1.5f, 6}}, colour);
    c.FillCircle(5, 4.5f, 1.2f, palette::White);
}
void AltarGemAngry(Canvas& c) { AltarGemOf(c, palette::Warning); }
void AltarGemNeutral(Canvas& c) { AltarGemOf(c, palette::Crystal); }
void AltarGemGood(Canvas& c) { AltarGemOf(c, palette::Positive); }

constexpr Part kGodAltarParts[] = {
    {"altar_base", 0, 0, 40, 24, AltarBase},
    {"altar_bowl", 42, 0, 36, 14, AltarBowl},
    {"altar_rune", 80, 0, 6, 8, AltarRune},
    {"gem_angry", 88, 0, 12, 12, AltarGemAngry},
    {"gem_neutral", 102, 0, 12, 12, AltarGemNeutral},
    {"gem_good", 116, 0, 12, 12, AltarGemGood},
};


// The totem: a carved pole with a crest on top and one face per mood, from
// a sunken frown (a poor house) to a wide grin (an excellent one).
void TotemPole(Canvas& c) {
    c.FillRoundRect(0, 0, 24, 72, 4, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 21, 69, 3.5f, palette::Wood);
    for (float y : {14.0f, 40.0f, 60.0f}) c.FillRect(1.5f, y, 21, 2, palette::WoodDark);
    c.Line(7, 44, 7, 58, 0.8f, palette::WoodDark);
    c.Line(17, 44, 17, 58, 0.8f, palette::WoodDark);
    c.FillRect(0, 66, 24, 6, palette::Ink);
    c.FillRect(1, 67, 22, 4, palette::WoodDark);
}
void TotemCrest(Canvas& c) {
    c.FillPolygon({{0, 14}, {6, 2}, {14, 8}, {20, 0}, {26, 8}, {34, 2}, {40, 14}}, palette::Ink);
    c.FillPolygon({{2.5f, 12.5f}, {6.5f, 4.5f}, {14, 10}, {20, 2.5f}, {26, 10}, {33.5f, 4.5f}, {37.5f, 12.5f}},
                  palette::White);
    c.FillCircle(20, 10, 2.5f, palette::Crystal);
}
// Eyes and mouth over a carved plate; the mood bends the mouth from a frown
// (-1) to a grin (+1) and opens the eyes wider.
void TotemFaceOf(Canvas& c, float smile, float eye) {
    c.FillRoundRect(0, 0, 20, 16, 3, palette::Ink);
    c.FillRoundRect(1, 1, 18, 14, 2.5f, palette::Clay);
    c.FillEllipse(6, 5.5f, 2.2f, eye, palette::Ink);
    c.FillEllipse(14, 5.5f, 2.2f, eye, palette::Ink);
    const float mid = 11.0f + 2.5f * smile;
    c.Line(4, 11, 10, mid, 1.2f, palette::Ink);
    c.Line(10, mid, 16, 11, 1.2f, palette::Ink);
}
void TotemFace0(Canvas& c) { TotemFaceOf(c, -1.0f, 0.8f); }
void TotemFace1(Canvas& c) { TotemFaceOf(c, -0.4f, 1.2f); }
void TotemFace2(Canvas& c) { TotemFaceOf(c, 0.0f, 1.6f); }
void TotemFace3(Canvas& c) { TotemFaceOf(c, 0.5f, 2.0f); }
void TotemFace4(Canvas& c) { TotemFaceOf(c, 1.0f, 2.4f); }

constexpr Part kTotemParts[] = {
    {"totem_pole", 0, 0, 24, 72, TotemPole},     {"totem_crest", 26, 0, 40, 14, TotemCrest},
    {"totem_face0", 26, 16, 20, 16, TotemFace0}, {"totem_face1", 48, 16, 20, 16, TotemFace1},
    {"totem_face2", 70, 16, 20, 16, TotemFace2}, {"totem_face3", 92, 16, 20, 16, TotemFace3},
    {"totem_face4", 26, 34, 20, 16, TotemFace4},
};

// The trader's shop: a stall under a striped awning, a window that glows at
// night, the trader behind the counter and the cat on its end.
void ShopStall(Canvas& c) {
    c.FillRect(4, 18, 68, 38, palette::Ink);
    c.FillRect(5, 19, 66, 36, palette::Wood);
    for (float x : {18.0f, 38.0f, 58.0f}) c.Line(x, 20, x, 54, 1.0f, palette::WoodDark);
    c.FillRect(2, 40, 72, 6, palette::WoodDark);
    c.FillRoundRect(8, 24, 16, 12, 1.5f, palette::Coal);
    for (int i = 0; i < 8; ++i)
        c.FillPolygon({{static_cast<float>(i) * 9.5f, 4}, {static_cast<float>(i + 1) * 9.5f, 4},
                       {static_cast<float>(i + 1) * 9.5f - 1, 16}, {static_cast<float>(i) * 9.5f + 1, 16}},
                      i % 2 ? palette::Light : palette::Warning);
    c.FillRect(0, 0, 76, 4, palette::Ink);
}
void ShopGlow(Canvas& c) {
    c.FillRoundRect(0, 0, 20, 14, 3, palette::GoldDark);
    c.FillRoundRect(3, 2, 14, 10, 2, palette::Gold);
}
void ShopCat(Canvas& c) {
    c.FillEllipse(9, 8, 6, 4, palette::Ink);
    c.FillCircle(4, 5, 3.5f, palette::Ink);
    c.FillPolygon({{1, 3}, {2, 0}, {4, 2}}, palette::Ink);
    c.FillPolygon({{5, 2}, {7, 0}, {7.5f, 3}}, palette::Ink);
    c.Line(14, 8, 16, 2, 1.2f, palette::Ink);
    c.FillCircle(3, 5, 0.8f, palette::Gold);
}
void ShopTrader(Canvas& c) {
    c.FillRoundRect(2, 12, 14, 16, 3, palette::GrassDark);
    c.FillCircle(9, 7, 6, palette::Ink);
    c.FillCircle(9, 7, 5, palette::Grass);
    c.FillCircle(11, 6, 1, palette::Ink);
    c.FillPolygon({{3, 4}, {0, 1}, {4, 6}}, palette::Grass);
    c.FillPolygon({{15, 4}, {18, 1}, {14, 6}}, palette::Grass);
}

constexpr Part kShopParts[] = {
    {"stall", 0, 0, 76, 56, ShopStall},
    {"glow", 80, 0, 20, 14, ShopGlow},
    {"cat", 80, 16, 16, 12, ShopCat},
    {"trader", 100, 0, 18, 28, ShopTrader},
};

// The dragon egg: a speckled shell and the cracks it shows as it ripens.
void EggShell(Canvas& c) {
    c.FillEllipse(11, 14, 10.5f, 13.5f, palette::Ink);
    c.FillEllipse(11, 14, 9.5f, 12.5f, palette::Crystal);
    const Point spots[] = {{7, 9}, {14, 12}, {9, 19}, {15, 21}};
    for (const Point& spot : spots) c.FillCircle(spot.x, spot.y, 1.6f, palette::Accent);
    c.FillEllipse(7, 8, 2, 3.5f, palette::White);
}
void EggCrackSmall(Canvas& c) {
    c.Line(0, 5, 4, 2, 1.0f, palette::Ink);
    c.Line(4, 2, 8, 7, 1.0f, palette::Ink);
    c.Line(8, 7, 13, 3, 1.0f, palette::Ink);
}
void EggCrackWide(Canvas& c) {
    c.Line(0, 7, 4, 2, 1.2f, palette::Ink);
    c.Line(4, 2, 8, 11, 1.2f, palette::Ink);
    c.Line(8, 11, 12, 3, 1.2f, palette::Ink);
    c.Line(12, 3, 17, 9, 1.2f, palette::Ink);
    c.Line(8, 11, 9, 13, 1.0f, palette::Ink);
}

constexpr Part kEggParts[] = {
    {"shell", 0, 0, 22, 28, EggShell},
    {"crack_small", 24, 0, 14, 10, EggCrackSmall},
    {"crack_wide", 24, 12, 18, 14, EggCrackWide},
};

// The little dragon: a red-orange body with a pale belly, a horned head with
// a yellow eye, bat-like wings of a darker red and a pointed tail.
constexpr Rgba kDragonScale = Hex(0xc84a2a);
constexpr Rgba kDragonDark = Hex(0x8a2a1a);
constexpr Rgba kDragonBelly = Hex(0xf0c080);

void DragonBody(Canvas& c) {
    c.FillEllipse(12, 7, 12, 7, palette::Ink);
    c.FillEllipse(12, 7, 10.8f, 5.8f, kDragonScale);
    c.FillEllipse(13, 10, 7, 2.5f, kDragonBelly);
}
void DragonHead(Canvas& c) {
    c.FillPolygon({{1, 1}, {4, 3}, {3, 5}}, palette::Ink);  // horn
    c.FillEllipse(7, 6, 7, 4, palette::Ink);
    c.FillEllipse(7, 6, 6, 3, kDragonScale);
    c.FillCircle(8.5f, 4.8f, 1.2f, Hex(0xf0e040));
    c.Line(10, 8, 13.5f, 7.5f, 0.6f, palette::Ink);  // mouth
}
void DragonWing(Canvas& c) {
    c.FillPolygon({{0, 12}, {18, 0}, {15, 6}, {11, 8}, {6, 11}}, palette::Ink);
    c.FillPolygon({{1.5f, 11}, {16.5f, 1.5f}, {14, 6}, {10.5f, 7.5f}, {6, 10}}, kDragonDark);
}
void DragonTail(Canvas& c) {
    c.FillPolygon({{0, 3}, {9, 1}, {12, 0}, {10, 3}, {12, 6}, {9, 5}}, palette::Ink);
    c.FillPolygon({{1, 3}, {9, 2}, {10, 3}, {9, 4}}, kDragonScale);
}

constexpr Part kDragonParts[] = {
    {"dragon_body", 0, 0, 24, 14, DragonBody},
    {"dragon_head", 26, 0, 14, 10, DragonHead},
    {"dragon_wing", 42, 0, 18, 12, DragonWing},
    {"dragon_tail", 26, 14, 12, 6, DragonTail},
};

// The goblin shaman: a hunched green goblin in a hide cloak, a bone mask on
// its face and a staff of bone topped by a glowing crystal.
constexpr Rgba kGoblinSkin = Hex(0x6f9a3c);
constexpr Rgba kGoblinSkinDark = Hex(0x4a6a26);
constexpr Rgba kHide = Hex(0x8a6a44);
constexpr Rgba kHideDark = Hex(0x5e4428);

void ShamanBody(Canvas& c) {
    c.FillPolygon({{2, 24}, {5, 4}, {11, 0}, {17, 4}, {20, 24}}, palette::Ink);
    c.FillPolygon({{3.5f, 22.5f}, {6.5f, 5}, {11, 1.5f}, {15.5f, 5}, {18.5f, 22.5f}}, kHide);
    for (float x : {7.0f, 11.0f, 15.0f}) c.Line(x, 8, x - 1, 22, 0.8f, kHideDark);
    c.FillRect(4, 14, 14, 2, kHideDark);
}
void ShamanHead(Canvas& c) {
    c.FillEllipse(10, 10, 8, 7, palette::Ink);
    c.FillEllipse(10, 10, 7, 6, kGoblinSkin);
    // The long ears.
    c.FillPolygon({{3, 8}, {0, 3}, {5, 6}}, kGoblinSkinDark);
    c.FillPolygon({{17, 8}, {20, 3}, {15, 6}}, kGoblinSkinDark);
    c.FillCircle(13, 12, 1.2f, palette::Ink);
}
void ShamanMask(Canvas& c) {
    c.FillRoundRect(0, 0, 14, 10, 3, palette::Ink);
    c.FillRoundRect(1, 1, 12, 8, 2.5f, kBone);
    c.FillCircle(4.5f, 4, 1.6f, palette::Ink);
    c.FillCircle(9.5f, 4, 1.6f, palette::Ink);
    c.Line(4, 7.5f, 10, 7.5f, 0.8f, kBoneShade);
}
void ShamanArm(Canvas& c) {
    c.FillRoundRect(0, 0, 6, 14, 3, palette::Ink);
    c.FillRoundRect(1, 1, 4, 12, 2, kGoblinSkin);
}
void ShamanStaff(Canvas& c) {
    c.FillRect(2, 6, 2, 34, kBoneShade);
    c.FillRect(2.5f, 6, 1, 34, kBone);
    c.FillCircle(3, 4, 3, palette::Crystal);
    c.FillCircle(2.2f, 3.2f, 1, palette::White);
}
void ShamanLeg(Canvas& c) {
    c.FillRoundRect(1, 0, 6, 12, 2.5f, kGoblinSkinDark);
    c.FillRoundRect(0, 10, 8, 4, 1.5f, kHideDark);
}

constexpr Part kShamanParts[] = {
    {"shaman_body", 0, 0, 22, 24, ShamanBody}, {"shaman_head", 24, 0, 20, 18, ShamanHead},
    {"shaman_arm", 46, 0, 6, 14, ShamanArm},   {"shaman_staff", 54, 0, 6, 40, ShamanStaff},
    {"shaman_leg", 0, 26, 8, 14, ShamanLeg},   {"shaman_mask", 24, 20, 14, 10, ShamanMask},
};

// The black fluffy: a round tuft of sooty fur with a grey rim where light
// catches it, two pale eyes and small dark feet.
constexpr Rgba kFur = Hex(0x1c1a22);
constexpr Rgba kFurRim = Hex(0x4a4656);
constexpr Rgba kFluffyEye = Hex(0xd8e8a0);

void FluffyBody(Canvas& c) {
    for (int i = 0; i < 12; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 12.0f;
        c.FillCircle(15 + 11.5f * std::cos(a), 14 + 10.5f * std::sin(a), 3.2f, kFurRim);
    }
    c.FillEllipse(15, 14, 13, 12, kFurRim);
    c.FillEllipse(15, 14.5f, 11.5f, 10.5f, kFur);
    for (float x : {8.0f, 13.0f, 19.0f, 23.0f}) c.Line(x, 6, x + 1.5f, 9.5f, 0.8f, kFurRim);
}
void FluffyEyes(Canvas& c) {
    c.FillEllipse(3.5f, 3, 3, 2.6f, kFluffyEye);
    c.FillEllipse(10.5f, 3, 3, 2.6f, kFluffyEye);
    c.FillCircle(4.3f, 3, 1.1f, palette::Ink);
    c.FillCircle(11.3f, 3, 1.1f, palette::Ink);
}
void FluffyFoot(Canvas& c) {
    c.FillEllipse(4, 3, 3.8f, 2.8f, palette::Ink);
    c.FillEllipse(4, 2.8f, 3, 2, kFurRim);
}

constexpr Part kFluffyParts[] = {
    {"fluffy_body", 0, 0, 30, 28, FluffyBody},
    {"fluffy_eyes", 32, 0, 14, 6, FluffyEyes},
    {"fluffy_foot", 32, 8, 8, 6, FluffyFoot},
};

// The ghost: a pale, see-through sheet with a ragged hem, two hollow eyes
// and a round mouth, and thin arms that reach out to grab.
constexpr Rgba kSheet = Hex(0xe4ecf4, 0.8f);
constexpr Rgba kSheetShade = Hex(0xa8b8cc, 0.8f);

void GhostBody(Canvas& c) {
    c.FillPolygon({{1, 16},
                   {4, 5},
                   {15, 0.5f},
                   {26, 5},
                   {29, 16},
                   {29, 41},
                   {24, 36},
                   {19.5f, 41.5f},
                   {15, 36},
                   {10.5f, 41.5f},
                   {6, 36},
                   {1, 41}},
                  kSheetShade);
    c.FillPolygon({{3, 16},
                   {5.5f, 6.5f},
                   {15, 2.5f},
                   {24.5f, 6.5f},
                   {27, 16},
                   {27, 37},
                   {24, 33.5f},
                   {19.5f, 38.5f},
                   {15, 33.5f},
                   {10.5f, 38.5f},
                   {6, 33.5f},
                   {3, 37}},
                  kSheet);
    c.Line(9, 20, 8, 32, 0.8f, kSheetShade);
    c.Line(21, 20, 22, 32, 0.8f, kSheetShade);
}
void GhostFace(Canvas& c) {
    c.FillEllipse(4, 3.5f, 2.6f, 3.2f, palette::Ink);
    c.FillEllipse(12, 3.5f, 2.6f, 3.2f, palette::Ink);
    c.FillEllipse(8, 8.2f, 1.8f, 1.6f, palette::Ink);
}
void GhostArm(Canvas& c) {
    c.FillRoundRect(0, 0, 6, 16, 3, kSheetShade);
    c.FillRoundRect(1, 1, 4, 14, 2, kSheet);
}

constexpr Part kGhostParts[] = {
    {"ghost_body", 0, 0, 30, 42, GhostBody},
    {"ghost_face", 32, 0, 16, 10, GhostFace},
    {"ghost_arm", 32, 12, 6, 16, GhostArm},
};

// The goblins' camp: a patched hide tent on poles, and the logs and stone
// ring of its fire.
void CampTent(Canvas& c) {
    c.FillPolygon({{0, 44}, {28, 0}, {56, 44}}, palette::Ink);
    c.FillPolygon({{2.5f, 42.5f}, {28, 3}, {53.5f, 42.5f}}, kHide);
    c.FillPolygon({{10, 42.5f}, {28, 14}, {40, 42.5f}}, kHideDark);
    c.FillPolygon({{20, 42.5f}, {28, 26}, {34, 42.5f}}, palette::Ink);
    c.FillRect(36, 22, 8, 7, Hex(0xa88458));
    c.Line(24, 0, 32, 6, 1.5f, palette::WoodDark);
    c.Line(32, 0, 24, 6, 1.5f, palette::WoodDark);
}
void CampLogs(Canvas& c) {
    c.FillRoundRect(0, 2, 26, 5, 2.5f, palette::WoodDark);
    c.FillRoundRect(3, 4, 20, 5, 2.5f, palette::Wood);
    c.FillCircle(3, 6.5f, 2, Hex(0xc8a070));
}
void CampStones(Canvas& c) {
    for (float x : {3.0f, 9.0f, 15.0f, 21.0f, 27.0f}) {
        c.FillEllipse(x, 4, 3, 3.5f, palette::RockDark);
        c.FillEllipse(x - 0.5f, 3.5f, 2, 2.5f, palette::Rock);
    }
}

constexpr Part kCampParts[] = {
    {"camp_tent", 0, 0, 56, 44, CampTent},
    {"camp_logs", 0, 46, 26, 10, CampLogs},
    {"camp_stones", 28, 46, 30, 8, CampStones},
};

// The zombie: a grey-green head with a torn shirt over it, green arms and
// patched trousers, on the undead rig.
constexpr Rgba kZombieSkin = Hex(0x8aa86a);
constexpr Rgba kZombieShade = Hex(0x5e7a48);
constexpr Rgba kZombieRag = Hex(0x6a5a7a);
constexpr Rgba kZombieRagDark = Hex(0x463a52);

void ZombieHead(Canvas& c) {
    c.FillEllipse(7, 7.5f, 6.8f, 7.3f, palette::Ink);
    c.FillEllipse(7, 7.5f, 5.9f, 6.4f, kZombieSkin);
    c.FillEllipse(5, 3, 3.5f, 1.6f, kZombieShade);  // sunken brow
    c.FillCircle(9.6f, 6.5f, 1.5f, palette::Ink);   // eye, facing right
    c.FillCircle(9.6f, 6.5f, 0.6f, palette::Warning);
    c.FillRect(7.5f, 10.5f, 4.5f, 1.3f, palette::Ink);  // mouth
}
void ZombieBody(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 15, 19, 3, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 13, 17, 2.4f, kZombieRag);
    c.FillPolygon({{1.5f, 14}, {4, 18.5f}, {6.5f, 15}, {9, 18.5f}, {11.5f, 15}, {14.5f, 18.5f}, {14.5f, 14}},
                  kZombieRagDark);
    c.FillEllipse(10, 6, 2.2f, 1.6f, kZombieSkin);  // skin through a tear
}
void ZombieArm(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 14, 5, 2.4f, palette::Ink);
    c.FillRoundRect(1, 1.3f, 12, 3.4f, 1.7f, kZombieSkin);
    c.FillCircle(12, 3, 1.6f, kZombieShade);
}
void ZombieLeg(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 20, 6, 2.5f, palette::Ink);
    c.FillRoundRect(1, 1.3f, 18, 4.4f, 2, kZombieRagDark);
    c.FillRect(7, 1.5f, 3, 4, kZombieRag);                     // patch
    c.FillRoundRect(16, 0.5f, 4, 6, 1.5f, palette::WoodDark);  // shoe
}

constexpr Part kZombieParts[] = {
    {"head", 0, 0, 14, 15, ZombieHead},
    {"body", 14, 0, 16, 20, ZombieBody},
    {"arm", 30, 0, 14, 6, ZombieArm},
    {"leg", 30, 8, 20, 7, ZombieLeg},
};

// The beholder: a round purple body with one great eye, and the eye stalks
// over it, each ending in a small eye of its own.
constexpr Rgba kBeholderHide = Hex(0x7a4a8a);
constexpr Rgba kBeholderShade = Hex(0x563066);

void BeholderBody(Canvas& c) {
    c.FillCircle(15, 15, 14.5f, palette::Ink);
    c.FillCircle(15, 15, 13.3f, kBeholderHide);
    c.FillEllipse(12, 21, 8, 4.5f, kBeholderShade);
    c.FillEllipse(16, 14, 9, 7.5f, palette::Ink);  // the eye's socket
    c.FillEllipse(16, 14, 8, 6.5f, palette::Light);
    c.FillRect(8, 24, 14, 1.6f, palette::Ink);  // mouth
    for (int i = 0; i < 4; ++i) c.FillRect(9.5f + 3.2f * static_cast<float>(i), 22.5f, 1.2f, 2, palette::Light);
}
void BeholderIris(Canvas& c) {
    c.FillCircle(6, 6, 5.5f, palette::Ink);
    c.FillCircle(6, 6, 4.6f, palette::Warning);
    c.FillCircle(6, 6, 2.2f, palette::Ink);
    c.FillCircle(4.6f, 4.6f, 0.9f, palette::White);
}
void BeholderStalk(Canvas& c) {
    c.FillRoundRect(1, 4, 4, 10, 2, palette::Ink);
    c.FillRoundRect(1.8f, 4.5f, 2.4f, 9, 1.2f, kBeholderShade);
    c.FillCircle(3, 3, 2.9f, palette::Ink);
    c.FillCircle(3, 3, 2.1f, palette::Light);
    c.FillCircle(3, 3, 0.9f, palette::Ink);
}

constexpr Part kBeholderParts[] = {
    {"beholder_body", 0, 0, 30, 30, BeholderBody},
    {"beholder_iris", 32, 0, 12, 12, BeholderIris},
    {"beholder_stalk", 46, 0, 6, 14, BeholderStalk},
};

// The slug: a soft brown-olive body with a paler foot stripe, and a head
// with two eye stalks, facing right.
constexpr Rgba kSlugSkin = Hex(0x8c7a4a);
constexpr Rgba kSlugShade = Hex(0x64562f);
constexpr Rgba kSlugFoot = Hex(0xc0ae78);

void SlugBody(Canvas& c) {
    c.FillEllipse(13, 7, 12.8f, 5.6f, palette::Ink);
    c.FillEllipse(13, 7, 11.8f, 4.7f, kSlugSkin);
    c.FillEllipse(13, 10, 10.5f, 1.6f, kSlugFoot);
    for (float x : {6.0f, 11.0f, 16.0f}) c.FillEllipse(x, 5, 2, 1.1f, kSlugShade);
}
void SlugHead(Canvas& c) {
    c.Line(4, 8, 8, 1.5f, 1.2f, palette::Ink);
    c.Line(7, 8, 11, 2.5f, 1.2f, palette::Ink);
    c.FillCircle(8, 1.6f, 1.4f, palette::Ink);
    c.FillCircle(11, 2.6f, 1.4f, palette::Ink);
    c.FillEllipse(6, 8, 5.5f, 3.6f, palette::Ink);
    c.FillEllipse(6, 8, 4.6f, 2.8f, kSlugSkin);
}

constexpr Part kSlugParts[] = {
    {"slug_body", 0, 0, 26, 14, SlugBody},
    {"slug_head", 28, 0, 12, 12, SlugHead},
};

// The gargoyle's, the imp's and the larva's parts (their pages
// "anim/gargoyley/gargoyley", "anim/imp/imp" and "anim/larva/larva").
// The gargoyle: a hunched beast of weathered stone with horns, glowing
// eyes, bat wings and a barbed tail, facing right.
constexpr Rgba kGargStone = Hex(0x8a8680);
constexpr Rgba kGargShade = Hex(0x5e5a58);

void GargoyleBody(Canvas& c) {
    c.FillEllipse(13, 8, 12.8f, 7.6f, palette::Ink);
    c.FillEllipse(13, 8, 11.6f, 6.5f, kGargStone);
    c.FillEllipse(15, 11, 8, 3, kGargShade);  // the belly's shadow
    for (float x : {7.0f, 12.0f, 17.0f}) c.Line(x, 3, x + 1.5f, 7, 0.7f, kGargShade);  // cracks in the hide
}
void GargoyleHead(Canvas& c) {
    c.FillPolygon({{3, 4}, {1, 0.5f}, {6, 3}}, palette::Ink);  // horns
    c.FillPolygon({{7, 3.5f}, {6, 0.3f}, {10, 3}}, palette::Ink);
    c.FillEllipse(7, 8, 6.6f, 5.4f, palette::Ink);
    c.FillPolygon({{9, 5}, {15.6f, 8}, {15, 12}, {9, 12.5f}}, palette::Ink);  // the snout
    c.FillEllipse(7, 8, 5.6f, 4.4f, palette::Stone);
    c.FillPolygon({{9.5f, 6}, {14.6f, 8.4f}, {14.2f, 11.2f}, {9.5f, 11.5f}}, palette::Stone);
    c.FillCircle(9.5f, 6.8f, 1.3f, palette::Gold);  // a glowing eye
    for (float x : {11.0f, 13.0f}) c.FillPolygon({{x - 0.8f, 11}, {x, 13}, {x + 0.8f, 11}}, palette::Light);  // fangs
}
void GargoyleWing(Canvas& c) {
    // The arm along the top, the membrane hanging in three scallops.
    c.FillPolygon({{0.5f, 8}, {23.5f, 1}, {22, 7}, {17, 15.5f}, {12, 12}, {7, 15.5f}, {2, 12}}, palette::Ink);
    c.FillPolygon({{2, 8}, {22, 2.4f}, {20.6f, 7}, {16.8f, 13.8f}, {12, 10.6f}, {7.2f, 13.8f}, {3, 11}},
                  kGargShade);
    c.Line(1, 8, 23, 1.5f, 1.4f, kGargStone);
    for (float x : {7.0f, 12.0f, 17.0f}) c.Line(x + 3, 4, x, 13, 0.6f, kGargStone);  // the fingers
}
void GargoyleLeg(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 10, 5, 2.5f, palette::Ink);
    c.FillRoundRect(1, 1.4f, 6.5f, 3.2f, 1.6f, kGargStone);
    for (float y : {1.2f, 3.2f, 5.0f}) c.FillPolygon({{7.5f, y - 0.8f}, {10, y}, {7.5f, y + 0.8f}}, palette::Light);  // claws
}
void GargoyleTail(Canvas& c) {
    c.FillPolygon({{0, 1}, {12, 2.2f}, {12, 3.8f}, {0, 5}}, palette::Ink);
    c.FillPolygon({{0.5f, 2}, {12, 2.8f}, {12, 3.2f}, {0.5f, 4}}, kGargStone);
    c.FillPolygon({{11, 0.2f}, {16, 3}, {11, 5.8f}, {12.5f, 3}}, palette::Ink);  // the barb
}

constexpr Part kGargoyleParts[] = {
    {"garg_body", 0, 0, 26, 16, GargoyleBody},  {"garg_head", 26, 0, 16, 14, GargoyleHead},
    {"garg_leg", 42, 0, 10, 6, GargoyleLeg},    {"garg_tail", 42, 8, 16, 6, GargoyleTail},
    {"garg_wing", 0, 16, 24, 16, GargoyleWing},
};

// The imp: a small red thief with a wide grin, stubby horns, leathery
// wings and a pointed tail, facing right.
constexpr Rgba kImpRed = Hex(0xc83c30);
constexpr Rgba kImpDark = Hex(0x7c2020);

void ImpBody(Canvas& c) {
    c.FillEllipse(5, 6, 4.8f, 5.8f, palette::Ink);
    c.FillEllipse(5, 6, 3.9f, 4.9f, kImpRed);
    c.FillEllipse(6, 7.5f, 2, 2.6f, Shade(kImpRed, 0.25f));  // the belly
}
void ImpHead(Canvas& c) {
    c.FillPolygon({{3, 4}, {2, 0.3f}, {5.5f, 3}}, palette::Ink);  // horns
    c.FillPolygon({{7, 3}, {8.5f, 0.3f}, {9, 3.6f}}, palette::Ink);
    c.FillCircle(6, 7, 5, palette::Ink);
    c.FillCircle(6, 7, 4.1f, kImpRed);
    c.FillCircle(8, 5.8f, 1.3f, palette::Gold);  // the eye
    c.FillCircle(8.3f, 5.8f, 0.6f, palette::Ink);
    c.Line(5.5f, 9, 10, 8.4f, 0.8f, palette::Ink);  // the grin
    c.FillPolygon({{10, 6.5f}, {12, 7.6f}, {10, 8.4f}}, kImpDark);  // the nose
}
void ImpWing(Canvas& c) {
    c.FillPolygon({{0.5f, 5}, {13.5f, 0.5f}, {12, 6}, {9, 9.5f}, {6, 7.5f}, {3, 9.5f}}, palette::Ink);
    c.FillPolygon({{2, 5}, {12.2f, 1.6f}, {11, 5.6f}, {8.8f, 8}, {6, 6.4f}, {3.4f, 8}}, kImpDark);
}
void ImpLimb(Canvas& c) {
    c.FillRoundRect(0, 0, 8, 4, 2, palette::Ink);
    c.FillRoundRect(0.8f, 0.8f, 6.4f, 2.4f, 1.2f, kImpRed);
}
void ImpTail(Canvas& c) {
    c.Line(0.5f, 2, 9, 2, 1.6f, palette::Ink);
    c.Line(0.5f, 2, 9, 2, 0.7f, kImpRed);
    c.FillPolygon({{8, 0}, {12, 2}, {8, 4}}, palette::Ink);  // the point
    c.FillPolygon({{8.7f, 0.9f}, {10.8f, 2}, {8.7f, 3.1f}}, kImpDark);
}

constexpr Part kImpParts[] = {
    {"imp_body", 0, 0, 10, 12, ImpBody}, {"imp_head", 10, 0, 12, 12, ImpHead}, {"imp_wing", 22, 0, 14, 10, ImpWing},
    {"imp_arm", 36, 0, 8, 4, ImpLimb},   {"imp_leg", 36, 5, 8, 4, ImpLimb},    {"imp_tail", 44, 0, 12, 4, ImpTail},
};

// The larva: a pale, soft grub of ringed segments with a brown head and
// pincers, facing right.
constexpr Rgba kLarvaPale = Hex(0xeee2c4);
constexpr Rgba kLarvaRing = Hex(0xc8b690);

void LarvaSegment(Canvas& c) {
    c.FillEllipse(5, 5, 4.9f, 4.9f, palette::Ink);
    c.FillEllipse(5, 5, 4.0f, 4.0f, kLarvaPale);
    c.Line(2.2f, 2.5f, 2.2f, 7.5f, 0.7f, kLarvaRing);
    c.FillEllipse(5.5f, 3.2f, 1.8f, 0.9f, palette::Light);  // the sheen
}
void LarvaTail(Canvas& c) {
    c.FillEllipse(4.5f, 4, 3.8f, 3.9f, palette::Ink);
    c.FillEllipse(4.5f, 4, 2.9f, 3.0f, kLarvaRing);
}
void LarvaHead(Canvas& c) {
    c.FillEllipse(6, 5.5f, 5.8f, 5.3f, palette::Ink);
    c.FillEllipse(6, 5.5f, 4.8f, 4.3f, palette::Clay);
    c.FillEllipse(5, 3.8f, 2.6f, 1.4f, Shade(palette::Clay, 0.3f));
    c.FillCircle(8.2f, 4.5f, 1, palette::Ink);  // a tiny eye
}
void LarvaJaw(Canvas& c) {
    c.FillPolygon({{0, 0.5f}, {6, 1.2f}, {4, 3.5f}, {0, 3.5f}}, palette::Ink);
    c.FillPolygon({{0.8f, 1.2f}, {4.6f, 1.6f}, {3.4f, 2.8f}, {0.8f, 2.8f}}, palette::EarthDark);
}

constexpr Part kLarvaParts[] = {
    {"larva_seg", 0, 0, 10, 10, LarvaSegment}, {"larva_tail", 10, 0, 8, 8, LarvaTail},
    {"larva_head", 18, 0, 12, 11, LarvaHead},  {"larva_jaw", 30, 0, 6, 4, LarvaJaw},
};

// The octopus of the sky: a round violet head with big eyes and four
// curling arms.
constexpr Rgba kOctopusSkin = Hex(0x9a5aa8);
constexpr Rgba kOctopusShade = Hex(0x6a3a78);
constexpr Rgba kOctopusSpot = Hex(0xc88ad4);

void OctopusHead(Canvas& c) {
    c.FillEllipse(14, 13, 13.8f, 12.8f, palette::Ink);
    c.FillEllipse(14, 13, 12.8f, 11.8f, kOctopusSkin);
    c.FillEllipse(10, 7, 3, 2, kOctopusSpot);
    c.FillEllipse(19, 6, 2, 1.4f, kOctopusSpot);
    c.FillCircle(9, 15, 3.2f, palette::Ink);
    c.FillCircle(19, 15, 3.2f, palette::Ink);
    c.FillCircle(9.8f, 14.2f, 1.2f, palette::White);
    c.FillCircle(19.8f, 14.2f, 1.2f, palette::White);
    c.FillEllipse(14, 22, 5, 1.6f, kOctopusShade);
}
void OctopusArm(Canvas& c) {
    c.FillRoundRect(0.5f, 0, 7, 14, 3.2f, palette::Ink);
    c.FillRoundRect(1.5f, 0, 5, 13, 2.4f, kOctopusSkin);
    c.FillCircle(4, 15.5f, 3, palette::Ink);
    c.FillCircle(4, 15.5f, 2, kOctopusShade);
}

constexpr Part kOctopusParts[] = {
    {"octopus_head", 0, 0, 28, 26, OctopusHead},
    {"octopus_arm", 30, 0, 8, 18, OctopusArm},
};

// The pond fish: a silver-green body with a darker back, an eye and a fin,
// facing right, and its forked tail.
constexpr Rgba kFishSkin = Hex(0x8fb0a0);
constexpr Rgba kFishBack = Hex(0x4f7466);
constexpr Rgba kFishBelly = Hex(0xd8e4d8);

void FishBody(Canvas& c) {
    c.FillEllipse(12, 7, 11.8f, 6.6f, palette::Ink);
    c.FillEllipse(12, 7, 10.8f, 5.7f, kFishSkin);
    c.FillEllipse(12, 4.5f, 9, 2.4f, kFishBack);
    c.FillEllipse(12, 9.8f, 8, 1.8f, kFishBelly);
    c.FillPolygon({{9, 6.5f}, {14, 8}, {9, 10}}, kFishBack);
    c.FillCircle(18.5f, 5.8f, 1.8f, palette::Ink);
    c.FillCircle(18.9f, 5.4f, 0.6f, palette::White);
}
void FishTail(Canvas& c) {
    c.FillPolygon({{10, 6}, {0.5f, 0.5f}, {3, 6}, {0.5f, 11.5f}}, palette::Ink);
    c.FillPolygon({{8.8f, 6}, {1.8f, 1.8f}, {3.8f, 6}, {1.8f, 10.2f}}, kFishBack);
}

constexpr Part kFishParts[] = {
    {"fish_body", 0, 0, 24, 14, FishBody},
    {"fish_tail", 26, 0, 10, 12, FishTail},
};

// The parachute: a striped canopy and the lines that meet under it.
void Canopy(Canvas& c) {
    c.FillEllipse(24, 20, 23.5f, 19.5f, palette::Ink);
    c.FillEllipse(24, 20, 22, 18, palette::Light);
    c.FillEllipse(24, 20, 13, 18, palette::Warning);
    c.FillEllipse(24, 20, 5, 18, palette::Light);
    c.FillRect(0, 18.5f, 48, 1.5f, palette::Ink);
}
void Lines(Canvas& c) {
    c.Line(1, 0.5f, 18, 31, 0.8f, palette::Ink);
    c.Line(12, 0.5f, 18, 31, 0.8f, palette::Ink);
    c.Line(24, 0.5f, 18, 31, 0.8f, palette::Ink);
    c.Line(35, 0.5f, 18, 31, 0.8f, palette::Ink);
}

constexpr Part kParachuteParts[] = {
    {"canopy", 0, 0, 48, 20, Canopy},
    {"lines", 0, 22, 36, 32, Lines},
};

// The yeti: a shaggy snow ape. Its skins change the fur of the head and the
// body: white and grey for the captives, a dark ragged fur for a wild one
// and white with a red collar for a pet.
constexpr Rgba kYetiWhite = Hex(0xeef2f6);
constexpr Rgba kYetiGrey = Hex(0xb4bcc8);
constexpr Rgba kYetiWild = Hex(0x8a7c70);
constexpr Rgba kYetiFace = Hex(0x6a8aa8);
constexpr Rgba kYetiCollar = Hex(0xc83a30);

void YetiHeadOf(Canvas& c, Rgba fur) {
    c.FillCircle(9, 9, 8.6f, palette::Ink);
    c.FillCircle(9, 9, 7.6f, fur);
    c.FillEllipse(11.5f, 10.5f, 4.6f, 4.2f, kYetiFace);  // face, turned right
    c.FillCircle(12.5f, 8.5f, 1.2f, palette::Ink);       // eye
    c.FillRect(10, 13, 5, 1.2f, palette::Ink);           // mouth
    c.Line(3, 3, 5, 6, 0.8f, Shade(fur, -0.25f));
    c.Line(6, 2, 7, 5, 0.8f, Shade(fur, -0.25f));
}
void YetiBodyOf(Canvas& c, Rgba fur, bool collar) {
    c.FillRoundRect(0.5f, 0.5f, 23, 25, 7, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 21, 23, 6, fur);
    for (int i = 0; i < 4; ++i) c.Line(4.0f + 5.0f * i, 16, 3.0f + 5.0f * i, 23, 0.8f, Shade(fur, -0.2f));
    if (collar) c.FillRect(1.5f, 20.5f, 21, 3, kYetiCollar);
}
void YetiHeadWhite(Canvas& c) { YetiHeadOf(c, kYetiWhite); }
void YetiHeadGrey(Canvas& c) { YetiHeadOf(c, kYetiGrey); }
void YetiHeadWild(Canvas& c) { YetiHeadOf(c, kYetiWild); }
void YetiHeadPet(Canvas& c) { YetiHeadOf(c, kYetiWhite); }
void YetiBodyWhite(Canvas& c) { YetiBodyOf(c, kYetiWhite, false); }
void YetiBodyGrey(Canvas& c) { YetiBodyOf(c, kYetiGrey, false); }
void YetiBodyWild(Canvas& c) { YetiBodyOf(c, kYetiWild, false); }
void YetiBodyPet(Canvas& c) { YetiBodyOf(c, kYetiWhite, true); }
void YetiArm(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 16, 7, 3.4f, palette::Ink);
    c.FillRoundRect(1, 1.4f, 14, 5.2f, 2.6f, kYetiGrey);
    c.FillCircle(13.5f, 4, 2.4f, kYetiFace);  // hand
}
void YetiLeg(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 22, 8, 3.8f, palette::Ink);
    c.FillRoundRect(1, 1.4f, 20, 6.2f, 3, kYetiGrey);
    c.FillRoundRect(17, 0.5f, 5, 8, 2, kYetiFace);  // foot
}

constexpr Part kYetiParts[] = {
    {"head_white", 0, 0, 18, 18, YetiHeadWhite},
    {"head_grey", 18, 0, 18, 18, YetiHeadGrey},
    {"head_wild", 36, 0, 18, 18, YetiHeadWild},
    {"head_pet", 54, 0, 18, 18, YetiHeadPet},
    {"body_white", 0, 20, 24, 26, YetiBodyWhite},
    {"body_grey", 24, 20, 24, 26, YetiBodyGrey},
    {"body_wild", 48, 20, 24, 26, YetiBodyWild},
    {"body_pet", 72, 20, 24, 26, YetiBodyPet},
    {"arm", 96, 0, 16, 8, YetiArm},
    {"leg", 96, 10, 22, 9, YetiLeg},
};

// The sheep: a dark grey body and black face under its wool, which its
// three skins show thin and patchy, half grown and full and curly.
constexpr Rgba kSheepSkin = Hex(0x5a5650);
constexpr Rgba kSheepWool = Hex(0xf2eee2);

void SheepBody(Canvas& c) {
    c.FillRoundRect(0, 0, 24, 12, 5, palette::Ink);
    c.FillRoundRect(1, 1, 22, 10, 4, kSheepSkin);
}
void SheepHead(Canvas& c) {
    c.FillEllipse(5, 4.5f, 4.8f, 4.3f, palette::Ink);
    c.FillEllipse(5.5f, 4.5f, 3.8f, 3.3f, Hex(0x2a2826));
    c.FillCircle(7, 3.5f, 0.9f, kSheepWool);  // eye, facing right
    c.FillEllipse(2, 2, 1.6f, 1, palette::Ink);  // ear
}
void SheepLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 9, 3, 1.5f, palette::Ink);
    c.FillRoundRect(0.6f, 0.6f, 6.8f, 1.8f, 0.9f, kSheepSkin);
}
// Tufts of wool over the width and height, n of them in a row.
void WoolTufts(Canvas& c, float w, float h, int n, float r) {
    c.FillRoundRect(0, 0, w, h, h / 2.0f, palette::Ink);
    c.FillRoundRect(1, 1, w - 2, h - 2, h / 2.0f - 1, kSheepWool);
    for (int i = 0; i < n; ++i) {
        const float x = r + (w - 2 * r) * static_cast<float>(i) / static_cast<float>(n > 1 ? n - 1 : 1);
        c.FillCircle(x, r, r * 0.8f, Shade(kSheepWool, -0.08f));
        c.FillCircle(x, r, r * 0.5f, kSheepWool);
    }
}
void WoolShorn(Canvas& c) {
    c.FillRoundRect(2, 3, 22, 7, 3, Shade(kSheepWool, -0.15f));
    for (int i = 0; i < 5; ++i) c.FillCircle(4.0f + 4.5f * static_cast<float>(i), 6, 1.3f, kSheepWool);
}
void WoolHalf(Canvas& c) { WoolTufts(c, 30, 16, 5, 3.2f); }
void WoolFull(Canvas& c) { WoolTufts(c, 34, 20, 7, 3.6f); }

constexpr Part kSheepParts[] = {
    {"body", 0, 0, 24, 12, SheepBody},         {"head", 24, 0, 10, 9, SheepHead},
    {"leg", 34, 0, 9, 3, SheepLeg},            {"wool_shorn", 0, 14, 26, 12, WoolShorn},
    {"wool_half", 26, 14, 30, 16, WoolHalf},   {"wool_full", 0, 32, 34, 20, WoolFull},
};

// The yak: a shaggy brown body with a darker fringe, a horned head and
// sturdy legs. The cave beast has the yak's build in dusky violet with a
// spiny back and glowing eyes.
constexpr Rgba kYakFur = Hex(0x6a4a30);
constexpr Rgba kYakHorn = Hex(0xe8dcc0);
constexpr Rgba kBeastHide = Hex(0x4a3a5a);
constexpr Rgba kBeastEye = Hex(0xf0c040);

void QuadBody(Canvas& c, float w, float h, Rgba fur, bool spines) {
    c.FillRoundRect(0, 0, w, h, 6, palette::Ink);
    c.FillRoundRect(1, 1, w - 2, h - 2, 5, fur);
    for (int i = 0; i < 6; ++i) c.Line(3.0f + 5.0f * i, h - 5, 2.0f + 5.0f * i, h - 1.5f, 0.9f, Shade(fur, -0.3f));
    if (spines)
        for (int i = 0; i < 5; ++i)
            c.FillPolygon({{4.0f + 6.0f * i, 2}, {7.0f + 6.0f * i, 2}, {5.5f + 6.0f * i, -0.0f}}, palette::Ink);
}
void QuadHead(Canvas& c, Rgba fur, Rgba horn, Rgba eye) {
    c.FillEllipse(7, 7, 6.6f, 4.8f, palette::Ink);
    c.FillEllipse(7.5f, 7, 5.6f, 3.8f, fur);
    c.FillPolygon({{3, 3}, {1, 0}, {6, 2.5f}}, horn);
    c.FillPolygon({{8, 3}, {10, 0}, {10.5f, 3.5f}}, horn);
    c.FillCircle(10, 6, 1.1f, eye);
}
void QuadLeg(Canvas& c, float w, float h, Rgba fur) {
    c.FillRoundRect(0, 0, w, h, h / 2.0f, palette::Ink);
    c.FillRoundRect(0.8f, 0.8f, w - 3, h - 1.6f, h / 2.0f - 0.8f, fur);
}
void YakBody(Canvas& c) { QuadBody(c, 32, 18, kYakFur, false); }
void YakHead(Canvas& c) { QuadHead(c, kYakFur, kYakHorn, palette::Ink); }
void YakLeg(Canvas& c) { QuadLeg(c, 11, 5, kYakFur); }
void BeastBody(Canvas& c) { QuadBody(c, 34, 18, kBeastHide, true); }
void BeastHead(Canvas& c) { QuadHead(c, kBeastHide, Hex(0x9a8aa8), kBeastEye); }
void BeastLeg(Canvas& c) { QuadLeg(c, 12, 5, kBeastHide); }

constexpr Part kYakParts[] = {
    {"body", 0, 0, 32, 18, YakBody}, {"head", 32, 0, 14, 12, YakHead}, {"leg", 46, 0, 11, 5, YakLeg}};
constexpr Part kCaveBeastParts[] = {
    {"body", 0, 0, 34, 18, BeastBody}, {"head", 34, 0, 14, 12, BeastHead}, {"leg", 48, 0, 12, 5, BeastLeg}};

// The vampire guard: a pale head with red eyes and swept black hair, a
// high-collared dark red coat, a black cloak, sleeves, boots and a claw.
constexpr Rgba kVampireSkin = Hex(0xd8e0d0);
constexpr Rgba kVampireCoat = Hex(0x5a1422);
constexpr Rgba kVampireCloak = Hex(0x18121e);
constexpr Rgba kVampireEye = Hex(0xff3030);

void VampireHead(Canvas& c) {
    c.FillEllipse(7, 7, 6, 6.8f, palette::Ink);
    c.FillEllipse(7, 7.4f, 5.1f, 5.8f, kVampireSkin);
    c.FillPolygon({{1, 5}, {7, 0}, {13, 5}, {10, 3.5f}, {7, 5.5f}, {4, 3.5f}}, kVampireCloak);
    c.FillCircle(9.5f, 7, 1.1f, kVampireEye);
    c.FillCircle(5.5f, 7, 1.0f, kVampireEye);
    c.Line(5.5f, 10.5f, 9.5f, 10.5f, 0.6f, palette::Ink);
    c.FillPolygon({{6, 10.6f}, {6.6f, 12.2f}, {7.2f, 10.6f}}, palette::White);
}

void VampireTorso(Canvas& c) {
    c.FillRoundRect(1, 1, 14, 19, 2, palette::Ink);
    c.FillRoundRect(2, 2, 12, 17, 1.5f, kVampireCoat);
    c.FillPolygon({{1, 0}, {5, 6}, {8, 2}, {11, 6}, {15, 0}}, kVampireCloak);
    for (int i = 0; i < 3; ++i) c.FillCircle(8, 8 + 3.5f * static_cast<float>(i), 0.8f, palette::GoldDark);
}

void VampireCloak(Canvas& c) {
    c.FillPolygon({{3, 0}, {17, 0}, {20, 28}, {13, 25}, {10, 28}, {7, 25}, {0, 28}}, palette::Ink);
    c.FillPolygon({{4, 1}, {16, 1}, {18.5f, 26}, {13, 23.5f}, {10, 26}, {7, 23.5f}, {1.5f, 26}}, kVampireCloak);
    c.Line(10, 3, 10, 22, 0.6f, kVampireCoat);
}

void VampireSleeve(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.FillRoundRect(0, 0, w, h, h / 2, palette::Ink);
    c.FillRoundRect(0.8f, 0.8f, w - 1.6f, h - 1.6f, h / 2 - 0.8f, kVampireCloak);
}

void VampireClaw(Canvas& c) {
    c.FillEllipse(3, 3, 3, 2.6f, palette::Ink);
    c.FillEllipse(3, 3, 2.2f, 1.8f, kVampireSkin);
    c.FillPolygon({{5, 1}, {8, 0.5f}, {5.5f, 2.2f}}, palette::Ink);
    c.FillPolygon({{5, 3}, {8, 3}, {5.5f, 4}}, palette::Ink);
    c.FillPolygon({{5, 4.8f}, {8, 5.5f}, {5.5f, 5.8f}}, palette::Ink);
}

constexpr Part kVampireParts[] = {
    {"head", 0, 0, 14, 14, VampireHead},    {"torso", 14, 0, 16, 20, VampireTorso},
    {"cloak", 30, 0, 20, 28, VampireCloak}, {"arm", 0, 30, 14, 6, VampireSleeve},
    {"leg", 14, 30, 20, 6, VampireSleeve},  {"claw", 34, 30, 8, 6, VampireClaw},
};

// The tree mite: a round reddish-brown back with a pale stripe, a dark head
// with one glinting eye and thin dark legs.
constexpr Rgba kMiteBack = Hex(0x9a3c28);
constexpr Rgba kMiteBackDark = Hex(0x62241a);
constexpr Rgba kMiteHead = Hex(0x3a2420);

void MiteBody(Canvas& c) {
    c.FillEllipse(10, 6.5f, 9.6f, 5.4f, palette::Ink);
    c.FillEllipse(10, 6.5f, 8.6f, 4.4f, kMiteBack);
    c.FillEllipse(10, 8.5f, 7.5f, 2.2f, kMiteBackDark);
    c.Line(3, 4.5f, 17, 4.5f, 0.9f, Shade(kMiteBack, 0.35f));
}
void MiteHead(Canvas& c) {
    c.FillEllipse(5, 4.5f, 4.8f, 4.2f, palette::Ink);
    c.FillEllipse(5, 4.5f, 3.9f, 3.3f, kMiteHead);
    c.FillCircle(6.6f, 3.4f, 1.1f, palette::Warning);                 // eye, facing right
    c.FillPolygon({{8.5f, 5.5f}, {10, 7}, {8, 7.2f}}, palette::Ink);  // mandible
}
void MiteLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 10, 3, 1.5f, palette::Ink);
    c.FillRoundRect(0.8f, 0.8f, 8.4f, 1.4f, 0.7f, kMiteHead);
}

constexpr Part kMiteParts[] = {
    {"body", 0, 0, 20, 12, MiteBody},
    {"head", 20, 0, 10, 9, MiteHead},
    {"leg", 20, 10, 10, 3, MiteLeg},
};

// The sand scorpion: a flat body the colour of sand with darker plates,
// tail segments, a black-tipped sting, a pincer and thin legs.
constexpr Rgba kScorpionShell = Hex(0xc89a50);
constexpr Rgba kScorpionPlate = Hex(0x8a6430);

void ScorpionBody(Canvas& c) {
    c.FillEllipse(11, 5, 10.6f, 4.6f, palette::Ink);
    c.FillEllipse(11, 5, 9.6f, 3.7f, kScorpionShell);
    for (int i = 0; i < 4; ++i)
        c.Line(5 + 4.0f * static_cast<float>(i), 2, 4 + 4.0f * static_cast<float>(i), 8, 0.8f, kScorpionPlate);
    c.FillCircle(18.5f, 3.8f, 0.9f, palette::Ink);  // eye, facing right
}
void ScorpionTail(Canvas& c) {
    c.FillEllipse(4, 3, 3.9f, 2.9f, palette::Ink);
    c.FillEllipse(4, 3, 3.0f, 2.0f, kScorpionShell);
    c.Line(2, 1.5f, 2, 4.5f, 0.6f, kScorpionPlate);
}
void ScorpionSting(Canvas& c) {
    c.FillEllipse(2.5f, 3.5f, 2.4f, 2.6f, palette::Ink);
    c.FillEllipse(2.5f, 3.5f, 1.6f, 1.8f, kScorpionPlate);
    c.FillPolygon({{3.5f, 1.5f}, {6, 0.2f}, {4.5f, 3}}, palette::Ink);
}
void ScorpionClaw(Canvas& c) {
    c.FillRoundRect(0, 1.5f, 6, 3, 1.5f, palette::Ink);
    c.FillRoundRect(0.7f, 2.2f, 4.6f, 1.6f, 0.8f, kScorpionShell);
    c.FillPolygon({{5, 0.5f}, {10, 1.5f}, {6.5f, 3}}, palette::Ink);
    c.FillPolygon({{5, 5.5f}, {10, 4.5f}, {6.5f, 3}}, palette::Ink);
    c.FillPolygon({{5.6f, 1.2f}, {8.8f, 1.8f}, {6.5f, 2.6f}}, kScorpionShell);
}
void ScorpionLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 10, 3, 1.5f, palette::Ink);
    c.FillRoundRect(0.8f, 0.8f, 8.4f, 1.4f, 0.7f, kScorpionPlate);
}

constexpr Part kScorpionParts[] = {
    {"body", 0, 0, 22, 10, ScorpionBody}, {"tail", 22, 0, 8, 6, ScorpionTail}, {"sting", 30, 0, 6, 7, ScorpionSting},
    {"claw", 36, 0, 10, 6, ScorpionClaw}, {"leg", 46, 0, 10, 3, ScorpionLeg},
};

// The chicken: a round white body with a darker wing, a small head with a
// red comb, a yellow beak and an eye facing right, a tuft of a tail and thin
// yellow legs.
constexpr Rgba kChickenWhite = Hex(0xf2eee2);
constexpr Rgba kChickenShade = Hex(0xc8c0ac);
constexpr Rgba kChickenComb = Hex(0xd03a2a);
constexpr Rgba kChickenBeak = Hex(0xe8b030);

void ChickenBody(Canvas& c) {
    c.FillEllipse(8, 6, 7.8f, 5.8f, palette::Ink);
    c.FillEllipse(8, 6, 6.8f, 4.8f, kChickenWhite);
    c.FillEllipse(8, 8.5f, 5, 2, kChickenShade);
}
void ChickenHead(Canvas& c) {
    c.FillPolygon({{2, 1}, {4, 0}, {5, 1.5f}}, kChickenComb);
    c.FillCircle(4, 4.5f, 3.4f, palette::Ink);
    c.FillCircle(4, 4.5f, 2.6f, kChickenWhite);
    c.FillPolygon({{6.5f, 3.5f}, {9, 4.8f}, {6.5f, 5.8f}}, kChickenBeak);
    c.FillCircle(5, 3.8f, 0.7f, palette::Ink);
}
void ChickenWing(Canvas& c) {
    c.FillEllipse(4.5f, 3, 4.4f, 2.9f, palette::Ink);
    c.FillEllipse(4.5f, 3, 3.5f, 2.0f, kChickenShade);
}
void ChickenTail(Canvas& c) {
    c.FillPolygon({{0, 6.5f}, {2, 0}, {6, 3}, {4, 6.5f}}, palette::Ink);
    c.FillPolygon({{1, 5.8f}, {2.3f, 1.2f}, {5, 3.3f}, {3.6f, 5.8f}}, kChickenWhite);
}
void ChickenLeg(Canvas& c) {
    c.FillRect(1, 0, 1, 6, kChickenBeak);
    c.FillRect(0, 6, 3, 1, kChickenBeak);
}

constexpr Part kChickenParts[] = {
    {"body", 0, 0, 16, 12, ChickenBody}, {"head", 16, 0, 9, 8, ChickenHead}, {"wing", 25, 0, 9, 6, ChickenWing},
    {"tail", 34, 0, 6, 7, ChickenTail},  {"leg", 40, 0, 3, 7, ChickenLeg},
};

// The beetle: a domed shell of dark green-blue with a lighter seam, a black
// head with small pale eyes, pincer jaws and thin jointed legs.
constexpr Rgba kBeetleShell = Hex(0x2a4a5a);
constexpr Rgba kBeetleShine = Hex(0x4a7a8a);
constexpr Rgba kBeetleLimb = Hex(0x1a1a22);

void BeetleShell(Canvas& c) {
    c.FillEllipse(15, 10, 15, 10, palette::Ink);
    c.FillEllipse(15, 10, 13.8f, 8.8f, kBeetleShell);
    c.FillRect(0, 13, 30, 3, palette::Ink);
    c.Line(15, 2, 15, 12.5f, 0.8f, palette::Ink);
    c.FillEllipse(9, 6, 4, 2, kBeetleShine);
    c.FillEllipse(21, 6, 4, 2, kBeetleShine);
}
void BeetleHead(Canvas& c) {
    c.FillEllipse(6, 5, 6, 5, palette::Ink);
    c.FillEllipse(6, 5, 5, 4, kBeetleLimb);
    c.FillCircle(8.5f, 3.5f, 1.2f, Hex(0xd8e0a0));
    c.Line(7, 1, 11, 0.5f, 0.6f, palette::Ink);  // feeler
}
void BeetleLeg(Canvas& c) {
    c.FillRoundRect(1, 0, 2, 10, 1, kBeetleLimb);
    c.FillRect(0, 4.5f, 4, 1, palette::Ink);  // joint
}
void BeetleJaw(Canvas& c) {
    c.FillPolygon({{0, 0.5f}, {8, 1.5f}, {5, 2}, {0, 2}}, palette::Ink);
    c.FillPolygon({{0, 2}, {5, 2}, {8, 3.5f}, {0, 3.5f}}, kBeetleLimb);
}

constexpr Part kBeetleParts[] = {
    {"beetle_shell", 0, 0, 30, 16, BeetleShell},
    {"beetle_head", 32, 0, 12, 10, BeetleHead},
    {"beetle_leg", 46, 0, 4, 10, BeetleLeg},
    {"beetle_jaw", 52, 0, 8, 4, BeetleJaw},
};

// The cave spider: a purple body with an orange mark, a head with red
// eyes, and thin jointed legs.
constexpr Rgba kSpiderBody = Hex(0x6a3f8a);
constexpr Rgba kSpiderLeg = Hex(0x4a2a60);
constexpr Rgba kWormSkin = Hex(0xc87a6a);
constexpr Rgba kWormRing = Hex(0x8a4a40);

void SpiderBody(Canvas& c) {
    c.FillEllipse(10, 8, 9.5f, 7.5f, palette::Ink);
    c.FillEllipse(10, 8, 8.5f, 6.5f, kSpiderBody);
    c.FillPolygon({{6, 8}, {10, 4.5f}, {14, 8}, {10, 11.5f}}, palette::Accent);
}

void SpiderHead(Canvas& c) {
    c.FillCircle(6, 6, 5.6f, palette::Ink);
    c.FillCircle(6, 6, 4.8f, kSpiderLeg);
    c.FillCircle(8.2f, 4.4f, 1.2f, palette::Warning);
    c.FillCircle(8.2f, 7.6f, 1.2f, palette::Warning);
}

void SpiderLeg(Canvas& c) {
    c.Line(0.5f, 2, 7, 1, 1.6f, kSpiderLeg);
    c.Line(7, 1, 13.5f, 3, 1.2f, kSpiderLeg);
}

// The giant worm: ringed skin and a round mouth of teeth.
void WormSegment(Canvas& c) {
    c.FillCircle(11, 11, 10.5f, palette::Ink);
    c.FillCircle(11, 11, 9.6f, kWormSkin);
    c.Line(11, 2, 11, 20, 1.4f, kWormRing);
    c.FillEllipse(8, 7, 3, 2, Shade(kWormSkin, 0.25f));
}

void WormHead(Canvas& c) {
    c.FillCircle(13, 13, 12.5f, palette::Ink);
    c.FillCircle(13, 13, 11.6f, kWormSkin);
    c.FillCircle(16, 13, 6.5f, palette::Ink);
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 1.0472f;
        c.FillPolygon({{16 + 6.2f * std::cos(a), 13 + 6.2f * std::sin(a)},
                       {16 + 6.2f * std::cos(a + 0.35f), 13 + 6.2f * std::sin(a + 0.35f)},
                       {16 + 2.5f * std::cos(a + 0.17f), 13 + 2.5f * std::sin(a + 0.17f)}},
                      palette::Light);
    }
}

constexpr Part kSpiderParts[] = {
    {"body", 0, 0, 20, 16, SpiderBody},
    {"head", 22, 0, 12, 12, SpiderHead},
    {"leg", 36, 0, 14, 4, SpiderLeg},
};

constexpr Part kWormParts[] = {
    {"segment", 0, 0, 22, 22, WormSegment},
    {"head", 24, 0, 26, 26, WormHead},
};

// The elves of the elf biome: slim, pale-skinned, long-eared, in leaf-green
// tunics and hoods. Archers carry a bow and quiver, spearmen a spear and a
// coiled whip, witches a crystal-tipped staff and a tall violet hat.
constexpr Rgba kElfSkin = Hex(0xecd2b0);
constexpr Rgba kElfSkinDark = Hex(0xc4a482);
constexpr Rgba kElfTunic = Hex(0x4c8a3c);
constexpr Rgba kElfTunicDark = Hex(0x2f5e28);
constexpr Rgba kElfHair = Hex(0xe6d48a);
constexpr Rgba kWitchCloth = Hex(0x5a3a78);

void ElfHead(Canvas& c) {
    c.FillEllipse(9, 9, 6.5f, 6.8f, palette::Ink);
    c.FillEllipse(9, 9, 5.6f, 5.9f, kElfSkin);
    c.FillPolygon({{3, 6}, {5, 2.5f}, {10, 2}, {14.5f, 5}, {9, 5.5f}, {5, 8.5f}}, kElfHair);  // fringe
    c.FillPolygon({{7.5f, 8.5f}, {0.3f, 3.5f}, {5.5f, 11.5f}}, palette::Ink);  // the long ear, swept back
    c.FillPolygon({{6.6f, 8.9f}, {1.8f, 5}, {5.4f, 10.4f}}, kElfSkinDark);
    c.FillPolygon({{14, 8.5f}, {16, 10.5f}, {14, 11}}, kElfSkinDark);  // nose, facing right
    c.FillCircle(12, 8.5f, 0.9f, palette::Ink);
    c.Line(10.5f, 12.5f, 13, 12.3f, 0.5f, kElfSkinDark);
}

void ElfBody(Canvas& c) {
    c.FillRoundRect(1, 0, 10, 14, 3.5f, palette::Ink);
    c.FillRoundRect(2, 1, 8, 12, 2.5f, kElfTunic);
    for (float x : {2.5f, 5.0f, 7.5f})  // the hem cut as leaves
        c.FillPolygon({{x, 11}, {x + 1.25f, 13.5f}, {x + 2.5f, 11}}, kElfTunicDark);
    c.FillRect(2, 8, 8, 1.2f, palette::WoodDark);  // belt
    c.Line(6, 2, 6, 7, 0.5f, kElfTunicDark);
}

void ElfArm(Canvas& c) {
    c.FillRoundRect(0, 0, 11, 5, 2.5f, palette::Ink);
    c.FillRoundRect(1, 1, 6.5f, 3, 1.5f, kElfTunic);
    c.FillRoundRect(7, 1, 3, 3, 1.3f, kElfSkin);  // the hand
}

void ElfLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 13, 6, 3, palette::Ink);
    c.FillRoundRect(1, 1, 7, 4, 2, kElfTunicDark);
    c.FillPolygon({{7.5f, 0.8f}, {12.5f, 1.5f}, {12.8f, 5.2f}, {7.5f, 5.2f}}, palette::Wood);  // soft boot
}

void ElfQuiver(Canvas& c) {
    c.FillRoundRect(1, 4, 6, 12, 2, palette::Ink);
    c.FillRoundRect(2, 5, 4, 10, 1.5f, palette::Wood);
    c.Line(2, 8, 6, 8, 0.6f, palette::GoldDark);
    for (float x : {2.2f, 4.0f, 5.8f}) c.FillPolygon({{x - 1, 5}, {x, 0.5f}, {x + 1, 5}}, palette::Light);
}

void ElfBow(Canvas& c) {
    for (int i = 0; i < 13; ++i) {  // the limbs bend forward, the grip in the middle
        const float t0 = static_cast<float>(i) / 13.0f, t1 = static_cast<float>(i + 1) / 13.0f;
        const auto x = [](float t) { return 1.5f + 5.0f * std::sin(t * 3.14159f); };
        c.Line(x(t0), 0.5f + 25 * t0, x(t1), 0.5f + 25 * t1, 1.7f, palette::Wood);
    }
    c.FillRoundRect(5, 11, 2.5f, 4, 1, palette::GoldDark);  // the grip
    c.Line(1.3f, 1, 1.3f, 25, 0.5f, palette::Light);  // the string
}

void ElfSpear(Canvas& c) {
    c.FillRoundRect(0, 2, 24, 2, 1, palette::WoodDark);
    c.FillPolygon({{22, 0.5f}, {30, 3}, {22, 5.5f}, {23.5f, 3}}, palette::Ink);  // a leaf-shaped head
    c.FillPolygon({{23, 1.4f}, {28.5f, 3}, {23, 4.6f}, {24.3f, 3}}, palette::Stone);
    c.FillPolygon({{19, 3}, {21, 1}, {21, 5}}, kElfTunic);  // a green tassel
}

void ElfWhip(Canvas& c) {
    c.FillRoundRect(0, 4, 6, 2.5f, 1, palette::WoodDark);  // the handle
    c.FillEllipse(12, 5, 7, 4.2f, palette::Ink);  // the coiled lash
    c.FillEllipse(12, 5, 6, 3.3f, palette::Clay);
    c.FillEllipse(12, 5, 4, 2, palette::Ink);
    c.FillEllipse(12, 5, 3.2f, 1.3f, Shade(palette::Clay, 0.2f));
}

void ElfStaff(Canvas& c) {
    c.FillRoundRect(0, 3, 22, 2.2f, 1, palette::Wood);
    c.FillPolygon({{20, 4}, {23, 0.5f}, {27.5f, 4}, {23, 7.5f}}, palette::Ink);  // the crystal head
    c.FillPolygon({{21.2f, 4}, {23, 1.6f}, {26.3f, 4}, {23, 6.4f}}, palette::Crystal);
    c.FillCircle(23, 3.3f, 0.9f, palette::Light);
}

void ElfHat(Canvas& c) {
    c.FillEllipse(10, 11.5f, 10, 2.5f, palette::Ink);  // the brim
    c.FillEllipse(10, 11.5f, 9, 1.7f, kWitchCloth);
    c.FillPolygon({{4, 11}, {7, 4}, {11, 0.5f}, {15, 1.5f}, {12, 5}, {16, 11}}, palette::Ink);  // the tip bent back
    c.FillPolygon({{5.3f, 10.5f}, {8, 4.5f}, {11.2f, 1.6f}, {13.3f, 2}, {11, 5.2f}, {14.6f, 10.5f}}, kWitchCloth);
    c.FillRect(5.5f, 8.5f, 9, 1.5f, palette::Crystal);  // band
}

constexpr Part kElfParts[] = {
    {"head", 0, 0, 16, 16, ElfHead},    {"body", 16, 0, 12, 14, ElfBody},   {"arm", 28, 0, 11, 5, ElfArm},
    {"leg", 28, 6, 13, 6, ElfLeg},      {"quiver", 42, 0, 8, 16, ElfQuiver}, {"bow", 52, 0, 8, 26, ElfBow},
    {"hat", 0, 18, 20, 14, ElfHat},     {"whip", 20, 18, 20, 10, ElfWhip},  {"spear", 0, 34, 30, 6, ElfSpear},
    {"staff", 0, 42, 28, 8, ElfStaff},
};

// The god altar's shaman: an old, stooped goblin with a white beard, in a
// long ochre robe with a bone necklace, under a crown of feathers, leaning
// on a staff with a glowing ember.
constexpr Rgba kShamanSkin = Hex(0x7a9a5a);
constexpr Rgba kShamanSkinDark = Hex(0x546e3c);
constexpr Rgba kShamanRobe = Hex(0xb0803a);
constexpr Rgba kShamanRobeDark = Hex(0x7c5624);

void AltarShamanHead(Canvas& c) {
    c.FillPolygon({{0, 3}, {7, 6}, {3, 11}}, palette::Ink);  // a drooping ear
    c.FillPolygon({{1.4f, 4}, {6, 6.3f}, {3.3f, 9.6f}}, kShamanSkinDark);
    c.FillEllipse(10, 8.5f, 6.8f, 6.5f, palette::Ink);
    c.FillEllipse(10, 8.5f, 5.9f, 5.6f, kShamanSkin);
    c.FillPolygon({{15, 7.5f}, {18, 10.5f}, {15, 11}}, kShamanSkinDark);  // hooked nose
    c.FillCircle(13, 7, 1.2f, palette::Gold);
    c.FillCircle(13.2f, 7, 0.6f, palette::Ink);
    c.Line(10.5f, 5, 14.5f, 5.6f, 0.7f, palette::Light);  // a white brow
    c.FillPolygon({{7, 12}, {15, 11.5f}, {12.5f, 17.5f}, {10, 15.5f}}, palette::Light);  // the beard
    c.Line(11, 12.5f, 12, 16, 0.5f, palette::Stone);
}

void AltarShamanHeaddress(Canvas& c) {
    const Rgba colours[] = {palette::Warning, palette::Gold, palette::Crystal, palette::Gold, palette::Warning};
    for (int i = 0; i < 5; ++i) {  // a fan of feathers on a band
        const float x = 3.0f + 3.5f * static_cast<float>(i);
        const float lean = (static_cast<float>(i) - 2.0f) * 1.2f;
        c.FillEllipse(x + lean, 4.5f, 1.8f, 4.2f, palette::Ink);
        c.FillEllipse(x + lean, 4.5f, 1.1f, 3.5f, colours[i]);
    }
    c.FillRoundRect(1, 8, 18, 3.5f, 1.5f, palette::Ink);
    c.FillRect(2, 8.8f, 16, 2, palette::WoodDark);
}

void AltarShamanRobe(Canvas& c) {
    c.FillPolygon({{4, 0.5f}, {14, 0.5f}, {17.5f, 21.5f}, {0.5f, 21.5f}}, palette::Ink);
    c.FillPolygon({{5, 1.5f}, {13, 1.5f}, {16.3f, 20.5f}, {1.7f, 20.5f}}, kShamanRobe);
    c.Line(9, 3, 9, 19, 0.7f, kShamanRobeDark);
    c.FillRect(2, 17.5f, 14, 1.5f, kShamanRobeDark);  // the hem
    for (float x : {5.5f, 8.0f, 10.5f, 13.0f})  // a necklace of small bones
        c.FillRoundRect(x - 0.9f, 3, 1.8f, 3.2f, 0.8f, palette::Light);
}

void AltarShamanArm(Canvas& c) {
    c.FillRoundRect(0, 0, 11, 5, 2.5f, palette::Ink);
    c.FillRoundRect(1, 1, 7, 3, 1.5f, kShamanRobe);  // a wide sleeve
    c.FillRoundRect(7.5f, 1, 2.5f, 3, 1.2f, kShamanSkin);
}

void AltarShamanLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 10, 6, 3, palette::Ink);
    c.FillRoundRect(1, 1, 5, 4, 2, kShamanSkinDark);
    c.FillRoundRect(5.5f, 0.8f, 4, 4.4f, 2, palette::WoodDark);  // wrapped foot
}

void AltarShamanStaff(Canvas& c) {
    c.FillRoundRect(0, 3, 28, 2.4f, 1, palette::WoodDark);
    c.Line(6, 4.2f, 9, 4.2f, 2.6f, palette::Wood);  // a wrapped grip
    c.FillCircle(30, 4, 3.8f, palette::Ink);  // the ember in a forked top
    c.FillCircle(30, 4, 2.9f, palette::Warning);
    c.FillCircle(30.3f, 4, 1.6f, palette::Accent);
    c.FillCircle(30.6f, 3.6f, 0.7f, palette::Light);
}

constexpr Part kAltarShamanParts[] = {
    {"head", 0, 0, 18, 18, AltarShamanHead}, {"headdress", 18, 0, 20, 12, AltarShamanHeaddress},
    {"robe", 40, 0, 18, 22, AltarShamanRobe}, {"arm", 0, 20, 11, 5, AltarShamanArm},
    {"leg", 12, 20, 10, 6, AltarShamanLeg},  {"staff", 0, 28, 34, 8, AltarShamanStaff},
};

// The cave goblin of the settlements: small and greenish grey, big-eared,
// in a grey-brown smock, with the tools it works and fights with.
constexpr Rgba kCaveGoblin = Hex(0x8a9a78);
constexpr Rgba kCaveGoblinDark = Hex(0x5c6a4e);
constexpr Rgba kCaveSmock = Hex(0x5e564c);

void CaveGoblinHead(Canvas& c) {
    c.FillPolygon({{0, 0}, {10, 3}, {3.5f, 10.5f}}, palette::Ink);  // back ear, long and pointed
    c.FillPolygon({{1.3f, 1.2f}, {8.6f, 3.6f}, {3.8f, 8.8f}}, kCaveGoblinDark);
    c.FillEllipse(10, 9, 6.5f, 6, palette::Ink);
    c.FillEllipse(10, 9, 5.5f, 5, kCaveGoblin);
    c.FillPolygon({{14.5f, 8}, {18, 10.5f}, {14.5f, 11}}, kCaveGoblinDark);  // nose
    c.FillCircle(13, 7.5f, 1.4f, palette::Gold);  // eyes used to the dark
    c.FillCircle(13.3f, 7.6f, 0.7f, palette::Ink);
    c.Line(10, 12.5f, 13.5f, 12.5f, 0.6f, palette::Ink);
}

void CaveGoblinBody(Canvas& c) {
    c.FillRoundRect(1, 0, 12, 14, 4, palette::Ink);
    c.FillRoundRect(2, 1, 10, 12, 3, kCaveSmock);
    c.FillRect(2, 8, 10, 1.5f, palette::Sand);  // rope belt
    c.Line(4, 3, 4, 7, 0.6f, Shade(kCaveSmock, -0.3f));
}

void CaveGoblinArm(Canvas& c) {
    c.FillRoundRect(0, 0, 10, 5, 2.5f, palette::Ink);
    c.FillRoundRect(1, 1, 8, 3, 1.5f, kCaveGoblin);
}

void CaveGoblinLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 12, 6, 3, palette::Ink);
    c.FillRoundRect(1, 1, 7, 4, 2, kCaveGoblin);
    c.FillRoundRect(7.5f, 0.5f, 4.5f, 5, 2, palette::WoodDark);  // wrapped foot
}

void CaveGoblinPick(Canvas& c) {
    c.FillRoundRect(0, 3, 15, 2.5f, 1, palette::Wood);
    c.FillPolygon({{13, 0}, {18, 1.5f}, {15.5f, 4}, {18, 6.5f}, {13, 8}}, palette::Ink);
    c.FillPolygon({{13.8f, 1}, {17, 2}, {14.8f, 4}, {17, 6}, {13.8f, 7}}, palette::Stone);
}

void CaveGoblinTorch(Canvas& c) {
    c.FillRoundRect(0, 3, 11, 2.5f, 1, palette::WoodDark);
    c.FillEllipse(12.5f, 4, 3.5f, 3.8f, palette::Warning);
    c.FillEllipse(13, 4, 2.2f, 2.4f, palette::Accent);
    c.FillCircle(13.5f, 4, 1.1f, palette::Light);
}

void CaveGoblinShears(Canvas& c) {
    c.FillCircle(2, 1.8f, 1.6f, palette::Ink);  // the two loops
    c.FillCircle(2, 4.2f, 1.6f, palette::Ink);
    c.FillCircle(2, 1.8f, 0.8f, palette::Rock);
    c.FillCircle(2, 4.2f, 0.8f, palette::Rock);
    c.Line(3, 2, 13.5f, 2.8f, 1.2f, palette::Stone);
    c.Line(3, 4, 13.5f, 3.2f, 1.2f, palette::Rock);
}

void CaveGoblinSpear(Canvas& c) {
    c.FillRoundRect(0, 2, 19, 2, 1, palette::Wood);
    c.FillPolygon({{18, 0}, {24, 3}, {18, 6}}, palette::Ink);
    c.FillPolygon({{18.8f, 1}, {23, 3}, {18.8f, 5}}, palette::Stone);
}

constexpr Part kCaveGoblinParts[] = {
    {"head", 0, 0, 18, 16, CaveGoblinHead},    {"body", 18, 0, 14, 14, CaveGoblinBody},
    {"arm", 32, 0, 10, 5, CaveGoblinArm},      {"leg", 32, 6, 12, 6, CaveGoblinLeg},
    {"pick", 44, 0, 18, 8, CaveGoblinPick},    {"torch", 44, 8, 16, 8, CaveGoblinTorch},
    {"shears", 0, 16, 14, 6, CaveGoblinShears}, {"spear", 14, 16, 24, 6, CaveGoblinSpear},
};

// The frostling: a pale blue archer under a white hood lined with blue, in
// a fur-trimmed coat, its quiver on its back.
constexpr Rgba kFrostSkin = Hex(0xb4d4ec);
constexpr Rgba kFrostDark = Hex(0x7aa2c4);
constexpr Rgba kFrostHood = Hex(0xe8f0f6);

void FrostlingHead(Canvas& c) {
    c.FillPolygon({{1, 17}, {2, 6}, {7, 0.5f}, {14, 2}, {17.5f, 9}, {16, 17}}, palette::Ink);  // the hood
    c.FillPolygon({{2, 16}, {3, 6.5f}, {7.5f, 1.5f}, {13.5f, 3}, {16.5f, 9}, {15, 16}}, kFrostHood);
    c.FillEllipse(11, 10, 4.5f, 4.8f, kFrostDark);  // the opening, facing right
    c.FillEllipse(11.5f, 10.2f, 3.6f, 4, kFrostSkin);
    c.FillCircle(13, 9, 0.9f, palette::Ink);
    c.Line(2.5f, 16, 15, 16, 1.2f, palette::Crystal);  // the hem
}

void FrostlingBody(Canvas& c) {
    c.FillRoundRect(1, 0, 12, 16, 4, palette::Ink);
    c.FillRoundRect(2, 1, 10, 14, 3, kFrostDark);
    c.FillRect(2, 12, 10, 2.5f, kFrostHood);  // fur trim
    c.Line(7, 2, 7, 11, 0.6f, Shade(kFrostDark, -0.3f));
}

void FrostlingArm(Canvas& c) {
    c.FillRoundRect(0, 0, 11, 5, 2.5f, palette::Ink);
    c.FillRoundRect(1, 1, 7, 3, 1.5f, kFrostDark);
    c.FillRoundRect(7.5f, 1, 2.5f, 3, 1.2f, kFrostSkin);  // the hand
}

void FrostlingLeg(Canvas& c) {
    c.FillRoundRect(0, 0, 13, 6, 3, palette::Ink);
    c.FillRoundRect(1, 1, 7, 4, 2, kFrostDark);
    c.FillRoundRect(7.5f, 0.5f, 5.5f, 5, 2, kFrostHood);  // fur boot
}

void FrostlingBow(Canvas& c) {
    for (int i = 0; i < 12; ++i) {  // the limbs as a bent chain of strokes
        const float t0 = static_cast<float>(i) / 12.0f, t1 = static_cast<float>(i + 1) / 12.0f;
        const auto x = [](float t) { return 1.5f + 4.5f * std::sin(t * 3.14159f); };
        c.Line(x(t0), 0.5f + 23 * t0, x(t1), 0.5f + 23 * t1, 1.6f, palette::WoodDark);
    }
    c.Line(1.2f, 1, 1.2f, 23, 0.5f, palette::Light);  // the string
}

void FrostlingQuiver(Canvas& c) {
    c.FillRoundRect(1, 4, 6, 12, 2, palette::Ink);
    c.FillRoundRect(2, 5, 4, 10, 1.5f, palette::Clay);
    for (float x : {2.0f, 4.0f, 6.0f}) c.FillPolygon({{x - 1, 5}, {x, 0}, {x + 1, 5}}, palette::Warning);  // fletchings
}

// The frostlings' camp: a dome of packed snow over hides, icicles on its
// rim and a dark way in, and the logs and ring of ice blocks of its fire.
void FrostTent(Canvas& c) {
    c.FillEllipse(26, 40, 26, 36, palette::Ink);
    c.FillEllipse(26, 40, 24.5f, 34.5f, kFrostHood);
    c.FillEllipse(20, 40, 15, 22, Shade(kFrostHood, -0.12f));
    for (float y : {14.0f, 26.0f}) c.Line(6, y + 8, 46, y + 8, 0.8f, kFrostDark);  // courses of snow
    c.FillEllipse(34, 40, 8, 12, palette::Ink);  // the way in
    c.FillEllipse(34, 40, 6.5f, 10.5f, palette::PanelDark);
    for (float x : {12.0f, 22.0f, 32.0f, 40.0f})
        c.FillPolygon({{x - 1.5f, 28}, {x, 33}, {x + 1.5f, 28}}, palette::Crystal);
}
void FrostLogs(Canvas& c) {
    c.FillRoundRect(0, 2, 26, 5, 2.5f, palette::WoodDark);
    c.FillRoundRect(3, 4, 20, 5, 2.5f, palette::Wood);
    c.FillCircle(22.5f, 6.5f, 2, Hex(0xc8a070));
}
void IceStones(Canvas& c) {
    for (float x : {3.0f, 9.0f, 15.0f, 21.0f, 27.0f}) {
        c.FillRoundRect(x - 3, 1, 6, 7, 1.5f, kFrostDark);
        c.FillRoundRect(x - 2.2f, 1.6f, 4, 4.5f, 1, palette::Crystal);
    }
}

constexpr Part kFrostCampParts[] = {
    {"frost_tent", 0, 0, 52, 40, FrostTent},
    {"frost_logs", 0, 46, 26, 10, FrostLogs},
    {"ice_stones", 28, 46, 30, 8, IceStones},
};

constexpr Part kFrostlingParts[] = {
    {"head", 0, 0, 18, 18, FrostlingHead}, {"body", 18, 0, 14, 16, FrostlingBody},
    {"arm", 32, 0, 11, 5, FrostlingArm},   {"leg", 32, 6, 13, 6, FrostlingLeg},
    {"bow", 46, 0, 8, 24, FrostlingBow},   {"quiver", 54, 0, 8, 16, FrostlingQuiver},
};

// ---- the bestiary's portraits of the creatures met first --------------------

constexpr Placed kRaiderPose[] = {
    {RaiderArm, 12, 6, 1, -27, 0, 1, -1, 0, 0xb4b4b4},
    {RaiderLeg, 14, 7, 0.5f, -14, 0, 1, -1, 0, 0xb4b4b4},
    {RaiderLeg, 14, 7, 6.5f, -14, 0, 1, -1, 0, 0xffffff},
    {RaiderBody, 16, 16, -8, -30, 1, 0, 0, 1, 0xffffff},
    {RaiderHead, 20, 16, -8, -42, 1, 0, 0, 1, 0xffffff},
    {RaiderClub, 16, 8, 6, -18, 0, 1, -1, 0, 0xffffff},
    {RaiderArm, 12, 6, 5, -27, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kZombiePose[] = {
    {ZombieArm, 14, 6, 1, -37, 0, 1, -1, 0, 0xa8b898},
    {ZombieLeg, 20, 7, 0.5f, -20, 0, 1, -1, 0, 0xa8b898},
    {ZombieLeg, 20, 7, 6.5f, -20, 0, 1, -1, 0, 0xffffff},
    {ZombieBody, 16, 20, -8, -41, 1, 0, 0, 1, 0xffffff},
    {ZombieHead, 14, 15, -5, -54.5f, 1, 0, 0, 1, 0xffffff},
    {ZombieArm, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kUndeadPose[] = {
    {LongBone, 14, 6, 1, -37, 0, 1, -1, 0, 0xc8c8c8},
    {LongBone, 20, 6, 0, -20, 0, 1, -1, 0, 0xc8c8c8},
    {LongBone, 20, 6, 6, -20, 0, 1, -1, 0, 0xffffff},
    {Ribs, 16, 18, -8, -40, 1, 0, 0, 1, 0xffffff},
    {Skull, 14, 14, -5, -54, 1, 0, 0, 1, 0xffffff},
    {HelmetIron, 16, 10, -6, -57, 1, 0, 0, 1, 0xffffff},
    {RoundShield, 12, 14, 0, -37, 1, 0, 0, 1, 0xffffff},
    {Sword, 22, 6, -1, -28, 1, 0, 0, 1, 0xffffff},
    {LongBone, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kSpiderPose[] = {
    {SpiderLeg, 14, 4, 2.47f, -1.29f, 0.64f, -0.77f, 0.77f, 0.64f, 0xffffff},
    {SpiderLeg, 14, 4, -0.97f, -0.35f, 0.17f, -0.98f, 0.98f, 0.17f, 0xffffff},
    {SpiderLeg, 14, 4, -3.93f, 0.52f, -0.26f, -0.97f, 0.97f, -0.26f, 0xffffff},
    {SpiderLeg, 14, 4, -6.41f, 1.41f, -0.71f, -0.71f, 0.71f, -0.71f, 0xffffff},
    {SpiderLeg, 14, 4, 5.53f, -1.29f, 0.64f, 0.77f, -0.77f, 0.64f, 0xffffff},
    {SpiderLeg, 14, 4, 2.97f, -0.35f, 0.17f, 0.98f, -0.98f, 0.17f, 0xffffff},
    {SpiderLeg, 14, 4, -0.07f, 0.52f, -0.26f, 0.97f, -0.97f, -0.26f, 0xffffff},
    {SpiderLeg, 14, 4, -3.59f, 1.41f, -0.71f, 0.71f, -0.71f, -0.71f, 0xffffff},
    {SpiderBody, 20, 16, -12, -8, 1, 0, 0, 1, 0xffffff},
    {SpiderHead, 12, 12, 6, -6, 1, 0, 0, 1, 0xffffff},
};
constexpr Placed kSlugPose[] = {
    {SlugBody, 26, 14, -13, -14, 1, 0, 0, 1, 0xffffff},
    {SlugHead, 12, 12, 6, -15, 1, 0, 0, 1, 0xffffff},
};
constexpr Placed kSheepPose[] = {
    {SheepLeg, 9, 3, -6.5f, -9, 0, 1, -1, 0, 0xa0a0a0},
    {SheepLeg, 9, 3, 9.5f, -9, 0, 1, -1, 0, 0xa0a0a0},
    {SheepBody, 24, 12, -12, -19, 1, 0, 0, 1, 0xffffff},
    {WoolHalf, 30, 16, -15, -23, 1, 0, 0, 1, 0xffffff},
    {SheepHead, 10, 9, 8, -20.5f, 1, 0, 0, 1, 0xffffff},
    {SheepLeg, 9, 3, -4.5f, -9, 0, 1, -1, 0, 0xffffff},
    {SheepLeg, 9, 3, 7.5f, -9, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kChickenPose[] = {
    {ChickenLeg, 3, 7, -3.5f, -5.5f, 1, 0, 0, 1, 0xc0c0c0},
    {ChickenTail, 6, 7, -10, -14.5f, 1, 0, 0, 1, 0xffffff},
    {ChickenBody, 16, 12, -8, -15, 1, 0, 0, 1, 0xffffff},
    {ChickenLeg, 3, 7, 0.5f, -5.5f, 1, 0, 0, 1, 0xffffff},
    {ChickenWing, 9, 6, -5.5f, -12, 1, 0, 0, 1, 0xffffff},
    {ChickenHead, 9, 8, 2.5f, -20, 1, 0, 0, 1, 0xffffff},
};
constexpr Placed kFrostlingPose[] = {
    {FrostlingArm, 11, 5, 0.5f, -25.5f, 0, 1, -1, 0, 0xc0c8d0},
    {FrostlingQuiver, 8, 16, -7.02f, -31.89f, 0.94f, 0.34f, -0.34f, 0.94f, 0xffffff},
    {FrostlingLeg, 13, 6, 0, -13.5f, 0, 1, -1, 0, 0xc0c8d0},
    {FrostlingLeg, 13, 6, 6, -13.5f, 0, 1, -1, 0, 0xffffff},
    {FrostlingBody, 14, 16, -7, -29, 1, 0, 0, 1, 0xffffff},
    {FrostlingHead, 18, 18, -7, -42, 1, 0, 0, 1, 0xffffff},
    {FrostlingBow, 8, 24, 0, -27, 1, 0, 0, 1, 0xffffff},
    {FrostlingArm, 11, 5, 4.5f, -25.5f, 0, 1, -1, 0, 0xffffff},
};

// Where each is met, as the portrait's backdrop.
constexpr Rgba kMeadow = Hex(0x5a7a3e);
constexpr Rgba kNight = Hex(0x363a62);
constexpr Rgba kCave = Hex(0x54483c);
constexpr Rgba kSnow = Hex(0x7a8ca6);

}  // namespace

std::vector<Drawing> SkeletonDrawings() {
    std::vector<Drawing> list;
    AddSkeleton(list, "anim/dwarf/", kParts, 64, 64, PageOf<kParts>);
    AddSkeleton(list, "anim/farm_gate/", kGateParts, 64, 32, PageOf<kGateParts>);
    AddSkeleton(list, "anim/bird/", kBirdParts, 64, 16, PageOf<kBirdParts>);
    AddSkeleton(list, "anim/sky/", kSkyParts, 128, 64, PageOf<kSkyParts>);
    AddSkeleton(list, "anim/crystal_plant/", kCrystalParts, 64, 32, PageOf<kCrystalParts>);
    AddSkeleton(list, "anim/predator_plant/", kPredatorParts, 44, 18, PageOf<kPredatorParts>);
    AddSkeleton(list, "anim/skeleton/", kUndeadParts, 64, 64, PageOf<kUndeadParts>);
    AddSkeleton(list, "anim/pyramid_trap/", kTrapParts, 32, 16, PageOf<kTrapParts>);
    AddSkeleton(list, "anim/spike_trap/", kSpikeTrapParts, 32, 16, PageOf<kSpikeTrapParts>);
    AddSkeleton(list, "anim/cage_trap/", kCageTrapParts, 64, 64, PageOf<kCageTrapParts>);
    AddSkeleton(list, "anim/idol/", kIdolParts, 64, 32, PageOf<kIdolParts>);
    AddSkeleton(list, "anim/main_portal/", kWarehouseParts, 128, 64, PageOf<kWarehouseParts>);
    AddSkeleton(list, "anim/arrow_tower/", kArrowTowerParts, 64, 64, PageOf<kArrowTowerParts>);
    AddSkeleton(list, "anim/tesla_tower1/", kTesla1Parts, 64, 64, PageOf<kTesla1Parts>);
    AddSkeleton(list, "anim/tesla_tower2/", kTesla2Parts, 64, 128, PageOf<kTesla2Parts>);
    AddSkeleton(list, "anim/tesla_tower3/", kTesla3Parts, 64, 128, PageOf<kTesla3Parts>);
    AddSkeleton(list, "anim/main_menu/", kMainMenuParts, 512, 320, PageOf<kMainMenuParts>);
    AddSkeleton(list, "anim/menu_goblin/", kGoblinParts, 128, 96, PageOf<kGoblinParts>);
    AddSkeleton(list, "anim/goblin/", kRaiderParts, 64, 32, PageOf<kRaiderParts>);
    AddSkeleton(list, "anim/menu_twit_face/", kSocialParts, 128, 64, PageOf<kSocialParts>);
    AddSkeleton(list, "anim/animal_bag/", kBagSideParts, 32, 32, PageOf<kBagSideParts>);
    AddSkeleton(list, "anim/animal_bag_back/", kBagBackParts, 32, 32, PageOf<kBagBackParts>);
    AddSkeleton(list, "anim/chest/", kChestParts, 128, 32, PageOf<kChestParts>);
    AddSkeleton(list, "anim/pyramid_guardian/", kGuardianParts, 64, 32, PageOf<kGuardianParts>);
    AddSkeleton(list, "anim/elf_hut/", kHutParts, 128, 160, PageOf<kHutParts>);
    AddSkeleton(list, "anim/cave_goblins_camp/", kCaveCampParts, 128, 160, PageOf<kCaveCampParts>);
    AddSkeleton(list, "anim/elf_tower/", kTowerParts, 80, 96, PageOf<kTowerParts>);
    AddSkeleton(list, "anim/biome1_crystal/", kBiomeCrystalParts, 400, 200, PageOf<kBiomeCrystalParts>);
    AddSkeleton(list, "anim/steam_pump_back/", kPumpBackParts, 80, 50, PageOf<kPumpBackParts>);
    AddSkeleton(list, "anim/steam_pump_front/", kPumpFrontParts, 56, 20, PageOf<kPumpFrontParts>);
    AddSkeleton(list, "anim/cave_god/", kCaveGodParts, 256, 128, PageOf<kCaveGodParts>);
    AddSkeleton(list, "anim/god_altar/", kGodAltarParts, 128, 32, PageOf<kGodAltarParts>);
    AddSkeleton(list, "anim/totem/", kTotemParts, 128, 80, PageOf<kTotemParts>);
    AddSkeleton(list, "anim/shop/", kShopParts, 128, 64, PageOf<kShopParts>);
    AddSkeleton(list, "anim/dragon_egg/", kEggParts, 64, 32, PageOf<kEggParts>);
    AddSkeleton(list, "anim/little_dragon/", kDragonParts, 64, 32, PageOf<kDragonParts>);
    AddSkeleton(list, "anim/goblin_shaman/", kShamanParts, 64, 48, PageOf<kShamanParts>);
    AddSkeleton(list, "anim/elf/", kElfParts, 64, 64, PageOf<kElfParts>);
    AddSkeleton(list, "anim/altar_shaman/", kAltarShamanParts, 64, 48, PageOf<kAltarShamanParts>);
    AddSkeleton(list, "anim/spider/", kSpiderParts, 64, 32, PageOf<kSpiderParts>);
    AddSkeleton(list, "anim/worm/", kWormParts, 64, 32, PageOf<kWormParts>);
    AddSkeleton(list, "anim/goblins_camp/", kCampParts, 64, 64, PageOf<kCampParts>);
    AddSkeleton(list, "anim/vampire_guard/", kVampireParts, 64, 64, PageOf<kVampireParts>);
    AddSkeleton(list, "anim/zombie/", kZombieParts, 64, 32, PageOf<kZombieParts>);
    AddSkeleton(list, "anim/parashute/", kParachuteParts, 64, 64, PageOf<kParachuteParts>);
    AddSkeleton(list, "anim/yeti/", kYetiParts, 128, 64, PageOf<kYetiParts>);
    AddSkeleton(list, "anim/beholder/", kBeholderParts, 64, 32, PageOf<kBeholderParts>);
    AddSkeleton(list, "anim/mite/", kMiteParts, 32, 16, PageOf<kMiteParts>);
    AddSkeleton(list, "anim/scorpion/", kScorpionParts, 64, 16, PageOf<kScorpionParts>);
    AddSkeleton(list, "anim/chicken/", kChickenParts, 48, 16, PageOf<kChickenParts>);
    AddSkeleton(list, "anim/slug/", kSlugParts, 64, 16, PageOf<kSlugParts>);
    AddSkeleton(list, "anim/gargoyley/", kGargoyleParts, 64, 32, PageOf<kGargoyleParts>);
    AddSkeleton(list, "anim/imp/", kImpParts, 64, 16, PageOf<kImpParts>);
    AddSkeleton(list, "anim/larva/", kLarvaParts, 64, 16, PageOf<kLarvaParts>);
    AddSkeleton(list, "anim/octopus/", kOctopusParts, 64, 32, PageOf<kOctopusParts>);
    AddSkeleton(list, "anim/fish/", kFishParts, 64, 16, PageOf<kFishParts>);
    AddSkeleton(list, "anim/beetle/", kBeetleParts, 64, 32, PageOf<kBeetleParts>);
    AddSkeleton(list, "anim/black_fluffy/", kFluffyParts, 48, 32, PageOf<kFluffyParts>);
    AddSkeleton(list, "anim/ghost/", kGhostParts, 48, 44, PageOf<kGhostParts>);
    AddSkeleton(list, "anim/sheep/", kSheepParts, 64, 64, PageOf<kSheepParts>);
    AddSkeleton(list, "anim/yak/", kYakParts, 64, 32, PageOf<kYakParts>);
    AddSkeleton(list, "anim/cave_beast/", kCaveBeastParts, 64, 32, PageOf<kCaveBeastParts>);
    AddSkeleton(list, "anim/cave_goblin/", kCaveGoblinParts, 64, 32, PageOf<kCaveGoblinParts>);
    AddSkeleton(list, "anim/frostling/", kFrostlingParts, 64, 32, PageOf<kFrostlingParts>);
    AddSkeleton(list, "anim/frostling_camp/", kFrostCampParts, 64, 64, PageOf<kFrostCampParts>);
    const PortraitEntry portraits[] = {
        {"gfx/ui/beastiary/goblin", PortraitOf<kRaiderPose, kMeadow>},
        {"gfx/ui/beastiary/zombie", PortraitOf<kZombiePose, kNight>},
        {"gfx/ui/beastiary/skeleton", PortraitOf<kUndeadPose, kNight>},
        {"gfx/ui/beastiary/spider", PortraitOf<kSpiderPose, kCave>},
        {"gfx/ui/beastiary/slug", PortraitOf<kSlugPose, kCave>},
        {"gfx/ui/beastiary/sheep", PortraitOf<kSheepPose, kMeadow>},
        {"gfx/ui/beastiary/chicken", PortraitOf<kChickenPose, kMeadow>},
        {"gfx/ui/beastiary/frostling", PortraitOf<kFrostlingPose, kSnow>},
    };
    AddPortraits(list, portraits);
    const std::vector<Drawing> monsters = MonsterDrawings();
    list.insert(list.end(), monsters.begin(), monsters.end());
    return list;
}

}  // namespace assets
