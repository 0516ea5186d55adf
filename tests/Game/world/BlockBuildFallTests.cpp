// Building blocks and falling blocks on small ASCII maps, with the frames
// of the falls stepped.
#include <gtest/gtest.h>

#include <cstring>

#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "quests/QuestsManager.h"
#include "quests/TaskManager.h"
#include "PlacedWorker.h"

namespace {

using worldtest::WorldTest;

// Each block type here carries the one property its test needs. In the calls to BuildBlock, the
// fifth argument marks a build by the colony and the last one forces the block to the foreground.
class BuildTest : public WorldTest {
protected:
    BuildTest() {
        // The blocks below name these resources, so the tables are loaded first.
        LoadTables("<resource name='rock'/><resource name='scaffold' properties='staging'/><resource name='lampr'/>");
        LoadFixtureBlocks(
            "<block name='brick' resource='rock'/>"
            "<block name='wallpaper' resource='rock' properties='crash_back'/>"
            "<block name='lamp' resource='lampr' properties='light=3,switch'/>"
            "<block name='fuse' resource='rock' properties='crash_time=30'/>"
            "<block name='frame' resource='scaffold'/>"
            "<block name='sand' resource='rock' properties='can_fall'/>"
            "<block name='cot' resource='rock' properties='bed' ontop='true'/>");
        // The pointer is dropped on purpose: the tests reach the water through Water::Instance().
        new Water();
        world->InitSpecialBlocks();
    }
    ~BuildTest() override { TaskManager::ClearInstance(); }
    int Fg(int x, int y) const { return world->GetBlockIndexAt(x, y); }
    // The background is looked up by cell index, the foreground by coordinates; both give -1 for
    // an empty cell.
    int Bg(int x, int y) const { return world->GetBackBlockIndexAt(world->CellIndex(x, y)); }
};

TEST_F(BuildTest, BackgroundFirstThenForeground) {
    Map({"...", "###"});
    const int brick = TypeIndex("brick");
    // The flag is global, so it is zeroed here to show that the build itself sets it.
    BuildDoneFlag = 0;
    world->BuildBlock(1, 0, brick, brick, false, false);
    EXPECT_EQ(Bg(1, 0), brick);
    EXPECT_EQ(Fg(1, 0), -1);
    EXPECT_EQ(BuildDoneFlag, 1);
    // The same call now finds the wall filled, so the brick goes to the foreground.
    world->BuildBlock(1, 0, brick, brick, false, false);
    EXPECT_EQ(Fg(1, 0), brick);
    // Forced to the front at once.
    world->BuildBlock(0, 0, brick, brick, false, true);
    EXPECT_EQ(Fg(0, 0), brick);
    EXPECT_EQ(Bg(0, 0), -1);
    // No block type has the index 999: the build leaves the cell empty, and the resource lookup
    // below answers -1.
    world->BuildBlock(2, 0, 999, 0, true, true);
    EXPECT_EQ(Fg(2, 0), -1);
    EXPECT_EQ(world->ResourceIndexOfBlockType(brick), Resource("rock"));
    EXPECT_EQ(world->ResourceIndexOfBlockType(999), -1);
}

TEST_F(BuildTest, ACrashBackBlockReplacesTheWallWithItsDrops) {
    Map({"b..", "###"});
    // A chance of 100 makes the drop certain, so exactly one object must appear when the old wall
    // goes.
    world->GetBlockType(TypeIndex("back"))->drops.push_back({Resource("rock"), 1, 100.0f});
    // An ordinary block would go to the foreground here, since the wall is already filled;
    // crash_back makes this one take the wall's place.
    world->BuildBlock(0, 0, TypeIndex("wallpaper"), 0, false, false);
    EXPECT_EQ(Bg(0, 0), TypeIndex("wallpaper"));
    EXPECT_EQ(Fg(0, 0), -1);
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
}

TEST_F(BuildTest, ALampUnderWaterIsOpenedAtOnce) {
    // The last field of the symbol puts water into the cell, so (0, 0) is wet and (1, 0) dry.
    legend['w'] = worldtest::MapSymbol{"", "", 0, 0x07};
    Map({"w.", "##"});
    world->BuildBlock(0, 0, TypeIndex("lamp"), 0, false, true);
    EXPECT_TRUE(world->TestCellFlag(0, 0, CELL_OPEN));
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    EXPECT_EQ(world->staticLightRecords[0].radius, 3);
    // The lamp blocks the cell: its water goes.
    EXPECT_EQ(Water::Instance()->PrismLevelAt(vec2<int>(0, 0)), 0);
    // The same lamp in the dry cell stays closed, which ties the opening to the water.
    world->BuildBlock(1, 0, TypeIndex("lamp"), 0, false, true);
    EXPECT_FALSE(world->TestCellFlag(1, 0, CELL_OPEN));
}

TEST_F(BuildTest, ABlockWithALifetimeWarnsAndGoes) {
    Map({"..", "##"});
    GameClock = 100.0f;
    world->BuildBlock(0, 0, TypeIndex("fuse"), 0, false, true);
    ASSERT_EQ(world->scheduledRemovals.records.size(), 1u);
    // The removal time is the clock at building plus crash_time: 100 + 30 = 130.
    EXPECT_EQ(world->scheduledRemovals.records[0].removeAt, 130.0f);
    // The warning comes within the last second, between 128.9 and 129.1. The block goes only once
    // the clock has passed 130, so at exactly 130.0 it is still there.
    const struct {
        float clock;
        bool warned;
        bool there;
    } steps[] = {{128.9f, false, true}, {129.1f, true, true}, {130.0f, true, true}, {130.1f, true, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.clock);
        GameClock = s.clock;
        // A step of zero leaves GameClock as the only thing that moves the removal on.
        world->Update(0.0f);
        // The last step removes the record along with the block, so there is no warning left to
        // read.
        if (!world->scheduledRemovals.records.empty()) {
            EXPECT_EQ(world->scheduledRemovals.records[0].warned != 0, s.warned);
        }
        EXPECT_EQ(Fg(0, 0) != -1, s.there);
    }
    // The clock is global and is put back for the tests that follow.
    GameClock = 0.0f;
}

TEST_F(BuildTest, AColonyBuildPaysExperienceUnlessStaging) {
    CharLevels::Instance()->expRules = {{"build_block", 4, 4, true}};
    Map({"...", "###"});
    // The frame's resource has the staging property, so it earns nothing, yet its cell is still
    // marked as built.
    world->BuildBlock(0, 0, TypeIndex("frame"), 0, true, true);
    EXPECT_EQ(CharLevels::Instance()->experience, 0);
    EXPECT_TRUE(world->TestCellFlag(0, 0, CELL_BUILT));
    world->BuildBlock(1, 0, TypeIndex("brick"), 0, true, true);
    EXPECT_EQ(CharLevels::Instance()->experience, 4);
    world->BuildBlock(2, 0, TypeIndex("brick"), 0, false, true);
    EXPECT_FALSE(world->TestCellFlag(2, 0, CELL_BUILT));
}

TEST_F(BuildTest, FallingBlocksCheckBelowAndBedsJoinTheirHouse) {
    Map({"...", "...", "###"});
    world->BuildBlock(1, 0, TypeIndex("sand"), 0, false, true);
    ASSERT_EQ(world->fallChecks.size(), 1u);
    // A check names the cell below the block, the one that may be open, and not the block's own
    // cell.
    EXPECT_EQ(world->fallChecks[0].cellIndex, world->CellIndex(1, 1));
    EXPECT_EQ(world->fallChecks[0].delayed, 1);

    Ref<House> house(new House());
    house->cells = {vec2<int>(0, 1), vec2<int>(2, 1)};
    world->houses->houses.push_back(house);
    world->BuildBlock(0, 1, TypeIndex("cot"), 0, true, false);
    // This cell belongs to the house as well, but the bed is not a colony build, so only the first
    // bed joins.
    world->BuildBlock(2, 1, TypeIndex("cot"), 0, false, false);
    ASSERT_EQ(house->bedItems.size(), 1u);
    EXPECT_EQ(house->bedItems[0]->cell, vec2<int>(0, 1));
    EXPECT_EQ(house->bedItems[0]->house.Get(), house.Get());
    // Destroying the bed unbinds it.
    world->DestroyBlock(0, 1, -1, 0, 0, false, false);
    EXPECT_TRUE(house->bedItems.empty());
}

// Blocks with no_break_fall stay whole when they land; gravel and lamp lack it and break. In the
// calls to QueueFallCheck, a third argument of 1 lets the block fall without the warning time.
class FallTest : public WorldTest {
protected:
    FallTest() {
        LoadTables("<resource name='grit'/>");
        LoadFixtureBlocks(
            "<block name='sand' resource='grit' properties='can_fall,sand,no_break_fall'/>"
            "<block name='gravel' resource='grit' properties='can_fall'/>"
            "<block name='snow' resource='grit' properties='can_fall,snow,no_break_fall'/>"
            "<block name='boulder' resource='grit' properties='can_fall,no_break_fall'/>"
            "<block name='lamp' resource='grit' properties='can_fall,light=3,switch'/>"
            "<block name='scree' resource='grit' properties='can_fall,no_break_fall,fall_slips=sand_fall'/>"
            "<block name='lantern' resource='grit' properties='can_fall,no_break_fall,light=3,switch'/>");
        legend['s'] = worldtest::MapSymbol{"sand", "", 0, 0};
        legend['g'] = worldtest::MapSymbol{"gravel", "", 0, 0};
        legend['n'] = worldtest::MapSymbol{"snow", "", 0, 0};
        legend['o'] = worldtest::MapSymbol{"boulder", "", 0, 0};
        legend['l'] = worldtest::MapSymbol{"lamp", "", 0, 0};
        legend['c'] = worldtest::MapSymbol{"scree", "", 0, 0};
        new Water();
        world->InitSpecialBlocks();
    }
    // Tasks and workers live in global managers, so both are cleared after each test.
    ~FallTest() override {
        TaskManager::ClearInstance();
        AIManager::ClearInstance();
    }
    int Fg(int x, int y) const { return world->GetBlockIndexAt(x, y); }
    // Frames of the game step until the time has passed.
    void Run(float seconds, float step = 0.05f) {
        // Run(1.0f) makes about 20 updates, and rounding of the float sum may add one, so the
        // tests leave a margin around the times they check.
        for (float t = 0.0f; t < seconds; t += step) world->Update(step);
    }
    // Reads the column from top to bottom: a dot for an empty cell, s for sand and # for any other
    // block.
    std::string Column(int x) const {
        std::string out;
        for (int y = 0; y < world->height; ++y) {
            const int fg = Fg(x, y);
            out += fg < 0 ? '.' : (fg == TypeIndex("sand") ? 's' : '#');
        }
        return out;
    }
};

TEST_F(FallTest, AChainOfFallsReachesFourBlocksUp) {
    std::vector<std::string> rows(12, ".#.");
    for (int y = 3; y <= 7; ++y) rows[static_cast<size_t>(y)] = "#s#";
    rows[8] = "###";
    rows[9] = "#.#";
    rows[10] = "#.#";
    rows[11] = "###";
    Map(rows);
    // Taking out the stone at row 8 opens the shaft under the five sand blocks in rows 3 to 7.
    world->DestroyBlock(1, 8, -1, 0, 0, false, false);
    world->Update(0.05f);
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    EXPECT_EQ(world->fallingBlocks[0].fromY, 7);
    EXPECT_FLOAT_EQ(world->fallingBlocks[0].timer, 10.0f);
    // The whole chain keeps the row where it began. Counting from 8, rows 7 to 4 are within four
    // blocks and fall, while row 3 is the fifth and stays.
    EXPECT_EQ(world->fallingBlocks[0].originRow, 8);
    Run(9.0f);
    EXPECT_EQ(Column(1), "###sssss...#");  // still warning
    Run(20.0f);
    // Four fell; the first fell on through the dug cells; the fifth stays.
    EXPECT_EQ(Column(1), "###s...ssss#");
    EXPECT_TRUE(world->fallingBlocks.empty());
}

TEST_F(FallTest, LandingsBreakUnlessTheBlockStays) {
    Map({"go.", "...", "###"});
    // Both checks name the empty cells in row 1, under the gravel and the boulder.
    world->QueueFallCheck(world->CellIndex(0, 1), 0, 1, 0);
    world->QueueFallCheck(world->CellIndex(1, 1), 0, 1, 0);
    Run(1.0f);
    EXPECT_EQ(Fg(0, 0), -1);
    EXPECT_EQ(Fg(0, 1), -1);  // gravel breaks where it lands
    EXPECT_EQ(world->dynamicObjects.size(), 1u);
    EXPECT_EQ(Fg(1, 0), -1);
    EXPECT_EQ(Fg(1, 1), TypeIndex("boulder"));
}

TEST_F(FallTest, ARebuiltSupportCancelsTheFall) {
    // The effect has to exist before the fall starts, or the record would have no slot to follow.
    PutEffect("sand_fall");
    Map({".s.", "...", "###"});
    world->QueueFallCheck(world->CellIndex(1, 1), 1, 0, 0);
    world->Update(0.05f);
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    // The slot number is copied because the record is gone once the fall is cancelled.
    const int slot = world->fallingBlocks[0].effectSlot;
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(Effecter::Instance()->slots[static_cast<size_t>(slot)].looping);
    world->SetBlock(1, 1, TypeIndex("stone"), false);
    world->Update(0.05f);
    EXPECT_TRUE(world->fallingBlocks.empty());
    // The warning fades out.
    EXPECT_TRUE(Effecter::Instance()->slots[static_cast<size_t>(slot)].stopping);
    // Twelve seconds is longer than the warning of ten, so a fall that was still pending would
    // show.
    Run(12.0f);
    EXPECT_EQ(Fg(1, 0), TypeIndex("sand"));
}

TEST_F(FallTest, SnowWaitsForAStandingWorker) {
    Map({".n.", "...", "###"});
    // The worker stands in the cell straight below the snow, where it would land.
    Ref<Worker> worker(new testsupport::PlacedWorker(1, vec2<int>(1, 1)));
    AIManager::Instance()->workers.push_back(worker);
    world->QueueFallCheck(world->CellIndex(1, 1), 0, 0, 0);
    Run(0.2f);
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    EXPECT_GT(world->fallingBlocks[0].timer, 4.5f);
    // Twelve seconds go by without a fall. Once the worker is off the manager's list, six more are
    // enough for the snow to drop.
    Run(12.0f);
    EXPECT_EQ(Fg(1, 0), TypeIndex("snow"));
    AIManager::Instance()->workers.clear();
    Run(6.0f);
    EXPECT_EQ(Fg(1, 0), -1);
    EXPECT_EQ(Fg(1, 1), TypeIndex("snow"));
}

TEST_F(FallTest, SnowOverLavaStays) {
    PutEffect("steam");
    Map({".n.", ".L.", "###"});
    world->lavaType = TypeIndex("lava");
    StartNetworkGame(true);
    world->QueueFallCheck(world->CellIndex(1, 1), 0, 1, 0);
    Run(1.0f);
    EXPECT_EQ(Fg(1, 0), TypeIndex("snow"));
    EXPECT_EQ(Fg(1, 1), TypeIndex("lava"));
    EXPECT_TRUE(world->fallingBlocks.empty());
    bool steam = false;
    // The falling record is already gone and with it the slot number, so all slots are searched
    // for an active effect.
    for (const auto& slot : Effecter::Instance()->slots) steam = steam || slot.active;
    EXPECT_TRUE(steam);
    // The host tells of the start even for a fall it then abandons.
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent()[0].data[0], 47);
    const float minusOne = -1.0f;
    uint32_t bits = 0;
    // The timer travels as a little-endian float in bytes 20 to 23. The bits of -1.0f are
    // 0xBF800000, so byte 20 is 0x00 and byte 23 is 0xBF.
    std::memcpy(&bits, &minusOne, 4);
    EXPECT_EQ(Sent()[0].data[20], bits & 0xff);
    EXPECT_EQ(Sent()[0].data[23], bits >> 24);
}

