// The in-game panel's pictures ("gfx/ui/hud/..."): the indicator icons, the
// marks on the quick-slot buttons, the speed and day dials, and the part
// pictures of the panel's eleven skeleton buttons ("anim/<name>_button/...":
// a plate, the command's icon, its second look and an on/off lamp) with
// each skeleton's atlas page. Icons are drawn in a 32 x 32 box and scaled to
// the size of their entry.
#include <cmath>
#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "Drawing.h"

namespace assets {
namespace {

// Paints the panel's icons and returns them as one list, a fixed table followed by six generated
// entries for each skeleton button. Box takes its scale from the canvas it is given, which lets
// one function serve several sizes; Mana is used at 32 and at 20 pixels. A button's part functions
// run both for the single part pictures and, through ButtonPage, for the sheet that holds them
// together, so the two agree. Shapes are layered from back to front, usually a dark silhouette
// first and the colours inside it.
constexpr Rgba kHeart = Hex(0xd83a48);
constexpr Rgba kMana = Hex(0x4a8ae8);
constexpr Rgba kParchment = Hex(0xe8d8a8);
constexpr Rgba kNight = Hex(0x28346a);
constexpr Rgba kSkinTone = Hex(0xe0a878);
constexpr Rgba kBeard = Hex(0x7a4420);
// Highlights of the panel, kept apart from the colour the menus write in.
constexpr Rgba kBright = Hex(0xf2ead2);

// The discs have radii 15, 13.5 and 10.5, which leaves a dark rim of 1.5 and a darker gold band of
// 3 units around the face.
void Coin(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    c.FillCircle(b(16), b(16), b(13.5f), palette::GoldDark);
    c.FillCircle(b(16), b(16), b(10.5f), palette::Gold);
    c.FillRect(b(14.5f), b(9), b(3), b(14), palette::GoldDark);
}

// The triangle's base is 22 units wide, the same as the disc's diameter, so the two join into one
// drop. The coloured pair repeats this further in, and both pairs have to change together.
void Drop(Canvas& c, Rgba colour) {
    Box b(c);
    c.FillPolygon({b.P(16, 1), b.P(27, 18), b.P(5, 18)}, palette::Ink);
    c.FillCircle(b(16), b(20), b(11), palette::Ink);
    c.FillPolygon({b.P(16, 3.5f), b.P(25.5f, 18.5f), b.P(6.5f, 18.5f)}, colour);
    c.FillCircle(b(16), b(20), b(9.5f), colour);
    c.FillCircle(b(12.5f), b(19), b(2.5f), WithAlpha(kBright, 0.7f));
}
void Mana(Canvas& c) { Drop(c, kMana); }

// dx shifts the head sideways in box units to make room for a second mark. Every x below adds it,
// and a new feature must do so too. With -4 the helmet's brim spans 1 to 23 instead of 5 to 27.
void DwarfHead(Canvas& c, float dx = 0) {
    Box b(c);
    c.FillCircle(b(16 + dx), b(15), b(10), palette::Ink);
    c.FillCircle(b(16 + dx), b(15), b(8.5f), kSkinTone);
    c.FillPolygon({b.P(7 + dx, 17), b.P(25 + dx, 17), b.P(16 + dx, 31)}, kBeard);
    c.FillEllipse(b(16 + dx), b(7), b(10), b(5), palette::Iron);
    c.FillRect(b(5 + dx), b(8), b(22), b(3), palette::Stone);
    c.FillCircle(b(13 + dx), b(14), b(1.3f), palette::Ink);
    c.FillCircle(b(19 + dx), b(14), b(1.3f), palette::Ink);
}
// The table needs a function that takes only a canvas. A default argument is not part of a
// function's type, so DwarfHead itself cannot be stored there.
void Population(Canvas& c) { DwarfHead(c); }

void CallDwarf(Canvas& c) {
    Box b(c);
    DwarfHead(c, -4);
    // The disc is drawn after the head and covers its lower right. Both bars of the plus are
    // centred on 25, 25 like the disc, so all four shapes have to move together.
    c.FillCircle(b(25), b(25), b(6.5f), palette::Ink);
    c.FillCircle(b(25), b(25), b(5.5f), palette::Positive);
    c.FillRect(b(22), b(24), b(6), b(2), kBright);
    c.FillRect(b(24), b(22), b(2), b(6), kBright);
}

void Free(Canvas& c) {
    Box b(c);
    DwarfHead(c, -4);
    c.Line(b(22), b(24), b(30), b(24), b(2.5f), palette::Accent);
    c.FillPolygon({b.P(26, 19), b.P(31, 24), b.P(26, 29)}, palette::Accent);
}

void Quest(Canvas& c) {
    Box b(c);
    c.FillRoundRect(b(6), b(4), b(20), b(24), b(2), palette::Ink);
    c.FillRect(b(7.5f), b(5.5f), b(17), b(21), kParchment);
    // The rollers come after the sheet to hide its straight ends: the upper one covers y 1 to 7,
    // and the sheet starts at 4.
    c.FillEllipse(b(16), b(4), b(12), b(3), palette::WoodDark);
    c.FillEllipse(b(16), b(28), b(12), b(3), palette::WoodDark);
    for (float y : {10.0f, 15.0f, 20.0f}) c.Line(b(10), b(y), b(22), b(y), b(1.2f), palette::EarthDark);
}

void LevelBadge(Canvas& c) {
    Box b(c);
    // Three hexagons lie inside each other with their top corners at y 1, 3.5 and 6, so each of
    // the two rims is 2.5 units deep at the tip.
    c.FillPolygon({b.P(16, 1), b.P(30, 8), b.P(27, 24), b.P(16, 31), b.P(5, 24), b.P(2, 8)}, palette::Ink);
    c.FillPolygon({b.P(16, 3.5f), b.P(28, 9.5f), b.P(25.5f, 23), b.P(16, 28.5f), b.P(6.5f, 23), b.P(4, 9.5f)},
                  palette::ButtonDark);
    c.FillPolygon({b.P(16, 6), b.P(26, 11), b.P(24, 22), b.P(16, 26), b.P(8, 22), b.P(6, 11)}, palette::Button);
}

void Heart(Canvas& c) {
    Box b(c);
    c.FillCircle(b(10), b(11), b(8), palette::Ink);
    c.FillCircle(b(22), b(11), b(8), palette::Ink);
    c.FillPolygon({b.P(2.5f, 14), b.P(29.5f, 14), b.P(16, 30)}, palette::Ink);
    c.FillCircle(b(10), b(11), b(6.5f), kHeart);
    c.FillCircle(b(22), b(11), b(6.5f), kHeart);
    c.FillPolygon({b.P(4, 14), b.P(28, 14), b.P(16, 27.5f)}, kHeart);
    c.FillCircle(b(9), b(9), b(2), WithAlpha(kBright, 0.6f));
}

void Food(Canvas& c) {
    Box b(c);
    // The bone goes first because the meat has to cover its inner end at 18, 18.
    c.Line(b(18), b(18), b(27), b(27), b(5), palette::Ink);
    c.Line(b(18), b(18), b(27), b(27), b(3), kParchment);
    c.FillCircle(b(27), b(25), b(3), kParchment);
    c.FillCircle(b(25), b(28), b(3), kParchment);
    c.FillEllipse(b(13), b(13), b(11), b(9), palette::Ink);
    c.FillEllipse(b(13), b(13), b(9.5f), b(7.5f), palette::Clay);
    c.FillEllipse(b(10), b(10), b(4), b(2.5f), Shade(palette::Clay, 0.3f));
}

void Hourglass(Canvas& c) {
    Box b(c);
    c.FillRect(b(6), b(2), b(20), b(3), palette::WoodDark);
    c.FillRect(b(6), b(27), b(20), b(3), palette::WoodDark);
    // The outline passes through the waist at 16, 16 twice, which makes two triangles that meet in
    // a point. Listing the corners in plain clockwise order would give a box instead.
    c.FillPolygon({b.P(8, 5), b.P(24, 5), b.P(16, 16), b.P(24, 27), b.P(8, 27), b.P(16, 16)}, palette::Ink);
    c.FillPolygon({b.P(10, 6), b.P(22, 6), b.P(16, 14)}, kBright);
    c.FillPolygon({b.P(16, 19), b.P(22, 26), b.P(10, 26)}, palette::Sand);
}

void Infinity(Canvas& c) {
    Box b(c);
    // The right ring is drawn second and overlaps the left one between x 14 and 18, so the two
    // read as linked. The holes are painted dark and are not transparent.
    for (float x : {10.0f, 22.0f}) {
        c.FillCircle(b(x), b(16), b(8), palette::Ink);
        c.FillCircle(b(x), b(16), b(6), palette::Gold);
        c.FillCircle(b(x), b(16), b(3), palette::Ink);
    }
}

void Hammer(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    c.FillCircle(b(16), b(16), b(13.5f), palette::Positive);
    c.Line(b(11), b(23), b(20), b(12), b(3), palette::Wood);
    // The head follows the handle and covers its upper end at 20, 12.
    c.FillPolygon({b.P(15, 8), b.P(21, 5), b.P(27, 11), b.P(23, 15)}, palette::Rock);
}

void Badge(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), kBright);
    c.FillCircle(b(16), b(16), b(13), palette::Warning);
}

