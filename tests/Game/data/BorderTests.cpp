// Block borders: the file's side lists, the queue of image sets into the
// render layers, drawing one side with its cell animations, and reloading.
#include <gtest/gtest.h>

#include <cmath>

#include "DataFixtures.h"
#include "data/Border.h"

namespace {

// The four reds differ so that a packed colour in a queued quad tells which block corner it came
// from; with equal values a swapped corner would pass unnoticed.
const TBaseColor3<int> kCorners[4] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};

// The ANI element of a two-frame animation of a strip picture.
std::string Ani(const std::string& name, bool loop = true) {
    // Two frames at 10 a second last 0.2 s in total, a length the update test relies on. The
    // picture path follows the name, so "wave" points at gfx/wave, which the fixture puts as
    // gfx/wave.png.
    return "<ani name='" + name + "' frames='2' framerate='10' continuously='" + (loop ? "true" : "false") +
           "' file='gfx/" + name + "'/>";
}

class BorderTest : public datatest::DataTest {
protected:
    BorderTest() {
        // The expected sizes are worked out from an 80 x 20 picture: fitted to a block of 40 it
        // becomes 40 x 10.
        engine.engine.textureDefaultSize = {80, 20};
        for (const char* file : {"gfx/a.png", "gfx/b.png", "gfx/c.png", "gfx/imp/x.png", "gfx/imp/y.png", "gfx/wave.png"})
            PutFile(file, "png");
        world->blockSize = 40;
        world->viewportSize = vec2<int>(800, 600);
    }
    // Writes the given border elements as the whole data file, then looks one up by the hash of
    // its name. Calling it again replaces the file, so a test needing several borders passes them
    // in one string.
    Border* Load(const std::string& borders, const char* name) {
        PutFile("data/borders.xml", "<borders>" + borders + "</borders>");
        // Without this, Instance() would hand back a Borderer that had already read an earlier
        // file, and the text just put would go unread.
        Borderer::ClearInstance();
        return Borderer::Instance()->Find(HashStringBase<32>(name));
    }
    // Queue entries hold packed colours, so the expected corners go through the same packing
    // before they are compared.
    static uint32_t Packed(const TBaseColor3<int>& c) { return PackColor(c); }
    const std::vector<RenderEntry>& Layer(int layer) { return Render::Instance()->layers[layer]; }
    std::vector<testsupport::EngineCall> Quads() { return engine.engine.CallsNamed("DrawQuadTextured"); }
};