TEST_F(FallTest, ALampLeavingWaterGoesOut) {
    // One that breaks where it lands and one that stays whole.
    for (const char* lamp : {"lamp", "lantern"}) {
        SCOPED_TRACE(lamp);
        // The second round would otherwise find the first lamp's task as well, and the count below
        // must be one.
        TaskManager::Instance()->tasks.clear();
        // This replaces the lava that L stands for in other maps with a lamp under water, and has
        // to come before Map reads the legend.
        legend['L'] = worldtest::MapSymbol{lamp, "", 0, 0x07};
        Map({".L.", "...", "###"});
        StaticLight light;
        light.x = 1;
        world->staticLightRecords.push_back(light);
        // The light is added to the records by hand, so the tree has to be rebuilt before the fall
        // can take it out again.
        world->RebuildStaticLights();
        world->QueueFallCheck(world->CellIndex(1, 1), 0, 1, 0);
        Run(1.0f);
        EXPECT_TRUE(world->staticLightRecords.empty());
        // No query walks the tree of the light that went out.
        EXPECT_EQ(world->staticLights.FreshRoot(), nullptr);
        ASSERT_EQ(TaskManager::Instance()->tasks.size(), 1u);
        const auto* burn = dynamic_cast<BurnLightTask*>(TaskManager::Instance()->tasks[0].Get());
        ASSERT_NE(burn, nullptr);
        // The task points at (1, 0), where the lamp hung, and not at the cell it fell to.
        EXPECT_EQ(burn->x, 1);
        EXPECT_EQ(burn->y, 0);
    }
}