void Close(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    c.FillCircle(b(16), b(16), b(13), palette::Warning);
    c.Line(b(10), b(10), b(22), b(22), b(3.5f), kBright);
    c.Line(b(22), b(10), b(10), b(22), b(3.5f), kBright);
}

void Coop(Canvas& c) {
    Box b(c);
    DwarfHead(c, -6);
    // The second head gets a canvas of its own, 16 units wide, where Box scales by one half. It
    // shares the scale of the target so that its pixels match when pasted.
    Canvas other(16, 16, c.Scale());
    Population(other);
    // Paste counts real pixels, not logical ones, hence the scale. For the 28 pixel entry b(16) is
    // 14, and at scale 2 the head is pasted at 28.
    c.Paste(other, static_cast<int>(b(16) * c.Scale()), static_cast<int>(b(16) * c.Scale()));
}

void CrossedSwords(Canvas& c) {
    Box b(c);
    for (int side = 0; side < 2; ++side) {
        // The second pass mirrors the first about x 16: 5 becomes 27 and 24 becomes 8. The guard's
        // offsets change sign for the same reason, running from 20 to 27 on one side and from 12
        // to 5 on the other.
        const float x0 = side ? 27.0f : 5.0f;
        const float x1 = side ? 8.0f : 24.0f;
        c.Line(b(x0), b(4), b(x1), b(24), b(4), palette::Ink);
        c.Line(b(x0), b(4), b(x1), b(24), b(2.2f), kBright);
        c.Line(b(x1 + (side ? 4 : -4)), b(22), b(x1 + (side ? -3 : 3)), b(27), b(3), palette::GoldDark);
    }
}

