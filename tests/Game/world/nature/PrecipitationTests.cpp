// Rain and snow fields on small fixture levels with a seeded generator and
// stepped time: the ground outline and its crossing, where and how many
// particles start, the strips a scroll uncovers, splashes, the particles'
// draws of the generator, the probed pictures and the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/Scale.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/media/iqMPImage.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/nature/Precipitation.h"
#include "world/water/Water.h"

namespace {

// Simulates rain and snow over small levels whose cells are ten pixels wide, so row 20 lies at y
// 200. Use builds the level and the view, Field makes a field at full density without pictures,
// and a test then calls Update, UpdatePaused, FillExposedArea or Draw and inspects the particles,
// mostly through the copies that Live returns. Particles stop at the ground outline held in the
// global SurfaceSegments, which BuildSurfaceSegments derives from the columns in and next to the
// view. A positive scroll moves the world right, so the view begins at minus the scroll.
constexpr int BS = 10;

class PrecipitationTest : public worldtest::WorldTest {
protected:
    PrecipitationTest() {
        LoadFixtureBlocks();
        // The flags hold one bit for each sub-level of water, filled from the lowest bit, so each
        // digit in a map is the number of sub-levels in that cell.
        legend['1'] = worldtest::MapSymbol{"", "", 0, 0x01};
        legend['2'] = worldtest::MapSymbol{"", "", 0, 0x03};
        legend['3'] = worldtest::MapSymbol{"", "", 0, 0x07};
        legend['4'] = worldtest::MapSymbol{"", "", 0, 0x0f};
        SeedRandom(7);
    }
    ~PrecipitationTest() override {
        // The outline is a global and would outlive the world it was built from.
        SurfaceSegments.clear();
        Scale::ClearInstance();
        Sounds::ClearInstance();
    }

