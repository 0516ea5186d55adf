// The water flow, step by step on small fixture columns: falling, sliding,
// draining into lava and the sea, soaking away, sources, and a client that
// leaves the water to its host.
#include <gtest/gtest.h>

#include <array>

#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "CollisionFixtures.h"
#include "objects/CollisionManager.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"
#include "world/water/WaterBody.h"

namespace {

using worldtest::MapSymbol;

class WaterFlowTest : public worldtest::WorldTest {
protected:
    WaterFlowTest() {
        LoadFixtureBlocks(
            "<block name='sea' file='gfx/sea' properties='sea_water'/>"
            "<block name='rock' file='gfx/rock' properties='stone'/>"
            "<block name='sandy' file='gfx/sandy' properties='sand'/>");
        legend['S'] = MapSymbol{"sea", "", 0, 0};
        legend['r'] = MapSymbol{"rock", "", 0, 0};
        legend['s'] = MapSymbol{"sandy", "", 0, 0};
        legend['1'] = MapSymbol{"", "", 0, 0x81};
        LevelConfig* config = LevelConfig::Instance();
        config->waterAbsorb = 300;
        config->smallWaterRatio = 0.3f;
        SeedRandom(3);
    }
    ~WaterFlowTest() override {
        LevelConfig::ClearInstance();
        Weather::ClearInstance();
    }

    // A fresh Water over the map with every filled cell active.
    Water& Use(const std::vector<std::string>& rows) {
        Map(rows);
        Water* water = new Water();
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x) water->ActivateCell({x, y});
        return *water;
    }
    int Mask(int x, int y) { return world->CellAt(x, y)->water & 31; }
};

TEST_F(WaterFlowTest, ASingleSubLevelInMidAirLandsAtTheStartOfTheNextStep) {
    Water& water = Use({".", ".", ".", "#"});
    water.SetSubLevel(0, 17);  // row 0's third fifth
    water.ActivateCell({0, 0});
    water.Update(0.0f);
    EXPECT_EQ(Mask(0, 0), 0) << "left its place in one step";
    EXPECT_EQ(water.pending, (std::vector<vec2<int>>{{0, 5}}));
    water.Update(0.1f);
    EXPECT_EQ(Mask(0, 2), 0) << "no step yet";
    water.Update(0.1f);
    EXPECT_EQ(Mask(0, 2), 0x01) << "landed on the floor";
}

TEST_F(WaterFlowTest, ATallRunSlidesOneSubRowPerStep) {
    Water& water = Use({".", "~", ".", "#"});
    water.Update(0.0f);
    EXPECT_EQ(Mask(0, 1), 0x0f);
    EXPECT_EQ(Mask(0, 2), 0x10);
    water.Update(0.18f);
    EXPECT_EQ(Mask(0, 1), 0x07);
    EXPECT_EQ(Mask(0, 2), 0x18);
}

TEST_F(WaterFlowTest, WaterLandingOnTheLowestSubRowsIsLost) {
    // Row 1's sub-rows are 0..4: a unit falling there lands on sub-row 1.
    Water& water = Use({".", "."});
    water.SetSubLevel(0, 7);
    water.ActivateCell({0, 0});
    water.Update(0.0f);
    EXPECT_TRUE(water.pending.empty());
    water.Update(0.18f);
    EXPECT_EQ(Mask(0, 0), 0);
    EXPECT_EQ(Mask(0, 1), 0);
}

TEST_F(WaterFlowTest, LavaAndTheSeaTakeTheLowestSubLevelEveryStep) {
    {
        Water& water = Use({"~", "L", "#"});
        world->lavaType = TypeIndex("lava");
        for (int expected : {0x0f, 0x07, 0x03}) {
            water.Update(0.18f);
            EXPECT_EQ(Mask(0, 0), expected) << "over lava";
        }
    }
    {
        Water& water = Use({"~", "S", "#"});
        world->horizonRow = 0;
        for (int expected : {0x0f, 0x07}) {
            water.Update(0.18f);
            EXPECT_EQ(Mask(0, 0), expected) << "over sea below the horizon row";
        }
    }
    {
        // On the horizon row only the sea block's two lowest fifths count.
        Water& water = Use({"~", "S", "#"});
        world->horizonRow = 1;
        water.Update(0.18f);
        water.Update(0.18f);
        EXPECT_EQ(Mask(0, 0), 0x1f);
    }
}

