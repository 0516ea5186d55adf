// The storage window's own pictures: the scroll slot of an item known only
// by its recipe (and its glow), the right and wrong marks of the crafting
// cells, the question mark of an unlearned recipe, the six tab pictures, the
// tab arrow and the small badges of the item slots.
#include <cmath>

#include "Drawing.h"
#include "Palette.h"

namespace assets {

namespace {

// The side comes from the width alone, so the entry must be square. At 64 units the rim colour
// fills the whole plate and the dark panel covers 4 to 60, which leaves a rim 4 units wide. The
// rim colour is all that tells the right mark from the wrong one.
void StorageFramedSlot(Canvas& c, Rgba rim) {
    const float s = c.LogicalWidth();
    c.FillRoundRect(0, 0, s, s, 6, rim);
    c.FillRoundRect(4, 4, s - 8, s - 8, 4, palette::PanelDark);
    // A half-transparent strip over the panel's top edge gives it depth. It has to follow the
    // panel, which would otherwise cover it.
    c.FillRect(5, 5, s - 10, 3, WithAlpha(palette::Ink, 0.45f));
}

// The frame has fixed margins, while the sheet is placed by fractions of the side. Both variants
// share every measure, so the scroll does not shift when one replaces the other.
void StorageScroll(Canvas& c, bool glow) {
    const float s = c.LogicalWidth();
    // The glow goes down first: the frame, inset by 3 units, then covers its middle and leaves
    // only a halo round the edge.
    if (glow) c.FillRoundRect(0, 0, s, s, 8, WithAlpha(palette::Accent, 0.5f));
    c.FillRoundRect(3, 3, s - 6, s - 6, 5, palette::PanelEdge);
    c.FillRoundRect(6, 6, s - 12, s - 12, 4, palette::PanelDark);
    // The rolled sheet: a pale body between two rolls.
    c.FillRect(s * 0.28f, s * 0.24f, s * 0.44f, s * 0.52f, palette::Sand);
    // The rolls are centred on the sheet's top and bottom edges (0.24 + 0.52 = 0.76). Their half
    // width of 0.26 exceeds the sheet's 0.22, so they stick out on both sides.
    c.FillEllipse(s * 0.5f, s * 0.24f, s * 0.26f, s * 0.07f, palette::Clay);
    c.FillEllipse(s * 0.5f, s * 0.76f, s * 0.26f, s * 0.07f, palette::Clay);
    for (int i = 0; i < 3; ++i)
        c.Line(s * 0.34f, s * (0.36f + 0.1f * i), s * 0.66f, s * (0.36f + 0.1f * i), 1.5f, palette::EarthDark);
}

void StorageQuestion(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), WithAlpha(palette::PanelDark, 0.8f));
    // The four strokes form one chain, each starting where the last one ended: (11, 11), (16, 7),
    // (21, 11), (16, 17), (16, 21). Move a joint in both strokes that share it, or the mark breaks
    // apart.
    c.Line(b(11), b(11), b(16), b(7), b(3), palette::Light);
    c.Line(b(16), b(7), b(21), b(11), b(3), palette::Light);
    c.Line(b(21), b(11), b(16), b(17), b(3), palette::Light);
    c.Line(b(16), b(17), b(16), b(21), b(3), palette::Light);
    c.FillCircle(b(16), b(26), b(2), palette::Light);
}

void StorageTabResources(Canvas& c) {
    Box b(c);
    c.FillEllipse(b(11), b(22), b(8), b(6), palette::Rock);
    c.FillEllipse(b(21), b(21), b(8), b(7), palette::Stone);
    c.FillEllipse(b(16), b(14), b(7), b(6), palette::Coal);
    c.FillCircle(b(18), b(12), b(2), palette::Gold);
}

void StorageTabHalfstuff(Canvas& c) {
    Box b(c);
    // The front face and the lighter top share the edge from (9, 12) to (23, 12), so the two must
    // be moved together.
    c.FillPolygon({b.P(4, 24), b.P(9, 12), b.P(23, 12), b.P(28, 24)}, palette::Iron);
    c.FillPolygon({b.P(9, 12), b.P(23, 12), b.P(21, 9), b.P(11, 9)}, palette::Light);
}

