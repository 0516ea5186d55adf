// Level setup: lights, lamps in water, frozen water, the miner achievement,
// land types and stamped rooms.
#include <gtest/gtest.h>

#include <typeinfo>

#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "net/NetMessage.h"
#include "quests/TaskManager.h"
#include "world/nature/BlockMessages.h"
#include "world/nature/SmallBlocks.h"

namespace {

// The fixture supplies the block types and map letters that setup reacts to. Tests place cells
// with Map, set the horizon and the temperature line, and then run FinishLevelSetup, which reads
// all of these.
class LevelSetupTest : public worldtest::WorldTest {
protected:
    LevelSetupTest() {
        LoadFixtureBlocks("<block name='lamp' file='gfx/lamp' through='true' properties='light=5,switch'/>"
                          "<block name='ice' file='gfx/ice'/>"
                          "<block name='bedframe' file='gfx/bed' through='true' properties='bed'/>");
        // The last two values are the cell's flags and its water. The three lamp letters differ
        // just there: a plain lamp, one already marked CELL_OPEN, and one standing in water.
        legend['l'] = worldtest::MapSymbol{"lamp", "", 0, 0};
        legend['o'] = worldtest::MapSymbol{"lamp", "", CELL_OPEN, 0};
        legend['w'] = worldtest::MapSymbol{"lamp", "", 0, 0x07};
        legend['4'] = worldtest::MapSymbol{"", "", 0, 0x0f};
        legend['2'] = worldtest::MapSymbol{"", "", 0, 0x03};
        ResetMinerMasterMarks();
    }
    ~LevelSetupTest() override { TaskManager::ClearInstance(); }
};

TEST_F(LevelSetupTest, LampsLightUnlessSwitchedOffOrUnderWater) {
    Map({"....",
         "lo.w",
         "####"});
    world->horizonRow = 2;
    // A line at row -100 lies above the whole map, so no water freezes and the lamps are tested
    // alone.
    LevelConfig::Instance()->temperatureLine = -100;
    world->FinishLevelSetup();
    // Of the three lamps, the plain one in column 0 alone leaves a light record. Its radius of 5
    // comes from the light=5 property.
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    EXPECT_EQ(world->staticLightRecords[0].x, 0);
    EXPECT_EQ(world->staticLightRecords[0].radius, 5);
    // The lamp in water started without CELL_OPEN, so setup itself switched it off.
    EXPECT_TRUE(world->TestCellFlag(3, 1, CELL_OPEN));
    // The open lamp and the drowned one each burn out.
    EXPECT_EQ(TaskManager::Instance()->tasks.size(), 2u);
}

TEST_F(LevelSetupTest, WaterAboveTheColdLineFreezes) {
    Map({"42..",
         "....",
         "####"});
    world->horizonRow = 2;
    LevelConfig::Instance()->temperatureLine = 1;
    world->FinishLevelSetup();
    // The two wet cells share a row but differ in water: 0x0f turns into an ice block, while 0x03
    // leaves no block and its level reads 0 afterwards.
    EXPECT_EQ(world->CellAt(0, 0)->fg, TypeIndex("ice"));
    EXPECT_EQ(world->CellAt(1, 0)->fg, -1);
    EXPECT_EQ(Water::Instance()->PrismLevelAt(vec2<int>(1, 0)), 0);
}

TEST_F(LevelSetupTest, InstancesComeWhereATypeMakesOneAndThePeerHearsOfEveryCellWithValues) {
    legend['z'] = worldtest::MapSymbol{"bedframe", "", 0, 0};
    Map({"z.z.",
         "dddd",
         "####"});
    world->horizonRow = 2;
    LevelConfig::Instance()->temperatureLine = -100;
    world->FinishLevelSetup();
    BlocksManager* blocks = BlocksManager::Instance();
    ASSERT_EQ(blocks->instances.size(), 2u);
    ASSERT_NE(blocks->GetAt({2, 0}), nullptr);
    // typeid compares the exact class, so an object of a class derived from Bed would fail here.
    EXPECT_EQ(typeid(*blocks->GetAt({2, 0})), typeid(Bed));
    EXPECT_EQ(blocks->GetAt({0, 1}), nullptr);

    // The two beds and the four dirt cells carry values; stone carries none.
    StartNetworkGame(true);
    // Setup runs a second time on the same map, now with a network game started, so that its
    // messages can be collected.
    world->FinishLevelSetup();
    // A block message carries its type in byte 0, x from byte 4 and y from byte 8. Other messages
    // in the queue are passed over. The expected order is row by row, left to right.
    std::vector<vec2<int>> told;
    for (const OutgoingMessage& message : NetworkHelper::Instance()->outgoing)
        if (!message.data.empty() && message.data[0] == MSG_SET_BLOCK)
            told.emplace_back(GetNetInt32(message.data.data(), 4), GetNetInt32(message.data.data(), 8));
    const std::vector<vec2<int>> expected = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    EXPECT_EQ(told, expected);
    // Running setup again must replace the two beds, not add two more.
    EXPECT_EQ(blocks->instances.size(), 2u);
}

TEST_F(LevelSetupTest, LandTypeUsesABandOfAtLeastOne) {
    Map({"..", ".."});
    world->horizonRow = 1;
    // Height - horizon - 1 = 0 rows for three land types: the band is 1.
    EXPECT_EQ(world->LandTypeAt(vec2<int>(0, 1), {7, 8, 9}), 7);
    // Row 5 is four rows below the horizon, more one-row bands than there are types, so the last
    // type is used instead of reading past the list.
    EXPECT_EQ(world->LandTypeAt(vec2<int>(0, 5), {7, 8, 9}), 9);
    EXPECT_EQ(world->LandTypeAt(vec2<int>(0, 1), {}), -1);
}

TEST_F(LevelSetupTest, AStampedRoomKeepsDirtOnDirtAndSkipsCellsOutsideTheGrid) {
    Map({"dd..",
         "dd..",
         "####"});
    Ref<World> room(new World());
    // The room is filled while it is the current world. The pointer has to go back to the level
    // before stamping.
    CurrentWorld = room.Get();
    room->LoadBlocks("data/blocks.xml");
    room->InitGrid(3, 2);
    const int dirt = TypeIndex("dirt");
    // Dirt goes into front and back alike, so the check on the level's back layer can tell whether
    // the room's back was copied over kept dirt.
    for (WorldCell& cell : room->cells) cell.fg = cell.bg = static_cast<int16_t>(dirt);
    room->CellAt(2, 0)->fg = static_cast<int16_t>(TypeIndex("stone"));
    room->CellAt(2, 0)->bg = -1;
    room->ComputeUsedBounds();
    CurrentWorld = world.Get();
    // Centre (1, 0) onto (0, 0): the room's first column falls off the grid.
    world->StampRoom(0, 0, *room);
    // Room cell (1, 0) lands here as dirt on dirt, so the level cell keeps its own empty back.
    // Room cell (2, 0) lands on (1, 0) and replaces the dirt with stone.
    EXPECT_EQ(world->CellAt(0, 0)->fg, dirt);
    EXPECT_EQ(world->CellAt(0, 0)->bg, -1);
    EXPECT_EQ(world->CellAt(1, 0)->fg, TypeIndex("stone"));
    EXPECT_TRUE(world->TestCellFlag(1, 0, CELL_UNREVEALED | CELL_GEN_MARK));
    EXPECT_EQ(world->CellAt(0, 0)->water, 0x80);
}

}  // namespace