void Pvp(Canvas& c) {
    Box b(c);
    // The half-transparent disc has to come first, or it would tint the swords.
    c.FillCircle(b(16), b(16), b(15), WithAlpha(palette::Warning, 0.5f));
    CrossedSwords(c);
}

// The day dial: day above, night below, and the hand pointing up; the panel
// turns the whole dial.
void Daytime(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15.5f), palette::Ink);
    // The test receives logical coordinates, so it compares them with b(...) values. Day takes y
    // below 16 and night takes 16 and above, so no point is painted twice or left out between the
    // halves.
    c.Fill(0, 0, b(32), b(32), Hex(0x8ac8f0),
           [&](float x, float y) { return y < b(16) && std::hypot(x - b(16), y - b(16)) < b(14); });
    c.Fill(0, 0, b(32), b(32), kNight,
           [&](float x, float y) { return y >= b(16) && std::hypot(x - b(16), y - b(16)) < b(14); });
    c.FillCircle(b(16), b(7), b(4), palette::Gold);
    c.FillCircle(b(16), b(25), b(3.5f), kBright);
    // This disc turns the full moon into a crescent by painting over it, which works only while
    // its colour equals that of the night half.
    c.FillCircle(b(17.5f), b(24), b(3), kNight);
    // The bar runs from 15.2 to 16.8 and covers the seam between the halves.
    c.FillRect(b(2), b(15.2f), b(28), b(1.6f), palette::PanelEdge);
}

void Menu(Canvas& c) {
    Box b(c);
    c.FillRoundRect(0, 0, b(32), b(32), b(6), palette::PanelEdge);
    c.FillRoundRect(b(2), b(2), b(28), b(28), b(5), palette::Panel);
    // A corner radius of half the bar's height rounds the ends fully.
    for (float y : {9.0f, 15.0f, 21.0f}) c.FillRoundRect(b(8), b(y), b(16), b(3), b(1.5f), kBright);
}