    // A level of the rows; the view starts at the top left.
    void Use(const std::vector<std::string>& rows, vec2<float> view) {
        Map(rows);
        world->blockSize = BS;
        // With the horizon at the level's height, each row of the map lies above it.
        world->horizonRow = world->height;
        world->viewSizeWorld = view;
        world->scroll = vec2<float>();
        new Water();
    }
    // Open sky over ground from the row down, cols columns wide.
    static std::vector<std::string> Flat(int cols, int rows, int groundRow) {
        std::vector<std::string> map;
        for (int y = 0; y < rows; ++y) map.push_back(std::string(static_cast<size_t>(cols), y >= groundRow ? '#' : '.'));
        return map;
    }
    static void Zoom(float zoom) {
        // The factor takes effect only once the index selects its slot, so both are set.
        Scale::Instance()->factors[Scale::FREE_ZOOM] = zoom;
        Scale::Instance()->index = Scale::FREE_ZOOM;
    }
    // A field at full density.
    static Ref<Precipitation> Field(Precipitation* field, float left = 0.0f, float right = 0.0f) {
        // Left and right both 0 mean a field without a band, which covers the whole view. A fadeIn
        // of 1 skips the slow start, and needImages is cleared so that Update does not go looking
        // for pictures.
        Ref<Precipitation> ref(field);
        field->left = left;
        field->right = right;
        field->fadeIn = 1.0f;
        field->needImages = false;
        return ref;
    }
    static std::vector<PrecipitationParticle> Live(const Precipitation& field) {
        std::vector<PrecipitationParticle> out;
        // A particle that is gone can leave a null entry in the vector, so entries are tested
        // first. The copies stay valid when a later Update frees the originals.
        for (const auto& p : field.particles)
            if (p) out.push_back(*p);
        return out;
    }
    // Weather pictures as files the recording engine sizes.
    void PutPicture(const std::string& name, int w, int h) {
        // Both entries are needed: the file lets the search find the picture, and the size gives
        // its particles their width and height.
        PutFile(name, "picture");
        engine.engine.textureSizesByPath[testsupport::RecordingEngine::Normalize(testsupport::Wide(name))] = {w, h};
    }
    int Splashes() const {
        int count = 0;
        // No Effecter yet simply counts as no splash.
        if (const Effecter* effects = Effecter::PeekInstance())
            for (const EffectSlot& slot : effects->slots)
                if (slot.active && slot.layer == 93) ++count;
        return count;
    }
};

// ---- The ground outline -------------------------------------------------------------------

TEST_F(PrecipitationTest, TheOutlineFollowsTheGroundAndClosesItsSteps) {
    // Segments run from left to right in pixels, and a connector is a vertical one with the same x
    // at both ends. In the step case columns 0 and 1 have ground at row 2, y 20, and columns 2 and
    // 3 at row 1, y 10, so the connector stands at x 20. In the last case the columns without
    // ground end at y 30, row 3 of 6.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<SurfaceSegment> expected;
    } cases[] = {
        {"flat ground is one segment",
         {"....", "....", "####", "####", "####", "####"},
         {{0, 20, 40, 20}}},
        {"a step of a cell gets a connector",
         {"....", "..##", "####", "####", "####", "####"},
         {{0, 20, 20, 20}, {20, 20, 20, 10}, {20, 10, 40, 10}}},
        {"standing water lifts by a fifth of a cell per sub-level",
         {"....", "..3.", "..##", "####", "####", "####"},
         // Column 2's ground is row 2, lifted 6 px by the 3 sub-levels
         // above it; column 3 on the same row only moves its end.
         {{0, 30, 20, 30}, {20, 30, 20, 14}, {20, 14, 40, 20}}},
        {"a rise under a third of a cell has no connector",
         // 4 sub-levels over row 3 give 22, beside 20: 2 px apart.
         {"....", "....", "#4##", "####", "####", "####"},
         {{0, 20, 10, 20}, {10, 22, 20, 22}, {20, 20, 40, 20}}},
        {"a full water cell holds precipitation like ground",
         {"....", ".~..", "####", "####", "####", "####"},
         {{0, 20, 10, 20}, {10, 20, 10, 10}, {10, 10, 20, 10}, {20, 10, 20, 20}, {20, 20, 40, 20}}},
        {"nothing stops it above the last rows",
         {"#...", "....", "....", "....", "....", "...."},
         {{0, 0, 10, 0}, {10, 0, 10, 30}, {10, 30, 40, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.rows, vec2<float>(40.0f, 60.0f));
        BuildSurfaceSegments();
        // A wrong count stops the test here, because the loop below indexes the built segments by
        // the expected ones.
        ASSERT_EQ(SurfaceSegments.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(SurfaceSegments[i].x1, c.expected[i].x1);
            EXPECT_FLOAT_EQ(SurfaceSegments[i].y1, c.expected[i].y1);
            EXPECT_FLOAT_EQ(SurfaceSegments[i].x2, c.expected[i].x2);
            EXPECT_FLOAT_EQ(SurfaceSegments[i].y2, c.expected[i].y2);
        }
    }
}

TEST_F(PrecipitationTest, TheOutlineCoversTheViewsColumnsAndCachesTheirRows) {
    Use(Flat(30, 8, 5), vec2<float>(100.0f, 60.0f));
    // The view now spans x 95 to 195, which is columns 9 to 19. The outline runs from x 80 to 210,
    // so columns 8 to 20 get a cached row and column 21 keeps -1, the mark for a row not yet
    // looked up.
    world->scroll = vec2<float>(-95.0f, 0.0f);
    BuildSurfaceSegments();
    ASSERT_EQ(SurfaceSegments.size(), 1u);
    // One column before the view's first and two past its last.
    EXPECT_FLOAT_EQ(SurfaceSegments[0].x1, 80.0f);
    EXPECT_FLOAT_EQ(SurfaceSegments[0].x2, 210.0f);
    EXPECT_EQ(world->GetColumnCache(8), 5);
    EXPECT_EQ(world->GetColumnCache(20), 5);
    EXPECT_EQ(world->GetColumnCache(21), -1);
    // A block set in a column clears its row, which the next outline finds.
    world->SetBlock(10, 2, TypeIndex("stone"), false);
    EXPECT_EQ(world->GetColumnCache(10), -1);
    BuildSurfaceSegments();
    EXPECT_EQ(world->GetColumnCache(10), 2);
    // The single stone at row 2 stands above ground at row 5: ground, connector up, top of the
    // stone, connector down, ground.
    EXPECT_EQ(SurfaceSegments.size(), 5u);
    // A new grid, even of the same size, keeps no row of the old one.
    world->InitGrid(30, 8);
    EXPECT_EQ(world->GetColumnCache(10), -1);
}

TEST_F(PrecipitationTest, CrossingTheOutlineFindsTheFirstSegmentHit) {
    // Low ground at y 50 up to x 100, a wall from y 50 to y 20, then high ground at y 20. The last
    // path below crosses all three, at (97, 50), (100, 35) and (103, 20), and the first segment in
    // the list gives the answer. An end point on the line counts as a hit, a path parallel to it
    // does not.
    SurfaceSegments = {{0, 50, 100, 50}, {100, 50, 100, 20}, {100, 20, 200, 20}};
    const struct {
        const char* name;
        vec2<float> from, to;
        bool crosses;
        vec2<float> at;
    } cases[] = {
        {"straight down through the ground", {50, 0}, {50, 80}, true, {50, 50}},
        {"slanted", {40, 40}, {60, 60}, true, {50, 50}},
        {"ending on the line", {50, 40}, {50, 50}, true, {50, 50}},
        {"stopping short", {50, 0}, {50, 49}, false, {}},
        {"into the step's wall", {90, 30}, {110, 30}, true, {100, 30}},
        {"along the ground, parallel", {10, 50}, {90, 50}, false, {}},
        {"beyond the outline", {300, 0}, {300, 100}, false, {}},
        {"list order: the low ground before the step", {95, 60}, {105, 10}, true, {97, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vec2<float> hit(-1, -1);
        EXPECT_EQ(IntersectSurface(c.from, c.to, hit), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(hit.x, c.at.x, 1e-3);
            EXPECT_NEAR(hit.y, c.at.y, 1e-3);
        }
    }
}

// ---- Where and how many particles start ---------------------------------------------------

TEST_F(PrecipitationTest, TheCountFollowsTheZoomUpToOne) {
    // The zoom scales the count below 1 and is capped there: 0.5 halves the 10 to 5, while 1.5
    // still gives 10.
    const struct {
        float zoom;
        size_t expected;
    } cases[] = {
        // intensity 0.1 over 1000 px: N = 100 at zoom 1; a tenth of a
        // second makes N / 10.
        {1.0f, 10}, {1.5f, 10}, {0.5f, 5}, {0.3f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        Use(Flat(120, 60, 50), vec2<float>(1000.0f, 300.0f));
        Zoom(c.zoom);
        Ref<Precipitation> rain = Field(new Precipitation(1200.0f, 0.1f));
        rain->Update(0.1f);
        EXPECT_EQ(Live(*rain).size(), c.expected);
        // Particles made by an Update are not moved by that same Update, so they still stand at
        // the top of the view.
        for (const PrecipitationParticle& p : Live(*rain)) EXPECT_FLOAT_EQ(p.y, 0.0f);
    }
}

TEST_F(PrecipitationTest, NothingStartsWhereTheTopOfTheViewIsUnderGround) {
    // Ground from row 1 in the left half, from row 50 in the right half;
    // the view's top at y 25 lies inside the left half's ground.
    std::vector<std::string> rows = Flat(120, 60, 50);
    // The first 50 columns become ground from y 10 down, so the outline there lies above the
    // view's top at y 25.
    for (int y = 1; y < 60; ++y) std::fill(rows[static_cast<size_t>(y)].begin(), rows[static_cast<size_t>(y)].begin() + 50, '#');
    Use(rows, vec2<float>(1000.0f, 300.0f));
    world->scroll = vec2<float>(0.0f, -25.0f);
    Ref<Precipitation> rain = Field(new Precipitation(1200.0f, 1.0f));
    // Set to the current scroll, so that Update sees no movement and fills no uncovered strip.
    // Only particles started at the top remain to be checked.
    rain->lastScroll = world->scroll;
    for (int i = 0; i < 20; ++i) {
        // Clearing before each step leaves only that step's new particles; the twenty rounds give
        // many chances for a wrong start, and the last one is examined.
        rain->particles.clear();
        rain->Update(0.1f);
    }
    ASSERT_FALSE(rain->particles.empty());
    // Particles may start a little left of the outline's first column.
    for (const PrecipitationParticle& p : Live(*rain)) EXPECT_TRUE(p.x < 0.0f || p.x > 500.0f) << p.x;
}

TEST_F(PrecipitationTest, ABandOffScreenMakesNothingAndKeepsItsWindAndSound) {
    Use(Flat(400, 60, 50), vec2<float>(1000.0f, 300.0f));
    PutFile("data/sounds.xml", "<sounds><sound name='rain' file='sfx/rain.ogg'/></sounds>");
    Sounds::Instance()->startupSilence = 0.0f;
    // The band lies at x 2000 to 2500, beyond the view's right edge at 1000.
    Ref<Precipitation> rain = Field(new Precipitation(1200.0f, 0.2f), 2000.0f, 2500.0f);
    rain->windLimit = 300.0f;
    // A wind timer of 0 means that a change of wind is due, so an unchanged wind shows that the
    // step off screen passed over it.
    rain->windTimer = 0.0f;
    rain->wind = 12.0f;
    rain->sound = Sounds::Instance()->PlayByName("rain", vec2<float>(1800.0f, 100.0f));
    ASSERT_TRUE(rain->sound);
    // A drop from before, still falling in view.
    rain->particles.push_back(std::make_unique<PrecipitationParticle>());
    rain->particles.back()->x = 300.0f;
    rain->particles.back()->vy = 1000.0f;
    rain->Update(0.1f);
    ASSERT_EQ(Live(*rain).size(), 1u);
    // A speed of 1000 over 0.1 seconds moves the old drop 100 pixels, so falling goes on even
    // while the band itself is out of view.
    EXPECT_FLOAT_EQ(Live(*rain)[0].y, 100.0f);
    EXPECT_FLOAT_EQ(rain->wind, 12.0f);
    EXPECT_FLOAT_EQ(rain->windTimer, 0.0f);
    EXPECT_FLOAT_EQ(rain->sound->position.x, 1800.0f);
    // It leaves the view and goes; nothing new came.
    rain->Update(0.25f);
    EXPECT_TRUE(Live(*rain).empty());
    // The drop reached y 350 and left the view of 300, but liveCount still holds the number from
    // before its removal. It drops to 0 one Update later.
    EXPECT_EQ(rain->liveCount, 1);
    rain->Update(0.1f);
    EXPECT_EQ(rain->liveCount, 0);

    // In view, the sound follows the band's centre and the wind turns.
    rain->left = 200.0f;
    rain->right = 700.0f;
    rain->Update(0.1f);
    EXPECT_FLOAT_EQ(rain->sound->position.x, 450.0f);
    EXPECT_GE(rain->windTimer, 9.9f);
    EXPECT_FALSE(Live(*rain).empty());
}

TEST_F(PrecipitationTest, TheDensityFallsLinearlyToTheBandsEdges) {
    Use(Flat(200, 60, 50), vec2<float>(1400.0f, 300.0f));
    // A band of 1000 px: the outer 100 px on each side thin out.
    Ref<Precipitation> rain = Field(new Precipitation(1200.0f, 1.0f), 200.0f, 1200.0f);
    // Fourteen buckets of 25 pixels from x 200 to 550. The first four cover the thinning edge,
    // bucket 4 is the first at full density, and buckets 6 to 13 give the average it is compared
    // with. Only the left edge is measured.
    std::vector<int> buckets(14, 0);
    for (int i = 0; i < 400; ++i) {
        // The old particles are removed so that each one is counted once, at the place where it
        // started.
        rain->particles.clear();
        rain->Update(0.1f);
        for (const PrecipitationParticle& p : Live(*rain))
            if (p.x >= 200.0f && p.x < 550.0f) ++buckets[static_cast<size_t>((p.x - 200.0f) / 25.0f)];
    }
    // Per 25 px: the edge buckets hold about 1/8, 3/8, 5/8 and 7/8 of an
    // inner one.
    double inner = 0;
    for (int b = 6; b < 14; ++b) inner += buckets[static_cast<size_t>(b)];
    inner /= 8;
    ASSERT_GT(inner, 300);
    // Each value is the density at the middle of its bucket: 12.5 of 100 pixels in gives 0.125,
    // 37.5 gives 0.375.
    const double expected[] = {0.125, 0.375, 0.625, 0.875};
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(buckets[static_cast<size_t>(b)] / inner, expected[b], 0.08);
    }
    EXPECT_NEAR(buckets[4] / inner, 1.0, 0.1);
}

// ---- Strips uncovered by a scroll -------------------------------------------------------

TEST_F(PrecipitationTest, AScrolledViewIsFilledOnlyAboveTheLowestPointReached) {
    Use(Flat(400, 200, 190), vec2<float>(1000.0f, 300.0f));
    // The last scroll is still zero, so each scroll here is also the distance moved. A scroll of
    // 100 puts the view's left edge at x -100, and the strip from there to 0 is what came into
    // view.
    const struct {
        const char* name;
        vec2<float> scroll;
        // The strip where particles may appear.
        float x0, y0, x1, y1;
    } cases[] = {
        {"left", {100.0f, 0.0f}, -100.0f, 0.0f, 0.0f, 300.0f},
        {"right", {-100.0f, 0.0f}, 1000.0f, 0.0f, 1100.0f, 300.0f},
        {"top", {0.0f, 100.0f}, 0.0f, -100.0f, 1000.0f, 0.0f},
        // Down: only to y 350, the lowest point reached.
        {"bottom", {0.0f, -100.0f}, 0.0f, 300.0f, 1000.0f, 350.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Precipitation> rain = Field(new Precipitation(100.0f, 1.0f));
        // maxY is the lowest point that particles have reached. Scrolling down uncovers y 300 to
        // 400, but below 350 nothing could have fallen yet.
        rain->maxY = 350.0f;
        rain->lastView = vec2<int>(1000, 300);
        world->scroll = c.scroll;
        rain->FillExposedArea();
        const std::vector<PrecipitationParticle> made = Live(*rain);
        ASSERT_FALSE(made.empty());
        for (const PrecipitationParticle& p : made) {
            EXPECT_GE(p.x, c.x0);
            EXPECT_LE(p.x, c.x1);
            EXPECT_GE(p.y, c.y0);
            EXPECT_LE(p.y, c.y1);
        }
    }
    // Scrolled down past the lowest point: nothing.
    Ref<Precipitation> rain = Field(new Precipitation(100.0f, 1.0f));
    // The uncovered strip begins at y 300, already below the lowest point of 250.
    rain->maxY = 250.0f;
    rain->lastView = vec2<int>(1000, 300);
    world->scroll = vec2<float>(0.0f, -100.0f);
    rain->FillExposedArea();
    EXPECT_TRUE(rain->particles.empty());
    // An unmoved view is left alone.
    rain->lastScroll = world->scroll;
    rain->FillExposedArea();
    EXPECT_TRUE(rain->particles.empty());
}

TEST_F(PrecipitationTest, StripsThinWithin700PixelsOfTheBandsEdges) {
    Use(Flat(600, 200, 190), vec2<float>(3000.0f, 300.0f));
    // Five strips of 140 pixels make up the 700 at the edge. Their middles lie at 70, 210 and so
    // on, which gives 70 / 700 = 0.1, then 0.3, up to 0.9.
    std::vector<int> near(5, 0);
    int inner = 0;
    for (int i = 0; i < 200; ++i) {
        Ref<Precipitation> snow = Field(new Precipitation(100.0f, 0.5f), 0.0f, 3000.0f);
        snow->maxY = 1000.0f;
        snow->lastView = vec2<int>(3000, 300);
        // From a scroll of -20 back to 0 the view moves up by 20, which uncovers a low strip along
        // the top across the whole width of the band.
        snow->lastScroll = vec2<float>(0.0f, -20.0f);
        world->scroll = vec2<float>();
        snow->FillExposedArea();
        for (const PrecipitationParticle& p : Live(*snow)) {
            if (p.x < 700.0f) ++near[static_cast<size_t>(p.x / 140.0f)];
            if (p.x >= 1000.0f && p.x < 2000.0f) ++inner;
        }
    }
    // Per 140 px from the edge: about 1/10, 3/10, ... 9/10 of the inner
    // density (inner counted over 1000 px).
    const double perStrip = inner * 140.0 / 1000.0;
    ASSERT_GT(perStrip, 2000);
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(near[static_cast<size_t>(b)] / perStrip, 0.1 + 0.2 * b, 0.06);
    }
}

// ---- Falling, hitting and splashing -------------------------------------------------------

TEST_F(PrecipitationTest, DropsStopAtTheOutlineAndSplashOnlyAtFineDetail) {
    // Only some of the 500 drops splash at zoom 1, and the wide range leaves room for chance. At
    // zoom 0.5 no splash may appear at all.
    const struct {
        float zoom;
        int low, high;
    } cases[] = {{1.0f, 25, 75}, {0.5f, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        Use(Flat(120, 60, 20), vec2<float>(1000.0f, 600.0f));
        PutEffect("rain_splash");
        // Splashes of the first zoom would otherwise still be counted in the second.
        Effecter::ClearInstance();
        Zoom(c.zoom);
        // An intensity of 0 starts no drops of its own, so only the 500 placed below are in play.
        Ref<Precipitation> rain = Field(new Rain(1200.0f, 0.0f));
        BuildSurfaceSegments();
        for (int i = 0; i < 500; ++i) {
            rain->particles.push_back(std::make_unique<PrecipitationParticle>());
            PrecipitationParticle& p = *rain->particles.back();
            p.x = p.previousX = 10.0f + static_cast<float>(i % 90) * 10.0f;
            p.y = p.previousY = 150.0f;
            // One step of 0.05 seconds moves a drop 75 pixels, from y 150 to 225, so it passes the
            // ground at 200 within a single Update. Testing the end position alone would not tell
            // where on the path it hit.
            p.vy = 1500.0f;
            p.height = 20.0f;
        }
        rain->Update(0.05f);
        // Each stopped on the ground at y 200, none fell through.
        EXPECT_TRUE(Live(*rain).empty());
        EXPECT_GE(Splashes(), c.low);
        EXPECT_LE(Splashes(), c.high);
    }
}

TEST_F(PrecipitationTest, TheTipOfADropMeetsTheGroundFirst) {
    Use(Flat(40, 30, 20), vec2<float>(400.0f, 300.0f));
    Ref<Precipitation> rain = Field(new Snow(100.0f, 0.0f));
    BuildSurfaceSegments();
    rain->particles.push_back(std::make_unique<PrecipitationParticle>());
    PrecipitationParticle& p = *rain->particles.back();
    p.x = 100.0f;
    p.y = 180.0f;
    p.vy = 100.0f;
    // Half the height puts the tip 15 below the centre: at 195 before the step and 205 after it,
    // on either side of the ground at 200. The centre only gets to 190 and would not have crossed.
    p.height = 30.0f;
    // At y 190 its tip (half its height lower) touches the ground at 200.
    rain->Update(0.1f);
    // The vector itself is checked here, not the copies from Live: the last entry is removed and
    // not just set to null.
    EXPECT_TRUE(rain->particles.empty());
}

TEST_F(PrecipitationTest, RainAndSnowTakeTheirDrawsInOrder) {
    Use(Flat(40, 30, 20), vec2<float>(400.0f, 300.0f));
    // The two rain pictures differ in size, so width and height show which of them a particle
    // took.
    PutPicture("gfx/level_tiles/weather/rain_drope.png", 4, 32);
    PutPicture("gfx/level_tiles/weather/rain_drope1.png", 2, 20);
    PutPicture("gfx/level_tiles/weather/snow.png", 8, 8);
    struct Draws {
        float u1, u2, u3;
        float sign;
        int image;
    };
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(seed);
            Ref<ImagedPrecipitation> field(kind == 0 ? static_cast<ImagedPrecipitation*>(new Rain(1200.0f, 0.1f))
                                                     : static_cast<ImagedPrecipitation*>(new Snow(100.0f, 0.1f)));
            field->LoadImages();
            field->wind = 20.0f;
            const int images = static_cast<int>(field->images.size());
            ASSERT_EQ(images, kind == 0 ? 2 : 1);
            // The generator is seeded twice with the same value: first to note the draws here,
            // then so that InitParticle repeats them. A draw added, dropped or moved in
            // InitParticle shifts those after it and fails the comparison.
            SeedRandom(seed);
            Draws d{};
            d.u1 = RandomUnit();
            d.u2 = RandomUnit();
            d.u3 = RandomUnit();
            // The sign is a draw of its own, taken after the three units and before the picture,
            // so the sideways speed goes either way around the wind.
            d.sign = RandomRange(0, 1) == 1 ? 1.0f : -1.0f;
            d.image = RandomRange(0, images - 1);
            const vec2<int> size = kind == 0 ? (d.image == 0 ? vec2<int>(4, 32) : vec2<int>(2, 20)) : vec2<int>(8, 8);
            SeedRandom(seed);
            PrecipitationParticle p;
            field->InitParticle(vec2<float>(50.0f, 0.0f), p);
            EXPECT_EQ(p.image, field->images[static_cast<size_t>(d.image)]->GetTexture());
            if (kind == 0) {
                EXPECT_FLOAT_EQ(p.vy, 1200.0f + 600.0f * d.u1);
                EXPECT_FLOAT_EQ(p.vx, 20.0f + d.u2 * d.sign * 70.0f);
                EXPECT_FLOAT_EQ(p.alpha, 0.1f + 0.3f * d.u3);
                EXPECT_FLOAT_EQ(p.width, static_cast<float>(size.x));
                // Faster drops are drawn longer: the picture 32 pixels high gives 64 at a speed of
                // 1200 and 96 at 1800.
                EXPECT_FLOAT_EQ(p.height, static_cast<float>(size.y) * 2.0f * p.vy / 1200.0f);
            } else {
                // The first draw lowers the speed, from 150 at 0 towards 50 at 1.
                EXPECT_FLOAT_EQ(p.vy, 100.0f + 50.0f - 100.0f * d.u1);
                EXPECT_FLOAT_EQ(p.vx, 20.0f + d.u2 * d.sign * 30.0f);
                EXPECT_FLOAT_EQ(p.alpha, 0.3f * (1.0f + d.u3));
                // The same first draw sets the size, so slow flakes are also small: the 8 pixel
                // picture gives 7.2 for the fastest and nearly 3.2 for the slowest.
                EXPECT_FLOAT_EQ(p.width, 8.0f * (0.4f + 0.5f * (1.0f - d.u1)));
            }
        }
    }
}

TEST_F(PrecipitationTest, SnowflakesSwayAsTheyFall) {
    Use(Flat(40, 30, 25), vec2<float>(400.0f, 300.0f));
    Ref<Precipitation> snow = Field(new Snow(100.0f, 0.0f));
    snow->particles.push_back(std::make_unique<PrecipitationParticle>());
    // The particle is on the heap and still falling after the Update, so this reference stays good
    // even if the vector grows.
    PrecipitationParticle& p = *snow->particles.back();
    p.x = 100.0f;
    p.y = 20.0f;
    p.vx = 10.0f;
    p.vy = 100.0f;
    snow->Update(0.1f);
    EXPECT_FLOAT_EQ(p.x, 101.0f);
    // After the step the flake is at x 101 and y 30. The sway is 10 times the sine of their sum in
    // degrees, and it is kept apart from x, so the path used for falling and hitting stays
    // straight.
    EXPECT_FLOAT_EQ(p.drawOffsetX, 10.0f * SinDeg(101.0f + 30.0f));
    EXPECT_FLOAT_EQ(p.drawOffsetY, 0.0f);
}

TEST_F(PrecipitationTest, PicturesAreProbedByNumberWhileFound) {
    const std::string base = "gfx/level_tiles/weather/rain_drope";
    // The file without a number counts as number 0, and a .png, a .jpg or a name without extension
    // will do. In the fourth case the gap at 1 ends the search, so 2.png is not reached and one
    // picture remains.
    const struct {
        std::vector<std::string> files;
        size_t expected;
    } cases[] = {
        {{".png", "1.png", "2.jpg", "3"}, 4},
        {{".png", "1.png", "3.png"}, 2},  // 2 is missing: 3 is never asked for
        {{"1.png", "2.png"}, 2},          // 0 and 1 are always tried
        {{".png", "2.png"}, 1},
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Files of the case before would otherwise be found again and raise the count.
        engine.engine.files.clear();
        for (const std::string& suffix : c.files) PutFile(base + suffix, "picture");
        Rain rain(1200.0f, 0.1f);
        rain.LoadImages();
        EXPECT_EQ(rain.images.size(), c.expected);
    }
}

// ---- Paused, drawn ---------------------------------------------------------------------

TEST_F(PrecipitationTest, WhilePausedParticlesStandAndThoseOutOfViewGo) {
    Use(Flat(200, 60, 50), vec2<float>(1000.0f, 300.0f));
    Ref<Precipitation> rain = Field(new Precipitation(1200.0f, 0.5f));
    // After the scroll below the view covers x 200 to 1200 and y 100 to 400, so the first particle
    // is outside and the other two are inside. Their speed of 1000 must have no effect while
    // paused.
    const float at[][2] = {{100, 50}, {900, 250}, {500, 200}};
    for (const auto& xy : at) {
        rain->particles.push_back(std::make_unique<PrecipitationParticle>());
        rain->particles.back()->x = xy[0];
        rain->particles.back()->y = xy[1];
        rain->particles.back()->vy = 1000.0f;
    }
    // Because 250 lies above the view's old bottom at 300, the strip uncovered below gets no
    // particles, and all new ones belong to the right strip from x 1000.
    rain->maxY = 250.0f;
    rain->lastView = vec2<int>(1000, 300);
    // Scrolled right by 200 and down by 100.
    world->scroll = vec2<float>(-200.0f, -100.0f);
    rain->UpdatePaused(0.1f);
    // The two in view stand; the first left the view and its entry went to
    // a particle of the uncovered right strip, none of them below y 250.
    ASSERT_GT(rain->particles.size(), 3u);
    // Kept particles also keep their place in the vector, so they can be checked by index.
    EXPECT_FLOAT_EQ(rain->particles[1]->y, 250.0f);
    EXPECT_FLOAT_EQ(rain->particles[2]->y, 200.0f);
    for (size_t i = 0; i < rain->particles.size(); ++i) {
        if (i == 1 || i == 2) continue;
        ASSERT_NE(rain->particles[i], nullptr);
        EXPECT_GE(rain->particles[i]->x, 1000.0f);
        EXPECT_LE(rain->particles[i]->y, 250.0f);
    }
    // The new scroll is stored, or the next paused step would fill the same strips once more.
    EXPECT_EQ(rain->lastScroll, world->scroll);
    EXPECT_EQ(rain->lastView, vec2<int>(1000, 300));
}

TEST_F(PrecipitationTest, DrawingTiltsEachParticleAlongItsFall) {
    Use(Flat(40, 30, 25), vec2<float>(400.0f, 300.0f));
    // The view begins at x 100, so a particle at x 200 is drawn around x 100.
    world->scroll = vec2<float>(-100.0f, 0.0f);
    Ref<Precipitation> rain = Field(new Precipitation(1200.0f, 0.0f));
    const struct {
        float vx;
        int alpha;
        int image;
    } drops[] = {{300.0f, 102, 5}, {-300.0f, 25, 6}, {0.0f, 255, 7}};
    for (const auto& d : drops) {
        rain->particles.push_back(std::make_unique<PrecipitationParticle>());
        PrecipitationParticle& p = *rain->particles.back();
        p.x = 200.0f;
        p.y = 100.0f;
        p.vx = d.vx;
        p.vy = 1200.0f;
        p.width = 4.0f;
        p.height = 40.0f;
        // The small addition guards against rounding: 102 / 255 times 255 could fall just short of
        // 102 and be cut to 101. It adds about a quarter of a step, too little to reach the next
        // value.
        p.alpha = static_cast<float>(d.alpha) / 255.0f + 0.001f;
        p.image = d.image;
    }
    // Without a size a particle is not seen.
    rain->particles.push_back(std::make_unique<PrecipitationParticle>());
    engine.engine.ClearCalls();
    rain->Draw();
    const std::vector<testsupport::EngineCall> quads = engine.engine.CallsNamed("DrawQuadTextured");
    const std::vector<testsupport::EngineCall> colours = engine.engine.CallsNamed("SetColor");
    ASSERT_EQ(quads.size(), 3u);
    ASSERT_GE(colours.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(colours[i].numbers[3], drops[i].alpha);
        // Corners: four x, then four y; the top two first. The top leans
        // against the fall: left of the bottom when falling to the right.
        const std::vector<double>& n = quads[i].numbers;
        // The mean of each pair of corners gives the middle of that edge, so the drop's width does
        // not disturb the comparison of top and bottom.
        const double top = (n[0] + n[1]) / 2;
        const double bottom = (n[2] + n[3]) / 2;
        if (drops[i].vx > 0) {
            EXPECT_LT(top, bottom - 1);
        }
        if (drops[i].vx < 0) {
            EXPECT_GT(top, bottom + 1);
        }
        if (drops[i].vx == 0) {
            EXPECT_NEAR(top, bottom, 1e-3);
        }
        // Centred on the particle, in view co-ordinates.
        EXPECT_NEAR((n[0] + n[1] + n[2] + n[3]) / 4, 100.0, 1e-3);
    }
}

TEST_F(PrecipitationTest, AFieldWithoutPicturesSimulatesButDrawsNothing) {
    Use(Flat(120, 60, 50), vec2<float>(1000.0f, 300.0f));
    // Made without the Field helper, which clears needImages: here Update has to search for
    // pictures itself, find none and clear the flag, so that it does not search again each step.
    Ref<Precipitation> rain(new Rain(1200.0f, 0.2f));
    rain->fadeIn = 1.0f;
    rain->Update(0.1f);
    EXPECT_FALSE(rain->needImages);
    EXPECT_TRUE(static_cast<Rain&>(*rain).images.empty());
    ASSERT_FALSE(Live(*rain).empty());
    for (const PrecipitationParticle& p : Live(*rain)) {
        EXPECT_EQ(p.image, 0);
        EXPECT_FLOAT_EQ(p.width, 0.0f);
    }
    engine.engine.ClearCalls();
    rain->Draw();
    // Plain quads are counted as well, so drawing untextured shapes in place of the pictures would
    // fail too.
    EXPECT_EQ(engine.engine.CountOf("DrawQuadTextured") + engine.engine.CountOf("DrawQuad"), 0u);
}

TEST_F(PrecipitationTest, AStoppingFieldFadesOutAndThenOnlyItsParticlesFall) {
    Use(Flat(120, 60, 50), vec2<float>(1000.0f, 300.0f));
    Ref<Precipitation> rain = Field(new Rain(1200.0f, 0.2f));
    rain->StartStopping();
    // The fade lasts five seconds: 49 steps of 0.1 leave 1 - 4.9 / 5 = 0.02, and the field is
    // still active. The step of 0.2 that follows ends it.
    for (int i = 0; i < 49; ++i) rain->Update(0.1f);
    EXPECT_TRUE(rain->active);
    EXPECT_NEAR(rain->fadeOut, 0.02f, 1e-4);
    rain->Update(0.2f);
    EXPECT_FALSE(rain->active);
    EXPECT_FALSE(rain->stopping);
    // Only what still falls keeps it alive; nothing new starts.
    rain->particles.clear();
    rain->particles.push_back(std::make_unique<PrecipitationParticle>());
    rain->particles.back()->x = 500.0f;
    // At 1500 the drop moves 150 pixels a step. It is still in view after the first step and past
    // the view's bottom at 300 within the next three, which ends the field's life.
    rain->particles.back()->vy = 1500.0f;
    rain->Update(0.1f);
    EXPECT_EQ(Live(*rain).size(), 1u);
    EXPECT_TRUE(rain->IsLive());
    for (int i = 0; i < 3; ++i) rain->Update(0.1f);
    EXPECT_TRUE(rain->particles.empty());
    EXPECT_FALSE(rain->IsLive());
}

}  // namespace