TEST_F(BorderTest, SideListsFromDigits) {
    // Digits do not follow the bit order: "14" gives 3, so top and bottom share the two low bits
    // although bottom is digit 4. Characters other than 1 to 4 are skipped without an error, which
    // is why "05x9," gives 0.
    const struct {
        const char* text;
        bool front;
        uint8_t bits;
    } cases[] = {
        {"1", false, SIDE_TOP},         {"2", false, SIDE_LEFT},         {"3", false, SIDE_RIGHT},
        {"4", false, SIDE_BOTTOM},      {"14", false, 3},                {"1234", false, 15},
        {"1", true, SIDE_FRONT_TOP},    {"2", true, SIDE_FRONT_LEFT},    {"3", true, SIDE_FRONT_RIGHT},
        {"4", true, SIDE_FRONT_BOTTOM}, {"05x9,", false, 0},             {"", true, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseBorderSides(c.text, c.front), c.bits) << c.text << " " << c.front;
}

TEST_F(BorderTest, FileElementsMakeImageSetsAndFindMatchesByName) {
    Border* border = Load(
        "<border name='Rim' auto_animate='TRUE' random_animate='4' row_animate='x' hide_block_on_animate='true'"
        " offset='3' align='14' align_back='2' align_front='3'>"
        "<files><file path='gfx/a'/><file path=''/><file path='gfx/missing'/><file path='gfx/b'/></files>"
        "<layers><layer name='l1' offset='1,2' align='1'><file path='gfx/c' ontop='true' animate='wave'/></layer></layers>"
        "<animations>" + Ani("wave") + "</animations></border>"
        "<border name='only_ani' align='1'><animations>" + Ani("blink") + "</animations></border>",
        "rim");
    // Fatal on null, because the checks below read through the pointer.
    ASSERT_NE(border, nullptr);
    // The file says "Rim", the load asked for "rim" and this asks for "RIM": the name hash ignores
    // case.
    EXPECT_EQ(Borderer::Instance()->Find(HashStringBase<32>("RIM")), border);
    EXPECT_EQ(Borderer::Instance()->Find(HashStringBase<32>("")), nullptr);
    // "TRUE" counts as true in any case, while the "x" of row_animate reads as false.
    EXPECT_TRUE(border->autoAnimate);
    EXPECT_FLOAT_EQ(border->randomAnimate, 4.0f);
    EXPECT_FALSE(border->rowAnimate);
    EXPECT_TRUE(border->hideBlockOnAnimate);
    // One set comes from the files element and one from the layer, in that order; the checks below
    // depend on it.
    ASSERT_EQ(border->imageSets.size(), 2u);
    const BorderImageSet& files = border->imageSets[0];
    EXPECT_EQ(files.images.size(), 2u);  // empty and missing paths left out
    // A single number fills both axes, so offset='3' gives (3, 3), while the layer's "1,2" gives
    // each axis its own value.
    EXPECT_EQ(files.offset, vec2<float>(3.0f, 3.0f));
    // Digits 1 and 4 are top and bottom, 1 | 2 = 3.
    EXPECT_EQ(files.align, 3);
    EXPECT_EQ(files.alignBack, SIDE_LEFT);
    EXPECT_EQ(files.alignFront, SIDE_FRONT_RIGHT);
    const BorderImageSet& layer = border->imageSets[1];
    EXPECT_EQ(layer.name, "l1");
    EXPECT_EQ(layer.offset, vec2<float>(1.0f, 2.0f));
    EXPECT_TRUE(layer.ontop);
    // The layer's "animate" is looked up before the border's animations are
    // read: a description defined later in the same border is not found.
    EXPECT_EQ(layer.animation.Get(), nullptr);
    ASSERT_EQ(border->animations.size(), 1u);
    EXPECT_EQ(border->animations[0]->name.ToString(), "wave");

    // Animations without image sets get a default set with the border's sides.
    Border* onlyAni = Borderer::Instance()->Find(HashStringBase<32>("only_ani"));
    ASSERT_EQ(onlyAni->imageSets.size(), 1u);
    EXPECT_TRUE(onlyAni->imageSets[0].images.empty());
    EXPECT_EQ(onlyAni->imageSets[0].align, SIDE_TOP);
}

TEST_F(BorderTest, ImportCopiesLayersWithThePathPrefixLessTheExcluded) {
    Border* border = Load(
        "<border name='src'><layers><layer name='x' align='1'><file path='x'/></layer>"
        "<layer name='y' align='4'><file path='y'/></layer><layer name='z'><file path='gfx/a'/></layer></layers></border>"
        "<border name='copy'><layers import='src' import_path='gfx/imp' exclude='z,w'/></border>"
        "<border name='bad'><layers import='none'/></border>",
        "copy");
    // The source has three layers and "z" is excluded, leaving x and y in their order. The name
    // "w" matches no layer and has no effect.
    ASSERT_EQ(border->imageSets.size(), 2u);
    // The prefix is joined to the path as written in the source layer: "gfx/imp" and "x" meet with
    // a backslash, and the result still finds the picture put as gfx/imp/x.png.
    EXPECT_EQ(testsupport::Narrow(border->imageSets[0].images[0]->GetFileName()), "gfx/imp\\x");
    EXPECT_EQ(border->imageSets[1].align, SIDE_BOTTOM);
    // A border whose import names no known border still exists and can be found; it merely has no
    // image sets.
    EXPECT_TRUE(Borderer::Instance()->Find(HashStringBase<32>("bad"))->imageSets.empty());
}

TEST_F(BorderTest, QueueDrawPlacesEachSideWithItsAngleLayerAndCornerColours) {
    Border* border = Load(
        "<border name='rim' offset='2,3'><layers>"
        "<layer name='plain' offset='2,3' align='1234' align_front='23'>"
        "<file path='gfx/a'/><file path='gfx/b'/><file path='gfx/c'/></layer>"
        "<layer name='high' align='1'><file path='gfx/a' ontop='true'/></layer>"
        "<layer name='empty' align='1234'/></layers></border>",
        "rim");
    // An odd block size shows the integer half: 41 / 2 = 20.
    const float pos[2] = {100.0f, 200.0f};
    // variant 7 of three images is image 1; 80 x 20 scaled by 41 / 80.
    EXPECT_TRUE(border->QueueDraw(pos, 41, 7, SIDE_TOP | SIDE_BOTTOM | SIDE_FRONT_LEFT | SIDE_RIGHT, 30, false, kCorners));
    // Width is the block size and height keeps the picture's proportions: 20 * 41 / 80 = 10.25.
    const float w = 41.0f;
    const float h = 20.0f * 41.0f / 80.0f;
    // The variant wraps round the number of images, 7 % 3 = 1, so image b is expected for every
    // side of this set.
    const int imageB = border->imageSets[0].images[1]->GetTexture();

    const auto& plain = Layer(30);
    // Four sides were asked for, but left came as a front bit and lands one layer higher, so three
    // entries stay in layer 30.
    ASSERT_EQ(plain.size(), 3u);
    // The array c gives, for each quad corner in turn, the index into kCorners whose colour it
    // should carry.
    struct Expected {
        float x, y, angle;
        int c[4];
    };
    // With h / 2 = 5.125 the top lies at y = 200 - 5.125 - 3 = 191.875 and the bottom at 238.875:
    // the offset pushes outwards on both. Each side takes its two block corners and repeats them
    // in reverse, so the colour changes along the side and not across its thickness.
    const Expected sides[3] = {
        {100.0f, 200.0f - h / 2 - 3.0f, 0.0f, {0, 1, 1, 0}},           // top
        {100.0f, 200.0f + 41.0f - h / 2 + 3.0f, 180.0f, {2, 3, 3, 2}},  // bottom
        {100.0f + 20.0f + 2.0f, 200.0f + 20.0f - h / 2, -90.0f, {1, 2, 2, 1}},  // right
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(plain[i].position.x, sides[i].x);
        EXPECT_FLOAT_EQ(plain[i].position.y, sides[i].y);
        EXPECT_FLOAT_EQ(plain[i].size.x, w);
        EXPECT_FLOAT_EQ(plain[i].size.y, h);
        EXPECT_FLOAT_EQ(plain[i].angle, sides[i].angle);
        EXPECT_EQ(plain[i].image, imageB);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(plain[i].colors[k], Packed(kCorners[sides[i].c[k]]));
    }
    // The left side through its front bit, one layer up.
    const auto& front = Layer(31);
    ASSERT_EQ(front.size(), 1u);
    // The mirror of the right side: half the block and the horizontal offset are subtracted,
    // giving 78 where the right side has 122.
    EXPECT_FLOAT_EQ(front[0].position.x, 100.0f - 20.0f - 2.0f);
    EXPECT_FLOAT_EQ(front[0].angle, 90.0f);
    // The left side runs from corner 3 back to corner 0, closing the circle that top, right and
    // bottom follow through 0, 1, 2 and 3.
    EXPECT_EQ(front[0].colors[0], Packed(kCorners[3]));
    EXPECT_EQ(front[0].colors[1], Packed(kCorners[0]));
    // An ontop set goes to layer 84 whatever the caller's layer.
    ASSERT_EQ(Layer(84).size(), 1u);
    EXPECT_FLOAT_EQ(Layer(84)[0].angle, 0.0f);

    // Back drawing uses only align_back, of which these sets have none.
    Render::Instance()->Clear();
    // All four sides are asked for, and every layer is searched afterwards, so an ontop set going
    // to layer 84 instead of 8 would be noticed too.
    border->QueueDraw(pos, 41, 0, 15, 8, true, kCorners);
    for (const auto& layer : Render::Instance()->layers) EXPECT_TRUE(layer.empty());
}

TEST_F(BorderTest, DrawSideDrawsOnlyTheFirstSidePresent) {
    Border* border = Load("<border name='rim' offset='5' align='13'><files><file path='gfx/a'/></files></border>", "rim");
    // The view offset is added to the cell's pixels: 2 * 40 - 10 = 70 and 3 * 40 - 20 = 100 is the
    // block's corner on the screen.
    const int cell[2] = {2, 3};
    const float view[2] = {-10.0f, -20.0f};
    // With the corner at (70, 100) the top side is centred at (90, 95) and the right side at (115,
    // 120), the offset of 5 pointing outwards. The first case has both sides present and still
    // expects one quad, the top one.
    const struct {
        uint8_t sides;
        bool drawn;
        float x, y, angle;
    } cases[] = {
        {SIDE_TOP | SIDE_RIGHT, true, 2 * 40 - 10 + 20, 3 * 40 - 20 + 20 - 20 - 5, 0.0f},
        {SIDE_RIGHT, true, 2 * 40 - 10 + 20 + 20 + 5, 3 * 40 - 20 + 20, -90.0f},
        {SIDE_BOTTOM, false, 0, 0, 0},  // not in the set's align
        {0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.sides));
        // Quads() returns the calls recorded so far, so they are cleared to count this case alone.
        engine.engine.ClearCalls();
        EXPECT_EQ(border->DrawSide(cell, view, 40, 0, c.sides, false), c.drawn);
        const auto quads = Quads();
        // Fatal when the count differs, because quads[0] is read below.
        ASSERT_EQ(quads.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        // The quad's centre is the mean of its corners; zoom 1.
        const auto& n = quads[0].numbers;
        // The first four numbers are the corners' x and the next four their y. Their mean does not
        // depend on the angle, so the same check serves the upright and the turned side.
        EXPECT_NEAR((n[0] + n[1] + n[2] + n[3]) / 4, c.x, 1e-3);
        EXPECT_NEAR((n[4] + n[5] + n[6] + n[7]) / 4, c.y, 1e-3);
        // The image is fitted to the block: 80 x 20 becomes 40 x 10.
        EXPECT_NEAR(std::hypot(n[1] - n[0], n[5] - n[4]), 40.0, 1e-3);
    }
}

TEST_F(BorderTest, RowAnimationStartsOncePerCellAndShowsSuccessiveFrames) {
    Border* border = Load("<border name='wave' row_animate='true' align='1'><animations>" + Ani("wave") +
                              "</animations></border>",
                          "wave");
    const float view[2] = {0.0f, 0.0f};
    // Cell 1 is drawn twice on purpose: the second draw must find the animation already running
    // there and start no other.
    for (int x : {0, 1, 1}) {
        const int cell[2] = {x, 0};
        border->DrawSide(cell, view, 40, 0, SIDE_TOP, false);
    }
    ASSERT_EQ(border->running.size(), 2u);
    const int cell0[2] = {0, 0};
    const int cell1[2] = {1, 0};
    const int cell2[2] = {2, 0};
    EXPECT_TRUE(border->HasAnimationAt(cell0));
    EXPECT_TRUE(border->HasAnimationAt(cell1));
    EXPECT_FALSE(border->HasAnimationAt(cell2));
    // The Animator holds one entity for each running animation, so a duplicate start would show
    // here as well.
    EXPECT_EQ(Animator::Instance()->entities.size(), 2u);
    // Cell 1 shows frame 1 of the strip while cell 0 shows frame 0.
    engine.engine.ClearCalls();
    border->DrawSide(cell1, view, 40, 0, SIDE_TOP, false);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // The strip holds two frames side by side, so frame 1 begins at u = 1 / 2. The tolerance
    // allows for a slight shift of the texture edge.
    EXPECT_NEAR(quads[0].numbers[9], 0.5, 0.02);  // u of the top-left corner
}

TEST_F(BorderTest, RandomStartsNeedTheCountdownAndAFive) {
    Border* border = Load("<border name='glint' auto_animate='true' random_animate='4' align='1'><animations>" +
                              Ani("glint") + "</animations></border>",
                          "glint");
    const float view[2] = {0.0f, 0.0f};
    int starts = 0;
    for (int x = 0; x < 60; ++x) {
        // Read before the draw, because a start sets the countdown to 4 again.
        const bool allowed = border->countdown <= 0.0f;
        // The draw the border will take, seen beforehand on a copy.
        MT19937 saved = GlobalRandom;
        // The number is taken only when the countdown has run out. Restoring the generator on the
        // next line lets the border draw the very same number; otherwise it would get the one
        // after it and the forecast would be wrong.
        const bool five = allowed && RandomRange(0, 9) == 5;
        GlobalRandom = saved;
        const size_t before = border->running.size();
        const int cell[2] = {x, 0};
        border->DrawSide(cell, view, 40, 0, SIDE_TOP, false);
        // Every step uses a new column, so an animation already running in the cell can't be the
        // reason for a missing start.
        EXPECT_EQ(border->running.size(), before + (five ? 1 : 0)) << x;
        if (five) {
            ++starts;
            EXPECT_FLOAT_EQ(border->countdown, 4.0f);
        }
        border->countdown -= 1.0f;  // a second between draws
    }
    // Without a single start the loop would have checked nothing but refusals.
    EXPECT_GT(starts, 0);
    // A start sets the countdown to 4 and it falls by 1 after each draw, so the draws after it see
    // 3, 2, 1 and then 0. Starts are therefore at least four columns apart, 60 / 4 = 15 at most.
    EXPECT_LE(starts, 15);
}

TEST_F(BorderTest, UpdateDropsFinishedHiddenAndCoarseAnimations) {
    Border* border = Load("<border name='once' row_animate='true' align='1'><animations>" + Ani("once", false) +
                              "</animations></border>",
                          "once");
    const float view[2] = {0.0f, 0.0f};
    // Columns 0 and 1 are in view; column 30 stands at 30 * 40 = 1200 pixels.
    for (int x : {0, 1, 30}) {
        const int cell[2] = {x, 0};
        border->DrawSide(cell, view, 40, 0, SIDE_TOP, false);
    }
    // Play(true) made the description loop; make it play once again.
    border->animations[0]->continuously = false;
    // A step of zero seconds advances nothing, so whatever goes now goes because of its position.
    border->Update(0.0f);
    ASSERT_EQ(border->running.size(), 2u);  // cell 30 lies beyond 800 + 40 pixels
    Animator::Instance()->UpdateAll(0.2f);  // to the last of two frames
    border->Update(0.0f);
    EXPECT_TRUE(border->running.empty());

    // Looping again, so that in this half the animation can't be dropped for having finished.
    border->animations[0]->continuously = true;
    const int cell[2] = {0, 0};
    border->DrawSide(cell, view, 40, 0, SIDE_TOP, false);
    Scale::Instance()->index = 3;  // zoom 0.3: no fine detail
    border->Update(0.5f);
    EXPECT_TRUE(border->running.empty());
    // The countdown started at 0 and Update takes off the elapsed time without stopping at zero: 0
    // - 0.5.
    EXPECT_FLOAT_EQ(border->countdown, -0.5f);
}

TEST_F(BorderTest, ReloadRefreshesBordersInPlaceWithoutGrowingTheAnimator) {
    Border* border = Load("<border name='wave' align='1'><files><file path='gfx/a'/></files><animations>" +
                              Ani("wave") + "</animations></border>",
                          "wave");
    // The count after the first load is the baseline that the reloads must not exceed.
    const size_t described = Animator::Instance()->animations.size();
    Animation* wave = border->animations[0].Get();
    // The name differs in case alone, so the entry refreshes the border already held. Side and
    // number of images change as well, to prove that the new text was read.
    PutFile("data/borders.xml", "<borders><border name='WAVE' align='4'><files><file path='gfx/a'/><file path='gfx/b'/>"
                                "</files><animations>" + Ani("wave") + "</animations></border></borders>");
    // Three rounds, so that anything appended at each reload would add up and be seen.
    for (int i = 0; i < 3; ++i) Borderer::Instance()->Reload();
    EXPECT_EQ(Animator::Instance()->animations.size(), described);
    ASSERT_EQ(border->animations.size(), 1u);
    // The same object is kept and refreshed, not replaced by an equal one.
    EXPECT_EQ(border->animations[0].Get(), wave);
    ASSERT_EQ(border->imageSets.size(), 1u);
    EXPECT_EQ(border->imageSets[0].images.size(), 2u);
    EXPECT_EQ(border->imageSets[0].align, SIDE_BOTTOM);
}

TEST_F(BorderTest, DrawersUseTheParentsBorderWhenTheTypeHasNone) {
    // The grass border has a back side only and the other a plain side only, so each drawer has to
    // use the side list meant for it.
    PutFile("data/borders.xml", "<borders><border name='grass' align_back='1'><files><file path='gfx/a'/></files></border>"
                                "<border name='rim' align='1'><files><file path='gfx/b'/></files></border></borders>");
    LoadTables("");
    LoadBlocks("<block name='earth' border='rim' grass_border='grass'><childs><block name='dry'/></childs></block>");
    BlockType* dry = Block("earth_dry");
    // The variant must have no border of its own, or the quads below would prove nothing about the
    // parent.
    ASSERT_EQ(dry->border.Get(), nullptr);
    AnimBorderDrawer(vec2<float>(0, 0), dry, vec2<int>(1, 1), SIDE_TOP, 0).Draw();
    GrassDrawer(vec2<float>(0, 0), dry, vec2<int>(1, 1), 0).Draw();
    // One quad from each of the two drawers.
    EXPECT_EQ(Quads().size(), 2u);
}

}  // namespace