TEST_F(WaterFlowTest, StandingWaterSoaksAwayByTheGroundUnderIt) {
    const struct {
        const char* floor;
        const char* water;
        float seconds;  // -1: never
    } cases[] = {
        {"#d#", "#1#", 45.0f},  // a thin puddle on dirt: 0.3 × 300 / 2
        {"#s#", "#1#", 22.5f},  // on sand: 0.3 × 300 / 4
        {"#r#", "#~#", -1.0f},  // a deeper pool wholly on stone
        {"#r#", "#1#", 90.0f},  // a thin puddle on stone still goes: 0.3 × 300
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.water) + " over " + c.floor);
        Water& water = Use({c.water, c.floor});
        const int before = Mask(1, 0);
        const float soak = c.seconds < 0.0f ? 100.0f : c.seconds;
        float t = 0.0f;
        for (; t < soak - 0.3f; t += 0.1f) water.Update(0.1f);
        ASSERT_FALSE(water.absorption.empty());
        EXPECT_EQ(Mask(1, 0), before);
        for (; t < soak + 0.3f; t += 0.1f) water.Update(0.1f);
        if (c.seconds < 0.0f) {
            EXPECT_EQ(Mask(1, 0), before);
        } else {
            EXPECT_EQ(Mask(1, 0), before & (before >> 1));
        }
    }
}

TEST_F(WaterFlowTest, NothingSoaksAwayWhileItRains) {
    for (int strength : {1, 2, 3}) {
        Water& water = Use({"#1#", "#d#"});
        Weather::Instance()->strength = strength;
        for (int i = 0; i < 600; ++i) water.Update(0.1f);
        EXPECT_EQ(Mask(1, 0), 0x01) << strength;
    }
}

TEST_F(WaterFlowTest, AClientLeavesTheWaterToItsHost) {
    StartNetworkGame(false);
    Water& water = Use({"~", ".", "#"});
    water.sources.push_back(WaterSource{0, 1, 3});
    for (int i = 0; i < 10; ++i) water.Update(0.18f);
    EXPECT_EQ(Mask(0, 0), 0x1f);
    EXPECT_EQ(Mask(0, 1), 0);
}

TEST_F(WaterFlowTest, ASourcePoursOnePerFrameAndWaitsWhileItsCellIsFull) {
    Water& water = Use({"#.#", "#~#", "###"});
    water.stepTimer = 100.0f;  // no flow step in between
    water.sources = {WaterSource{1, 0, 3}, WaterSource{1, 1, 2}};
    for (int expected : {0x01, 0x03, 0x07}) {
        water.Update(0.01f);
        EXPECT_EQ(Mask(1, 0), expected);
    }
    EXPECT_TRUE(water.FindTransition(1, 0) == nullptr) << "a source's fill is not animated";
    water.Update(0.01f);
    ASSERT_EQ(water.sources.size(), 1u) << "the spent source goes";
    EXPECT_EQ(water.sources[0].remaining, 2) << "the full cell waits";
}

TEST_F(WaterFlowTest, AStepThatFindsNothingActiveEndsTheFrameBeforeTheSources) {
    Water& water = Use({"#.#", "###"});
    water.sources = {WaterSource{1, 0, 3}};
    water.Update(0.01f);
    EXPECT_EQ(Mask(1, 0), 0);
    water.Update(0.01f);
    EXPECT_EQ(Mask(1, 0), 0x01) << "no step due: the source pours";
}

TEST_F(WaterFlowTest, ARestingColumnSpreadsItsBottomUnitSideways) {
    Water& water = Use({"~..", "###"});
    // Each step the column's bottom unit goes to the first free place beside
    // it and the column sinks after it.
    const int expected[][3] = {{0x0f, 0x01, 0x00}, {0x07, 0x01, 0x01}};
    for (const auto& row : expected) {
        water.Update(0.18f);
        EXPECT_EQ(Mask(0, 0), row[0]);
        EXPECT_EQ(Mask(1, 0), row[1]);
        EXPECT_EQ(Mask(2, 0), row[2]);
    }
}

