// The dwarves' thought and speech bubbles and the icons of the wishes of
// "data/wishes.xml", drawn inside it.
#include <cmath>
#include <vector>

#include "Drawing.h"

namespace assets {
namespace {

constexpr Rgba kCloud = Hex(0xf4f2ec);
constexpr Rgba kCloudShade = Hex(0xc8c4bc);

// Puffs round a body, with two small puffs trailing down to the dwarf.
void Cloud(Canvas& c) {
    // Each row is centre x, centre y and radius. The same table feeds the outline, shade and face
    // passes below, so moving a puff here moves all three of its layers together.
    const float puffs[][3] = {{20, 26, 14}, {36, 18, 16}, {50, 28, 13}, {32, 34, 16}};
    // The ink of every puff goes down before any fill. Drawn puff by puff, the ink of a later puff
    // would cut a dark arc across the face of its neighbour.
    for (const auto& p : puffs) c.FillCircle(p[0], p[1], p[2] + 1.2f, palette::Ink);
    c.FillCircle(14, 50, 4.2f, palette::Ink);
    c.FillCircle(8, 56, 2.6f, palette::Ink);
    // The shade sits 1.5 lower at full radius, and the face above it is 1 smaller. At the bottom
    // this leaves a rim of 2.5, while at the top the face reaches 0.5 above the shade and hides
    // it.
    for (const auto& p : puffs) c.FillCircle(p[0], p[1] + 1.5f, p[2], kCloudShade);
    for (const auto& p : puffs) c.FillCircle(p[0], p[1], p[2] - 1.0f, kCloud);
    c.FillCircle(14, 50, 3.2f, kCloud);
    c.FillCircle(8, 56, 1.6f, kCloud);
}

// A rounded speech balloon whose pointed tail leans down to the speaker.
void SpeechCloud(Canvas& c) {
    // Returns a point test for a given margin, so outline and face share one shape. At y = 49, t
    // is 0.5 and the plain tail runs from x = 11 to 18; with grow 1.2 it runs from 9.8 to 19.2.
    const auto tail = [](float grow) {
        return [grow](float x, float y) {
            // The triangle (12, 40) (26, 40) (10, 58), widened by grow.
            const float t = (y - 40.0f) / 18.0f;
            // The tail starts at 38, two units above the triangle's base, so that it overlaps the
            // balloon and leaves no seam. The lower limit moves with grow: 1.2 lets the ink reach
            // about y = 59.1, past the tip at 58.
            if (y < 38.0f || t > 1.0f + grow * 0.05f) return false;
            const float left = 12.0f - 2.0f * t - grow;
            const float right = 26.0f - 16.0f * t + grow;
            return x >= left && x <= right;
        };
    };
    c.FillRoundRect(3, 7, 58, 36, 14, palette::Ink);
    c.Fill(6, 36, 30, 62, palette::Ink, tail(1.2f));
    c.FillRoundRect(4, 8, 56, 34, 13, kCloudShade);
    c.FillRoundRect(4, 8, 56, 32, 13, kCloud);
    // Must come last: the pale tail paints over the shade and ink along the balloon's lower edge,
    // from y = 40 to 43, which opens the balloon into its tail.
    c.Fill(6, 36, 30, 62, kCloud, tail(0.0f));
}

void Drumstick(Canvas& c) {  // hungry
    c.FillEllipse(19, 13, 10, 8, palette::Ink);
    c.FillEllipse(19, 13, 9, 7, palette::Iron);
    c.Line(12, 19, 6, 25, 3.5f, palette::Ink);
    c.Line(12, 19, 6, 25, 2.0f, palette::Light);
    c.FillCircle(5, 26, 2.6f, palette::Light);
}

void Moon(Canvas& c) {  // sleepy: a crescent
    // A disc round (16, 16) minus a bite round (21, 12). Growing widens the disc but shrinks the
    // bite, from 8.5 to 7.5 for grow 1, so the ink shows along both the outer and the inner curve.
    const auto crescent = [](float grow) {
        return [grow](float x, float y) {
            const float r = 10.0f + grow;
            const bool inDisc = (x - 16) * (x - 16) + (y - 16) * (y - 16) < r * r;
            const float cut = 8.5f - grow;
            return inDisc && (x - 21) * (x - 21) + (y - 12) * (y - 12) >= cut * cut;
        };
    };
    c.Fill(4, 4, 28, 28, palette::Ink, crescent(1.0f));
    c.Fill(4, 4, 28, 28, palette::Gold, crescent(0.0f));
}

void Bed(Canvas& c) {  // no bed
    c.FillRect(3, 16, 26, 8, palette::Ink);
    c.FillRect(4, 17, 24, 6, palette::Wood);
    c.FillRect(4, 13, 8, 5, palette::Light);
    // The strike goes on after everything else so that it crosses the whole picture. House and
    // NoDive end with the same line and colour, so change the three together.
    c.Line(4, 4, 28, 28, 3.0f, Hex(0xc03028));
}

void House(Canvas& c) {  // no home
    c.FillRect(7, 15, 18, 13, palette::Ink);
    c.FillRect(8, 16, 16, 11, palette::Wood);
    // The roof is built from one-unit rows centred on x = 16, each 2 wider than the last: row 0 is
    // 4 wide at y = 6, row 8 is 20 wide at y = 14 and rests on the wall's top at 15.
    for (int row = 0; row < 9; ++row) c.FillRect(16 - row - 2, 6 + row, 2 * row + 4, 1, palette::Ink);
    c.FillRect(14, 20, 4, 7, palette::Ink);
    c.Line(4, 4, 28, 28, 3.0f, Hex(0xc03028));
}

void Exclamation(Canvas& c) {  // scared
    c.FillRoundRect(13, 3, 6, 18, 3, palette::Ink);
    c.FillRoundRect(14, 4, 4, 16, 2, Hex(0xd83830));
    c.FillCircle(16, 26, 3.2f, palette::Ink);
    c.FillCircle(16, 26, 2.2f, Hex(0xd83830));
}

void Dots(Canvas& c) {  // thinking
    // Centres fall at x = 7, 16 and 25. With an ink radius of 3.6 the dots stay 1.8 apart, so each
    // can be finished before the next without its ink touching a neighbour.
    for (int i = 0; i < 3; ++i) {
        c.FillCircle(7.0f + 9.0f * static_cast<float>(i), 16, 3.6f, palette::Ink);
        c.FillCircle(7.0f + 9.0f * static_cast<float>(i), 16, 2.6f, palette::Button);
    }
}

void NoWay(Canvas& c) {  // no way there
    c.FillCircle(16, 16, 12, palette::Ink);
    c.FillCircle(16, 16, 10.5f, Hex(0xd83830));
    c.FillRect(8, 14, 16, 4, palette::Light);
}

void Waves(Canvas& c) {  // stuck in water: a head over two waves
    c.FillCircle(16, 10, 6.2f, palette::Ink);
    c.FillCircle(16, 10, 5.0f, palette::Light);
    // Each wave zigzags between y and y - 2, with y = 19 and then 25. All four ink segments
    // precede the blue ones; otherwise the ink of the next segment would break the blue at every
    // joint.
    for (int i = 0; i < 2; ++i) {
        const float y = 19.0f + 6.0f * static_cast<float>(i);
        c.Line(3, y, 10, y - 2, 3.2f, palette::Ink);
        c.Line(10, y - 2, 17, y, 3.2f, palette::Ink);
        c.Line(17, y, 24, y - 2, 3.2f, palette::Ink);
        c.Line(24, y - 2, 29, y, 3.2f, palette::Ink);
        c.Line(3, y, 10, y - 2, 1.8f, Hex(0x3a7ed8));
        c.Line(10, y - 2, 17, y, 1.8f, Hex(0x3a7ed8));
        c.Line(17, y, 24, y - 2, 1.8f, Hex(0x3a7ed8));
        c.Line(24, y - 2, 29, y, 1.8f, Hex(0x3a7ed8));
    }
}


// The idle wishes: what a dwarf thinks of while it chats with another one.

void Sun(Canvas& c) {  // a fine day
    for (int i = 0; i < 8; ++i) {
        // The step is an eighth of a turn, so eight rays close the circle. For i = 2 the ray
        // points straight down, from (16, 25) to (16, 30).
        const float a = 0.785398f * static_cast<float>(i);
        const float dx = std::cos(a), dy = std::sin(a);
        c.Line(16 + 9 * dx, 16 + 9 * dy, 16 + 14 * dx, 16 + 14 * dy, 3.4f, palette::Ink);
        c.Line(16 + 9 * dx, 16 + 9 * dy, 16 + 14 * dx, 16 + 14 * dy, 1.8f, palette::Accent);
    }
    c.FillCircle(16, 16, 7.6f, palette::Ink);
    c.FillCircle(16, 16, 6.4f, palette::Gold);
    c.FillCircle(14, 14, 2.2f, palette::Light);
}

void Pickaxe(Canvas& c) {  // the day's digging
    c.Line(9, 27, 22, 10, 4.0f, palette::Ink);
    c.Line(9, 27, 22, 10, 2.2f, palette::Wood);
    const std::vector<Point> head = {{5, 9}, {13, 4}, {22, 5}, {29, 12}, {22, 9}, {14, 8}};
    c.FillPolygon(head, palette::Ink);
    const std::vector<Point> blade = {{7, 9}, {13, 5.5f}, {21, 6.5f}, {26, 10.5f}, {21, 8}, {14, 7.5f}};
    c.FillPolygon(blade, palette::Stone);
}

void Gem(Canvas& c) {  // treasure deep down
    const std::vector<Point> outline = {{8, 8}, {24, 8}, {30, 14}, {16, 29}, {2, 14}};
    c.FillPolygon(outline, palette::Ink);
    const std::vector<Point> body = {{9, 10}, {23, 10}, {27.5f, 14.5f}, {16, 27}, {4.5f, 14.5f}};
    c.FillPolygon(body, palette::Crystal);
    // The facet shares its top edge with the body. Its lower corners, (12, 14.5) and (20, 14.5),
    // are where the two cut lines start before meeting at (16, 26), one unit above the body's
    // point.
    const std::vector<Point> facet = {{9, 10}, {23, 10}, {20, 14.5f}, {12, 14.5f}};
    c.FillPolygon(facet, palette::Light);
    c.Line(12, 14.5f, 16, 26, 1.0f, Shade(palette::Crystal, -0.3f));
    c.Line(20, 14.5f, 16, 26, 1.0f, Shade(palette::Crystal, -0.3f));
}

void Stars(Canvas& c) {  // a clear night sky
    const auto star = [&c](float x, float y, float r, Rgba fill) {
        std::vector<Point> points;
        for (int i = 0; i < 10; ++i) {
            // Starts straight up and steps a tenth of a turn, alternating tips and notches. For
            // the star at (13, 15) with r = 10, the first point is (13, 5) and the next, at radius
            // 4.5, is about (15.6, 11.4).
            const float a = -1.570796f + 0.628319f * static_cast<float>(i);
            const float radius = i % 2 == 0 ? r : r * 0.45f;
            points.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
        }
        c.FillPolygon(points, fill);
    };
    // The outline is a larger star, not an offset one, so its border varies: radius 12 against 10
    // gives 2 at the tips but only 0.9 at the notches.
    star(13, 15, 12.0f, palette::Ink);
    star(13, 15, 10.0f, palette::Light);
    star(25, 7, 6.5f, palette::Ink);
    star(25, 7, 5.0f, palette::Gold);
    star(25, 25, 5.0f, palette::Ink);
    star(25, 25, 3.6f, palette::Gold);
}

void Campfire(Canvas& c) {  // warm by the fire
    c.Line(5, 27, 27, 23, 4.0f, palette::Ink);
    c.Line(5, 23, 27, 27, 4.0f, palette::Ink);
    // The wood follows both ink strokes, so the logs cross without a dark line through the joint.
    // The second log lies on top.
    c.Line(5, 27, 27, 23, 2.4f, palette::Wood);
    c.Line(5, 23, 27, 27, 2.4f, palette::WoodDark);
    const auto flame = [](float grow) {
        return [grow](float x, float y) {
            // A drop pointing up: a circle below, narrowing to a tip at the top.
            const float dx = x - 16.0f, dy = y - 16.0f;
            // Both branches give a half width of 6.5 + grow at y = 16, so the round base meets the
            // taper without a step. Above, the width falls evenly: with grow 0 it is 3.25 at y =
            // 9.5 and nothing at the tip, y = 3.
            if (dy > 0.0f) return dx * dx + dy * dy < (6.5f + grow) * (6.5f + grow);
            const float half = (6.5f + grow) * (1.0f + dy / (13.0f + grow));
            return dy > -(13.0f + grow) && dx > -half && dx < half;
        };
    };
    c.Fill(4, 0, 28, 24, palette::Ink, flame(1.2f));
    c.Fill(4, 0, 28, 24, Hex(0xe85a28), flame(0.0f));
    // The inner flame is an ellipse 3 wide and about 4.5 high to each side of (16, 18). Its foot,
    // near y = 22.47, just stays inside the outer flame's 22.5.
    c.Fill(4, 0, 28, 24, palette::Gold, [](float x, float y) {
        const float dx = x - 16.0f, dy = y - 18.0f;
        return dx * dx / 9.0f + dy * dy / 20.0f < 1.0f;
    });
}

void Ghost(Canvas& c) {  // a tale told in the dark
    const auto body = [](float grow) {
        return [grow](float x, float y) {
            const float dx = x - 16.0f;
            // Above y = 14 the body is a half disc; below, the straight sides keep the same half
            // width, so the head runs into the robe without a shoulder.
            if (y < 14.0f) return dx * dx + (y - 14.0f) * (y - 14.0f) < (10.0f + grow) * (10.0f + grow);
            // Three scallops along the hem.
            const float hem = 26.0f + grow + 2.0f * std::cos((x - 6.0f) * 0.95f);
            // The hem swings between y = 24 and 28 for grow 0. One wave is about 6.6 wide, so
            // three fit the 20-unit robe; changing the robe's width means changing the 0.95 too.
            return dx > -(10.0f + grow) && dx < 10.0f + grow && y < hem;
        };
    };
    c.Fill(3, 2, 29, 31, palette::Ink, body(1.2f));
    c.Fill(3, 2, 29, 31, palette::Light, body(0.0f));
    c.FillEllipse(12.5f, 13, 2.0f, 2.8f, palette::Ink);
    c.FillEllipse(19.5f, 13, 2.0f, 2.8f, palette::Ink);
    c.FillEllipse(16, 20, 2.4f, 1.6f, palette::Ink);
}

void Mug(Canvas& c) {  // a mug of ale
    c.FillRoundRect(6, 10, 16, 19, 3, palette::Ink);
    c.FillRoundRect(7.2f, 11.2f, 13.6f, 16.6f, 2, palette::Gold);
    c.FillRect(10, 13, 2, 13, palette::GoldDark);
    c.FillRect(15, 13, 2, 13, palette::GoldDark);
    c.FillRoundRectRing(19, 13, 9, 11, 4, 3.2f, palette::Ink);
    c.FillRoundRectRing(20, 14, 7, 9, 3, 1.6f, palette::Wood);
    // The foam comes after the mug so that it hides the rim, and all its ink precedes the light
    // circles so that the three overlapping bubbles merge into one head.
    for (float x : {8.0f, 13.0f, 18.5f}) c.FillCircle(x, 9, 4.4f, palette::Ink);
    for (float x : {8.0f, 13.0f, 18.5f}) c.FillCircle(x, 9, 3.3f, palette::Light);
}

void Heart(Canvas& c) {  // fond of the clan
    // (u² + v² - 1)³ < u² v³, v upwards: the lobes above, the point below.
    const auto heart = [](float scale) {
        return [scale](float x, float y) {
            // The margin comes from the scale, not from an added width. At (16, 28), scale 10.6
            // gives v = -1.08 and a positive cube, which is outside; scale 11.8 gives v = -0.97
            // and a negative one, inside. That point shows ink only.
            const float u = (x - 16.0f) / scale, v = (16.5f - y) / scale;
            const float a = u * u + v * v - 1.0f;
            return a * a * a < u * u * v * v * v;
        };
    };
    c.Fill(0, 0, 32, 32, palette::Ink, heart(11.8f));
    c.Fill(0, 0, 32, 32, Hex(0xd8404a), heart(10.6f));
    c.FillCircle(10.5f, 9.5f, 2.2f, Shade(Hex(0xd8404a), 0.5f));
}

void Note(Canvas& c) {  // humming a song
    // Stems, beam and heads are all inked before any colour, so the coloured parts join into one
    // shape with a single outline round it.
    c.Line(12, 24, 12, 6, 3.2f, palette::Ink);
    c.Line(24, 21, 24, 4, 3.2f, palette::Ink);
    c.Line(12, 6, 24, 4, 5.0f, palette::Ink);
    c.FillEllipse(9, 24, 5.2f, 4.0f, palette::Ink);
    c.FillEllipse(21, 21, 5.2f, 4.0f, palette::Ink);
    c.FillEllipse(9, 24, 4.0f, 2.8f, palette::Button);
    c.FillEllipse(21, 21, 4.0f, 2.8f, palette::Button);
    c.Line(12, 6, 24, 4, 2.6f, palette::Button);
    c.Line(12, 8, 12, 23, 1.4f, palette::Button);
    c.Line(24, 6, 24, 20, 1.4f, palette::Button);
}

// The other wishes the dwarves look up by name.

void Talk(Canvas& c) {  // in conversation: two balloons answering each other
    c.FillRoundRect(2, 4, 18, 13, 5, palette::Ink);
    c.FillPolygon({{5, 15}, {10, 15}, {4, 22}}, palette::Ink);
    c.FillRoundRect(3, 5, 16, 11, 4, palette::Light);
    c.FillPolygon({{6, 14.5f}, {9.5f, 14.5f}, {5.2f, 19.5f}}, palette::Light);
    // The second balloon starts only when the first is finished, because they overlap between x =
    // 12 and 20: its ink has to cut over the first one's corner to look nearer.
    c.FillRoundRect(12, 13, 18, 13, 5, palette::Ink);
    c.FillPolygon({{22, 24}, {27, 24}, {28, 31}}, palette::Ink);
    c.FillRoundRect(13, 14, 16, 11, 4, palette::Button);
    c.FillPolygon({{22.5f, 24}, {26, 24}, {26.8f, 29}}, palette::Button);
    c.FillRect(6, 8.5f, 10, 1.6f, palette::Ink);
    c.FillRect(6, 11.5f, 7, 1.6f, palette::Ink);
    c.FillRect(16, 17.5f, 10, 1.6f, palette::Light);
    c.FillRect(16, 20.5f, 7, 1.6f, palette::Light);
}

void Hourglass(Canvas& c) {  // waiting for a lift or a trolley
    c.FillRoundRect(6, 2, 20, 4, 1.5f, palette::Ink);
    c.FillRoundRect(6, 26, 20, 4, 1.5f, palette::Ink);
    c.FillRoundRect(7, 2.8f, 18, 2.4f, 1, palette::Wood);
    c.FillRoundRect(7, 26.8f, 18, 2.4f, 1, palette::Wood);
    // One polygon forms both bulbs, pinched at y = 16 to 3 units of ink and, in the next call, 1
    // unit of glass. The falling sand drawn last is 1 wide to fit that neck.
    c.FillPolygon({{8, 6}, {24, 6}, {17.5f, 16}, {24, 26}, {8, 26}, {14.5f, 16}}, palette::Ink);
    c.FillPolygon({{10, 7}, {22, 7}, {16.5f, 16}, {22, 25}, {10, 25}, {15.5f, 16}}, palette::Light);
    c.FillPolygon({{12.5f, 10}, {19.5f, 10}, {16, 15}}, palette::Sand);
    c.FillPolygon({{16, 19}, {21, 25}, {11, 25}}, palette::Sand);
    c.Line(16, 15, 16, 24, 1.0f, palette::Sand);
}

void NoDive(Canvas& c) {  // too weak to dive: a diving helmet, struck out
    // The discs shrink from 12 to 5.2, each covering the middle of the one before, so reordering
    // them would bury the window under the iron.
    c.FillCircle(16, 15, 12, palette::Ink);
    c.FillCircle(16, 15, 10.6f, palette::Iron);
    c.FillCircle(16, 15, 6.4f, palette::Ink);
    c.FillCircle(16, 15, 5.2f, Hex(0x3a7ed8));
    c.FillCircle(14.2f, 13.2f, 1.6f, palette::Light);
    c.FillRoundRect(7, 25, 18, 5, 2, palette::Ink);
    c.FillRoundRect(8, 26, 16, 3, 1.5f, palette::Iron);
    c.Line(4, 4, 28, 28, 3.0f, Hex(0xc03028));
}

}  // namespace

std::vector<Drawing> WishDrawings() {
    // The functions above use fixed coordinates and never ask the canvas for its size. The two
    // bubbles are laid out for 64 by 64 and the icons for 32 by 32, so a size changed here needs
    // its drawing reworked as well.
    return {
        {"gfx/characters/ico_char_emot/cloud", 64, 64, Drawing::Files, nullptr, Cloud},
        {"gfx/characters/ico_char_emot/cloud_speach", 64, 64, Drawing::Files, nullptr, SpeechCloud},
        {"gfx/characters/ico_char_emot/hangry", 32, 32, Drawing::Files, nullptr, Drumstick},
        {"gfx/characters/ico_char_emot/want_sleep", 32, 32, Drawing::Files, nullptr, Moon},
        {"gfx/characters/ico_char_emot/nobed", 32, 32, Drawing::Files, nullptr, Bed},
        {"gfx/characters/ico_char_emot/need_home", 32, 32, Drawing::Files, nullptr, House},
        {"gfx/characters/ico_char_emot/scared", 32, 32, Drawing::Files, nullptr, Exclamation},
        {"gfx/characters/ico_char_emot/thinking", 32, 32, Drawing::Files, nullptr, Dots},
        {"gfx/characters/ico_char_emot/noway", 32, 32, Drawing::Files, nullptr, NoWay},
        {"gfx/characters/ico_char_emot/inwater", 32, 32, Drawing::Files, nullptr, Waves},
        {"gfx/characters/ico_char_emot/idle_day1", 32, 32, Drawing::Files, nullptr, Sun},
        {"gfx/characters/ico_char_emot/idle_day2", 32, 32, Drawing::Files, nullptr, Pickaxe},
        {"gfx/characters/ico_char_emot/idle_day3", 32, 32, Drawing::Files, nullptr, Gem},
        {"gfx/characters/ico_char_emot/idle_night1", 32, 32, Drawing::Files, nullptr, Stars},
        {"gfx/characters/ico_char_emot/idle_night2", 32, 32, Drawing::Files, nullptr, Campfire},
        {"gfx/characters/ico_char_emot/idle_night3", 32, 32, Drawing::Files, nullptr, Ghost},
        {"gfx/characters/ico_char_emot/idle_common1", 32, 32, Drawing::Files, nullptr, Mug},
        {"gfx/characters/ico_char_emot/idle_common2", 32, 32, Drawing::Files, nullptr, Heart},
        {"gfx/characters/ico_char_emot/idle_common3", 32, 32, Drawing::Files, nullptr, Note},
        {"gfx/characters/ico_char_emot/dialog", 32, 32, Drawing::Files, nullptr, Talk},
        {"gfx/characters/ico_char_emot/waiting", 32, 32, Drawing::Files, nullptr, Hourglass},
        {"gfx/characters/ico_char_emot/cant_dive", 32, 32, Drawing::Files, nullptr, NoDive},
    };
}

}  // namespace assets
