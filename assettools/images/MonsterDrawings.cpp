// The monsters of the pyramids (the skeleton boss, the mummy and the mummy
// king), the ambushes' zombie warden, the altar shaman's summons (the green
// goblin, the orc and the orc chief), the orc's bones and the dragon caves'
// guard: each skeleton's parts and page ("anim/<kind>/<kind>", at the places
// its ".atlas" gives), and the bestiary portraits ("gfx/ui/beastiary/<kind>")
// of those the bestiary lists: the skeleton's setup pose drawn large over a
// medallion. Parts are drawn along their bone, as in SkeletonDrawings.cpp:
// limbs from the joint (left) to the hand or foot (right), bodies and heads
// upright facing right, tools across the hand with their working end right.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Portraits.h"
#include "SkeletonPages.h"

namespace assets {
namespace {

// ---- shared strokes --------------------------------------------------------

// A limb filling its picture: an outlined rounded bar.
void Bar(Canvas& c, float x, float y, float w, float h, Rgba fill) {
    c.FillRoundRect(x, y, w, h, h / 2, palette::Ink);
    c.FillRoundRect(x + 0.8f, y + 0.8f, w - 1.6f, h - 1.6f, h / 2 - 0.8f, fill);
}

// Wrapping lines across a bar from x0 to x1, every step.
void Wraps(Canvas& c, float x0, float x1, float y0, float y1, float step, Rgba colour) {
    for (float x = x0; x <= x1; x += step) c.Line(x, y0, x + 1.2f, y1, 0.5f, colour);
}

// A bone: a shaft with a knob at both ends.
void BoneBar(Canvas& c, Rgba bone, float thickness) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    const float t = thickness / 2;
    c.FillRoundRect(0, h / 2 - t - 0.8f, w, thickness + 1.6f, t + 0.8f, palette::Ink);
    c.FillCircle(h / 2 - 0.3f, h / 2, h / 2 - 0.3f, palette::Ink);
    c.FillCircle(w - h / 2 + 0.3f, h / 2, h / 2 - 0.3f, palette::Ink);
    c.FillRect(1, h / 2 - t, w - 2, thickness, bone);
    c.FillCircle(h / 2 - 0.3f, h / 2, h / 2 - 1.1f, bone);
    c.FillCircle(w - h / 2 + 0.3f, h / 2, h / 2 - 1.1f, bone);
}

// A grip of wrapped leather from the left edge, w long, centred in the
// picture's height.
void Grip(Canvas& c, float w, float thickness, Rgba colour) {
    const float y = c.LogicalHeight() / 2 - thickness / 2;
    c.FillRoundRect(0, y, w, thickness, thickness / 2, palette::Ink);
    c.FillRect(0.8f, y + 0.6f, w - 1.6f, thickness - 1.2f, colour);
    for (float x = 1.5f; x < w - 1; x += 1.6f) c.Line(x, y + 0.6f, x + 0.8f, y + thickness - 0.6f, 0.4f, Shade(colour, -0.4f));
}

// ---- the skeleton boss: yellowed bones, a spiked iron crown, a breastplate,
// a crimson cape and a great sword.

constexpr Rgba kOldBone = Hex(0xc8b482);
constexpr Rgba kOldBoneShade = Hex(0x948250);
constexpr Rgba kBossIron = Hex(0x44424e);
constexpr Rgba kBossIronLight = Hex(0x6e6c7a);
constexpr Rgba kBossCape = Hex(0x6a1a30);
constexpr Rgba kEmber = Hex(0xff5030);

void BossSkull(Canvas& c) {
    c.FillCircle(8, 7, 7.2f, palette::Ink);
    c.FillCircle(8, 7, 6.3f, kOldBone);
    c.FillRoundRect(5.5f, 10, 9.5f, 5.5f, 1.8f, palette::Ink);  // the jaw, facing right
    c.FillRoundRect(6.3f, 10.7f, 7.9f, 4, 1.2f, kOldBone);
    for (int i = 0; i < 4; ++i) c.Line(7.8f + 1.8f * i, 10.8f, 7.8f + 1.8f * i, 12.6f, 0.5f, palette::Ink);
    c.FillEllipse(10.5f, 6.5f, 2.1f, 2.3f, palette::Ink);  // sockets with a red glow
    c.FillEllipse(5.6f, 6.5f, 1.7f, 2.1f, palette::Ink);
    c.FillCircle(10.8f, 6.6f, 0.9f, kEmber);
    c.FillCircle(5.8f, 6.6f, 0.7f, kEmber);
    c.FillPolygon({{8, 9}, {8.9f, 10.3f}, {7.2f, 10.3f}}, palette::Ink);  // nose
    c.Line(3, 3.5f, 5.5f, 5.5f, 0.5f, kOldBoneShade);                   // a crack
    c.Line(5.5f, 5.5f, 5, 7.5f, 0.5f, kOldBoneShade);
}

void BossCrown(Canvas& c) {
    // Five spikes on a band that sits on the skull's crown.
    c.FillPolygon({{1, 9.5f}, {1, 4}, {3, 0.5f}, {5, 4}, {6.5f, 1.5f}, {9, 0}, {11.5f, 1.5f}, {13, 4}, {15, 0.5f},
                   {17, 4}, {17, 9.5f}},
                  palette::Ink);
    c.FillPolygon({{1.8f, 8.8f}, {1.8f, 4.3f}, {3, 2}, {4.8f, 5}, {6.5f, 2.8f}, {9, 1.3f}, {11.5f, 2.8f}, {13.2f, 5},
                   {15, 2}, {16.2f, 4.3f}, {16.2f, 8.8f}},
                  kBossIron);
    c.FillRect(1.8f, 6, 14.4f, 2.8f, kBossIronLight);
    for (float x : {4.5f, 9.0f, 13.5f}) {
        c.FillCircle(x, 7.4f, 1.2f, palette::Ink);
        c.FillCircle(x, 7.4f, 0.8f, palette::Warning);
    }
}

void BossRibs(Canvas& c) {
    // The ribs and spine below, the breastplate over the chest.
    c.FillRoundRect(7.8f, 6, 2.6f, 14, 1, palette::Ink);
    c.FillRect(8.4f, 6.5f, 1.4f, 13, kOldBone);
    for (int i = 0; i < 2; ++i) {
        const float y = 12.5f + 3.2f * i;
        c.Line(3, y, 15, y, 2, palette::Ink);
        c.Line(3.5f, y, 14.5f, y, 1, kOldBone);
    }
    c.FillPolygon({{0.5f, 1}, {17.5f, 1}, {16.5f, 8}, {13, 11.5f}, {5, 11.5f}, {1.5f, 8}}, palette::Ink);
    c.FillPolygon({{1.5f, 1.8f}, {16.5f, 1.8f}, {15.6f, 7.6f}, {12.6f, 10.6f}, {5.4f, 10.6f}, {2.4f, 7.6f}},
                  kBossIron);
    c.Line(2.5f, 2.8f, 15.5f, 2.8f, 0.8f, kBossIronLight);
    c.FillCircle(9, 6.3f, 2, palette::Ink);  // the gem at its heart
    c.FillCircle(9, 6.3f, 1.3f, palette::Warning);
    c.FillCircle(8.6f, 5.9f, 0.4f, palette::Light);
}

void BossCape(Canvas& c) {
    c.FillPolygon({{3, 0}, {17, 0}, {20, 25}, {16.5f, 28}, {14, 24}, {10.5f, 27.5f}, {7, 23.5f}, {3.5f, 27.5f}, {0, 24}},
                  palette::Ink);
    c.FillPolygon({{4, 1}, {16, 1}, {18.8f, 24.5f}, {16.5f, 26.5f}, {14, 22.5f}, {10.5f, 26}, {7, 22}, {3.5f, 26},
                   {1.2f, 24}},
                  kBossCape);
    c.Line(7, 3, 6, 20, 0.7f, Shade(kBossCape, -0.35f));
    c.Line(13, 3, 14, 20, 0.7f, Shade(kBossCape, -0.35f));
    c.FillCircle(6, 11, 1, Shade(kBossCape, -0.5f));  // moth holes
    c.FillCircle(13.5f, 16, 0.8f, Shade(kBossCape, -0.5f));
}

void BossBone(Canvas& c) {
    BoneBar(c, kOldBone, 2.2f);
    c.FillRoundRect(7.5f, 0.3f, 4.5f, 5.4f, 1, palette::Ink);  // an iron bracer by the hand
    c.FillRoundRect(8.1f, 0.9f, 3.3f, 4.2f, 0.8f, kBossIronLight);
}

void BossShin(Canvas& c) {
    BoneBar(c, kOldBone, 2.2f);
    c.FillRoundRect(9, 0, 7, 7, 1.5f, palette::Ink);  // the greave
    c.FillRoundRect(9.7f, 0.7f, 5.6f, 5.6f, 1.2f, kBossIron);
    c.Line(10.5f, 2, 14.5f, 2, 0.6f, kBossIronLight);
}

void BossGreatsword(Canvas& c) {
    Grip(c, 7, 3, Hex(0x4a2a1a));
    c.FillCircle(1.2f, 4, 1.4f, palette::Ink);  // pommel
    c.FillCircle(1.2f, 4, 0.8f, palette::GoldDark);
    c.FillRoundRect(6.5f, 0, 2.5f, 8, 0.8f, palette::Ink);  // the crossguard
    c.FillRect(7.1f, 0.6f, 1.3f, 6.8f, kBossIronLight);
    c.FillPolygon({{9, 1.2f}, {27, 1.2f}, {30, 4}, {27, 6.8f}, {9, 6.8f}}, palette::Ink);
    c.FillPolygon({{9.5f, 2}, {26.6f, 2}, {28.8f, 4}, {26.6f, 6}, {9.5f, 6}}, palette::Stone);
    c.Line(10, 4, 26, 4, 0.7f, Shade(palette::Stone, -0.3f));  // the fuller
    c.FillRect(12, 3.5f, 1, 1, kEmber);                       // runes
    c.FillRect(16, 3.5f, 1, 1, kEmber);
    c.FillRect(20, 3.5f, 1, 1, kEmber);
}

// ---- the mummy: linen wraps, an eye glowing through a slit, a loose strip.

constexpr Rgba kLinen = Hex(0xd8c8a0);
constexpr Rgba kLinenShade = Hex(0xa89468);
constexpr Rgba kLinenDark = Hex(0x6e5e40);
constexpr Rgba kMummyEye = Hex(0xc8f060);

void WrappedHead(Canvas& c, Rgba linen, Rgba shade) {
    c.FillEllipse(7, 7.6f, 6.8f, 7.3f, palette::Ink);
    c.FillEllipse(7, 7.6f, 5.9f, 6.4f, linen);
    for (int i = 0; i < 5; ++i) {
        const float y = 2.5f + 2.4f * i;
        c.Line(1.8f, y + 1.2f, 12.2f, y - 0.6f, 0.6f, shade);
    }
    c.FillRoundRect(6, 5.8f, 7, 2.2f, 1, palette::Ink);  // the eye slit, facing right
    c.FillCircle(10.5f, 6.9f, 0.9f, kMummyEye);
}

void MummyHead(Canvas& c) {
    WrappedHead(c, kLinen, kLinenShade);
    c.FillPolygon({{1, 9}, {0, 13}, {2.2f, 11.5f}}, kLinenShade);  // a loose end behind
}

void MummyBody(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 15, 19, 3, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 13, 17, 2.4f, kLinen);
    for (int i = 0; i < 7; ++i) {
        const float y = 2.5f + 2.4f * i;
        c.Line(1.5f, y + (i % 2 ? 0.8f : -0.4f), 14.5f, y + (i % 2 ? -0.4f : 0.8f), 0.6f, kLinenShade);
    }
    c.FillEllipse(10.5f, 12, 1.6f, 1.1f, kLinenDark);  // torn through
    c.Line(3, 4, 13, 15, 1.2f, Shade(kLinen, 0.25f));  // a cross wrap
}