TEST_F(FallTest, AClientOnlyAnimatesWhatTheHostStarted) {
    Map({".s.", "...", "###"});
    StartNetworkGame(false);
    // On a client this check starts nothing; the record pushed below stands for a fall announced
    // by the host.
    world->QueueFallCheck(world->CellIndex(1, 1), 0, 1, 0);
    Run(1.0f);
    EXPECT_TRUE(world->fallingBlocks.empty());
    FallingBlockRecord record;
    record.fromX = record.toX = 1;
    record.fromY = 0;
    record.toY = 1;
    record.typeIndex = TypeIndex("sand");
    record.timer = -1.0f;
    world->fallingBlocks.push_back(record);
    world->Update(0.05f);
    // Blocks fall six cells a second: 40 px x 0.05 s x 6 = 12 px after the first update.
    EXPECT_FLOAT_EQ(world->fallingBlocks[0].pixelY, 40.0f * 0.05f * 6.0f);
    Run(1.0f);
    EXPECT_TRUE(world->fallingBlocks.empty());
    EXPECT_EQ(Fg(1, 0), TypeIndex("sand"));  // the host's block change moves it
}

TEST_F(FallTest, ASlippingBlockSlidesAside) {
    Map({"#c..", "##..", "##..", "####"});
    // The cell below the scree is solid, so it cannot drop straight down. The stone on its left
    // leaves only the right side free, hence toX is 2.
    world->QueueFallCheck(world->CellIndex(1, 1), 0, 1, 0);
    world->Update(0.05f);
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    EXPECT_EQ(world->fallingBlocks[0].toX, 2);
    Run(1.0f);
    // It slid to (2, 1), then fell on to the floor.
    EXPECT_EQ(Fg(1, 0), -1);
    EXPECT_EQ(Fg(2, 1), -1);
    EXPECT_EQ(Fg(2, 2), TypeIndex("scree"));
    EXPECT_TRUE(world->fallingBlocks.empty());
}

TEST_F(FallTest, MovingBlocksArriveAfterTheirTime) {
    Map({"...", "...", "###"});
    MovingBlockRecord record;
    record.fromX = record.toX = 1;
    record.fromY = 0;
    record.toY = 1;
    record.duration = 0.5f;
    record.typeIndex = TypeIndex("stone");
    world->movingBlocks.push_back(record);
    world->Update(0.25f);
    // Half of the 0.5 seconds has passed, so the block is drawn half a cell down, at 20 px.
    EXPECT_FLOAT_EQ(world->movingBlocks[0].drawY, 20.0f);
    world->Update(0.25f);
    // At exactly 0.5 seconds the block is not placed yet; it arrives with the next update.
    EXPECT_EQ(Fg(1, 1), -1);
    world->Update(0.25f);
    EXPECT_EQ(Fg(1, 1), TypeIndex("stone"));
    EXPECT_TRUE(world->movingBlocks.empty());
}

}  // namespace