void StorageTabBlocks(Canvas& c) {
    Box b(c);
    c.FillRect(b(4), b(6), b(24), b(20), palette::Clay);
    c.Line(b(4), b(16), b(28), b(16), b(1.5f), palette::EarthDark);
    // The joint of the upper course stands at 16, and those of the lower at 10 and 22, so the
    // bricks are staggered.
    c.Line(b(16), b(6), b(16), b(16), b(1.5f), palette::EarthDark);
    c.Line(b(10), b(16), b(10), b(26), b(1.5f), palette::EarthDark);
    c.Line(b(22), b(16), b(22), b(26), b(1.5f), palette::EarthDark);
}

void StorageTabWeapon(Canvas& c) {
    Box b(c);
    // Blade and grip lie on one diagonal, where x + y = 32. The guard crosses it at a right angle
    // at (9, 23), and the grip comes last to cover the blade's lower end.
    c.Line(b(7), b(25), b(24), b(8), b(3.5f), palette::Stone);
    c.Line(b(6), b(20), b(12), b(26), b(3), palette::WoodDark);
    c.Line(b(4), b(28), b(8), b(24), b(3), palette::Wood);
}

void StorageTabFurniture(Canvas& c) {
    Box b(c);
    c.FillRect(b(8), b(4), b(4), b(24), palette::Wood);
    c.FillRect(b(8), b(16), b(16), b(4), palette::Wood);
    c.FillRect(b(20), b(16), b(4), b(12), palette::WoodDark);
}

void StorageTabFood(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(18), b(10), palette::Warning);
    c.FillCircle(b(12), b(14), b(3), WithAlpha(palette::Light, 0.5f));
    c.Line(b(16), b(8), b(18), b(3), b(2), palette::WoodDark);
    c.FillEllipse(b(21), b(6), b(4), b(2), palette::Grass);
}

void StorageTabArrow(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    // Width and height are used separately because this picture is not square: at 24 by 12 the tip
    // lies at (12, 0).
    c.FillPolygon({{0, h}, {w, h}, {w * 0.5f, 0}}, palette::Accent);
}

void StorageNewBadge(Canvas& c) {
    const float s = c.LogicalWidth();
    c.FillCircle(s / 2, s / 2, s / 2, palette::Warning);
    c.FillCircle(s / 2, s / 2, s / 2 - 2, Shade(palette::Warning, -0.15f));
}

void StorageBuildBadge(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Button);
    c.Line(b(9), b(23), b(19), b(13), b(3), palette::Wood);
    c.FillRect(b(15), b(7), b(10), b(6), palette::Stone);
}

void StorageInfinity(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    // Each loop is a light ellipse with a dark one painted on it; the hole is panel colour, not
    // transparent. At 20 by 12 the loops span 1 to 11 and 9 to 19, so they join in the middle, and
    // the second stops short of the first one's hole, which ends at 8.8.
    for (int side = 0; side < 2; ++side) {
        const float cx = side == 0 ? w * 0.3f : w * 0.7f;
        c.FillEllipse(cx, h / 2, w * 0.25f, h * 0.45f, palette::Light);
        c.FillEllipse(cx, h / 2, w * 0.14f, h * 0.22f, palette::PanelDark);
    }
}

void StorageMana(Canvas& c) {
    Box b(c);
    // The triangle's base is 18 units wide, the same as the circle's diameter, so the two merge
    // into one drop.
    c.FillPolygon({b.P(16, 3), b.P(25, 18), b.P(7, 18)}, palette::Crystal);
    c.FillCircle(b(16), b(20), b(9), palette::Crystal);
    c.FillCircle(b(13), b(19), b(3), WithAlpha(palette::Light, 0.6f));
}

