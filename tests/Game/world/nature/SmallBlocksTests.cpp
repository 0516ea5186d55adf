// The small block behaviours on ASCII maps: drips and springs, rails, beds,
// melting ice and snow, with the processing steps called by hand.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "objects/RailManager.h"
#include "world/nature/SmallBlocks.h"

namespace {

using worldtest::WorldTest;

// Fixture for block behaviours that a test builds as local objects and steps by hand with Process
// and Update, so timing depends only on the calls it makes. The constructor registers the block
// types and gives them map letters; a test then lays out a map, builds a behaviour for one cell
// and checks its fields, the world's blocks or the Water instance.
class SmallBlocksTest : public WorldTest {
protected:
    SmallBlocksTest() {
        LoadFixtureBlocks(
            "<block name='drip' file='gfx/drip' properties='drop_rain'/>"
            "<block name='spring' file='gfx/spring' properties='spawn_water=4,time=2'/>"
            "<block name='dry_spring' file='gfx/spring' properties='spawn_water=0'/>"
            "<block name='ice' file='gfx/ice' properties='ice'/>"
            "<block name='snow' file='gfx/snow' properties='snow'/>"
            "<block name='bed' file='gfx/bed' properties='bed'/>");
        legend['R'] = worldtest::MapSymbol{"drip", "", 0, 0};
        legend['S'] = worldtest::MapSymbol{"spring", "", 0, 0};
        legend['Z'] = worldtest::MapSymbol{"dry_spring", "", 0, 0};
        legend['I'] = worldtest::MapSymbol{"ice", "", 0, 0};
        legend['N'] = worldtest::MapSymbol{"snow", "", 0, 0};
        // The last field holds water as one bit per sub-level: 0x01 is one sub-level, 0x03 is two.
        legend['1'] = worldtest::MapSymbol{"", "", 0, 0x01};
        legend['2'] = worldtest::MapSymbol{"", "", 0, 0x03};
        PutEffect("rain_drop");
        // The pointer is not kept because the tests reach this object through Water::Instance().
        new Water();
        // Drip timers are drawn at random, so a fixed seed gives the same run each time.
        SeedRandom(7);
        world->viewportSize = vec2<int>(800, 600);
    }
    // Both singletons outlive a single test. Clearing them keeps rail segments and changed
    // temperature settings from reaching the next one.
    ~SmallBlocksTest() override {
        RailManager::ClearInstance();
        LevelConfig::ClearInstance();
    }
};

// Each case: the column under the drip; whether the drip stops at its
// next step.
TEST_F(SmallBlocksTest, ADripPausesWhileWaterOrABlockIsBelow) {
    struct Case {
        const char* below1;
        const char* below2;
        bool stops;
    } cases[] = {
        {".", ".", false},  // open air
        {"1", ".", false},  // one sub-level is not enough
        {".", "2", true},   // two sub-levels two rows down
        {"#", ".", true},   // a block right below
        {".", "#", true},   // a block two rows down
    };
    for (const Case& c : cases) {
        Map({std::string("#R#"), std::string(".") + c.below1 + ".", std::string(".") + c.below2 + ".", "###"});
        // The drip sits in row 0, so below1 and below2 are rows 1 and 2 of column 1.
        DropRain drip(vec2<int>(1, 0), TypeIndex("drip"));
        EXPECT_GE(drip.timer, 0.0f);
        EXPECT_LT(drip.timer, 4.0f);
        // The random start delay of up to 4 s is dropped so that the next step can start the
        // effect.
        drip.timer = 0.0f;
        drip.Process(1.0f);
        // The first step starts the effect even over a blocked column; what lies below only counts
        // from the second step on.
        ASSERT_GE(drip.effectSlot, 0) << c.below1 << c.below2;
        drip.Process(1.0f);
        if (!c.stops) {
            EXPECT_GE(drip.effectSlot, 0) << c.below1 << c.below2;
            continue;
        }
        EXPECT_EQ(drip.effectSlot, -1) << c.below1 << c.below2;
        EXPECT_GE(drip.timer, 3.0f);
        EXPECT_LT(drip.timer, 7.0f);
        // It waits out the pause before it drips again.
        const float pause = drip.timer;
        // Update runs the timer down. With 0.5 s left, even a one-second Process must not start
        // the effect; the next Update takes the timer to zero.
        drip.Update(pause - 0.5f);
        drip.Process(1.0f);
        EXPECT_EQ(drip.effectSlot, -1);
        drip.Update(0.5f);
        drip.Process(1.0f);
        EXPECT_GE(drip.effectSlot, 0);
    }
}

TEST_F(SmallBlocksTest, ADripWaitsWhileItsCellIsUnrevealed) {
    Map({"#R#", "...", "...", "###"});
    world->SetCellFlags(1, 0, CELL_UNREVEALED);
    DropRain drip(vec2<int>(1, 0), TypeIndex("drip"));
    // With the delay already over, only the unrevealed flag can hold the drip back.
    drip.timer = 0.0f;
    drip.Process(1.0f);
    EXPECT_EQ(drip.effectSlot, -1);
}

TEST_F(SmallBlocksTest, ASpringPoursWhileItsCountLasts) {
    Map({"#S#", "#.#", "#.#", "###"});
    Water* water = Water::Instance();
    SpawnWater spring(vec2<int>(1, 0), TypeIndex("spring"));
    EXPECT_EQ(spring.remaining, 4);
    spring.timer = 0.0f;
    spring.Process(1.0f);
    ASSERT_GE(spring.effectSlot, 0);
    // The first unit goes at once, the next after the type's time (2 s).
    spring.Process(1.0f);
    EXPECT_EQ(spring.remaining, 3);
    ASSERT_EQ(water->pending.size(), 1u);
    // Pending positions count sub-levels up from the bottom of the map, five to a cell. The spring
    // is in row 0 of 4, so the cell under it is row 2 from the bottom: 2 * 5 + 1 = 11.
    EXPECT_EQ(water->pending[0], vec2<int>(1, (4 - 0 - 2) * 5 + 1));
    spring.Process(1.0f);
    // Only one of the two seconds has passed since the first unit, so nothing is poured; the step
    // after this completes them.
    EXPECT_EQ(spring.remaining, 3);
    spring.Process(1.0f);
    EXPECT_EQ(spring.remaining, 2);
    // The same position is not listed twice.
    EXPECT_EQ(water->pending.size(), 1u);
}

TEST_F(SmallBlocksTest, ASpringWithoutWaterOnlyDrips) {
    Map({"#Z#", "#.#", "###"});
    SpawnWater spring(vec2<int>(1, 0), TypeIndex("dry_spring"));
    EXPECT_EQ(spring.remaining, 0);
    spring.timer = 0.0f;
    // One step starts the effect and four more give it time to pour, yet a count of 0 lists no
    // water.
    for (int i = 0; i < 5; ++i) spring.Process(1.0f);
    EXPECT_GE(spring.effectSlot, 0);
    EXPECT_TRUE(Water::Instance()->pending.empty());
}

TEST_F(SmallBlocksTest, ABrokenSpringLeavesItsCountToTheWater) {
    Map({"###", "#S#", "###"});
    SpawnWater spring(vec2<int>(1, 1), TypeIndex("spring"));
    EXPECT_TRUE(spring.IsAtCell(vec2<int>(1, 1), -1));
    EXPECT_FALSE(spring.IsAtCell(vec2<int>(1, 0), -1));
    // The block is taken out of the world before OnBreak, which leaves an open cell walled in on
    // every side for the water to fill.
    world->SetBlock(1, 1, -1, false);
    EXPECT_TRUE(spring.OnBreak(vec2<int>(1, 1)));
    Water* water = Water::Instance();
    ASSERT_EQ(water->sources.size(), 1u);
    EXPECT_EQ(water->sources[0].x, 1);
    EXPECT_EQ(water->sources[0].y, 1);
    EXPECT_EQ(water->sources[0].remaining, 4);
    water->ActivateCell(vec2<int>(1, 1));
    // 200 updates of 0.05 s make 10 s, enough for the source to release its 4 units. The walls
    // keep them in the cell, which ends one short of a full 5.
    for (int i = 0; i < 200; ++i) water->Update(0.05f);
    EXPECT_EQ(water->StateAt(vec2<int>(1, 1)), 4);
}

TEST_F(SmallBlocksTest, RailCellsFormSegmentsOfTheirRow) {
    RailManager* rails = RailManager::Instance();
    // Gives the first and last column of the segment covering a cell, or (-1, -1) where there is
    // no rail.
    auto span = [rails](int x, int y) {
        const Rails* s = rails->FindRail(vec2<int>(x, y));
        return s ? std::make_pair(s->first, s->last) : std::make_pair(-1, -1);
    };
    rails->AddRail(vec2<int>(1, 2));
    rails->AddRail(vec2<int>(3, 2));
    EXPECT_EQ(rails->rails.size(), 2u);
    // Column 2 touches both segments, so 1..1 and 3..3 merge into 1..3. Removing it later splits
    // them again.
    rails->AddRail(vec2<int>(2, 2));
    EXPECT_EQ(rails->rails.size(), 1u);
    EXPECT_EQ(span(2, 2), std::make_pair(1, 3));
    // Another row is another segment.
    rails->AddRail(vec2<int>(2, 3));
    EXPECT_EQ(span(2, 3), std::make_pair(2, 2));
    EXPECT_EQ(span(4, 2), std::make_pair(-1, -1));
    rails->RemoveRail(vec2<int>(2, 2));
    EXPECT_EQ(span(1, 2), std::make_pair(1, 1));
    EXPECT_EQ(span(3, 2), std::make_pair(3, 3));
    rails->RemoveRail(vec2<int>(1, 2));
    EXPECT_EQ(span(1, 2), std::make_pair(-1, -1));
    // What remains is 3..3 in row 2 and 2..2 in row 3.
    EXPECT_EQ(rails->rails.size(), 2u);
}

TEST_F(SmallBlocksTest, ARailBlockRegistersAndFollowsItsCell) {
    Map({"....", "####"});
    RailManager* rails = RailManager::Instance();
    {
        Rail a(vec2<int>(0, 0), -1);
        Rail b(vec2<int>(1, 0), -1);
        ASSERT_NE(rails->FindRail(vec2<int>(0, 0)), nullptr);
        EXPECT_EQ(rails->FindRail(vec2<int>(0, 0))->last, 1);
        // The move must unregister the old cell as well as register the new one: a's segment
        // shrinks from 0..1 to 0..0, and column 3 gets its own.
        b.OnMove(vec2<int>(1, 0), vec2<int>(3, 0));
        EXPECT_EQ(b.Cell(), vec2<int>(3, 0));
        EXPECT_EQ(rails->FindRail(vec2<int>(0, 0))->last, 0);
        EXPECT_NE(rails->FindRail(vec2<int>(3, 0)), nullptr);
    }
    // Leaving the scope destroyed both rails, and their destructors took their cells out of the
    // manager.
    EXPECT_TRUE(rails->rails.empty());
}

TEST_F(SmallBlocksTest, ABedWithoutOwnerShowsNoSign) {
    Map({"....", "####"});
    Bed bed(vec2<int>(1, 0), TypeIndex("bed"));
    bed.Process(1.0f);
    EXPECT_TRUE(bed.unclaimed);
    for (int pass = 0; pass < 3; ++pass) bed.Draw(vec2<float>(), pass);
    EXPECT_FALSE(bed.layout.IsValid());
    // Claimed, the sign is made on the first pass that shows it.
    bed.unclaimed = false;
    bed.Draw(vec2<float>(), 0);
    EXPECT_FALSE(bed.layout.IsValid());
    bed.Draw(vec2<float>(), 1);
    EXPECT_TRUE(bed.layout.IsValid());
}

class IceSnowTest : public SmallBlocksTest {
protected:
    IceSnowTest() {
        LevelConfig* level = LevelConfig::Instance();
        level->temperatureLine = 2;
        level->temperatureClass = 1;
    }
    // Processing steps of a second until the instance finishes; at most n.
    static int StepsToMelt(IceSnow& block, int n) {
        for (int i = 1; i <= n; ++i) {
            block.Process(1.0f);
            if (block.finished) return i;
        }
        return -1;
    }
};

TEST_F(IceSnowTest, TheTemperatureLineCountsRowsAboveTheHorizon) {
    Map({".", ".", ".", ".", ".", "."});
    world->horizonRow = 4;
    // Rows grow downwards. With the horizon at row 4 and a line of 2, the limit is row 4 - 2 = 2,
    // which itself does not count as below; row 3 does.
    EXPECT_FALSE(IsBelowTemperatureLine(vec2<int>(0, 2)));
    EXPECT_TRUE(IsBelowTemperatureLine(vec2<int>(0, 3)));
    // A line higher than the map puts even the top row below it, as 4 - 200 is negative.
    LevelConfig::Instance()->temperatureLine = 200;
    EXPECT_TRUE(IsBelowTemperatureLine(vec2<int>(0, 0)));
}

TEST_F(IceSnowTest, IceBecomesAFullCellOfWaterAndSnowOneSubLevel) {
    struct Case {
        const char* block;
        int temperatureClass;
        // Class 1 takes 1 + 10 + 1 = 12 steps, class 2 takes 1 + 5 + 1 = 7.
        int steps;
        int water;
    } cases[] = {
        {"ice", 1, 12, 5},
        {"snow", 1, 12, 1},
        {"ice", 2, 7, 5},
    };
    for (const Case& c : cases) {
        Map({"......", "......", "......", "######"});
        world->horizonRow = 0;
        LevelConfig::Instance()->temperatureClass = c.temperatureClass;
        // The block has to be in the world too, since the test checks that melting removes it and
        // leaves water in its place.
        world->SetBlock(0, 2, TypeIndex(c.block), false);
        IceSnow block(vec2<int>(0, 2), TypeIndex(c.block));
        // A step to wake, the melt time's steps, then the step that melts.
        EXPECT_EQ(StepsToMelt(block, 20), c.steps) << c.block;
        EXPECT_EQ(world->GetBlockIndexAt(0, 2), -1) << c.block;
        EXPECT_EQ(Water::Instance()->StateAt(vec2<int>(0, 2)), c.water) << c.block;
    }
}

TEST_F(IceSnowTest, IceAboveTheLineOrInTheFrozenCircleMeltsOnlyUnderWater) {
    // 7 x 7, the centre cell (3, 3) inside a frozen radius of 1.
    Map({".......", ".......", ".......", ".......", ".......", ".......", "#######"});
    // The limit is row 2 - 2 = 0, so the ice in row 0 is not below the line. The centre in row 3
    // is, and only the frozen circle keeps it from melting.
    world->horizonRow = 2;
    LevelConfig::Instance()->biome1FrozenRadius = 1;
    world->SetBlock(3, 3, TypeIndex("ice"), false);
    world->SetBlock(3, 0, TypeIndex("ice"), false);
    IceSnow centre(vec2<int>(3, 3), TypeIndex("ice"));
    IceSnow high(vec2<int>(3, 0), TypeIndex("ice"));
    EXPECT_EQ(StepsToMelt(centre, 30), -1);
    EXPECT_EQ(StepsToMelt(high, 30), -1);
    // A full cell of water in it melts it at its next step.
    Water::Instance()->SetLevel(vec2<int>(3, 3), 4);
    // Four of five sub-levels are not enough.
    EXPECT_EQ(StepsToMelt(centre, 1), -1);
    Water::Instance()->SetLevel(vec2<int>(3, 3), 5);
    Water::Instance()->SetLevel(vec2<int>(3, 0), 5);
    EXPECT_EQ(StepsToMelt(centre, 1), 1);
    EXPECT_EQ(StepsToMelt(high, 1), 1);
    EXPECT_EQ(world->GetBlockIndexAt(3, 3), -1);
}

TEST_F(IceSnowTest, WithoutAFrozenCircleTheCentreCellMeltsToo) {
    Map({"...", "...", "...", "###"});
    world->horizonRow = 0;
    world->SetBlock(1, 1, TypeIndex("ice"), false);
    IceSnow centre(vec2<int>(1, 1), TypeIndex("ice"));
    // The radius is left unset here, so the ice takes the usual 12 steps of class 1.
    EXPECT_EQ(StepsToMelt(centre, 20), 12);
}

}  // namespace