void MummyArm(Canvas& c) {
    Bar(c, 0, 0.3f, 14, 5.4f, kLinen);
    Wraps(c, 2, 12, 1, 5, 2, kLinenShade);
}

void MummyLeg(Canvas& c) {
    Bar(c, 0, 0.5f, 20, 6, kLinen);
    Wraps(c, 2, 17, 1.2f, 5.8f, 2.2f, kLinenShade);
    c.FillRoundRect(16, 0.2f, 4, 6.6f, 1.5f, kLinenShade);  // the wrapped foot
}

void MummyStrip(Canvas& c) {
    c.FillPolygon({{1, 0}, {5, 0}, {4.5f, 5}, {5.5f, 9}, {4, 14}, {3, 11}, {1.5f, 13}, {1.8f, 8}, {0.5f, 4}},
                  kLinenShade);
    c.FillPolygon({{1.8f, 0.5f}, {4.2f, 0.5f}, {3.8f, 5}, {4.6f, 9}, {3.8f, 12}, {3, 10}, {2.2f, 11}, {2.4f, 8},
                   {1.3f, 4}},
                  kLinen);
}

// ---- the mummy king: the striped head cloth with a cobra, a broad collar,
// gold cuffs and a crook.

constexpr Rgba kKingLinen = Hex(0xcab48a);
constexpr Rgba kKingLinenShade = Hex(0x98805a);
constexpr Rgba kLapis = Hex(0x2a4a9a);
constexpr Rgba kTurquoise = Hex(0x40b0a8);

void MummyKingHead(Canvas& c) {
    WrappedHead(c, kKingLinen, kKingLinenShade);
    // The cloth's cap over the crown, striped gold and blue, and the cobra
    // rising at the brow.
    c.FillPolygon({{0.5f, 7}, {1.5f, 2}, {6, 0}, {11, 0.8f}, {13.5f, 4.5f}, {13, 5.2f}, {1.5f, 6.5f}}, palette::Ink);
    c.FillPolygon({{1.3f, 6.2f}, {2.2f, 2.5f}, {6, 0.8f}, {10.6f, 1.5f}, {12.6f, 4.5f}, {1.8f, 5.9f}},
                  palette::Gold);
    for (float x : {3.5f, 6.5f, 9.5f}) c.Line(x, 1.2f, x - 0.5f, 5.8f, 1.1f, kLapis);
    c.FillEllipse(12.6f, 2.6f, 1.3f, 1.8f, palette::Ink);
    c.FillEllipse(12.6f, 2.6f, 0.7f, 1.2f, palette::Gold);
}

void MummyKingHeaddress(Canvas& c) {
    c.FillPolygon({{5, 0.5f}, {15, 0.5f}, {19.5f, 21.5f}, {0.5f, 21.5f}}, palette::Ink);
    c.FillPolygon({{5.7f, 1.3f}, {14.3f, 1.3f}, {18.5f, 20.7f}, {1.5f, 20.7f}}, palette::Gold);
    for (int i = 0; i < 6; ++i) {
        const float y = 3.5f + 3.2f * i;
        c.Line(1.5f + i * 0.4f, y, 18.5f - i * 0.4f, y, 1.2f, kLapis);
    }
}