void Eye(Canvas& c) {
    Box b(c);
    c.FillEllipse(b(16), b(16), b(15), b(9), palette::Ink);
    c.FillEllipse(b(16), b(16), b(13), b(7.5f), kBright);
    c.FillCircle(b(16), b(16), b(5.5f), palette::Button);
    c.FillCircle(b(16), b(16), b(2.5f), palette::Ink);
}

void SignPost(Canvas& c) {
    Box b(c);
    c.FillRect(b(14), b(12), b(4), b(19), palette::WoodDark);
    // The board reaches down to y 15 and hides the top of the post, which starts at 12.
    c.FillRoundRect(b(3), b(2), b(26), b(13), b(2), palette::Ink);
    c.FillRoundRect(b(4.5f), b(3.5f), b(23), b(10), b(1.5f), palette::Wood);
    c.Line(b(8), b(8.5f), b(24), b(8.5f), b(1.2f), palette::WoodDark);
}

void Slow(Canvas& c) {
    Box b(c);
    c.FillPolygon({b.P(16, 1), b.P(31, 29), b.P(1, 29)}, palette::Ink);
    c.FillPolygon({b.P(16, 4.5f), b.P(28.5f, 27), b.P(3.5f, 27)}, palette::Accent);
    c.FillRoundRect(b(14.5f), b(10), b(3), b(10), b(1.5f), palette::Ink);
    c.FillCircle(b(16), b(23.5f), b(1.8f), palette::Ink);
}

void Chevrons(Canvas& c, int count) {
    Box b(c);
    const float width = 7.0f;
    // Chevrons stand 7 units apart and are 11 wide, so each one's point reaches into the notch of
    // the next, with 3 units free between their arms. For three of them start is 5.5, they begin
    // at 5.5, 12.5 and 19.5, and the last tip ends at 30.5. A fourth would begin at 2 and end at
    // 34, outside the box.
    const float start = 16.0f - count * width / 2.0f;
    for (int i = 0; i < count; ++i) {
        const float x = start + i * width;
        c.FillPolygon({b.P(x, 8), b.P(x + 4, 8), b.P(x + 11, 16), b.P(x + 4, 24), b.P(x, 24), b.P(x + 7, 16)},
                      count == 1 ? kBright : palette::Accent);
    }
}
// Only this one brings its own round plate; the two faster marks are bare chevrons on a
// transparent ground.
void Speed(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15.5f), palette::PanelEdge);
    c.FillCircle(b(16), b(16), b(13.5f), palette::Panel);
    Chevrons(c, 1);
}
void Speed15(Canvas& c) { Chevrons(c, 2); }
void Speed2(Canvas& c) { Chevrons(c, 3); }

void TargetRing(Canvas& c) {
    // Box scales by the width alone, so a picture that is not square, such as this 48 x 20 one,
    // measures both sides itself.
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    c.Fill(0, 0, w, h, palette::Accent, [&](float x, float y) {
        const float dx = (x - w / 2) / (w / 2);
        const float dy = (y - h / 2) / (h / 2);
        // r is a squared distance, 1 on the outer ellipse. The inner limit of 0.6 therefore lies
        // at about 0.775 of the half axes, which makes the band some 5.4 pixels wide at the sides
        // and 2.3 at the top.
        const float r = dx * dx + dy * dy;
        return r < 1.0f && r > 0.6f;
    });
}

// The minimap's frame: a rim only, the map shows through.
void MapBorder(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    // The rim is given in logical pixels, so it keeps its thickness if the frame's size changes.
    // The lighter ring lies 1 pixel in and is 2.5 thick, which leaves 1 pixel of the dark ring
    // outside it and half a pixel inside.
    c.FillRoundRectRing(0, 0, w, h, 6, 4, palette::Ink);
    c.FillRoundRectRing(1, 1, w - 2, h - 2, 5, 2.5f, palette::PanelEdge);
}

void WaveFill(Canvas& c) {
    const float w = c.LogicalWidth();
    const float h = c.LogicalHeight();
    // A radius of half the height gives semicircular ends. The lighter strip then stays 2 pixels
    // in from the top and sides and stops at mid height.
    c.FillRoundRect(0, 0, w, h, h / 2, palette::Warning);
    c.FillRoundRect(2, 2, w - 4, h / 2 - 2, h / 4, Shade(palette::Warning, 0.3f));
}

