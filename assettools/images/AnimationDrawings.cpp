// Strips of the frame animations in "data/animations.xml": frames side by
// side, one cell each, with the masks drawn in white for the game to tint.

#include <cmath>

#include "Drawing.h"
#include "Noise.h"

namespace assets {
namespace {

constexpr float kB = static_cast<float>(kBlockSize);
constexpr float kPi = 3.14159265f;

// A crystal on a rock foot, its facet light moving along with the frame.
void CrystalShape(Canvas& c, float left, Rgba body, Rgba facet, int frame) {
    // The foot is painted first so that the three crystals cover its middle.
    c.FillEllipse(left + kB / 2, kB - 5, 14, 5, palette::RockDark);
    c.FillPolygon({{left + 12, kB - 6}, {left + 20, 4}, {left + 28, kB - 6}}, body);
    c.FillPolygon({{left + 6, kB - 6}, {left + 11, 16}, {left + 16, kB - 6}}, body);
    c.FillPolygon({{left + 25, kB - 6}, {left + 31, 20}, {left + 35, kB - 6}}, body);
    // Frames 0 to 3 give 8, 14, 20 and 26, so the facet slides down the middle crystal; its top
    // corner starts at 4, right on the tip.
    const float shine = 8.0f + 6.0f * frame;
    c.FillPolygon({{left + 17, shine}, {left + 20, shine - 4}, {left + 22, shine + 6}, {left + 18, shine + 8}}, facet);
}

void Crystal(Canvas& c) {
    for (int frame = 0; frame < 4; ++frame)
        CrystalShape(c, frame * kB, palette::Crystal, palette::Light, frame);
}

// The silhouette of the crystal, white where the tint goes.
void CrystalMask(Canvas& c) {
    // The four frames are identical because only the facet moves in Crystal, and the outline stays
    // put.
    for (int frame = 0; frame < 4; ++frame) {
        const float left = frame * kB;
        // Each triangle is the matching one of CrystalShape grown by 2 at the sides and base and
        // by 3 at the tip; keep the two in step when moving a crystal.
        c.FillPolygon({{left + 10, kB - 4}, {left + 20, 1}, {left + 30, kB - 4}}, palette::White);
        c.FillPolygon({{left + 4, kB - 4}, {left + 11, 13}, {left + 18, kB - 4}}, palette::White);
        c.FillPolygon({{left + 23, kB - 4}, {left + 31, 17}, {left + 37, kB - 4}}, palette::White);
    }
}

// A four-pointed spark, small then large.
void Spark(Canvas& c) {
    // A cell here is half a block square, so a quarter block is its centre: the sparks sit at kB /
    // 4 and 3 * kB / 4 across.
    const float half = kB / 4;
    for (int frame = 0; frame < 2; ++frame) {
        const float cx = frame * kB / 2 + half;
        const float r = frame == 0 ? 5.0f : 9.0f;
        c.FillPolygon({{cx, half - r}, {cx + 2, half}, {cx, half + r}, {cx - 2, half}}, palette::Light);
        c.FillPolygon({{cx - r, half}, {cx, half - 2}, {cx + r, half}, {cx, half + 2}}, palette::Light);
        c.FillCircle(cx, half, 2, palette::White);
    }
}

// A beetle nest mound that cracks, bursts and sinks to a heap of crumbs.
void BeetleNestDie(Canvas& c) {
    for (int frame = 0; frame < 6; ++frame) {
        const float left = frame * kB;
        // Frames 0 to 2 keep the full height of 24; frames 3, 4 and 5 sink by 6, 12 and 18,
        // leaving 18, 12 and 6.
        const float sink = frame < 3 ? 0.0f : (frame - 2) * 6.0f;
        const float height = 24.0f - sink;
        // The centre drops by half of what the height loses, so the mound's bottom stays at kB - 2
        // while it sinks.
        c.FillEllipse(left + kB / 2, kB - height / 2 - 2, 16 - sink / 3, height / 2, palette::Clay);
        c.FillEllipse(left + kB / 2, kB - height / 2 + 2, 12 - sink / 3, height / 3, palette::Earth);
        if (frame < 3) c.FillCircle(left + kB / 2, kB - height + 8, 3, palette::EarthDark);
        // A new sequence per frame keeps a frame's cracks and crumbs independent of how many
        // numbers earlier frames drew. Within a frame the crumbs follow the cracks, so changing
        // the crack count moves the crumbs too.
        Sequence random(200 + frame);
        // Frames 0 to 3 get 0, 2, 4 and 6 cracks; the last two have none.
        for (int crack = 0; crack < frame * 2 && frame < 4; ++crack) {
            const float x = left + random.Uniform(10, kB - 10);
            c.Line(x, kB - height + 4, x + random.Uniform(-4, 4), kB - 6, 1.2f, palette::EarthDark);
        }
        for (int crumb = 0; crumb < frame * 3; ++crumb) {
            // Angles up to half a turn keep the crumbs above the floor line, on a flattened arc
            // that widens from 8.5 in frame 1 to 18.5 in frame 5.
            const float angle = random.Uniform(0, kPi);
            const float reach = 6 + frame * 2.5f;
            c.FillCircle(left + kB / 2 + std::cos(angle) * reach, kB - 4 - std::sin(angle) * reach * 0.5f, 1.5f,
                         palette::Earth);
        }
    }
}

// The goblins' camp, each layer on the same 80 x 56 picture: the hide
// tent, an empty sack, a heap of loot and a goblin sitting on watch.
constexpr Rgba kHide = Hex(0x8a6a44);
constexpr Rgba kHideDark = Hex(0x5e4428);
constexpr Rgba kGoblin = Hex(0x6f9a3c);

// The slightly smaller hide over the ink triangle leaves a dark outline; the other camp layers get
// theirs the same way.
void CampTent(Canvas& c) {
    c.FillPolygon({{6, 54}, {34, 8}, {62, 54}}, palette::Ink);
    c.FillPolygon({{8.5f, 52.5f}, {34, 11}, {59.5f, 52.5f}}, kHide);
    c.FillPolygon({{26, 52.5f}, {34, 34}, {42, 52.5f}}, palette::Ink);
    c.FillRect(44, 30, 8, 7, Hex(0xa88458));
    // The two poles cross at (34, 11), the tip of the hide.
    c.Line(30, 8, 38, 14, 1.5f, palette::WoodDark);
    c.Line(38, 8, 30, 14, 1.5f, palette::WoodDark);
}
void CampEmpty(Canvas& c) {
    c.FillEllipse(70, 50, 7, 4, palette::Ink);
    c.FillEllipse(70, 49.5f, 6, 3, kHideDark);
}
// Shares its centre column with CampEmpty and is large enough to cover that sack completely when
// painted over it.
void CampFull(Canvas& c) {
    c.FillEllipse(70, 46, 9, 9, palette::Ink);
    c.FillEllipse(70, 46, 8, 8, kHide);
    c.FillCircle(66, 39, 2.5f, palette::Gold);
    c.FillCircle(72, 38, 2, palette::Crystal);
    c.FillRect(67, 36, 2, 4, palette::Rock);
    c.Line(62, 44, 78, 44, 1.0f, kHideDark);
}
// Sits across the tent's left slope, so the order in which the layers are stacked shows.
void CampGoblin(Canvas& c) {
    c.FillEllipse(14, 46, 6, 8, palette::Ink);
    c.FillEllipse(14, 46, 5, 7, kHideDark);
    c.FillCircle(14, 35, 5, palette::Ink);
    c.FillCircle(14, 35, 4, kGoblin);
    c.FillPolygon({{10, 34}, {5, 30}, {11, 32}}, kGoblin);
    c.FillPolygon({{18, 34}, {23, 30}, {17, 32}}, kGoblin);
    c.FillCircle(16, 35, 0.9f, palette::Ink);
}

}  // namespace

// Each strip's width must match the frame loop of its function: four cells for the crystal and its
// mask, two half cells for the spark, six for the nest.
std::vector<Drawing> AnimationDrawings() {
    return {
        {"gfx/animations/crystal", static_cast<int>(kB) * 4, static_cast<int>(kB), Drawing::Files, nullptr, Crystal},
        {"gfx/animations/crystal_mask", static_cast<int>(kB) * 4, static_cast<int>(kB), Drawing::Files, nullptr,
         CrystalMask},
        {"gfx/animations/crystal_spark", static_cast<int>(kB), static_cast<int>(kB) / 2, Drawing::Files, nullptr,
         Spark},
        {"gfx/animations/goblins_camp_tent", 80, 56, Drawing::Files, nullptr, CampTent},
        {"gfx/animations/goblins_camp_empty", 80, 56, Drawing::Files, nullptr, CampEmpty},
        {"gfx/animations/goblins_camp_full", 80, 56, Drawing::Files, nullptr, CampFull},
        {"gfx/animations/goblins_camp_goblin", 80, 56, Drawing::Files, nullptr, CampGoblin},
        {"gfx/animations/beetle_nest_die", static_cast<int>(kB) * 6, static_cast<int>(kB), Drawing::Files, nullptr,
         BeetleNestDie},
    };
}

}  // namespace assets