void MummyKingBody(Canvas& c) {
    c.FillRoundRect(1, 0.5f, 16, 19, 3, palette::Ink);
    c.FillRoundRect(2, 1.5f, 14, 17, 2.4f, kKingLinen);
    for (int i = 0; i < 5; ++i) c.Line(2, 8 + 2.4f * i, 16, 8.8f + 2.4f * i, 0.6f, kKingLinenShade);
    // The broad collar: rings of gold, lapis and turquoise from the neck.
    c.FillEllipse(9, 0.5f, 9, 7.5f, palette::Ink);
    c.FillEllipse(9, 0.5f, 8.2f, 6.8f, palette::Gold);
    c.FillEllipse(9, 0.5f, 6.8f, 5.4f, kLapis);
    c.FillEllipse(9, 0.5f, 5.4f, 4, kTurquoise);
    c.FillEllipse(9, 0.5f, 4, 2.6f, palette::Gold);
    c.FillRect(2, 14, 14, 1.8f, palette::GoldDark);  // the belt
    c.FillPolygon({{7, 15.8f}, {11, 15.8f}, {10.5f, 19}, {7.5f, 19}}, palette::Gold);
}

void MummyKingArm(Canvas& c) {
    Bar(c, 0, 0.3f, 14, 5.4f, kKingLinen);
    Wraps(c, 2, 8, 1, 5, 2, kKingLinenShade);
    c.FillRect(9.5f, 0.6f, 2.6f, 4.8f, palette::Gold);  // the cuff
    c.FillRect(10.4f, 0.6f, 0.8f, 4.8f, kLapis);
}

void MummyKingLeg(Canvas& c) {
    Bar(c, 0, 0.5f, 20, 6, kKingLinen);
    Wraps(c, 2, 13, 1.2f, 5.8f, 2.2f, kKingLinenShade);
    c.FillRect(14, 0.8f, 2, 5.4f, palette::Gold);  // the anklet
    c.FillRoundRect(16.2f, 0.2f, 3.8f, 6.6f, 1.5f, kKingLinenShade);
}

void MummyKingCrook(Canvas& c) {
    c.FillRoundRect(0, 3, 23, 2.6f, 1.2f, palette::Ink);
    for (int i = 0; i < 7; ++i) c.FillRect(0.8f + 3.2f * i, 3.6f, 1.6f, 1.4f, i % 2 ? kLapis : palette::Gold);
    for (int i = 0; i < 7; ++i) c.FillRect(2.4f + 3.2f * i, 3.6f, 1.6f, 1.4f, i % 2 ? palette::Gold : kLapis);
    // The hook curls back over the shaft.
    c.Line(22, 4.3f, 26, 3, 2.6f, palette::Ink);
    c.Line(26, 3, 26.5f, 1, 2.6f, palette::Ink);
    c.Line(26.5f, 1, 24, 0.8f, 2.6f, palette::Ink);
    c.Line(22, 4.3f, 26, 3, 1.2f, palette::Gold);
    c.Line(26, 3, 26.5f, 1, 1.2f, palette::Gold);
    c.Line(26.5f, 1, 24, 0.8f, 1.2f, palette::Gold);
}

// ---- the zombie warden: green skin under a rusty helmet, mail and a red
// tabard, iron greaves, a notched sword.

constexpr Rgba kWardenSkin = Hex(0x7e9c5e);
constexpr Rgba kMail = Hex(0x9a9aa8);
constexpr Rgba kMailDark = Hex(0x55555e);
constexpr Rgba kRust = Hex(0x9a5a30);
constexpr Rgba kTabard = Hex(0xa82a2a);

void WardenHead(Canvas& c) {
    c.FillEllipse(8, 9, 6.6f, 6.6f, palette::Ink);
    c.FillEllipse(8, 9, 5.7f, 5.7f, kWardenSkin);
    c.FillRect(9, 12.6f, 4, 1.1f, palette::Ink);  // the mouth, facing right
    c.FillRect(10, 12.6f, 0.8f, 0.7f, palette::Light);
    // The kettle helmet: its dome, brim and nose guard.
    c.FillEllipse(8, 6.5f, 7.2f, 5.6f, palette::Ink);
    c.FillEllipse(8, 6.5f, 6.4f, 4.8f, kMail);
    c.FillRect(0, 7.6f, 16, 2.2f, palette::Ink);
    c.FillRect(0.8f, 8.1f, 14.4f, 1.2f, kMailDark);
    c.FillRect(11.6f, 8, 1.6f, 4, palette::Ink);
    c.FillCircle(5, 4, 1.1f, kRust);
    c.FillCircle(9.5f, 3, 0.8f, kRust);
    c.FillCircle(13.8f, 10.6f, 0.9f, palette::Accent);  // an eye under the brim
}

void WardenBody(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 15, 19, 3, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 13, 17, 2.4f, kMail);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 6; ++col)
            c.FillCircle(2.6f + 2.2f * col + (row % 2) * 1.1f, 2.6f + 2.1f * row, 0.45f, kMailDark);
    // The surcoat over the mail, torn at its hem, mail showing at the
    // shoulders and sides.
    c.FillPolygon({{3, 3.5f}, {13, 3.5f}, {13, 16}, {11.5f, 19}, {10, 16.5f}, {8, 19}, {6, 16.5f}, {4.5f, 19}, {3, 16}},
                  palette::Ink);
    c.FillPolygon({{3.8f, 4.2f}, {12.2f, 4.2f}, {12.2f, 15.6f}, {11.5f, 17.5f}, {10, 15.5f}, {8, 17.5f}, {6, 15.5f},
                   {4.5f, 17.5f}, {3.8f, 15.6f}},
                  kTabard);
    c.FillPolygon({{8, 5.5f}, {10, 8}, {8, 10.5f}, {6, 8}}, palette::Gold);  // its badge
    c.FillRect(3, 11, 10, 1.6f, palette::WoodDark);  // the belt
    c.FillRect(7.2f, 10.8f, 1.6f, 2, palette::Stone);
}

void WardenArm(Canvas& c) {
    Bar(c, 0, 0.5f, 14, 5, kMail);
    for (float x = 1.8f; x < 9; x += 1.8f) c.FillCircle(x, 3, 0.45f, kMailDark);
    c.FillRoundRect(9.5f, 0.9f, 4, 4.2f, 1.8f, kWardenSkin);  // the hand
}

void WardenLeg(Canvas& c) {
    Bar(c, 0, 0.5f, 20, 6, Hex(0x5a3a2a));
    c.FillRoundRect(6, 0, 6, 7, 1.5f, palette::Ink);  // the knee plate
    c.FillRoundRect(6.7f, 0.7f, 4.6f, 5.6f, 1.2f, kMail);
    c.FillRoundRect(14.5f, 0, 5.5f, 7, 1.5f, palette::Ink);  // the iron boot
    c.FillRoundRect(15.1f, 0.6f, 4.3f, 5.8f, 1.2f, kMailDark);
    c.FillCircle(8.5f, 3, 0.8f, kRust);
}

void WardenSword(Canvas& c) {
    Grip(c, 6, 2.6f, palette::WoodDark);
    c.FillRect(5.5f, 0, 1.8f, 6, palette::Ink);  // the guard
    c.FillPolygon({{7.3f, 1.3f}, {21, 1.3f}, {24, 3}, {21, 4.7f}, {7.3f, 4.7f}}, palette::Ink);
    c.FillPolygon({{7.8f, 2}, {20.6f, 2}, {22.6f, 3}, {20.6f, 4}, {7.8f, 4}}, kMail);
    c.FillPolygon({{11, 1.3f}, {12.2f, 2.6f}, {13.4f, 1.3f}}, palette::Ink);  // notches
    c.FillPolygon({{16, 4.7f}, {17, 3.6f}, {18, 4.7f}}, palette::Ink);
    c.FillCircle(14.5f, 3, 0.7f, kRust);
}