void House(Canvas& c, Rgba ground) {
    Box b(c);
    // A ground with zero alpha is skipped, so the plain picture holds nothing but the house; the
    // lit one gets a rounded plate behind the same drawing.
    if (ground.a > 0) c.FillRoundRect(0, 0, b(32), b(32), b(6), ground);
    c.FillPolygon({b.P(16, 3), b.P(30, 15), b.P(2, 15)}, palette::Ink);
    c.FillPolygon({b.P(16, 6), b.P(26.5f, 14), b.P(5.5f, 14)}, palette::Clay);
    c.FillRect(b(6), b(14), b(20), b(15), palette::Ink);
    c.FillRect(b(7.5f), b(15), b(17), b(12.5f), palette::Stone);
    c.FillRect(b(13.5f), b(19), b(5), b(8.5f), palette::WoodDark);
}
void GoHome(Canvas& c) { House(c, palette::Clear); }
void GoHomeOn(Canvas& c) { House(c, WithAlpha(palette::Accent, 0.8f)); }

// ---- The skeleton buttons' icons --------------------------------------------------------

void Pickaxe(Canvas& c) {
    Box b(c);
    // The handle is finished, outline included, before the head so that the head lies across its
    // top.
    c.Line(b(8), b(28), b(22), b(8), b(3.5f), palette::Ink);
    c.Line(b(8), b(28), b(22), b(8), b(2), palette::Wood);
    c.FillPolygon({b.P(8, 6), b.P(18, 2), b.P(30, 6), b.P(30, 12), b.P(20, 8), b.P(10, 10)}, palette::Ink);
    c.FillPolygon({b.P(10, 6.5f), b.P(18, 3.5f), b.P(28.5f, 7), b.P(28.5f, 10), b.P(20, 7), b.P(11, 8.5f)},
                  palette::Rock);
}

// CreatureDrawings.cpp has a Shield as well. Both sit in unnamed namespaces, so they do not clash;
// moving either into a header would change that.
void Shield(Canvas& c) {
    Box b(c);
    c.FillPolygon({b.P(4, 4), b.P(28, 4), b.P(27, 18), b.P(16, 30), b.P(5, 18)}, palette::Ink);
    c.FillPolygon({b.P(6, 6), b.P(26, 6), b.P(25, 17.5f), b.P(16, 27.5f), b.P(7, 17.5f)}, palette::Warning);
    c.FillRect(b(14.5f), b(6), b(3), b(21), palette::Gold);
    c.FillRect(b(6.5f), b(12), b(19), b(3), palette::Gold);
}

void MapIcon(Canvas& c) {
    Box b(c);
    c.FillPolygon({b.P(2, 7), b.P(11, 3), b.P(21, 7), b.P(30, 3), b.P(30, 25), b.P(21, 29), b.P(11, 25), b.P(2, 29)},
                  palette::Ink);
    // The three panels share their edges at x 11 and 21, and the darker middle one makes the sheet
    // look folded. Moving a fold means changing both neighbours and the dark outline beneath them.
    c.FillPolygon({b.P(4, 8), b.P(11, 5), b.P(11, 23.5f), b.P(4, 26.5f)}, kParchment);
    c.FillPolygon({b.P(11, 5), b.P(21, 9), b.P(21, 27), b.P(11, 23.5f)}, Shade(kParchment, -0.15f));
    c.FillPolygon({b.P(21, 9), b.P(28, 5.5f), b.P(28, 23.5f), b.P(21, 27)}, kParchment);
    c.Line(b(6), b(20), b(24), b(12), b(1.5f), palette::Warning);
}

void TreeOfNodes(Canvas& c) {
    Box b(c);
    c.Line(b(16), b(26), b(16), b(14), b(2), kBright);
    c.Line(b(16), b(14), b(7), b(7), b(2), kBright);
    c.Line(b(16), b(14), b(25), b(7), b(2), kBright);
    // The points are in box units and repeat the ends of the lines above. The nodes come after the
    // lines to cover those ends.
    for (const Point& p : {Point{16, 26}, Point{16, 14}, Point{7, 7}, Point{25, 7}}) {
        c.FillCircle(b(p.x), b(p.y), b(4.5f), palette::Ink);
        c.FillCircle(b(p.x), b(p.y), b(3.2f), palette::Positive);
    }
}