// The two skeleton buttons of the crafting table: the plate, the icons and
// the lamp, and the atlas page "plate | icons | lamp_on lamp_off".
void StoragePlate(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(16), palette::Ink);
    c.FillCircle(b(16), b(16), b(15), palette::PanelEdge);
    c.FillCircle(b(16), b(16), b(13), palette::ButtonDark);
}
void StorageLampOn(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    // Both lamps use the same radii, so switching between them changes only the colour.
    c.FillCircle(b(16), b(16), b(12), palette::Accent);
}
void StorageLampOff(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    c.FillCircle(b(16), b(16), b(12), palette::Disabled);
}
void StorageAnvil(Canvas& c) {
    Box b(c);
    c.FillPolygon({b.P(5, 14), b.P(27, 14), b.P(23, 19), b.P(9, 19)}, palette::Stone);
    c.FillRect(b(12), b(19), b(8), b(5), palette::RockDark);
    c.FillRect(b(8), b(24), b(16), b(3), palette::RockDark);
    c.Line(b(18), b(11), b(26), b(3), b(2.5f), palette::Wood);
    // The hammer's head is painted after the handle and hides its lower end.
    c.FillRect(b(13), b(6), b(9), b(5), palette::Iron);
}
void StorageAnvilStruck(Canvas& c) {
    // The struck icon starts from the plain anvil, so the two stay aligned and only the sparks
    // differ.
    StorageAnvil(c);
    Box b(c);
    for (int i = 0; i < 5; ++i) {
        const float a = 0.6f + 0.5f * static_cast<float>(i);
        // Adding 3.1, nearly half a turn, makes the sparks run from left to right, and subtracting
        // the sine sends them upwards. The first, at 0.6, ends near (5.8, 6.4); the last, at 2.6,
        // near (26, 6.8).
        c.Line(b(16), b(12), b(16 + 12 * std::cos(a + 3.1f)), b(12 - 10 * std::sin(a)), b(1.2f), palette::Gold);
    }
}
// 1, 10 or 50 pips on a tally board.
template <int N>
void StorageTally(Canvas& c) {
    Box b(c);
    c.FillRoundRect(b(3), b(5), b(26), b(22), b(3), palette::Wood);
    // The pips suggest the amount and do not count it: 1 gives one pip, 10 gives four and 50 gives
    // nine.
    const int pips = N == 1 ? 1 : (N == 10 ? 4 : 9);
    for (int i = 0; i < pips; ++i) {
        // Pips fill rows of three, with columns at 9, 16 and 23 and rows at 10, 16 and 22. The
        // fourth pip (i = 3) thus starts the second row at (9, 16).
        const float x = 9.0f + static_cast<float>(i % 3) * 7.0f;
        const float y = 10.0f + static_cast<float>(i / 3) * 6.0f;
        // A single pip goes to the board's centre, not to the grid's first place.
        c.FillCircle(b(pips == 1 ? 16 : x), b(pips == 1 ? 16 : y), b(N == 50 ? 2.6f : 2.2f),
                     N == 50 ? palette::Gold : palette::Light);
    }
}
void StorageCraftPage(Canvas& c) {
    const struct {
        int x, y, size;
        void (*draw)(Canvas&);
    } parts[] = {{0, 0, 48, StoragePlate},
                 {48, 0, 32, StorageAnvil},
                 {80, 0, 32, StorageAnvilStruck},
                 {112, 0, 12, StorageLampOn},
                 {112, 12, 12, StorageLampOff}};
    for (const auto& part : parts) {
        // Each part gets a canvas of its own size because the drawing functions fit themselves to
        // the canvas they are given.
        Canvas picture(part.size, part.size, c.Scale());
        part.draw(picture);
        // Places are in logical units and Paste is given scaled ones: at scale 2 the anvil's 48
        // becomes 96.
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}
// Works like StorageCraftPage, but the third icon pushes the lamps on to 144, so they end at 156
// on a page 160 wide.
void StorageAmountPage(Canvas& c) {
    const struct {
        int x, y, size;
        void (*draw)(Canvas&);
    } parts[] = {{0, 0, 48, StoragePlate},       {48, 0, 32, StorageTally<1>}, {80, 0, 32, StorageTally<10>},
                 {112, 0, 32, StorageTally<50>}, {144, 0, 12, StorageLampOn},  {144, 12, 12, StorageLampOff}};
    for (const auto& part : parts) {
        Canvas picture(part.size, part.size, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

}  // namespace

// Skeleton parts appear both alone and on their page, drawn by the same functions. Their sizes are
// written here and again in the page tables, so change both together. The captureless lambdas only
// fix the extra argument of a shared drawing.
std::vector<Drawing> StorageDrawings() {
    return {
        {"anim/rodad_button/plate", 48, 48, Drawing::Plain, nullptr, StoragePlate},
        {"anim/rodad_button/icon", 32, 32, Drawing::Plain, nullptr, StorageAnvil},
        {"anim/rodad_button/icon_alt", 32, 32, Drawing::Plain, nullptr, StorageAnvilStruck},
        {"anim/rodad_button/lamp_on", 12, 12, Drawing::Plain, nullptr, StorageLampOn},
        {"anim/rodad_button/lamp_off", 12, 12, Drawing::Plain, nullptr, StorageLampOff},
        {"anim/rodad_button/rodad_button", 128, 48, Drawing::Plain, nullptr, StorageCraftPage},
        {"anim/rodad_table/plate", 48, 48, Drawing::Plain, nullptr, StoragePlate},
        {"anim/rodad_table/icon_1", 32, 32, Drawing::Plain, nullptr, StorageTally<1>},
        {"anim/rodad_table/icon_10", 32, 32, Drawing::Plain, nullptr, StorageTally<10>},
        {"anim/rodad_table/icon_50", 32, 32, Drawing::Plain, nullptr, StorageTally<50>},
        {"anim/rodad_table/lamp_on", 12, 12, Drawing::Plain, nullptr, StorageLampOn},
        {"anim/rodad_table/lamp_off", 12, 12, Drawing::Plain, nullptr, StorageLampOff},
        {"anim/rodad_table/rodad_table", 160, 48, Drawing::Plain, nullptr, StorageAmountPage},
        {"gfx/ui/new_interface/crafting/scroll", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { StorageScroll(c, false); }},
        {"gfx/ui/new_interface/crafting/scrol_glow", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { StorageScroll(c, true); }},
        {"gfx/ui/new_interface/crafting/rodad_slot_right", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { StorageFramedSlot(c, palette::Positive); }},
        {"gfx/ui/new_interface/crafting/rodad_slot_wrong", 64, 64, Drawing::Files, nullptr,
         [](Canvas& c) { StorageFramedSlot(c, palette::Warning); }},
        {"gfx/ui/new_interface/crafting/question", 40, 40, Drawing::Files, nullptr, StorageQuestion},
        {"gfx/ui/new_interface/storage/tab_resources", 40, 40, Drawing::Files, nullptr, StorageTabResources},
        {"gfx/ui/new_interface/storage/tab_halfstuff", 40, 40, Drawing::Files, nullptr, StorageTabHalfstuff},
        {"gfx/ui/new_interface/storage/tab_blocks", 40, 40, Drawing::Files, nullptr, StorageTabBlocks},
        {"gfx/ui/new_interface/storage/tab_weapon", 40, 40, Drawing::Files, nullptr, StorageTabWeapon},
        {"gfx/ui/new_interface/storage/tab_furniture", 40, 40, Drawing::Files, nullptr, StorageTabFurniture},
        {"gfx/ui/new_interface/storage/tab_food", 40, 40, Drawing::Files, nullptr, StorageTabFood},
        {"gfx/ui/new_interface/storage/tab_arrow", 24, 12, Drawing::Files, nullptr, StorageTabArrow},
        {"gfx/ui/new_interface/storage/new_badge", 24, 24, Drawing::Files, nullptr, StorageNewBadge},
        {"gfx/ui/new_interface/storage/build_badge", 28, 28, Drawing::Files, nullptr, StorageBuildBadge},
        {"gfx/ui/new_interface/storage/infinity", 20, 12, Drawing::Files, nullptr, StorageInfinity},
        {"gfx/ui/new_interface/storage/mana", 20, 20, Drawing::Files, nullptr, StorageMana},
    };
}

}  // namespace assets