// ---- the green goblin: bright green, a red topknot, a hide kilt, a bone
// necklace and a bone club.

constexpr Rgba kGreenSkin = Hex(0x5cb23e);
constexpr Rgba kGreenDark = Hex(0x38782a);
constexpr Rgba kHide = Hex(0xa07848);
constexpr Rgba kRedHair = Hex(0xc83828);

void GreenGoblinHead(Canvas& c) {
    c.FillPolygon({{0, 1}, {10, 4}, {3.5f, 11}}, palette::Ink);  // the back ear
    c.FillPolygon({{1.3f, 2.2f}, {8.6f, 4.6f}, {3.8f, 9.3f}}, kGreenDark);
    c.FillEllipse(10, 9, 6.5f, 6, palette::Ink);
    c.FillEllipse(10, 9, 5.5f, 5, kGreenSkin);
    c.FillPolygon({{7, 4}, {9, 0}, {10.5f, 2.5f}, {12, 0.2f}, {13, 4}}, palette::Ink);  // the topknot
    c.FillPolygon({{7.8f, 3.8f}, {9, 1.2f}, {10.5f, 3.3f}, {11.8f, 1.3f}, {12.3f, 3.8f}}, kRedHair);
    c.FillPolygon({{14.5f, 8}, {18, 10}, {14.5f, 11}}, kGreenDark);  // nose
    c.FillCircle(13, 7.5f, 1.4f, palette::Warning);
    c.FillCircle(13.3f, 7.6f, 0.7f, palette::Ink);
    c.Line(10, 12.5f, 14, 12.3f, 0.6f, palette::Ink);
    c.FillPolygon({{12.6f, 12.4f}, {13.4f, 12.4f}, {13, 13.8f}}, palette::Light);  // a fang
}

void GreenGoblinBody(Canvas& c) {
    c.FillRoundRect(1, 0, 12, 14, 4, palette::Ink);
    c.FillRoundRect(2, 1, 10, 12, 3, kGreenSkin);
    c.FillPolygon({{2, 8}, {12, 8}, {12, 12}, {10.5f, 14}, {9, 12}, {7, 14}, {5, 12}, {3.5f, 14}, {2, 12}}, kHide);
    c.Line(2, 8.2f, 12, 8.2f, 0.8f, palette::WoodDark);
    for (int i = 0; i < 5; ++i) c.FillCircle(4 + 1.5f * i, 2.6f + (i == 2 ? 1.0f : std::abs(i - 2) * 0.5f), 0.6f,
                                           palette::Light);  // bone beads
}

void GreenGoblinArm(Canvas& c) {
    Bar(c, 0, 0, 10, 5, kGreenSkin);
    c.FillRect(4.5f, 0.8f, 2.2f, 3.4f, kHide);  // a hide bracer
}

void GreenGoblinLeg(Canvas& c) {
    Bar(c, 0, 0, 12, 6, kGreenSkin);
    c.FillRect(3, 0.8f, 3, 4.4f, kHide);
    c.FillRoundRect(8, 0.5f, 4, 5, 2, kGreenDark);  // the bare foot
}

void GreenGoblinClub(Canvas& c) {
    c.FillRoundRect(0, 2.6f, 13, 2.8f, 1.4f, palette::Ink);
    c.FillRect(0.8f, 3.2f, 11.5f, 1.6f, palette::Light);
    c.FillEllipse(14.5f, 4, 3.6f, 3.8f, palette::Ink);  // the knob of the big bone
    c.FillEllipse(14.5f, 4, 2.8f, 3, Hex(0xe8dcc0));
    c.FillCircle(16.4f, 2.2f, 1.3f, Hex(0xe8dcc0));
    c.FillCircle(16.4f, 5.8f, 1.3f, Hex(0xe8dcc0));
}

// ---- the orc: broad, olive green and tusked, a black topknot, studded
// leather, a cleaver.

constexpr Rgba kOrcSkin = Hex(0x6a8a3a);
constexpr Rgba kOrcDark = Hex(0x46602a);
constexpr Rgba kLeather = Hex(0x6a4428);
constexpr Rgba kLeatherDark = Hex(0x45291a);
constexpr Rgba kStud = Hex(0xa0a0aa);
constexpr Rgba kTusk = Hex(0xf0e8d0);

void OrcFace(Canvas& c, Rgba skin, Rgba dark, float tusk) {
    c.FillPolygon({{0.5f, 6}, {5, 4}, {4, 10}}, palette::Ink);  // the small back ear
    c.FillPolygon({{1.6f, 6.3f}, {4.3f, 5}, {3.7f, 8.8f}}, dark);
    c.FillRoundRect(2.5f, 2, 16.5f, 15.5f, 6, palette::Ink);
    c.FillRoundRect(3.4f, 2.9f, 14.7f, 13.7f, 5.2f, skin);
    c.FillRoundRect(9, 5.2f, 9.5f, 2.4f, 1, dark);  // the heavy brow, facing right
    c.FillCircle(15, 8.6f, 1.2f, palette::Ink);
    c.FillCircle(15.2f, 8.6f, 0.6f, palette::Warning);
    c.FillEllipse(18.2f, 10.2f, 1.6f, 1.8f, dark);  // the flat nose
    c.FillRoundRect(10, 13, 8, 2.2f, 1, palette::Ink);  // the underbite
    c.FillPolygon({{11.2f, 13.6f}, {12.4f, 13.6f}, {11.8f, 13.6f - tusk}}, kTusk);
    c.FillPolygon({{15.6f, 13.6f}, {16.8f, 13.6f}, {16.2f, 13.6f - tusk}}, kTusk);
}

void OrcHead(Canvas& c) {
    OrcFace(c, kOrcSkin, kOrcDark, 3);
    c.FillEllipse(8, 2.4f, 3.4f, 2.4f, palette::Ink);  // the topknot
    c.FillEllipse(8, 2.2f, 2.6f, 1.8f, palette::Coal);
}

void OrcBody(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 19, 17, 5, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 17, 15, 4.2f, kOrcSkin);  // bare shoulders
    c.FillRoundRect(2.5f, 3.5f, 15, 13, 3, kLeather);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) c.FillCircle(5 + 3.3f * col, 6 + 3.2f * row, 0.7f, kStud);
    c.FillRect(1.5f, 12, 17, 2.6f, kLeatherDark);  // the broad belt
    c.FillRoundRect(8.4f, 11.6f, 3.2f, 3.4f, 0.6f, kStud);
}

void OrcArm(Canvas& c) {
    c.FillRoundRect(0, 0, 14, 7, 3.5f, palette::Ink);
    c.FillRoundRect(0.9f, 0.9f, 12.2f, 5.2f, 2.6f, kOrcSkin);
    c.FillEllipse(4, 2.6f, 2.8f, 1.4f, Shade(kOrcSkin, 0.2f));  // the muscle
    c.FillRect(8, 0.9f, 3, 5.2f, kLeatherDark);                // the bracer
}

void OrcLeg(Canvas& c) {
    Bar(c, 0, 0.5f, 17, 7, kLeatherDark);
    c.FillRoundRect(10.5f, 0, 6.5f, 8, 2.5f, palette::Ink);  // the boot, fur at its top
    c.FillRoundRect(11.2f, 0.7f, 5.1f, 6.6f, 2, kLeather);
    c.FillRect(10.8f, 0.6f, 1.8f, 6.8f, Hex(0xb8a888));
}

