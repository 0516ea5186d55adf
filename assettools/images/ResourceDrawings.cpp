// The pictures of the resources ("gfx/resources/<name>"), one per entry of
// "data/rodad_resources.xml": what a quick slot, an inventory cell and a
// flying gain show. Each is one of a few shapes (a heap, a bar, a tool, a
// garment, a scroll...) in the resource's own colours, outlined and lit from
// the top left like the other icons. Drawn in a 32 x 32 box, made at 48 x 48.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Drawing.h"

namespace assets {
namespace {

// Turns a table of looks into pictures: an entry picks a shape and two colours, and Draw paints
// that shape through a Box, which maps the 32-unit drawing box to the canvas. The helpers
// Outlined, Rect, Disc and Stroke each lay ink first and colour over it, so the order of the calls
// within a shape decides what covers what. Pictures makes one plain drawing function per table
// entry at compile time and pairs it with the entry's file name. A new resource needs a table row;
// a new shape needs an enumerator here and a case in Draw.
enum class Shape {
    Heap,     // lumps; second colour flecks them (ores)
    Log,
    Planks,
    Stick,
    Brick,
    Wall,     // a block tile; second colour is its joints
    Window,
    Ladder,
    Door,
    Bar,      // an ingot
    Plate,
    Spikes,   // a board; second colour its spikes
    Cage,     // a floor and a roof; second colour its bars
    Coin,
    Roll,     // wool, cloth, rope, leather
    Sack,
    Sheaf,
    Bone,
    Meat,
    Egg,
    Feather,  // second colour is its quill
    Mushroom,
    Jar,      // second colour fills it
    Pane,
    Bread,
    Bowl,     // second colour is what is in it
    Bench,    // furniture: a top on legs; second colour what stands on it
    Anvil,
    Wheel,
    Stove,
    Bed,
    Chest,
    Lamp,
    Axe,
    Pick,
    Shovel,
    Rod,
    Sword,
    Dagger,
    Bow,
    Arrows,
    Arrow,    // one arrow pointing up: how a shot one flies, turned along its way
    Shirt,
    Helmet,
    Boots,
    Scroll,   // second colour is its seal
    Gem,
    Spear,
    Mace,
    Staff,    // second colour is its gem
    Pistol,   // second colour is its grip
    Rifle,    // second colour is its stock
    Bullets,
    Leaf,     // second colour is its veins
    Brain,
    Fish,     // second colour is its fins
    Torch,    // second colour is its flame
    Sign,     // a warning board on a post; second colour is the board
    Scaffold,
    Shears,   // second colour is its handles
};

// One row of the table. What the second colour does is up to the shape, and some shapes ignore it.
// Giving the first colour again means "no accent" to the heap, the shirt and the helmet, and a
// clear second colour leaves the jar empty and the bench bare.
struct Look {
    const char* name;
    Shape shape;
    Rgba colour;
    Rgba second;
};

constexpr Rgba kWool = Hex(0xe8e2d4);
constexpr Rgba kWheat = Hex(0xe0c060);
constexpr Rgba kLeather = Hex(0x9a6038);
constexpr Rgba kBone = Hex(0xe8e0c8);
constexpr Rgba kMeat = Hex(0xc84848);
constexpr Rgba kHoney = Hex(0xe8a020);
// Glass is not opaque, so what is painted beneath it matters: ink under a jar or a pane, the
// frame's colour under a window.
constexpr Rgba kGlass = Hex(0xa8d8e8, 0.75f);
constexpr Rgba kCopper = Hex(0xd07840);
constexpr Rgba kCloth = Hex(0xc83c3c);
constexpr Rgba kSnow = Hex(0xeef4fa);
constexpr Rgba kSoup = Hex(0xb08850);
constexpr Rgba kFire = Hex(0xe85a20);
constexpr Rgba kSun = Hex(0xf8e070);
constexpr Rgba kRain = Hex(0x4a8ae8);
constexpr Rgba kSoul = Hex(0x9a5ae0);
constexpr Rgba kParchment = Hex(0xe8d8a8);
constexpr Rgba kEggShell = Hex(0xa8d0c0);
constexpr Rgba kBlade = Hex(0xc8ccd4);
constexpr Rgba kSilver = Hex(0xd8dde6);
constexpr Rgba kMithril = Hex(0x8ad8e8);

// In the order of the data file; every resource it names has a picture here.
constexpr Look kLooks[] = {
    {"wood", Shape::Log, palette::Wood, palette::Sand},
    {"leaves", Shape::Leaf, palette::Grass, palette::GrassDark},
    {"stone", Shape::Heap, palette::Stone, palette::Stone},
    {"dirt", Shape::Heap, palette::Earth, palette::Earth},
    {"sand", Shape::Heap, palette::Sand, palette::Sand},
    {"clay", Shape::Heap, palette::Clay, palette::Clay},
    {"snow", Shape::Heap, kSnow, kSnow},
    {"coal", Shape::Heap, palette::Coal, palette::Coal},
    {"iron_ore", Shape::Heap, palette::Rock, palette::Iron},
    {"copper_ore", Shape::Heap, palette::Rock, kCopper},
    {"gold_ore", Shape::Heap, palette::Rock, palette::Gold},
    {"crystal", Shape::Gem, palette::Crystal, palette::Crystal},
    {"wool", Shape::Roll, kWool, kWool},
    {"wheat", Shape::Sheaf, kWheat, kWheat},
    {"leather", Shape::Roll, kLeather, kLeather},
    {"bone", Shape::Bone, kBone, kBone},
    {"brains", Shape::Brain, Hex(0xd88a98), Hex(0xa85a6a)},
    {"meat", Shape::Meat, kMeat, kBone},
    {"fish", Shape::Fish, Hex(0x8ab0c0), Hex(0x5a7a90)},
    {"egg", Shape::Egg, kEggShell, kBone},
    {"feather", Shape::Feather, kWool, kBone},
    {"mushroom", Shape::Mushroom, palette::Clay, kParchment},
    {"jar", Shape::Jar, kGlass, palette::Clear},
    {"honey", Shape::Jar, kGlass, kHoney},
    {"water", Shape::Jar, kGlass, Hex(0x3a80d0, 0.85f)},
    {"planks", Shape::Planks, palette::Wood, palette::Wood},
    {"stick", Shape::Stick, palette::Wood, palette::Wood},
    {"brick", Shape::Brick, palette::Clay, palette::Clay},
    {"glass", Shape::Pane, kGlass, kGlass},
    {"iron", Shape::Bar, palette::Iron, palette::Iron},
    {"copper", Shape::Bar, kCopper, kCopper},
    {"gold", Shape::Bar, palette::Gold, palette::Gold},
    {"silver", Shape::Bar, kSilver, kSilver},
    {"mithril", Shape::Bar, kMithril, kMithril},
    {"iron_plate", Shape::Plate, palette::Iron, palette::Iron},
    {"rope", Shape::Roll, palette::Sand, palette::Sand},
    {"cloth", Shape::Roll, kCloth, kCloth},
    {"flour", Shape::Sack, kParchment, kWool},
    {"stone_wall", Shape::Wall, palette::Stone, palette::RockDark},
    {"plank_wall", Shape::Wall, palette::Wood, palette::WoodDark},
    {"brick_wall", Shape::Wall, palette::Clay, kParchment},
    {"glass_window", Shape::Window, kGlass, palette::Wood},
    {"ladder", Shape::Ladder, palette::Wood, palette::Wood},
    {"door", Shape::Door, palette::Wood, palette::Iron},
    {"workbench", Shape::Bench, palette::Wood, palette::Stone},
    {"workshop", Shape::Bench, palette::Stone, palette::Iron},
    {"smithy", Shape::Anvil, palette::RockDark, palette::RockDark},
    {"millstone", Shape::Wheel, palette::Stone, palette::Stone},
    {"stove", Shape::Stove, palette::Clay, kFire},
    {"lab_table", Shape::Bench, palette::Wood, kGlass},
    {"bed", Shape::Bed, palette::Wood, kCloth},
    {"table", Shape::Bench, palette::Wood, palette::Clear},
    {"chest", Shape::Chest, palette::Wood, palette::Iron},
    {"lamp", Shape::Lamp, palette::Iron, kSun},
    {"tesla_tower", Shape::Lamp, kCopper, palette::Crystal},
    // Defences and mine works.
    {"spike_trap", Shape::Spikes, palette::Wood, kBlade},
    {"cage_trap", Shape::Cage, palette::Wood, palette::Iron},
    {"hedgehog", Shape::Spikes, palette::WoodDark, palette::Wood},
    {"farm", Shape::Cage, palette::Wood, palette::Grass},
    {"arrow_tower", Shape::Scaffold, palette::Wood, kBlade},
    {"elevator", Shape::Ladder, palette::Iron, palette::Iron},
    {"rail", Shape::Planks, palette::Iron, palette::Wood},
    {"trolley", Shape::Bowl, palette::Iron, palette::Coal},
    {"trolley_switch", Shape::Torch, palette::Iron, kCloth},
    {"steam_pump", Shape::Stove, palette::Iron, kSnow},
    {"torch", Shape::Torch, palette::Wood, kFire},
    {"beware", Shape::Sign, palette::Wood, kSun},
    {"staging", Shape::Scaffold, palette::Wood, palette::WoodDark},
    {"axe", Shape::Axe, kBlade, palette::Wood},
    {"pickaxe", Shape::Pick, kBlade, palette::Wood},
    {"shovel", Shape::Shovel, kBlade, palette::Wood},
    {"fishing_rod", Shape::Rod, palette::Wood, kWool},
    {"release_process", Shape::Door, palette::Iron, palette::Gold},
    {"sword", Shape::Sword, kBlade, palette::Gold},
    {"stone_dagger", Shape::Dagger, palette::Stone, palette::Wood},
    {"ordinary_shirt", Shape::Shirt, Hex(0x5a7aa8), Hex(0x5a7aa8)},
    {"ordinary_shirt1", Shape::Shirt, Hex(0x6a9a4a), Hex(0x6a9a4a)},
    {"ordinary_shirt2", Shape::Shirt, Hex(0xb08a4a), Hex(0xb08a4a)},
    {"bow", Shape::Bow, palette::Wood, kWool},
    {"arrows", Shape::Arrows, palette::Wood, kBlade},
    {"iron_helmet", Shape::Helmet, palette::Iron, palette::Iron},
    {"leather_boots", Shape::Boots, kLeather, kLeather},
    {"leather_armor", Shape::Shirt, kLeather, palette::Iron},
    {"diving_helmet", Shape::Helmet, kCopper, kGlass},
    {"bun", Shape::Bread, Hex(0xc88a40), Hex(0xc88a40)},
    {"meat_cooked", Shape::Meat, Hex(0x8a4020), kBone},
    {"mushroom_soup", Shape::Bowl, palette::Wood, kSoup},
    {"greed_salad", Shape::Bowl, palette::Wood, palette::Grass},
    {"fried_fish", Shape::Fish, Hex(0xc8883a), Hex(0x8a5020)},
    {"money", Shape::Coin, palette::Gold, palette::GoldDark},
    {"fireball_scroll", Shape::Scroll, kParchment, kFire},
    {"mlight", Shape::Scroll, kParchment, kSun},
    {"rain_scroll", Shape::Scroll, kParchment, kRain},
    {"mimp", Shape::Scroll, kParchment, Hex(0xc04040)},
    {"portal_biome", Shape::Scroll, kParchment, Hex(0x9050d0)},
    {"warehouse_biome_upgrade", Shape::Gem, Hex(0x9050d0), palette::Gold},
    // The horn and collection scrolls.
    {"horn_scroll", Shape::Scroll, kParchment, kCopper},
    {"collect_scroll", Shape::Scroll, kParchment, palette::Gold},
    {"mportal", Shape::Scroll, kParchment, Hex(0x40a0c0)},
    {"forest_scroll", Shape::Scroll, kParchment, palette::Grass},
    // A staff's spells: jars of what they cast.
    {"fireball_elixir", Shape::Jar, kGlass, kFire},
    {"ice_arrow_elixir", Shape::Jar, kGlass, Hex(0xa8dcff)},
    {"spark_elixir", Shape::Jar, kGlass, Hex(0xf4f070)},
    {"slug_elixir", Shape::Jar, kGlass, Hex(0x78c850)},
    {"soul_keep", Shape::Gem, kSoul, kSoul},
    {"skill_scroll", Shape::Scroll, kParchment, palette::Positive},
    // The compass and explosion scrolls.
    {"compas_scroll", Shape::Scroll, kParchment, palette::Gold},
    {"mexplosion", Shape::Scroll, kParchment, palette::Coal},
    {"recipe", Shape::Scroll, kParchment, palette::Ink},
    // Drinks and elixirs: jars of what they hold.
    {"beer", Shape::Jar, kGlass, Hex(0xd8a030)},
    {"healt_elexir", Shape::Jar, kGlass, Hex(0xd83848)},
    {"strength_elixir", Shape::Jar, kGlass, Hex(0xe07020)},
    {"swift_elixir", Shape::Jar, kGlass, Hex(0x40b8e0)},
    {"mana_elixir", Shape::Jar, kGlass, Hex(0x4858d8)},
    {"revival_elixir", Shape::Jar, kGlass, Hex(0xf0e8a0)},
    {"forget_elixir", Shape::Jar, kGlass, Hex(0x9a60c0)},
    // The armoury: blades, hafts, guns and what they shoot.
    {"iron_sword", Shape::Sword, palette::Iron, palette::RockDark},
    {"mithril_sword", Shape::Sword, kMithril, palette::Gold},
    {"spear", Shape::Spear, kBlade, palette::Wood},
    {"mace", Shape::Mace, palette::Iron, palette::Wood},
    {"club", Shape::Mace, palette::Wood, palette::WoodDark},
    {"totem", Shape::Door, palette::Wood, palette::Gold},
    {"iron_dagger", Shape::Dagger, palette::Iron, kLeather},
    {"long_bow", Shape::Bow, palette::WoodDark, kWool},
    {"pistol", Shape::Pistol, palette::RockDark, palette::Wood},
    {"rifle", Shape::Rifle, palette::RockDark, palette::Wood},
    {"lead_bullets", Shape::Bullets, Hex(0x8a8f98), Hex(0x8a8f98)},
    {"iron_arrows", Shape::Arrows, palette::Wood, palette::Iron},
    {"blunt_arrows", Shape::Arrows, palette::Wood, palette::Wood},
    {"arrow_flight", Shape::Arrow, palette::Wood, kBlade},
    {"plate_armor", Shape::Shirt, palette::Iron, palette::RockDark},
    {"mage_staff", Shape::Staff, palette::Wood, kSoul},
    {"gargoyley_spawner", Shape::Egg, palette::RockDark, kSoul},
    {"shears", Shape::Shears, kBlade, palette::Wood},
    // A little dragon's egg: a warm scaly shell with ember spots.
    {"dragon_egg", Shape::Egg, Hex(0xc86a3a), Hex(0xffd27a)},
    // The holiday parcels' garments: red felt trimmed with white.
    {"santa_hat", Shape::Helmet, Hex(0xc8283a), Hex(0xf4f4f0)},
    {"santa_armor", Shape::Shirt, Hex(0xc8283a), Hex(0xf4f4f0)},
};

// A polygon in box units over its outline grown by 1.2 units.
void Outlined(const Box& b, std::vector<Point> shape, Rgba colour) {
    // The centre is the plain mean of the corners, so corners crowded on one side pull it that
    // way. The shape needs at least one point, as the sum is divided by their number.
    float cx = 0, cy = 0;
    for (const Point& p : shape) {
        cx += p.x;
        cy += p.y;
    }
    cx /= static_cast<float>(shape.size());
    cy /= static_cast<float>(shape.size());
    std::vector<Point> outline, inner;
    for (const Point& p : shape) {
        // Each corner moves 1.2 units straight away from the centre. For the square pane with its
        // centre at (16, 16), the corner (6, 6) goes to about (5.15, 5.15), so the rim along a
        // straight side is nearer 0.85 than 1.2.
        const float dx = p.x - cx, dy = p.y - cy;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A corner lying exactly on the centre has no direction to move in; it stays put instead
        // of dividing by zero.
        const float grow = length > 0 ? 1.2f / length : 0.0f;
        outline.push_back(b.P(p.x + dx * grow, p.y + dy * grow));
        inner.push_back(b.P(p.x, p.y));
    }
    // The ink fills the whole grown shape and not just its border, so it has to go first, and it
    // darkens any colour that lets it through.
    b.c.FillPolygon(outline, palette::Ink);
    b.c.FillPolygon(inner, colour);
}
// Takes the top-left corner and the size of the coloured part; the ink lies outside it, 1.2 units
// on each side, hence 2.4 on the width and height. Parts set edge to edge therefore overlap by
// their rims, and the later one wins. The light band on top is 1.5 units, or a third of the height
// for parts lower than 4.5: a lid 3 high gets a band of 1.
void Rect(const Box& b, float x, float y, float w, float h, Rgba colour) {
    b.c.FillRoundRect(b(x - 1.2f), b(y - 1.2f), b(w + 2.4f), b(h + 2.4f), b(1.5f), palette::Ink);
    b.c.FillRect(b(x), b(y), b(w), b(h), colour);
    b.c.FillRect(b(x), b(y), b(w), b(std::min(1.5f, h / 3)), Shade(colour, 0.3f));
}
// The highlight sits up and to the left by 0.35 of the radius and has that same radius, so its far
// edge reaches about 0.85 r from the middle and stays within the disc at any size.
void Disc(const Box& b, float x, float y, float r, Rgba colour) {
    b.c.FillCircle(b(x), b(y), b(r + 1.2f), palette::Ink);
    b.c.FillCircle(b(x), b(y), b(r), colour);
    b.c.FillCircle(b(x - r * 0.35f), b(y - r * 0.35f), b(r * 0.35f), WithAlpha(Shade(colour, 0.45f), 0.8f));
}
// Ink and colour go down together, so a stroke crossing an earlier one cuts through it with a dark
// edge and reads as lying in front.
void Stroke(const Box& b, float x0, float y0, float x1, float y1, float w, Rgba colour) {
    b.c.Line(b(x0), b(y0), b(x1), b(y1), b(w + 2.4f), palette::Ink);
    b.c.Line(b(x0), b(y0), b(x1), b(y1), b(w), colour);
}
// The haft shared by the axe and the pick, from the lower left to the upper right. Call it before
// the head, which covers its upper end.
void Handle(const Box& b, Rgba wood) { Stroke(b, 7, 28, 22, 9, 2.6f, wood); }

// Paints one look, back to front. The helpers take box units, but calls made on the canvas itself
// must convert every coordinate, radius and width through b. The switch has a case for each shape
// and no default, so a shape added without a case would come out as an empty picture.
void Draw(Canvas& c, const Look& look) {
    const Box b(c);
    const Rgba a = look.colour, s = look.second;
    switch (look.shape) {
        case Shape::Heap:
            // Two lumps on the ground and a third on top of them, which has to come last to cover
            // their upper edges.
            Outlined(b, {{3, 29}, {6, 20}, {13, 16}, {19, 19}, {21, 29}}, Shade(a, -0.15f));
            Outlined(b, {{14, 29}, {17, 19}, {24, 15}, {29, 20}, {29, 29}}, a);
            Outlined(b, {{9, 19}, {12, 10}, {18, 7}, {23, 11}, {21, 18}, {14, 20}}, Shade(a, 0.15f));
            // Flecks take the second colour unless its red and green both equal the first's; then
            // they are a tone of the lump itself, as for coal. Blue is not compared, so an ore's
            // fleck has to differ in red or green.
            for (const Point& p : {Point{12, 24}, Point{23, 22}, Point{17, 12}, Point{25, 26}})
                c.FillCircle(b(p.x), b(p.y), b(1.6f), s.r == a.r && s.g == a.g ? Shade(a, 0.35f) : s);
            break;
        case Shape::Log:
            Rect(b, 4, 11, 22, 12, a);
            // The cut end is centred on the bark's right edge, 4 + 22 = 26, and its half height of
            // 6 matches the bark's 12, so it hides the square corner.
            c.FillEllipse(b(26), b(17), b(5.2f), b(7.2f), palette::Ink);
            c.FillEllipse(b(26), b(17), b(4), b(6), s);
            c.FillEllipse(b(26), b(17), b(2), b(3), Shade(s, -0.3f));
            c.Line(b(7), b(15), b(20), b(15), b(0.8f), Shade(a, -0.35f));
            c.Line(b(9), b(19), b(22), b(19), b(0.8f), Shade(a, -0.35f));
            break;
        case Shape::Planks:
            // Each board lies 1.5 further right and 6.5 lower than the last, at y 8, 14.5 and 21.
            // That leaves 2 units between boards 4.5 high, less than two rims of 1.2, so the ink
            // closes the gap.
            for (int i = 0; i < 3; ++i) Rect(b, 4.0f + i * 1.5f, 8.0f + i * 6.5f, 22, 4.5f, Shade(a, 0.1f * i));
            break;
        case Shape::Stick:
            Stroke(b, 6, 27, 26, 5, 2.5f, a);
            // A short side twig, whose start lies on the main stick.
            Stroke(b, 15, 17, 21, 19, 1.5f, a);
            break;
        case Shape::Brick:
            Rect(b, 5, 11, 22, 11, a);
            c.FillRect(b(7), b(14), b(18), b(0.8f), Shade(a, -0.25f));
            break;
        case Shape::Wall:
            Rect(b, 4, 4, 24, 24, a);
            // Level joints split the 24 units into four courses of 6.
            for (float y : {10.0f, 16.0f, 22.0f}) c.FillRect(b(4), b(y), b(24), b(1), s);
            // Odd courses have upright joints at 10 and 22. For even ones both values are 16,
            // which gives a single joint in the middle, so the courses are staggered like masonry.
            for (int row = 0; row < 4; ++row)
                for (float x : {row % 2 ? 10.0f : 16.0f, row % 2 ? 22.0f : 16.0f})
                    c.FillRect(b(x), b(4 + row * 6.0f), b(1), b(6), s);
            break;
        case Shape::Window:
            // Here the second colour is the frame and the first the glass. The pane is inset by 3
            // on every side, and the two glazing bars go over it afterwards.
            Rect(b, 5, 4, 22, 24, s);
            c.FillRect(b(8), b(7), b(16), b(18), a);
            c.FillRect(b(15.5f), b(7), b(1), b(18), s);
            c.FillRect(b(8), b(15.5f), b(16), b(1), s);
            c.Line(b(10), b(13), b(13), b(9), b(1), WithAlpha(palette::White, 0.7f));
            break;
        case Shape::Ladder:
            Stroke(b, 10, 3, 10, 29, 2, a);
            Stroke(b, 22, 3, 22, 29, 2, a);
            // Rungs run from 11 to 21, the inner edges of rails 2 wide centred on 10 and 22.
            // Coming after the rails, they cover the inner ink and join up without a seam.
            for (float y : {8.0f, 14.0f, 20.0f, 26.0f}) c.FillRect(b(11), b(y), b(10), b(1.8f), Shade(a, 0.2f));
            break;
        case Shape::Door:
            Rect(b, 8, 3, 16, 26, a);
            // The grooves start and end 1 unit inside the door, which keeps them off the rim.
            for (float x : {13.0f, 18.0f}) c.FillRect(b(x), b(4), b(0.8f), b(24), Shade(a, -0.3f));
            c.FillCircle(b(21), b(17), b(1.5f), s);
            break;
        case Shape::Bar:
            Outlined(b, {{3, 24}, {8, 13}, {29, 13}, {26, 24}}, a);
            // The lit strip follows the slant of the bar's upper edge, half a unit or more inside
            // its ends.
            c.FillPolygon({b.P(8.5f, 14), b.P(28, 14), b.P(27, 16), b.P(8, 16)}, Shade(a, 0.4f));
            break;
        case Shape::Plate:
            Rect(b, 4, 8, 24, 16, a);
            for (const Point& p : {Point{7, 11}, Point{25, 11}, Point{7, 21}, Point{25, 21}})
                c.FillCircle(b(p.x), b(p.y), b(1.2f), Shade(a, -0.4f));
            break;
        case Shape::Spikes:
            // The spikes stand on y = 23, where the board begins. The board is drawn after them,
            // and its rim hides the ink along their bases.
            for (float x : {5.0f, 11.0f, 17.0f, 23.0f}) Outlined(b, {{x, 23}, {x + 4, 23}, {x + 2, 8}}, s);
            Rect(b, 3, 23, 26, 5, a);
            break;
        case Shape::Cage:
            // Bars first: the roof ends at 8 and the floor begins at 25, exactly where the bars
            // do, so their ink covers the bar ends.
            for (float x : {7.0f, 12.5f, 18.0f, 23.5f}) Stroke(b, x, 8, x, 25, 1.4f, s);
            Rect(b, 4, 5, 24, 3, a);
            Rect(b, 4, 25, 24, 3, a);
            break;
        case Shape::Coin:
            // The coin behind is in the second colour, as is the mark on the front one, so the two
            // stay distinct where they overlap.
            Disc(b, 13, 18, 9, s);
            Disc(b, 19, 14, 9, a);
            c.FillRect(b(18), b(9), b(2), b(10), s);
            break;
        case Shape::Roll:
            Rect(b, 4, 9, 20, 14, a);
            // The rolled end is built like the log's: centred on the right edge, 4 + 20 = 24, with
            // a half height of 7 for a roll 14 high.
            c.FillEllipse(b(24), b(16), b(5.2f), b(8.2f), palette::Ink);
            c.FillEllipse(b(24), b(16), b(4), b(7), Shade(a, 0.2f));
            c.FillEllipse(b(24), b(16), b(1.5f), b(2.5f), Shade(a, -0.4f));
            break;
        case Shape::Sack:
            Outlined(b, {{8, 29}, {5, 20}, {9, 11}, {23, 11}, {27, 20}, {24, 29}}, a);
            // The tie sits just above the sack's mouth, and the patch in the second colour stands
            // for the contents.
            Stroke(b, 11, 9, 21, 9, 2, Shade(a, -0.3f));
            c.FillCircle(b(16), b(21), b(3.5f), s);
            break;
        case Shape::Sheaf:
            // The stalks share a foot at (16, 29) and fan out to their ears. Each stalk is drawn
            // with its ear, so the ear covers the stalk's tip.
            for (float x : {11.0f, 16.0f, 21.0f}) {
                Stroke(b, 16, 29, x, 6, 1, palette::Grass);
                c.FillEllipse(b(x), b(7), b(2.6f), b(5), palette::Ink);
                c.FillEllipse(b(x), b(7), b(1.8f), b(4), a);
            }
            // The band comes last, so it lies across all the stalks.
            Stroke(b, 12, 22, 20, 22, 1.6f, Shade(a, -0.4f));
            break;
        case Shape::Bone:
            Stroke(b, 9, 23, 23, 9, 3, a);
            for (const Point& p : {Point{6, 23}, Point{9, 26}, Point{23, 6}, Point{26, 9}}) Disc(b, p.x, p.y, 2.8f, a);
            // The shaft goes over the knobs once more, since their rims would otherwise cut it off
            // from them at both ends.
            Stroke(b, 9, 23, 23, 9, 3, a);
            break;
        case Shape::Egg:
            c.FillEllipse(b(16), b(17), b(8.2f), b(11.2f), palette::Ink);
            c.FillEllipse(b(16), b(17), b(7), b(10), a);
            // The spots are a tone of the shell; the second colour appears only in the glint
            // below.
            for (const Point& p : {Point{13, 13}, Point{19, 19}, Point{14, 22}}) Disc(b, p.x, p.y, 1.4f, Shade(a, -0.3f));
            c.FillEllipse(b(13), b(11), b(1.8f), b(3), WithAlpha(s, 0.8f));
            break;
        case Shape::Feather:
            Outlined(b, {{7, 25}, {9, 15}, {15, 8}, {24, 4}, {23, 12}, {17, 20}}, a);
            // The parameter t runs along the middle of the vane, from (7, 25) towards (24, 4). At
            // 0.5 a barb starts at (15.5, 14.5) and goes 3 units right and 3 down.
            for (float t = 0.3f; t < 0.9f; t += 0.2f)
                c.Line(b(7 + 17 * t), b(25 - 21 * t), b(7 + 17 * t + 3), b(25 - 21 * t + 3), b(0.7f), Shade(a, -0.25f));
            // The quill covers the starts of the barbs and sticks out of the vane at its lower
            // end.
            Stroke(b, 5, 28, 22, 7, 1.0f, s);
            break;
        case Shape::Meat:
            // The bone goes first, so the meat hides the end that sits inside it.
            Stroke(b, 20, 20, 28, 28, 2.5f, s);
            Disc(b, 27, 27, 2.5f, s);
            Outlined(b, {{4, 14}, {9, 6}, {17, 5}, {23, 11}, {22, 20}, {13, 23}, {6, 21}}, a);
            c.FillEllipse(b(11), b(11), b(4), b(2.5f), Shade(a, 0.35f));
            break;
        case Shape::Mushroom:
            // The stem starts at 15 and the cap reaches down to 17, so the cap must follow to
            // overlap it.
            Rect(b, 13, 15, 6, 13, s);
            Outlined(b, {{4, 17}, {7, 9}, {16, 5}, {25, 9}, {28, 17}}, a);
            // The spots have a fixed colour, because the second one is already used for the stem.
            for (const Point& p : {Point{11, 11}, Point{18, 9}, Point{23, 14}})
                c.FillCircle(b(p.x), b(p.y), b(1.5f), kParchment);
            break;
        case Shape::Jar:
            Outlined(b, {{9, 8}, {23, 8}, {26, 14}, {25, 28}, {7, 28}, {6, 14}}, a);
            // A clear second colour means an empty jar. Otherwise the filling begins at y = 16,
            // below the shoulders, so that bare glass shows above it.
            if (s.a > 0) c.FillPolygon({b.P(7, 16), b.P(25, 16), b.P(24.5f, 27), b.P(7.5f, 27)}, s);
            Rect(b, 10, 4, 12, 4, palette::WoodDark);
            // The shine goes over the filling, which places the contents behind the glass.
            c.Line(b(10), b(13), b(10), b(24), b(1), WithAlpha(palette::White, 0.7f));
            break;
        case Shape::Pane:
            Outlined(b, {{6, 6}, {26, 6}, {26, 26}, {6, 26}}, a);
            // Two parallel glints, the lower one fainter, tell the pane from a plain square.
            c.Line(b(9), b(15), b(15), b(9), b(1.2f), WithAlpha(palette::White, 0.8f));
            c.Line(b(15), b(23), b(23), b(15), b(1.2f), WithAlpha(palette::White, 0.6f));
            break;
        case Shape::Bread:
            Outlined(b, {{3, 22}, {5, 14}, {11, 9}, {21, 9}, {27, 14}, {29, 22}}, a);
            // Each slash runs from x - 1 to x + 2 and rises 4 units, so they all share one slant.
            for (float x : {10.0f, 16.0f, 22.0f}) c.Line(b(x - 1), b(16), b(x + 2), b(12), b(1.2f), Shade(a, 0.45f));
            break;
        case Shape::Bowl:
            c.FillEllipse(b(16), b(14), b(13), b(4), palette::Ink);
            c.FillEllipse(b(16), b(14), b(11.5f), b(3), s);
            // The bowl's wall starts at 15 and covers the front of the opening, whose ellipse
            // reaches down to 17; what remains reads as the far edge with the contents inside.
            Outlined(b, {{4, 15}, {28, 15}, {24, 25}, {8, 25}}, a);
            c.FillEllipse(b(12), b(13.5f), b(2), b(1), palette::Clay);
            break;
        case Shape::Bench:
            Rect(b, 3, 15, 26, 4, a);
            // The legs begin at 19, the underside of the top, and end at 28.
            Rect(b, 6, 19, 3, 9, Shade(a, -0.2f));
            Rect(b, 23, 19, 3, 9, Shade(a, -0.2f));
            // The object's base, 9 + 6 = 15, rests on the bench top. A clear second colour, as the
            // plain table has, leaves the top bare without even an ink outline.
            if (s.a > 0) Rect(b, 12, 9, 8, 6, s);
            break;
        case Shape::Anvil:
            // Horn, waist and body are one outline, so no ink runs between them; the foot is a
            // separate part below.
            Outlined(b, {{3, 9}, {28, 9}, {28, 14}, {21, 16}, {21, 22}, {11, 22}, {11, 16}, {7, 14}}, a);
            Rect(b, 8, 23, 16, 5, Shade(a, -0.2f));
            c.FillRect(b(8), b(9.5f), b(19), b(1.2f), Shade(a, 0.4f));
            break;
        case Shape::Wheel:
            Disc(b, 16, 16, 12, a);
            c.FillCircle(b(16), b(16), b(3), palette::Ink);
            // Six grooves, 60 degrees apart, run from 5 to 11 units out, clear of both the hub of
            // 3 and the edge at 12. For i = 1 the groove starts at about (18.5, 20.3), below the
            // middle because y points down.
            for (int i = 0; i < 6; ++i) {
                const float t = static_cast<float>(i) * 3.14159f / 3.0f;
                c.Line(b(16 + 5 * std::cos(t)), b(16 + 5 * std::sin(t)), b(16 + 11 * std::cos(t)),
                       b(16 + 11 * std::sin(t)), b(0.8f), Shade(a, -0.3f));
            }
            break;
        case Shape::Stove:
            Rect(b, 5, 8, 22, 20, a);
            // The dark opening has to come before the fire, which is an ellipse without ink that
            // glows against it.
            Rect(b, 10, 17, 12, 8, palette::Coal);
            c.FillEllipse(b(16), b(22), b(4), b(3), s);
            // The pipe ends at 8, the body's top edge, and its rim overlaps the body there.
            Rect(b, 20, 2, 4, 6, palette::RockDark);
            break;
        case Shape::Bed:
            Rect(b, 3, 16, 26, 7, a);
            // The headboard is taller than the frame, from 10 to 28, and its lower part serves as
            // a leg.
            Rect(b, 3, 10, 4, 18, Shade(a, -0.2f));
            Rect(b, 7, 13, 22, 4, s);
            // The pillow is in wool whatever the bed's colours, and comes after the blanket, whose
            // corner it lies on.
            c.FillEllipse(b(10), b(13), b(3), b(2), kWool);
            break;
        case Shape::Chest:
            Rect(b, 4, 14, 24, 14, a);
            // The lid's lower edge is the box's upper one, y = 14, and its ink makes the seam
            // between them.
            Outlined(b, {{4, 14}, {6, 7}, {26, 7}, {28, 14}}, Shade(a, 0.15f));
            // The lock spans 12 to 17, across that seam, so it can only be drawn once both parts
            // are there.
            Rect(b, 14, 12, 4, 5, s);
            break;
        case Shape::Lamp:
            // The glow comes first and has no ink: a faint disc of the light's colour that shows
            // around the lamp's body.
            c.FillCircle(b(16), b(17), b(11), WithAlpha(s, 0.3f));
            Stroke(b, 16, 2, 16, 7, 1.2f, a);
            Outlined(b, {{11, 8}, {21, 8}, {23, 24}, {9, 24}}, WithAlpha(s, 0.9f));
            // Base and cap cover the lower and upper edges of the light, closing it in metal.
            Rect(b, 9, 24, 14, 3, a);
            Rect(b, 10, 6, 12, 2, a);
            break;
        case Shape::Axe:
            Handle(b, s);
            Outlined(b, {{17, 5}, {24, 2}, {30, 9}, {27, 16}, {21, 11}}, a);
            break;
        case Shape::Pick:
            Handle(b, s);
            // Done by hand instead of with Stroke so that the metal can stop about a unit short of
            // the ink at both ends; the rim along the sides is (5 - 2.6) / 2 = 1.2, as elsewhere.
            b.c.Line(b(8), b(7), b(29), b(15), b(5), palette::Ink);
            b.c.Line(b(9), b(7.5f), b(28), b(14.5f), b(2.6f), a);
            break;
        case Shape::Shovel:
            // Its own handle instead of the shared one: it stops at (18, 13), under the blade's
            // lower corner.
            Stroke(b, 6, 29, 18, 13, 2.4f, s);
            Outlined(b, {{17, 10}, {24, 3}, {30, 8}, {23, 16}}, a);
            break;
        case Shape::Rod:
            Stroke(b, 4, 29, 24, 4, 1.8f, a);
            // The line starts at the rod's tip, (24, 4), and ends at the float's upper part.
            c.Line(b(24), b(4), b(27), b(22), b(0.6f), s);
            Disc(b, 27, 23, 1.6f, palette::Warning);
            break;
        case Shape::Sword:
            // The blade's base has its middle at (11, 21), which is also the middle of the guard,
            // so the two cross evenly.
            Outlined(b, {{10, 20}, {25, 4}, {28, 4}, {28, 7}, {12, 22}}, a);
            Stroke(b, 7, 17, 15, 25, 1.8f, s);
            // The grip is last, so its ink lies over the guard.
            Stroke(b, 10, 22, 5, 27, 2.2f, palette::WoodDark);
            break;
        case Shape::Spear:
            Stroke(b, 4, 29, 22, 9, 1.6f, s);
            // The head overlaps the shaft's end at (22, 9).
            Outlined(b, {{20, 9}, {28, 3}, {24, 12}}, a);
            break;
        case Shape::Mace:
            Stroke(b, 6, 28, 17, 15, 2.0f, s);
            Disc(b, 20, 11, 6.0f, a);
            // The four studs stand 8 units from the head's centre, beyond its radius of 6, and
            // their rims overlap the head's ink, so they look attached.
            for (const Point& p : std::vector<Point>{{20, 3}, {28, 11}, {20, 19}, {12, 11}}) Disc(b, p.x, p.y, 1.3f, a);
            break;
        case Shape::Staff:
            Stroke(b, 7, 30, 22, 8, 1.8f, a);
            // The gem covers the staff's upper end.
            Disc(b, 23, 6, 3.5f, s);
            break;
        case Shape::Pistol:
            Rect(b, 6, 10, 20, 5, a);
            // The grip overlaps the barrel's underside, which ends at 15, by a unit. It is one
            // piece in the second colour.
            Outlined(b, {{8, 14}, {14, 14}, {12, 26}, {5, 26}}, s);
            break;
        case Shape::Rifle:
            Rect(b, 9, 12, 21, 3, a);
            // The stock overlaps the barrel's rear end, from 9 to 12, and hides where it begins.
            Outlined(b, {{2, 13}, {12, 12}, {14, 18}, {2, 22}}, s);
            break;
        case Shape::Bullets:
            // Three rounds, 6 units apart. The case is 5 wide, so a disc of radius 2.5 centred at
            // 15.5 + d fits it exactly and rounds its top. The case has a fixed colour; just the
            // tip takes the look's.
            for (float d : {-6.0f, 0.0f, 6.0f}) {
                Rect(b, 13 + d, 14, 5, 10, Hex(0xc8a040));
                Disc(b, 15.5f + d, 13, 2.5f, a);
            }
            break;
        case Shape::Dagger:
            Stroke(b, 6, 26, 13, 19, 2.4f, s);
            // The blade is narrower and shorter than the sword's and has no guard; its base
            // overlaps the end of the grip.
            Outlined(b, {{12, 17}, {24, 6}, {26, 8}, {15, 20}}, a);
            break;
        case Shape::Bow:
            // Twelve short strokes approximate an arc of radius 13 around (10, 16), from -1.2 to
            // 1.2 radians; the first spans -1.2 to -1.0. Each one starts where the last ended, so
            // the limb has no gaps.
            for (int i = 0; i < 12; ++i) {
                const float t0 = -1.2f + 2.4f * i / 12.0f, t1 = -1.2f + 2.4f * (i + 1) / 12.0f;
                Stroke(b, 10 + 13 * std::cos(t0), 16 + 13 * std::sin(t0), 10 + 13 * std::cos(t1),
                       16 + 13 * std::sin(t1), 1.8f, a);
            }
            // The string joins the arc's ends, about (14.7, 28.1) and (14.7, 3.9). The cosine is
            // the same for both signs of the angle, so it is upright. Changing the arc's 1.2 means
            // changing it here too.
            c.Line(b(10 + 13 * std::cos(1.2f)), b(16 + 13 * std::sin(1.2f)), b(10 + 13 * std::cos(1.2f)),
                   b(16 - 13 * std::sin(1.2f)), b(0.7f), s);
            break;
        case Shape::Arrows:
            // Each arrow is finished, shaft, head and feathers, before the next one 4 units to the
            // right, so the right one lies in front.
            for (float d : {-4.0f, 0.0f, 4.0f}) {
                Stroke(b, 6 + d, 28, 22 + d, 6, 1.2f, a);
                Outlined(b, {{22 + d, 3}, {25 + d, 9}, {19 + d, 8}}, s);
                c.FillPolygon({b.P(5 + d, 25), b.P(9 + d, 27), b.P(6 + d, 30)}, palette::Warning);
            }
            break;
        case Shape::Arrow:
            // Everything is symmetrical about x = 16, so the arrow points straight up with no lean
            // to correct when it is turned.
            Stroke(b, 16, 29, 16, 8, 1.4f, a);
            Outlined(b, {{16, 2}, {20, 10}, {12, 10}}, s);
            // The two feathers are mirror images that share the edge on the shaft.
            c.FillPolygon({b.P(16, 24), b.P(20, 29), b.P(16, 27)}, palette::Warning);
            c.FillPolygon({b.P(16, 24), b.P(12, 29), b.P(16, 27)}, palette::Warning);
            break;
        case Shape::Shirt:
            Outlined(b, {{3, 11}, {10, 5}, {22, 5}, {29, 11}, {26, 16}, {23, 14}, {23, 28}, {9, 28}, {9, 14},
                         {6, 16}},
                     a);
            // The neck opening is an ink triangle hanging from the collar line.
            c.FillPolygon({b.P(13, 5), b.P(19, 5), b.P(16, 9)}, palette::Ink);
            // The belt or trim is drawn when the red parts of the two colours differ. An ordinary
            // shirt repeats its colour and gets none, while the santa coat has 0xf4 against 0xc8
            // and does. Colours that differ only in green or blue count as the same.
            if (s.r != a.r) c.FillRect(b(9.5f), b(19), b(13), b(2), s);
            break;
        case Shape::Helmet:
        {
            // Half an ellipse in 17 points, from (4, 21) over the top at (16, 7) to (28, 21).
            // Sixteen steps are enough to look round at this size.
            std::vector<Point> dome;
            for (int i = 0; i <= 16; ++i) {
                const float t = 3.14159f * static_cast<float>(i) / 16.0f;
                dome.push_back({16 - 12 * std::cos(t), 21 - 14 * std::sin(t)});
            }
            Outlined(b, dome, a);
        }
            // The brim lies across the dome's flat lower edge and hides the ink there.
            Rect(b, 3, 20, 26, 3, Shade(a, -0.2f));
            // The same test on red as the shirt's: a helmet with one colour stays plain, one with
            // a second gets a round piece on its front.
            if (s.r != a.r) Disc(b, 16, 13, 4, s);
            c.FillEllipse(b(11), b(12), b(3), b(2), WithAlpha(palette::White, 0.5f));
            break;
        case Shape::Boots:
            Outlined(b, {{5, 6}, {12, 6}, {12, 22}, {17, 23}, {17, 28}, {4, 28}}, a);
            // The second boot is 11 to 12 units to the right and 2 higher, in another tone, so the
            // pair does not merge into one shape.
            Outlined(b, {{16, 4}, {23, 4}, {23, 20}, {28, 21}, {28, 26}, {15, 26}}, Shade(a, 0.15f));
            break;
        case Shape::Scroll:
            Rect(b, 7, 6, 18, 20, a);
            // The rolled ends lie on the sheet's upper and lower edges, 6 and 6 + 20 = 26. They
            // reach 10 to each side where the sheet reaches 9, so they cover its corners.
            c.FillEllipse(b(16), b(6), b(11), b(3), palette::Ink);
            c.FillEllipse(b(16), b(6), b(10), b(2), Shade(a, -0.15f));
            c.FillEllipse(b(16), b(26), b(11), b(3), palette::Ink);
            c.FillEllipse(b(16), b(26), b(10), b(2), Shade(a, -0.15f));
            for (float y : {11.0f, 14.5f}) c.Line(b(10), b(y), b(22), b(y), b(0.9f), palette::EarthDark);
            // The seal is the one thing that tells most scrolls apart, so it goes on top of
            // everything.
            Disc(b, 16, 20, 3, s);
            break;
        case Shape::Leaf:
            Outlined(b, {{5, 27}, {6, 16}, {12, 8}, {22, 4}, {28, 5}, {26, 15}, {20, 23}, {11, 27}}, a);
            Stroke(b, 4, 29, 24, 8, 0.9f, s);
            // Side veins branch off the midrib, which runs from (4, 29) to about (24, 8). For k =
            // 0.35 the fork is at (11, 21.65), with one arm up to the left and one down to the
            // right.
            for (float k : {0.35f, 0.55f, 0.75f}) {
                const float x = 4 + 20 * k, y = 29 - 21 * k;
                c.Line(b(x), b(y), b(x - 4), b(y - 5), b(0.8f), s);
                c.Line(b(x), b(y), b(x + 5), b(y + 3), b(0.8f), s);
            }
            break;
        case Shape::Brain:
            Outlined(b, {{4, 20}, {5, 12}, {11, 6}, {20, 5}, {27, 10}, {29, 18}, {25, 25}, {14, 27}, {7, 25}}, a);
            // Folds are flat ellipses in the second colour without ink, so they read as creases
            // and not as separate lumps.
            for (const Point& p : {Point{10, 12}, Point{17, 10}, Point{23, 14}, Point{12, 20}, Point{20, 21}})
                c.FillEllipse(b(p.x), b(p.y), b(3.2f), b(1.6f), s);
            c.Line(b(16), b(6), b(16), b(26), b(0.9f), s);
            break;
        case Shape::Fish:
            // The tail goes first: its point at x = 21 lies inside the body, which ends at 24 and
            // covers the joint.
            Outlined(b, {{21, 16}, {28, 9}, {29, 23}}, s);
            Outlined(b, {{3, 16}, {8, 10}, {15, 8}, {22, 11}, {24, 16}, {22, 21}, {15, 24}, {8, 22}}, a);
            c.FillPolygon({b.P(12, 8.5f), b.P(17, 5), b.P(18, 9)}, s);
            // The eye is a disc of ink, so its rim merges with it and the pale glint is what gives
            // it a gaze.
            Disc(b, 8, 14, 1.3f, palette::Ink);
            c.Line(b(13), b(12), b(13), b(20), b(0.8f), Shade(a, -0.3f));
            break;
        case Shape::Shears:
            // Two blades crossed at a rivet, each with a ring of a handle.
            Outlined(b, {{14, 17}, {26, 4}, {28, 6}, {17, 19}}, a);
            Outlined(b, {{17, 17}, {6, 4}, {4, 6}, {14, 19}}, a);
            // Each ring is three discs inside one another: ink, the handle's colour, and a darker
            // tone for the hole. The hole is painted, not cut out, so nothing behind the shears
            // shows through it.
            for (const Point& p : {Point{10, 24}, Point{22, 24}}) {
                Disc(b, p.x, p.y, 4.6f, palette::Ink);
                Disc(b, p.x, p.y, 3.6f, s);
                Disc(b, p.x, p.y, 1.8f, Shade(s, -0.45f));
            }
            // The arms run from the crossing to the rings and come after both, so they cover the
            // rims where they meet. The rivet then hides the point where the arms start.
            Stroke(b, 15.5f, 18, 11.5f, 21.5f, 2.2f, s);
            Stroke(b, 15.5f, 18, 20.5f, 21.5f, 2.2f, s);
            Disc(b, 15.5f, 17.5f, 1.5f, palette::RockDark);
            break;
        case Shape::Torch:
            Stroke(b, 16, 29, 16, 13, 2.4f, a);
            // The collar covers the handle's top at 13 and must be there before the flame, whose
            // ink reaches down to 13.5 and overlaps it.
            Rect(b, 12.5f, 11, 7, 4, palette::RockDark);
            c.FillEllipse(b(16), b(7), b(5.2f), b(6.5f), palette::Ink);
            c.FillEllipse(b(16), b(7.5f), b(4), b(5.5f), s);
            // The inner flame is the same yellow whatever the second colour is, and sits low, with
            // its middle at 9 against 7.5.
            c.FillEllipse(b(16), b(9), b(2), b(3), kSun);
            break;
        case Shape::Sign:
            Stroke(b, 16, 29, 16, 16, 1.8f, a);
            // The board reaches down to 22 and so covers the post's upper end at 16.
            Outlined(b, {{16, 3}, {28, 22}, {4, 22}}, s);
            // A bar and a dot in ink make the exclamation mark.
            c.FillRect(b(15), b(9), b(2), b(7), palette::Ink);
            c.FillCircle(b(16), b(19), b(1.2f), palette::Ink);
            break;
        case Shape::Scaffold:
            // Posts, then decks across them, then the braces.
            for (float x : {7.0f, 25.0f}) Stroke(b, x, 3, x, 29, 1.6f, a);
            for (float y : {9.0f, 19.0f}) Rect(b, 4, y, 24, 2.5f, Shade(a, 0.15f));
            // The braces zigzag: the first drops from just under the upper deck to the top of the
            // lower one, the second goes back the other way from under the lower deck to the
            // ground.
            c.Line(b(7), b(12), b(25), b(19), b(1), s);
            c.Line(b(25), b(22), b(7), b(29), b(1), s);
            break;
        case Shape::Gem:
            Outlined(b, {{16, 3}, {27, 12}, {16, 29}, {5, 12}}, a);
            // The two facets cover just the right half, one lit and one dark. The left half keeps
            // the plain colour, and the facets stop short of the outline, which leaves an edge of
            // the base colour.
            c.FillPolygon({b.P(16, 4.5f), b.P(25, 12), b.P(16, 12)}, Shade(a, 0.4f));
            c.FillPolygon({b.P(16, 12), b.P(25, 12), b.P(16, 27)}, Shade(a, -0.2f));
            break;
    }
}

// Makes a separate plain function for each table index. A drawing entry is called with a Canvas
// and nothing else, so the choice of look has to be part of the function itself.
template <size_t I>
void DrawLook(Canvas& c) {
    Draw(c, kLooks[I]);
}

// Expands the index pack twice, once for the names and once for the entries. Both use the same
// order, so names[I] and DrawLook<I> always belong to the same row.
template <size_t... I>
std::vector<Drawing> Pictures(std::index_sequence<I...>) {
    // The entries hold bare pointers into these strings, so the strings have to outlive the
    // returned list. Being static, they are built on the first call and stay until the program
    // ends; as a local array they would leave the names dangling on return.
    static const std::string names[] = {(std::string("gfx/resources/") + kLooks[I].name)...};
    // The pictures are 48 pixels square, one and a half to each unit of the 32-unit box.
    return {Drawing{names[I].c_str(), 48, 48, Drawing::Files, nullptr, DrawLook<I>}...};
}

}  // namespace

// The number of pictures is taken from the table at compile time, so adding or removing a row
// needs no change here.
std::vector<Drawing> ResourceDrawings() { return Pictures(std::make_index_sequence<std::size(kLooks)>()); }

}  // namespace assets