void Flag(Canvas& c) {
    Box b(c);
    c.FillRect(b(7), b(3), b(3), b(27), palette::WoodDark);
    c.FillPolygon({b.P(10, 4), b.P(28, 9), b.P(10, 16)}, palette::Ink);
    c.FillPolygon({b.P(11, 5.5f), b.P(25.5f, 9), b.P(11, 14.5f)}, palette::Accent);
}

void Book(Canvas& c) {
    Box b(c);
    c.FillRoundRect(b(4), b(4), b(24), b(25), b(2), palette::Ink);
    c.FillRect(b(6), b(5.5f), b(20), b(21.5f), Hex(0x8a3040));
    c.FillRect(b(8), b(26), b(18), b(2), kParchment);
    c.FillRect(b(10), b(10), b(12), b(2), palette::Gold);
}

void Moon(Canvas& c) {
    Box b(c);
    // The crescent is whatever lies inside the first disc and outside the second, so the cut-away
    // part stays transparent and the button's plate can show through. The point 6, 20 is 9.5 from
    // the first centre and 15.7 from the second and is painted; 18, 14 is only 2.2 from the second
    // and is not.
    c.Fill(0, 0, b(32), b(32), kBright, [&](float x, float y) {
        return std::hypot(x - b(15), y - b(17)) < b(12) && std::hypot(x - b(20), y - b(13)) > b(10);
    });
    c.Line(b(22), b(22), b(28), b(22), b(1.5f), kBright);
    c.Line(b(28), b(22), b(22), b(28), b(1.5f), kBright);
    c.Line(b(22), b(28), b(28), b(28), b(1.5f), kBright);
}

void Helmet(Canvas& c) {
    Box b(c);
    c.FillEllipse(b(16), b(18), b(14), b(12), palette::Ink);
    c.FillEllipse(b(16), b(18), b(12.5f), b(10.5f), palette::Iron);
    c.FillRect(b(1), b(18), b(30), b(8), palette::Ink);
    c.FillRect(b(2.5f), b(19), b(27), b(5.5f), palette::Stone);
    c.FillCircle(b(16), b(10), b(2.5f), palette::Gold);
}

void Crosshair(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(12), palette::Ink);
    c.FillCircle(b(16), b(16), b(10), kBright);
    c.FillCircle(b(16), b(16), b(7.5f), palette::Warning);
    c.FillCircle(b(16), b(16), b(3), kBright);
    // The four bars are drawn last and reach inward past the bright ring, ending half a unit
    // inside the red disc.
    c.FillRect(b(15), b(1), b(2), b(8), palette::Ink);
    c.FillRect(b(15), b(23), b(2), b(8), palette::Ink);
    c.FillRect(b(1), b(15), b(8), b(2), palette::Ink);
    c.FillRect(b(23), b(15), b(8), b(2), palette::Ink);
}

void Chest(Canvas& c) {
    Box b(c);
    c.FillRoundRect(b(3), b(7), b(26), b(21), b(3), palette::Ink);
    c.FillRoundRect(b(4.5f), b(8.5f), b(23), b(8), b(2.5f), palette::Wood);
    c.FillRect(b(4.5f), b(17), b(23), b(9.5f), palette::WoodDark);
    // The band from 16 to 18 covers the joint between the lid, which ends at 16.5, and the body,
    // which starts at 17.
    c.FillRect(b(4.5f), b(16), b(23), b(2), palette::Gold);
    c.FillRect(b(14), b(14), b(4), b(6), palette::Gold);
}

// The plate under every skeleton button's icon, and its lamp.
void Plate(Canvas& c) {
    // The disc fills its box to the edge. This drawing is used at 48 pixels, where one box unit is
    // 1.5 pixels, while the icons over it are 32.
    Box b(c);
    c.FillCircle(b(16), b(16), b(16), palette::Ink);
    c.FillCircle(b(16), b(16), b(15), palette::PanelEdge);
    c.FillCircle(b(16), b(16), b(13), palette::Button);
    c.FillEllipse(b(16), b(10), b(10), b(5), WithAlpha(kBright, 0.18f));
}
void LampOn(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    c.FillCircle(b(16), b(16), b(12), palette::Positive);
    c.FillCircle(b(12), b(12), b(4), WithAlpha(kBright, 0.7f));
}
// Both lamps share the same radii, so switching between them changes the colour and the highlight
// but not the outline.
void LampOff(Canvas& c) {
    Box b(c);
    c.FillCircle(b(16), b(16), b(15), palette::Ink);
    c.FillCircle(b(16), b(16), b(12), palette::Disabled);
}