// A column spreading over a floor sinks by a sub-row for each half-step
// mark it puts on the floor's surface: the unit is held by the mark until
// the floor's whole surface rises, so water plus marks stays the same.
TEST_F(WaterFlowTest, SpreadingWaterIsKeptInTheFloorsHalfStepMarks) {
    Water& water = Use({"~..", "###"});
    auto units = [&] {
        int total = 0;
        for (int x = 0; x < 3; ++x) {
            for (int m = Mask(x, 0); m; m &= m - 1) ++total;
            total += water.PendingMarkAt(x, 5);
        }
        return total;
    };
    for (int step = 0; step < 20; ++step) {
        water.Update(0.18f);
        EXPECT_EQ(units(), 5) << "step " << step;
    }
    EXPECT_EQ(Mask(0, 0) | Mask(1, 0) | Mask(2, 0), 0x01) << "one sub-row shows on each cell";
    EXPECT_EQ(water.PendingMarkAt(1, 5) + water.PendingMarkAt(2, 5), 2) << "two units held by the marks";
}

TEST_F(WaterFlowTest, ABodyRisesOnlyOnceEverySurfaceCellWasMarkedAndMarksCancel) {
    //  row 0  #..#   sub-rows 10..14
    //  row 1  #~~#    5..9
    Water& water = Use({"#..#", "#~~#", "####"});
    world->CellAt(1, 1)->extra = 2;  // a lowering pending on the left cell
    WaterBody body(water);
    body.Collect({1, 9}, false);
    ASSERT_EQ(body.surface.size(), 2u);
    EXPECT_EQ(body.Raise(1), 1);
    EXPECT_EQ(world->CellAt(1, 1)->extra & 3, 0) << "the raise cancels the lowering";
    EXPECT_EQ(body.Raise(1), 1);
    EXPECT_EQ(body.Raise(1), 1);
    EXPECT_EQ(water.PendingMarkAt(1, 9) + water.PendingMarkAt(2, 9), 2) << "both marked to rise";
    EXPECT_EQ(Mask(1, 0) | Mask(2, 0), 0) << "no water added yet";
    EXPECT_EQ(body.Raise(1), 1);
    EXPECT_EQ(Mask(1, 0), 0x01);
    EXPECT_EQ(Mask(2, 0), 0x01);
    EXPECT_EQ(body.start, vec2<int>(1, 10));
    EXPECT_EQ(world->CellAt(1, 1)->extra & 3, 0);
    EXPECT_EQ(world->CellAt(2, 1)->extra & 3, 0);
}

// A body takes its points out of the list as the plain list would give
// them up: the first point, then each position the flood reaches (its first
// copy only; the list's last point takes its place), then every point its
// spans hold. Dry points beside a body go with it, once each.
TEST_F(WaterFlowTest, CollectBodyTakesItsPointsAsTheListWouldGiveThemUp) {
    //  row 0  #~~#.~#   sub-rows 10..14
    //  row 1  #~##.~#    5..9
    Water& water = Use({"#~~#.~#", "#~##.~#", "#######"});
    std::vector<vec2<int>> points = {{5, 12}, {1, 7},  {4, 11}, {5, 12}, {2, 10}, {4, 11},
                                     {1, 7},  {3, 10}, {4, 6},  {5, 6},  {4, 1},  {2, 12}};
    water.bubbleCells.clear();
    using Spans = std::vector<std::array<int, 3>>;  // column, top, bottom
    const struct {
        Spans spans;
        std::vector<vec2<int>> left;
    } bodies[] = {
        // The right column; (4, 11) and (4, 6) beside it go, (4, 11) once.
        {{{5, 14, 5}}, {{2, 12}, {1, 7}, {4, 1}, {2, 10}, {4, 11}, {1, 7}, {3, 10}}},
        // The left body; both copies of (1, 7) go.
        {{{2, 14, 10}, {1, 14, 5}}, {{3, 10}, {4, 11}, {4, 1}}},
        // Points in stone or in the air are bodies of no span.
        {{}, {{4, 1}, {4, 11}}},
        {{}, {{4, 11}}},
        {{}, {}},
    };
    std::vector<WaterSpan> spans;
    for (const auto& body : bodies) {
        water.CollectBody(points, spans);
        Spans got;
        for (const WaterSpan& span : spans) got.push_back({span.column, span.top, span.bottom});
        EXPECT_EQ(got, body.spans);
        EXPECT_EQ(points, body.left);
    }
    EXPECT_EQ(water.bubbleCells, (std::vector<vec2<int>>{{5, 1}, {2, 0}, {1, 1}}));
}