void OrcCleaver(Canvas& c) {
    Grip(c, 9, 3, palette::Wood);
    c.FillRoundRect(8, 0, 14, 10, 1.5f, palette::Ink);
    c.FillRoundRect(8.8f, 0.8f, 12.4f, 8.4f, 1, palette::Stone);
    c.FillRect(8.8f, 7.4f, 12.4f, 1.8f, palette::Light);  // the edge
    c.FillCircle(11, 3, 0.9f, palette::Ink);             // its rivet hole
}

// ---- the orc chief: darker, scarred and war-painted, a horned helmet,
// spiked iron plate, a great axe.

constexpr Rgba kChiefSkin = Hex(0x557a30);
constexpr Rgba kChiefDark = Hex(0x385420);
constexpr Rgba kPlate = Hex(0x585866);
constexpr Rgba kPlateLight = Hex(0x82829a);
constexpr Rgba kHorn = Hex(0xe8dcc0);

void OrcChiefHead(Canvas& c) {
    OrcFace(c, kChiefSkin, kChiefDark, 4);
    c.Line(12, 9.5f, 13, 12.5f, 1, palette::Warning);  // war paint
    c.Line(14.5f, 10.5f, 15, 12.5f, 1, palette::Warning);
    c.Line(7, 6, 10, 10, 0.6f, kChiefDark);               // a scar
    c.FillCircle(3.2f, 9.4f, 0.9f, palette::Gold);        // the ear ring
}

void OrcChiefHelmet(Canvas& c) {
    // Horns sweep up from both sides of an iron dome.
    c.FillPolygon({{4, 9}, {1, 5}, {0.5f, 0.5f}, {3, 3.5f}, {6.5f, 6.5f}}, palette::Ink);
    c.FillPolygon({{4.2f, 8}, {1.8f, 4.8f}, {1.5f, 2}, {3.2f, 4.2f}, {6, 6.8f}}, kHorn);
    c.FillPolygon({{20, 9}, {23, 5}, {23.5f, 0.5f}, {21, 3.5f}, {17.5f, 6.5f}}, palette::Ink);
    c.FillPolygon({{19.8f, 8}, {22.2f, 4.8f}, {22.5f, 2}, {20.8f, 4.2f}, {18, 6.8f}}, kHorn);
    c.FillEllipse(12, 9, 8.5f, 6.5f, palette::Ink);
    c.FillEllipse(12, 9, 7.6f, 5.6f, kPlate);
    c.FillRect(3, 10.5f, 18, 3.5f, palette::Ink);
    c.FillRect(3.8f, 11.1f, 16.4f, 2.2f, kPlateLight);
    c.FillPolygon({{11, 3.5f}, {12, 0}, {13, 3.5f}}, palette::Ink);  // the crest spike
}

void OrcChiefBody(Canvas& c) {
    c.FillRoundRect(0.5f, 2, 21, 17.5f, 5, palette::Ink);
    c.FillRoundRect(1.5f, 3, 19, 15.5f, 4.2f, kPlate);
    c.Line(4, 6, 18, 6, 0.8f, kPlateLight);
    c.Line(4, 9.5f, 18, 9.5f, 0.8f, kPlateLight);
    // The spiked pauldron over the shoulder.
    c.FillEllipse(7, 4.5f, 6.5f, 4.5f, palette::Ink);
    c.FillEllipse(7, 4.5f, 5.6f, 3.6f, kPlateLight);
    for (float x : {3.0f, 7.0f, 11.0f}) c.FillPolygon({{x - 1.2f, 2}, {x, -0.5f}, {x + 1.2f, 2}}, palette::Ink);
    c.FillRect(1.5f, 13, 19, 2.4f, Hex(0x8a2020));  // the red sash
    c.FillCircle(14.5f, 16.2f, 2.2f, palette::Ink);  // a skull trophy on it
    c.FillCircle(14.5f, 16.2f, 1.6f, kHorn);
    c.FillCircle(15.2f, 16, 0.5f, palette::Ink);
}

void OrcChiefArm(Canvas& c) {
    c.FillRoundRect(0, 0.5f, 14, 7, 3.5f, palette::Ink);
    c.FillRoundRect(0.9f, 1.4f, 12.2f, 5.2f, 2.6f, kChiefSkin);
    c.FillRoundRect(6.5f, 0.5f, 5.5f, 7, 1.2f, palette::Ink);  // the spiked vambrace
    c.FillRoundRect(7.2f, 1.2f, 4.1f, 5.6f, 0.8f, kPlate);
    c.FillPolygon({{8, 0.8f}, {9.2f, 0}, {10.4f, 0.8f}}, kPlateLight);
}

void OrcChiefLeg(Canvas& c) {
    Bar(c, 0, 0.5f, 17, 7, kLeatherDark);
    c.FillRoundRect(5, 0, 5, 8, 1.4f, palette::Ink);  // the knee plate
    c.FillRoundRect(5.7f, 0.7f, 3.6f, 6.6f, 1, kPlate);
    c.FillRoundRect(11.5f, 0, 5.5f, 8, 1.6f, palette::Ink);  // the iron-shod boot
    c.FillRoundRect(12.1f, 0.6f, 4.3f, 6.8f, 1.2f, kPlateLight);
}

void OrcChiefAxe(Canvas& c) {
    Grip(c, 22, 3, palette::WoodDark);
    // Two crescent blades on both sides of the haft's end.
    c.FillPolygon({{17, 7}, {19, 1}, {24, 0}, {22.5f, 4}, {22.5f, 12}, {24, 16}, {19, 15}, {17, 9}}, palette::Ink);
    c.FillPolygon({{18, 7}, {19.6f, 1.8f}, {22.8f, 1.2f}, {21.7f, 4.2f}, {21.7f, 11.8f}, {22.8f, 14.8f}, {19.6f, 14.2f},
                   {18, 9}},
                  kPlateLight);
    c.Line(22.4f, 2, 22.4f, 14, 0.7f, palette::Light);  // the edges
    c.FillRect(23, 6.5f, 3, 3, palette::Ink);           // the spike at its end
}

// ---- the orc's bones: heavy and greyed green, a tusked skull, a broken
// horned helmet, a rusty cleaver.

constexpr Rgba kOrcBone = Hex(0xc8c8a6);
constexpr Rgba kOrcBoneShade = Hex(0x909a78);
constexpr Rgba kOrcGlow = Hex(0x90f070);

void OrcBonesSkull(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 15, 12, 5, palette::Ink);
    c.FillRoundRect(1.4f, 1.4f, 13.2f, 10.2f, 4.2f, kOrcBone);
    c.FillRoundRect(5, 9, 10.5f, 5.5f, 1.8f, palette::Ink);  // the heavy jaw, facing right
    c.FillRoundRect(5.8f, 9.8f, 8.9f, 3.9f, 1.2f, kOrcBone);
    c.FillPolygon({{7, 10}, {8.2f, 10}, {7.6f, 6.8f}}, Hex(0xf0e8d0));  // the tusks
    c.FillPolygon({{12.4f, 10}, {13.6f, 10}, {13, 6.8f}}, Hex(0xf0e8d0));
    c.FillEllipse(10.8f, 5.6f, 1.9f, 1.8f, palette::Ink);
    c.FillCircle(11, 5.6f, 0.7f, kOrcGlow);
    c.FillEllipse(5.6f, 5.6f, 1.6f, 1.6f, palette::Ink);
    c.FillCircle(5.8f, 5.6f, 0.5f, kOrcGlow);
    c.Line(2.5f, 3, 4.5f, 4.5f, 0.5f, kOrcBoneShade);
}