// One skeleton button: its folder, its icon and its second look.
struct ButtonLook {
    // The name serves as the folder and also as the name of the page inside it. Both pointers are
    // called without a check, so a button with a single look repeats its icon as the alternate.
    const char* name;
    void (*icon)(Canvas&);
    void (*alternate)(Canvas&);
};

// The row number becomes the template argument of AddButton and ButtonPage. A new row is picked up
// through std::size, but its drawing functions must be declared above this table.
constexpr ButtonLook kButtons[] = {
    {"siege_mode_button", Pickaxe, Shield},  {"map_button", MapIcon, MapIcon},
    {"ctree_button", TreeOfNodes, TreeOfNodes}, {"marks_button", Flag, Flag},
    {"diary_button", Book, Book},            {"rest_button", Moon, Moon},
    {"eat_button", Food, Food},              {"equip_button", Helmet, Helmet},
    {"control_button", Crosshair, Crosshair}, {"equip1_button", Population, Population},
    {"inv_button", Chest, Chest},
};

// The page "plate | icon | icon_alt | lamp_on lamp_off" the atlases describe.
template <size_t I>
void ButtonPage(Canvas& c) {
    // A Drawing holds a bare function pointer that cannot carry data, so the button's index is a
    // template argument and every button gets a page function of its own.
    const ButtonLook& look = kButtons[I];
    // Positions and sizes are logical pixels. The plate takes x 0 to 48, the icons 48 to 80 and 80
    // to 112, and the lamps stand one above the other from 112 to 124, all within the 128 x 48
    // page. They must agree with the atlas files.
    const struct {
        int x, y, size;
        void (*draw)(Canvas&);
    } parts[] = {{0, 0, 48, Plate}, {48, 0, 32, look.icon}, {80, 0, 32, look.alternate},
                 {112, 0, 12, LampOn}, {112, 12, 12, LampOff}};
    for (const auto& part : parts) {
        // Every part is drawn on a canvas of its own size because Box scales by the canvas width.
        // Drawn straight onto the page, an icon would be 128 / 32 = 4 times too large.
        Canvas picture(part.size, part.size, c.Scale());
        part.draw(picture);
        c.Paste(picture, part.x * c.Scale(), part.y * c.Scale());
    }
}

// A Drawing stores only a pointer to its name, so the text has to outlive the list. Adding to the
// end of a deque leaves the existing strings where they are; a vector could move them as it grows
// and leave earlier pointers dangling. The names stay until the program ends.
const char* KeptName(const std::string& name) {
    static std::deque<std::string> names;
    names.push_back(name);
    return names.back().c_str();
}

// Adds the five part pictures and the page of one button, for example "anim/map_button/plate" and
// "anim/map_button/map_button". The sizes repeat those in ButtonPage and have to change with them.
template <size_t I>
void AddButton(std::vector<Drawing>& list) {
    const ButtonLook& look = kButtons[I];
    const std::string folder = std::string("anim/") + look.name + "/";
    list.push_back({KeptName(folder + "plate"), 48, 48, Drawing::Plain, nullptr, Plate});
    list.push_back({KeptName(folder + "icon"), 32, 32, Drawing::Plain, nullptr, look.icon});
    list.push_back({KeptName(folder + "icon_alt"), 32, 32, Drawing::Plain, nullptr, look.alternate});
    list.push_back({KeptName(folder + "lamp_on"), 12, 12, Drawing::Plain, nullptr, LampOn});
    list.push_back({KeptName(folder + "lamp_off"), 12, 12, Drawing::Plain, nullptr, LampOff});
    list.push_back({KeptName(folder + look.name), 128, 48, Drawing::Plain, nullptr, ButtonPage<I>});
}

// The fold over the comma operator calls AddButton once per index from left to right, so the
// entries follow the order of kButtons.
template <size_t... I>
void AddButtons(std::vector<Drawing>& list, std::index_sequence<I...>) {
    (AddButton<I>(list), ...);
}