// A small level of every kind of water (a capped lake, open and ragged
// pools, water over lava and sand, a falling drop) run for 15 s with floors
// opened under it: the flow's result is pinned, so that a change in the
// order of its floods or of its random draws shows here.
TEST_F(WaterFlowTest, AMixedLevelEndsAsPinned) {
    // clang-format off
    Water& water = Use({"########################",
                        "#~~~~~~#.....~~~~~.....#",
                        "#~~~~~~#....#~~~~~#....#",
                        "#~~~~~~#....#~~-~~#.~~.#",
                        "########....###d###.~~.#",
                        "#.......#.......L..#sss#",
                        "#.......#..----.L..#...#",
                        "#....1..#..~~~~~###....#",
                        "#########d#######.....##",
                        "#rrrrrr.......~~~......#",
                        "########################"});
    // clang-format on
    const std::pair<int, vec2<int>> openings[] = {{120, {3, 4}}, {300, {15, 4}}, {450, {9, 8}}};
    for (int frame = 0; frame < 900; ++frame) {
        for (const auto& opening : openings)
            if (opening.first == frame) {
                world->SetBlock(opening.second.x, opening.second.y, -1, false);
                world->AddWaterAround(opening.second.x, opening.second.y);
            }
        water.Update(1.0f / 60.0f);
    }
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 16777619u; };
    for (int y = 0; y < world->height; ++y)
        for (int x = 0; x < world->width; ++x) {
            mix(world->CellAt(x, y)->water);
            mix(world->CellAt(x, y)->extra);
        }
    for (const vec2<int>& p : water.active) mix(static_cast<uint32_t>(p.x * 1000 + p.y));
    for (const WaterSpan& span : water.absorption) mix(static_cast<uint32_t>(span.column * 1000 + span.top));
    mix(static_cast<uint32_t>(RandomRange(0, 1 << 30)));
    EXPECT_EQ(hash, 3527864705u);
}

// Lakes that change while a step runs: an upper lake spilling over its
// ledge into a lower one, a lake drained through its floor, another opened
// sideways, water beside lava and over the sea, and columns holding two
// runs one above the other. The flow's result is pinned, so that a change
// to how a step finds runs, bodies and surfaces shows here.
TEST_F(WaterFlowTest, JoinedAndDrainedLakesEndAsPinned) {
    // clang-format off
    Water& water = Use({"################",
                        "#~~~~~-........#",
                        "#~~~~~~........#",
                        "#######.#......#",
                        "#......-#......#",
                        "#.~~~~~~#..~~..#",
                        "#~~~~~~~#..##..#",
                        "#~~L~~~~#..~...#",
                        "#########d######",
                        "#.....~~~~.....#",
                        "#SS...~~~~..-..#",
                        "################"});
    // clang-format on
    world->lavaType = TypeIndex("lava");
    world->horizonRow = 10;
    const std::pair<int, vec2<int>> openings[] = {{40, {4, 8}}, {200, {8, 5}}, {330, {9, 8}}};
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 16777619u; };
    for (int frame = 0; frame < 600; ++frame) {
        for (const auto& opening : openings)
            if (opening.first == frame) {
                world->SetBlock(opening.second.x, opening.second.y, -1, false);
                world->AddWaterAround(opening.second.x, opening.second.y);
            }
        water.Update(frame % 7 == 0 ? 0.2f : 1.0f / 60.0f);
        // The order of the active list after every step counts too.
        for (const vec2<int>& p : water.active) mix(static_cast<uint32_t>(p.x * 1000 + p.y));
    }
    for (int y = 0; y < world->height; ++y)
        for (int x = 0; x < world->width; ++x) {
            mix(world->CellAt(x, y)->water);
            mix(world->CellAt(x, y)->extra);
        }
    for (const WaterSpan& span : water.absorption) mix(static_cast<uint32_t>(span.column * 1000 + span.top));
    for (const vec2<int>& p : water.pending) mix(static_cast<uint32_t>(p.x * 1000 + p.y));
    for (const vec2<int>& cell : water.bubbleCells) mix(static_cast<uint32_t>(cell.x * 1000 + cell.y));
    mix(static_cast<uint32_t>(RandomRange(0, 1 << 30)));
    EXPECT_EQ(hash, 625258548u);
}