void OrcBonesHelmet(Canvas& c) {
    c.FillPolygon({{3, 8}, {0.5f, 4}, {0.5f, 0.5f}, {2.5f, 2.5f}, {5.5f, 5.5f}}, palette::Ink);  // the whole horn
    c.FillPolygon({{3.2f, 7}, {1.3f, 3.8f}, {1.3f, 1.8f}, {2.7f, 3.2f}, {5, 5.7f}}, Hex(0xd0c4a4));
    c.FillPolygon({{16, 6.5f}, {18.5f, 4}, {19, 5.5f}, {17.5f, 7.5f}}, palette::Ink);  // the broken one
    c.FillEllipse(10, 8, 7.5f, 5.5f, palette::Ink);
    c.FillEllipse(10, 8, 6.6f, 4.6f, Hex(0x6a5a50));
    c.FillRect(2.5f, 9, 15, 3, palette::Ink);
    c.FillRect(3.2f, 9.6f, 13.6f, 1.8f, kRust);
    c.FillCircle(7, 6, 1, kRust);
    c.Line(12, 3.5f, 13.5f, 7, 0.6f, palette::Ink);  // a crack
}

void OrcBonesRibs(Canvas& c) {
    c.FillRoundRect(7.5f, 0, 3, 18, 1.2f, palette::Ink);  // the spine
    c.FillRect(8.2f, 0.5f, 1.6f, 17, kOrcBone);
    for (int i = 0; i < 4; ++i) {
        const float y = 2 + 3.3f * i;
        c.Line(1, y + 1.5f, 17, y + 1.5f, 2.6f, palette::Ink);
        c.Line(1.6f, y + 1.5f, 16.4f, y + 1.5f, 1.4f, kOrcBone);
    }
    c.FillPolygon({{3, 14.5f}, {15, 14.5f}, {14, 18}, {11, 16.5f}, {8, 18}, {5, 16.5f}, {3, 18}},
                  Hex(0x5a4a3a));  // the rag of a kilt
    c.FillRect(3, 14, 12, 1.4f, kRust);
}

void OrcBonesLimb(Canvas& c) { BoneBar(c, kOrcBone, 3); }

void OrcBonesCleaver(Canvas& c) {
    Grip(c, 9, 3, palette::WoodDark);
    c.FillPolygon({{8, 0}, {22, 0}, {22, 10}, {15, 10}, {14, 8}, {12.5f, 10}, {8, 10}}, palette::Ink);
    c.FillPolygon({{8.8f, 0.8f}, {21.2f, 0.8f}, {21.2f, 9.2f}, {15.4f, 9.2f}, {14, 7}, {12.3f, 9.2f}, {8.8f, 9.2f}},
                  kRust);
    c.FillCircle(12, 3, 1.1f, Shade(kRust, -0.3f));
    c.FillCircle(18, 5, 1.4f, Shade(kRust, 0.2f));
}

// ---- the dragon guard: red scales and a bronze belly, horns swept back,
// folded wings and a tail.

constexpr Rgba kScale = Hex(0xa8382a);
constexpr Rgba kScaleDark = Hex(0x6e2018);
constexpr Rgba kBelly = Hex(0xd8a050);
constexpr Rgba kMembrane = Hex(0x5a1c18);
constexpr Rgba kDragonEye = Hex(0xffd030);

void Scales(Canvas& c, float x0, float y0, float x1, float y1, float step) {
    for (float y = y0; y <= y1; y += step)
        for (float x = x0 + (static_cast<int>((y - y0) / step) % 2) * step / 2; x <= x1; x += step)
            c.FillCircle(x, y, 0.45f, kScaleDark);
}

void DragonGuardHead(Canvas& c) {
    // Horns swept back behind the crown.
    c.FillPolygon({{6, 5}, {0.5f, 0.5f}, {3, 4.5f}, {4, 7}}, palette::Ink);
    c.FillPolygon({{5.6f, 5.2f}, {1.8f, 1.8f}, {3.4f, 4.8f}, {4.2f, 6.3f}}, kHorn);
    c.FillPolygon({{9, 4}, {5, 0}, {6.5f, 3.5f}}, palette::Ink);
    c.FillPolygon({{8.5f, 3.9f}, {5.8f, 1.2f}, {6.8f, 3.4f}}, kHorn);
    // The skull and the long snout to the right.
    c.FillEllipse(7, 9, 6.5f, 6, palette::Ink);
    c.FillRoundRect(7, 7, 11, 7, 3, palette::Ink);
    c.FillEllipse(7, 9, 5.6f, 5.1f, kScale);
    c.FillRoundRect(7.5f, 7.8f, 9.8f, 5.4f, 2.5f, kScale);
    c.FillRoundRect(8, 11.5f, 9.5f, 1.8f, 0.8f, kBelly);  // the pale jaw
    c.Line(9, 11.5f, 17, 11.5f, 0.6f, palette::Ink);
    for (float x : {11.0f, 13.5f, 16.0f}) c.FillPolygon({{x, 11.4f}, {x + 0.6f, 12.6f}, {x + 1.2f, 11.4f}}, palette::Light);
    c.FillCircle(16, 8.6f, 0.6f, palette::Ink);  // nostril
    c.FillEllipse(9.5f, 7.6f, 1.6f, 1.3f, palette::Ink);
    c.FillEllipse(9.6f, 7.6f, 1.1f, 0.8f, kDragonEye);
    c.Line(9.7f, 6.9f, 9.7f, 8.3f, 0.4f, palette::Ink);  // the slit pupil
    Scales(c, 3, 8, 8, 12, 2);
}

void DragonGuardTorso(Canvas& c) {
    c.FillRoundRect(0.5f, 0.5f, 15, 19, 4, palette::Ink);
    c.FillRoundRect(1.5f, 1.5f, 13, 17, 3.2f, kScale);
    Scales(c, 3, 3, 7, 17, 2.2f);
    for (int i = 0; i < 6; ++i) {  // belly plates on its front
        const float y = 2.5f + 2.6f * i;
        c.FillRoundRect(7.5f, y, 6.5f, 2.2f, 1, kBelly);
        c.Line(8, y + 2.1f, 13.5f, y + 2.1f, 0.4f, Shade(kBelly, -0.4f));
    }
    c.Line(2, 2, 14, 7, 1.6f, palette::GoldDark);  // a bronze baldric
}

void DragonGuardWings(Canvas& c) {
    // Folded: the arm of the wing down the back, three fingers spreading
    // the membrane, its edge scalloped between them.
    c.FillPolygon({{24, 1}, {26, 4}, {19, 27}, {15.5f, 23}, {11, 27.5f}, {7.5f, 22}, {2, 25}, {8, 9}, {16, 2}},
                  palette::Ink);
    c.FillPolygon({{23.5f, 2.2f}, {24.6f, 4.2f}, {18.6f, 25.5f}, {15.5f, 21.6f}, {11, 26}, {7.6f, 20.6f}, {3.4f, 22.8f},
                   {8.8f, 9.4f}, {16.2f, 3}},
                  kMembrane);
    c.Line(24, 2.5f, 18.6f, 25, 1.4f, kScale);  // the fingers
    c.Line(23, 3, 11, 25.5f, 1.1f, kScale);
    c.Line(22, 3, 3.6f, 22.5f, 1.1f, kScale);
    c.FillCircle(24, 2.6f, 1.6f, kScale);  // the wing's wrist, a claw on it
    c.FillPolygon({{24, 1}, {25.6f, -0.2f}, {25, 2}}, kHorn);
}

void DragonGuardTail(Canvas& c) {
    c.FillPolygon({{0, 0.5f}, {20, 4}, {0, 7.5f}}, palette::Ink);
    c.FillPolygon({{0.8f, 1.5f}, {18, 4}, {0.8f, 6.5f}}, kScale);
    c.FillPolygon({{0.8f, 5}, {14, 4.4f}, {0.8f, 6.5f}}, kBelly);
    for (float x : {2.0f, 6.5f, 11.0f}) c.FillPolygon({{x, 1.6f + x * 0.15f}, {x + 1.5f, 0}, {x + 3, 2.2f + x * 0.15f}}, palette::Ink);
}