// A dwarf on the minimap: a plain white disc with a soft rim, tinted by the
// map.
void MinimapDot(Canvas& c) {
    const float r = c.LogicalWidth() / 2;
    c.Paint(0, 0, c.LogicalWidth(), c.LogicalHeight(), [r](float x, float y) {
        const float d = std::sqrt((x - r) * (x - r) + (y - r) * (y - r)) / r;
        // The disc is solid up to 0.8 of the radius and then fades evenly: 0.9 gives an alpha of
        // 0.5. The factor 5 is 1 / (1 - 0.8) and keeps the fade joined to the solid part, so the
        // two numbers belong together.
        return WithAlpha(palette::White, d >= 1 ? 0.0f : d > 0.8f ? (1 - d) * 5 : 1.0f);
    });
}

}  // namespace

// The fixed entries use string literals, whose pointers stay valid by themselves; only the
// generated names need KeptName. Several entries share one function at different sizes, so a
// change to Mana or Population shows in more than one picture.
std::vector<Drawing> HudDrawings() {
    std::vector<Drawing> list = {
        {"gfx/ui/hud/coin", 32, 32, Drawing::Files, nullptr, Coin},
        {"gfx/ui/hud/mana", 32, 32, Drawing::Files, nullptr, Mana},
        {"gfx/ui/hud/mana_mark", 20, 20, Drawing::Files, nullptr, Mana},
        {"gfx/ui/hud/population", 32, 32, Drawing::Files, nullptr, Population},
        {"gfx/ui/hud/call_dwarf", 40, 40, Drawing::Files, nullptr, CallDwarf},
        {"gfx/ui/hud/free", 40, 40, Drawing::Files, nullptr, Free},
        {"gfx/ui/hud/quest", 36, 36, Drawing::Files, nullptr, Quest},
        {"gfx/ui/hud/level", 44, 44, Drawing::Files, nullptr, LevelBadge},
        {"gfx/ui/hud/heart", 22, 22, Drawing::Files, nullptr, Heart},
        {"gfx/ui/hud/food", 22, 22, Drawing::Files, nullptr, Food},
        {"gfx/ui/hud/hourglass", 16, 16, Drawing::Files, nullptr, Hourglass},
        {"gfx/ui/hud/infinity", 24, 24, Drawing::Files, nullptr, Infinity},
        {"gfx/ui/hud/build", 20, 20, Drawing::Files, nullptr, Hammer},
        {"gfx/ui/hud/badge", 22, 22, Drawing::Files, nullptr, Badge},
        {"gfx/ui/hud/close", 24, 24, Drawing::Files, nullptr, Close},
        {"gfx/ui/hud/coop", 28, 28, Drawing::Files, nullptr, Coop},
        {"gfx/ui/hud/pvp", 28, 28, Drawing::Files, nullptr, Pvp},
        {"gfx/ui/hud/daytime", 52, 52, Drawing::Files, nullptr, Daytime},
        {"gfx/ui/hud/menu", 48, 48, Drawing::Files, nullptr, Menu},
        {"gfx/ui/hud/showme", 30, 30, Drawing::Files, nullptr, Eye},
        {"gfx/ui/hud/sign", 32, 32, Drawing::Files, nullptr, SignPost},
        {"gfx/ui/hud/slow", 40, 40, Drawing::Files, nullptr, Slow},
        {"gfx/ui/hud/speed", 48, 48, Drawing::Files, nullptr, Speed},
        {"gfx/ui/hud/speed_15", 40, 40, Drawing::Files, nullptr, Speed15},
        {"gfx/ui/hud/speed_2", 40, 40, Drawing::Files, nullptr, Speed2},
        {"gfx/ui/hud/target_ring", 48, 20, Drawing::Files, nullptr, TargetRing},
        {"gfx/ui/hud/map_border", 116, 62, Drawing::Files, nullptr, MapBorder},
        {"gfx/ui/hud/wave_fill", 128, 16, Drawing::Files, nullptr, WaveFill},
        {"gfx/ui/hud/go_home", 44, 44, Drawing::Files, nullptr, GoHome},
        {"gfx/ui/hud/go_home_on", 44, 44, Drawing::Files, nullptr, GoHomeOn},
        {"gfx/templates/round", 16, 16, Drawing::Files, nullptr, MinimapDot},
    };
    // The index sequence is made at compile time from the table's size: eleven buttons with six
    // entries each add 66 pictures.
    AddButtons(list, std::make_index_sequence<std::size(kButtons)>());
    return list;
}

}  // namespace assets