// The set-up's collection made ahead against the plain schedule, in which
// the first frame collects for itself: the same level, the same frames,
// with nothing changed before the first frame, with a block or water
// changed in between (the collection ahead is then not taken), with
// blocking objects placed in between, and with an object that answers no cell.
class WaterAheadTest : public WaterFlowTest {
protected:
    ~WaterAheadTest() override { Water::collectAhead = true; }

    // Everything the flow keeps after the frames, hashed.
    uint32_t Run(bool ahead, int change) {
        Water::collectAhead = ahead;
        // clang-format off
        Map({"################",
             "#~~~~~-........#",
             "#~~~~~~........#",
             "#######.#......#",
             "#......-#......#",
             "#.~~~~~~#..~~..#",
             "#~~~~~~~#..##..#",
             "#~~~~~~~#..~...#",
             "#########d######",
             "#.....~~~~.....#",
             "#rr...~~~~..1..#",
             "################"});
        // clang-format on
        Water* water = new Water();
        world->FinishLevelSetup();
        SeedRandom(5);
        if (change == 1) world->SetBlock(4, 8, -1, false);
        if (change == 2) water->SetLevel({12, 10}, 0);
        std::unique_ptr<collisiontest::CellObject> blocker;
        if (change == 3)
            blocker = std::make_unique<collisiontest::CellObject>(std::vector<vec2<int>>{{7, 4}},
                                                                  CollisionManager::KIND_BLOCKING);
        // Listed but never asked, as a skeleton: the collection ahead stands.
        std::unique_ptr<CollisionObject> silent;
        if (change == 4) silent = std::make_unique<CollisionObject>(false);
        uint32_t hash = 2166136261u;
        auto mix = [&hash](uint32_t value) { hash = (hash ^ value) * 16777619u; };
        for (int frame = 0; frame < 400; ++frame) {
            water->Update(frame % 5 == 0 ? 0.2f : 1.0f / 60.0f);
            for (const vec2<int>& p : water->active) mix(static_cast<uint32_t>(p.x * 1000 + p.y));
        }
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x) {
                mix(world->CellAt(x, y)->water);
                mix(world->CellAt(x, y)->extra);
            }
        for (const WaterSpan& span : water->absorption) {
            mix(static_cast<uint32_t>(span.column * 1000 + span.top * 10 + span.skip));
            mix(static_cast<uint32_t>(span.timer * 1000.0f));
        }
        for (const vec2<int>& p : water->pending) mix(static_cast<uint32_t>(p.x * 1000 + p.y));
        for (const vec2<int>& cell : water->bubbleCells) mix(static_cast<uint32_t>(cell.x * 1000 + cell.y));
        mix(static_cast<uint32_t>(RandomRange(0, 1 << 30)));
        CollisionManager::ClearInstance();
        return hash;
    }
};

TEST_F(WaterAheadTest, TheCollectionMadeAheadEndsAsThePlainSchedule) {
    for (int change : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(change);
        const uint32_t plain = Run(false, change);
        EXPECT_EQ(Run(true, change), plain);
    }
}

}  // namespace