void DragonGuardArm(Canvas& c) {
    Bar(c, 0, 0.3f, 14, 5.4f, kScale);
    Scales(c, 2, 2.2f, 11, 4, 1.8f);
    c.FillRect(8, 0.8f, 2.4f, 4.4f, palette::GoldDark);  // a bronze band
}

void DragonGuardLeg(Canvas& c) {
    Bar(c, 0, 0.5f, 17, 6, kScale);
    Scales(c, 2, 2.4f, 14, 4.6f, 2);
    c.FillRoundRect(14, 0, 5, 7, 2, palette::Ink);  // the foot and its talons
    c.FillRoundRect(14.6f, 0.6f, 3.8f, 5.8f, 1.6f, kScaleDark);
    for (float y : {1.0f, 3.5f, 6.0f}) c.FillPolygon({{18, y - 0.7f}, {20, y}, {18, y + 0.7f}}, kHorn);
}

void DragonGuardClaw(Canvas& c) {
    c.FillEllipse(3, 3, 3, 2.6f, palette::Ink);
    c.FillEllipse(3, 3, 2.2f, 1.8f, kScale);
    c.FillPolygon({{5, 1}, {8, 0.5f}, {5.5f, 2.2f}}, kHorn);
    c.FillPolygon({{5, 3}, {8, 3}, {5.5f, 4}}, kHorn);
    c.FillPolygon({{5, 4.8f}, {8, 5.5f}, {5.5f, 5.8f}}, kHorn);
}

// ---- the pages, as each ".atlas" lists them ---------------------------------

constexpr Part kSkeletonBossParts[] = {
    {"skull", 0, 0, 16, 16, BossSkull},   {"crown", 18, 0, 18, 10, BossCrown}, {"ribs", 38, 0, 18, 20, BossRibs},
    {"cape", 0, 22, 20, 28, BossCape},    {"arm", 22, 22, 14, 6, BossBone},    {"leg", 38, 22, 20, 7, BossShin},
    {"greatsword", 0, 52, 30, 8, BossGreatsword},
};
constexpr Part kMummyParts[] = {
    {"head", 0, 0, 14, 15, MummyHead}, {"body", 16, 0, 16, 20, MummyBody},    {"arm", 34, 0, 14, 6, MummyArm},
    {"leg", 0, 22, 20, 7, MummyLeg},   {"strip", 22, 22, 6, 14, MummyStrip},
};
constexpr Part kMummyBossParts[] = {
    {"head", 0, 0, 14, 15, MummyKingHead}, {"headdress", 16, 0, 20, 22, MummyKingHeaddress},
    {"body", 38, 0, 18, 20, MummyKingBody}, {"arm", 0, 24, 14, 6, MummyKingArm},
    {"leg", 16, 24, 20, 7, MummyKingLeg},  {"crook", 0, 33, 28, 8, MummyKingCrook},
};
constexpr Part kZombieWardenParts[] = {
    {"head", 0, 0, 16, 16, WardenHead}, {"body", 18, 0, 16, 20, WardenBody},     {"arm", 36, 0, 14, 6, WardenArm},
    {"leg", 0, 22, 20, 7, WardenLeg},   {"sword", 22, 22, 24, 6, WardenSword},
};
constexpr Part kGreenGoblinParts[] = {
    {"head", 0, 0, 18, 16, GreenGoblinHead}, {"body", 20, 0, 14, 14, GreenGoblinBody},
    {"arm", 36, 0, 10, 5, GreenGoblinArm},   {"leg", 48, 0, 12, 6, GreenGoblinLeg},
    {"club", 0, 18, 18, 8, GreenGoblinClub},
};
constexpr Part kOrcParts[] = {
    {"head", 0, 0, 20, 18, OrcHead}, {"body", 22, 0, 20, 18, OrcBody},           {"arm", 44, 0, 14, 7, OrcArm},
    {"leg", 0, 20, 17, 8, OrcLeg},   {"cleaver", 19, 20, 22, 10, OrcCleaver},
};
constexpr Part kOrcChiefParts[] = {
    {"head", 0, 0, 20, 18, OrcChiefHead}, {"helmet", 22, 0, 24, 14, OrcChiefHelmet},
    {"body", 0, 20, 22, 20, OrcChiefBody}, {"arm", 24, 20, 14, 8, OrcChiefArm},
    {"leg", 40, 20, 17, 8, OrcChiefLeg},  {"axe", 0, 42, 26, 16, OrcChiefAxe},
};
constexpr Part kOrcBonesParts[] = {
    {"skull", 0, 0, 16, 15, OrcBonesSkull}, {"helmet", 18, 0, 20, 12, OrcBonesHelmet},
    {"ribs", 40, 0, 18, 18, OrcBonesRibs},  {"arm", 0, 20, 14, 7, OrcBonesLimb},
    {"leg", 16, 20, 20, 7, OrcBonesLimb},   {"cleaver", 38, 20, 22, 10, OrcBonesCleaver},
};
constexpr Part kDragonGuardParts[] = {
    {"head", 0, 0, 18, 16, DragonGuardHead}, {"torso", 20, 0, 16, 20, DragonGuardTorso},
    {"wings", 38, 0, 26, 28, DragonGuardWings}, {"tail", 0, 30, 20, 8, DragonGuardTail},
    {"arm", 22, 30, 14, 6, DragonGuardArm},  {"leg", 38, 30, 20, 7, DragonGuardLeg},
    {"claw", 0, 40, 8, 6, DragonGuardClaw},
};

// ---- the portraits ----------------------------------------------------------

constexpr Placed kSkeletonBossPose[] = {
    {BossCape, 20, 28, -13, -40, 1, 0, 0, 1, 0xffffff},
    {BossBone, 14, 6, 1, -37, 0, 1, -1, 0, 0xc8c8c8},
    {BossShin, 20, 7, 0.5f, -20, 0, 1, -1, 0, 0xc8c8c8},
    {BossShin, 20, 7, 6.5f, -20, 0, 1, -1, 0, 0xffffff},
    {BossRibs, 18, 20, -9, -41, 1, 0, 0, 1, 0xffffff},
    {BossSkull, 16, 16, -6, -55, 1, 0, 0, 1, 0xffffff},
    {BossCrown, 18, 10, -7, -60, 1, 0, 0, 1, 0xffffff},
    {BossGreatsword, 30, 8, -2, -28, 1, 0, 0, 1, 0xffffff},
    {BossBone, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kMummyPose[] = {
    {MummyArm, 14, 6, 1, -37, 0, 1, -1, 0, 0xb4b4b4},   {MummyLeg, 20, 7, 0.5f, -20, 0, 1, -1, 0, 0xb4b4b4},
    {MummyLeg, 20, 7, 6.5f, -20, 0, 1, -1, 0, 0xffffff}, {MummyBody, 16, 20, -8, -41, 1, 0, 0, 1, 0xffffff},
    {MummyHead, 14, 15, -5, -54.5f, 1, 0, 0, 1, 0xffffff}, {MummyStrip, 6, 14, -1, -26, 1, 0, 0, 1, 0xffffff},
    {MummyArm, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kMummyBossPose[] = {
    {MummyKingArm, 14, 6, 1, -37, 0, 1, -1, 0, 0xb4b4b4},
    {MummyKingLeg, 20, 7, 0.5f, -20, 0, 1, -1, 0, 0xb4b4b4},
    {MummyKingHeaddress, 20, 22, -9, -57, 1, 0, 0, 1, 0xffffff},
    {MummyKingLeg, 20, 7, 6.5f, -20, 0, 1, -1, 0, 0xffffff},
    {MummyKingBody, 18, 20, -9, -41, 1, 0, 0, 1, 0xffffff},
    {MummyKingHead, 14, 15, -5, -54.5f, 1, 0, 0, 1, 0xffffff},
    {MummyKingCrook, 28, 8, -3, -28, 1, 0, 0, 1, 0xffffff},
    {MummyKingArm, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kZombieWardenPose[] = {
    {WardenArm, 14, 6, 1, -37, 0, 1, -1, 0, 0xb4b4b4},   {WardenLeg, 20, 7, 0.5f, -20, 0, 1, -1, 0, 0xb4b4b4},
    {WardenLeg, 20, 7, 6.5f, -20, 0, 1, -1, 0, 0xffffff}, {WardenBody, 16, 20, -8, -41, 1, 0, 0, 1, 0xffffff},
    {WardenHead, 16, 16, -6, -56, 1, 0, 0, 1, 0xffffff},  {WardenSword, 24, 6, -1, -27, 1, 0, 0, 1, 0xffffff},
    {WardenArm, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kGreenGoblinPose[] = {
    {GreenGoblinArm, 10, 5, 0.5f, -25, 0, 1, -1, 0, 0xb4b4b4},
    {GreenGoblinLeg, 12, 6, 0, -13, 0, 1, -1, 0, 0xb4b4b4},
    {GreenGoblinLeg, 12, 6, 6, -13, 0, 1, -1, 0, 0xffffff},
    {GreenGoblinBody, 14, 14, -7, -27, 1, 0, 0, 1, 0xffffff},
    {GreenGoblinHead, 18, 16, -6, -39, 1, 0, 0, 1, 0xffffff},
    {GreenGoblinClub, 18, 8, -2, -19, 1, 0, 0, 1, 0xffffff},
    {GreenGoblinArm, 10, 5, 4.5f, -25, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kOrcPose[] = {
    {OrcArm, 14, 7, 0.9f, -32.2f, 0, 1, -1, 0, 0xb4b4b4},   {OrcLeg, 17, 8, 0.1f, -17.4f, 0, 1, -1, 0, 0xb4b4b4},
    {OrcLeg, 17, 8, 7.9f, -17.4f, 0, 1, -1, 0, 0xffffff},   {OrcBody, 20, 18, -10, -35.2f, 1, 0, 0, 1, 0xffffff},
    {OrcHead, 20, 18, -6.7f, -48.5f, 1, 0, 0, 1, 0xffffff}, {OrcCleaver, 22, 10, -2.4f, -23.5f, 1, 0, 0, 1, 0xffffff},
    {OrcArm, 14, 7, 6.1f, -32.2f, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kOrcChiefPose[] = {
    {OrcChiefArm, 14, 8, 1.4f, -32.2f, 0, 1, -1, 0, 0xb4b4b4},
    {OrcChiefLeg, 17, 8, 0.1f, -17.4f, 0, 1, -1, 0, 0xb4b4b4},
    {OrcChiefLeg, 17, 8, 7.9f, -17.4f, 0, 1, -1, 0, 0xffffff},
    {OrcChiefBody, 22, 20, -11, -36.2f, 1, 0, 0, 1, 0xffffff},
    {OrcChiefHead, 20, 18, -6.7f, -48.5f, 1, 0, 0, 1, 0xffffff},
    {OrcChiefHelmet, 24, 14, -8.7f, -53.5f, 1, 0, 0, 1, 0xffffff},
    {OrcChiefAxe, 26, 16, -2.4f, -26.5f, 1, 0, 0, 1, 0xffffff},
    {OrcChiefArm, 14, 8, 6.6f, -32.2f, 0, 1, -1, 0, 0xffffff},
};
constexpr Placed kDragonGuardPose[] = {
    {DragonGuardWings, 26, 28, -18, -46, 1, 0, 0, 1, 0xffffff},
    {DragonGuardTail, 20, 8, -1.13f, -19.04f, -0.87f, 0.5f, -0.5f, -0.87f, 0xffffff},
    {DragonGuardArm, 14, 6, 1, -37, 0, 1, -1, 0, 0xb4b4b4},
    {DragonGuardLeg, 20, 7, 0.5f, -20, 0, 1, -1, 0, 0xb4b4b4},
    {DragonGuardLeg, 20, 7, 6.5f, -20, 0, 1, -1, 0, 0xffffff},
    {DragonGuardTorso, 16, 20, -8, -41, 1, 0, 0, 1, 0xffffff},
    {DragonGuardHead, 18, 16, -5, -55, 1, 0, 0, 1, 0xffffff},
    {DragonGuardArm, 14, 6, 5, -37, 0, 1, -1, 0, 0xffffff},
    {DragonGuardClaw, 8, 6, 5, -26, 0, 1, -1, 0, 0xffffff},
};

// Where each lives, as the portrait's backdrop.
constexpr Rgba kPyramidDusk = Hex(0x8a6a44);
constexpr Rgba kBiomeNight = Hex(0x3a3a5a);
constexpr Rgba kAltarCave = Hex(0x4a5a34);
constexpr Rgba kDragonEmber = Hex(0x6a3020);

// The bestiary counts the chief as an orc: one picture shows both.
void OrcsPortrait(Canvas& c) { PortraitPair(c, kOrcChiefPose, kOrcPose, kAltarCave); }

}  // namespace

std::vector<Drawing> MonsterDrawings() {
    std::vector<Drawing> list;
    AddSkeleton(list, "anim/skeleton_boss/", kSkeletonBossParts, 64, 64, PageOf<kSkeletonBossParts>);
    AddSkeleton(list, "anim/mummy/", kMummyParts, 64, 48, PageOf<kMummyParts>);
    AddSkeleton(list, "anim/mummy_boss/", kMummyBossParts, 64, 64, PageOf<kMummyBossParts>);
    AddSkeleton(list, "anim/zombie_boost/", kZombieWardenParts, 64, 32, PageOf<kZombieWardenParts>);
    AddSkeleton(list, "anim/cave_goblin_green/", kGreenGoblinParts, 64, 32, PageOf<kGreenGoblinParts>);
    AddSkeleton(list, "anim/orc/", kOrcParts, 64, 64, PageOf<kOrcParts>);
    AddSkeleton(list, "anim/orc_boss/", kOrcChiefParts, 64, 64, PageOf<kOrcChiefParts>);
    AddSkeleton(list, "anim/orc_skeleton/", kOrcBonesParts, 64, 64, PageOf<kOrcBonesParts>);
    AddSkeleton(list, "anim/dragon_guard/", kDragonGuardParts, 64, 64, PageOf<kDragonGuardParts>);
    const PortraitEntry portraits[] = {
        {"gfx/ui/beastiary/skeleton_boss", PortraitOf<kSkeletonBossPose, kPyramidDusk>},
        {"gfx/ui/beastiary/mummy", PortraitOf<kMummyPose, kPyramidDusk>},
        {"gfx/ui/beastiary/mummy_boss", PortraitOf<kMummyBossPose, kPyramidDusk>},
        {"gfx/ui/beastiary/zombie_boost", PortraitOf<kZombieWardenPose, kBiomeNight>},
        {"gfx/ui/beastiary/cave_goblin_green", PortraitOf<kGreenGoblinPose, kAltarCave>},
        {"gfx/ui/beastiary/orc", OrcsPortrait},
        {"gfx/ui/beastiary/dragon_guard", PortraitOf<kDragonGuardPose, kDragonEmber>},
    };
    AddPortraits(list, portraits);
    return list;
}

}  // namespace assets
