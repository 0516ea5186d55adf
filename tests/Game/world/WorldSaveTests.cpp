// The World's section of a save game: a running level saved, loaded and
// saved again, the section's version gates from bytes built here, and the
// records a loaded file may not bring in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"
#include "world/nature/Trees.h"

namespace {

using savetest::Bytes;

// Builds a 4 by 3 map with a small resource and recipe table, and writes or reads the World's
// section through memory streams. Most tests fill the world, save it, alter or cut the bytes where
// wanted, load them into the same world and look at what came back. Load reads by SaveVersion,
// which these bytes do not carry, so it has to be set beforehand.
class WorldSaveTest : public worldtest::WorldTest {
protected:
    WorldSaveTest() {
        LoadFixtureBlocks();
        LoadTables("<resource name='wood'/><resource name='gem' properties='infinity_count'/><resource name='coal'/>"
                   "<resource name='iron'/>",
                   "<recipe name='mix' produce='iron' random='wood|coal-2'/>");
        SaveVersion = SAVE_FORMAT_VERSION;
        Map({"....",
             "d..d",
             "####"});
    }
    ~WorldSaveTest() override { SaveVersion = SAVE_FORMAT_VERSION; }

    std::string Saved() {
        engMemoryFile out;
        world->Save(out);
        return out.Bytes();
    }
    bool Load(const std::string& bytes) {
        engMemoryFile in(bytes);
        return world->Load(in);
    }
    // At 40 pixels a cell, y = 60 is the middle of row 1. The list keeps its own Ref, so the
    // returned reference stays good after the local one is gone.
    DynamicEntity& AddObject(const char* resource, float x) {
        Ref<DynamicEntity> object(new DynamicEntity(Resource(resource), -1));
        object->position = vec2<float>(x, 60.0f);
        object->velocity = vec2<float>(3.0f, -4.0f);
        world->dynamicObjects.push_back(object);
        return *object;
    }
    FallingBlockRecord Falling(int fromX, int toY, int type) const {
        FallingBlockRecord record;
        record.fromX = record.toX = fromX;
        record.fromY = 1;
        record.toY = toY;
        record.pixelX = static_cast<float>(fromX * 40);
        record.pixelY = 40.0f;
        record.timer = 0.5f;
        record.effectSlot = 4;
        record.typeIndex = type;
        return record;
    }
};

TEST_F(WorldSaveTest, SaveLoadSaveGivesTheSameBytes) {
    world->dayLight = 200;
    world->dayPhase = 3;
    world->scroll = vec2<float>(-40.0f, -80.0f);
    world->phaseTimer = 2.5f;
    world->dayAlpha = 10;
    world->nightAlpha = 20;
    world->sunsetAlpha = 30;
    world->fallingBlocks.push_back(Falling(0, 1, TypeIndex("dirt")));
    AddObject("wood", 50.0f).scrollGlow = true;
    AddObject("gem", 90.0f).recipeIndex = 0;
    world->QueueFallCheck(world->CellIndex(3, 1), 1, 1, 2);
    world->resources[static_cast<size_t>(Resource("gem"))].SetStockCount(5);
    world->resources[static_cast<size_t>(Resource("wood"))].SetStockCount(12);
    // The random ingredients are drawn before saving. If loading drew again or lost the draw, the
    // second save could differ from the first.
    RecipeNamed("mix").ShuffleIngredients();
    RecipeNamed("mix").crafted = true;
    world->digHistory = {{5, 1.5f}, {6, 2.5f}};
    world->digHistoryEnabled = 0;
    world->depthCounter = 7;
    world->coinCounter = 3;
    world->coinThreshold = 11;
    world->trackedObjectId = 77;
    world->SetBlockLifetime(30.0f, vec2<int>(1, 2), TypeIndex("stone"));
    world->trees = new Trees(world.Get());
    world->trees->growthTimer = 4.0f;
    world->trees->maxHeights = {{TypeIndex("stone"), 5}};
    const std::vector<RecipeIngredient> drawn = RecipeNamed("mix").ingredients;

    const std::string first = Saved();
    ASSERT_TRUE(Load(first));

    EXPECT_EQ(world->dayPhase, 3);
    EXPECT_EQ(world->scroll, vec2<float>(-40.0f, -80.0f));
    EXPECT_EQ(world->sunsetAlpha, 30);
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    // The saved slot named an effect of the game that wrote the file.
    EXPECT_EQ(world->fallingBlocks[0].effectSlot, -1);
    ASSERT_EQ(world->dynamicObjects.size(), 2u);
    EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("wood"));
    EXPECT_TRUE(world->dynamicObjects[0]->scrollGlow);
    EXPECT_EQ(world->dynamicObjects[1]->position, vec2<float>(90.0f, 60.0f));
    EXPECT_EQ(world->dynamicObjects[1]->recipeIndex, 0);
    // A loaded check starts afresh.
    ASSERT_EQ(world->fallChecks.size(), 1u);
    EXPECT_EQ(world->fallChecks[0].cellIndex, world->CellIndex(3, 1));
    EXPECT_EQ(world->fallChecks[0].delayed, 0);
    // gem has infinity_count, so its amount reads 999 although its stock was set to 5.
    EXPECT_EQ(world->GetResourceAmount(Resource("gem")), 999);
    EXPECT_EQ(RecipeNamed("mix").ingredients.size(), drawn.size());
    EXPECT_EQ(world->digHistory.size(), 2u);
    EXPECT_EQ(world->trackedObjectId, 77);
    EXPECT_EQ(world->scheduledRemovals.records.size(), 1u);
    EXPECT_EQ(world->scheduledRemovals.index.count(world->CellIndex(1, 2)), 1u);
    EXPECT_EQ(world->trees->growthTimer, 4.0f);
    // Only the table's types are kept; without a template entry a height is 3.
    const std::vector<std::pair<int32_t, int32_t>> table = {{TypeIndex("stone"), 3}};
    // The height was 5 before saving and comes back as 3, yet the bytes still match at the end,
    // since the section does not hold the height.
    EXPECT_EQ(world->trees->maxHeights, table);
    EXPECT_EQ(world->CellAt(0, 1)->fg, TypeIndex("dirt"));

    // The slot is written to the section, so the -1 left by loading would make the second save
    // differ. Everything else must match without help.
    world->fallingBlocks[0].effectSlot = 4;
    EXPECT_EQ(Saved(), first);
}

TEST_F(WorldSaveTest, AnObjectWhoseFadeStillRunsIsLeftOutAndCounted) {
    AddObject("wood", 50.0f);
    AddObject("coal", 70.0f).FadeOutAndRemove(0.0f, 0.2f);
    AddObject("iron", 90.0f);
    const std::string bytes = Saved();
    // Day and view fields (32 bytes), no falling block, then the count.
    EXPECT_EQ(savetest::I32At(bytes, 36), 2);
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(world->dynamicObjects.size(), 2u);
    EXPECT_EQ(world->dynamicObjects[0]->resourceIndex, Resource("wood"));
    EXPECT_EQ(world->dynamicObjects[1]->resourceIndex, Resource("iron"));
}

TEST_F(WorldSaveTest, RecordsOutsideTheGridOrOfUnknownTypesAreDropped) {
    const int dirt = TypeIndex("dirt");
    // The grid is 4 by 3. Column 7 and target row 9 lie outside it, and 250 and -1 are not block
    // types here, so only the first record stays.
    world->fallingBlocks = {Falling(0, 1, dirt), Falling(7, 1, dirt), Falling(3, 9, dirt), Falling(0, 1, 250),
                            Falling(0, 1, -1)};
    world->fallChecks = {{-1, 0, 0, 0}, {5, 0, 0, 0}, {12, 0, 0, 0}};
    // Cells -3 and 40 are outside and type 999 is unknown. The two records for cell 6 differ in
    // the warned flag, which shows below that the right one was kept.
    world->scheduledRemovals.records = {{-3, 1.0f, dirt, 0}, {6, 2.0f, dirt, 1}, {6, 2.0f, 999, 0}, {40, 2.0f, dirt, 0}};
    ASSERT_TRUE(Load(Saved()));
    ASSERT_EQ(world->fallingBlocks.size(), 1u);
    EXPECT_EQ(world->fallingBlocks[0].fromX, 0);
    ASSERT_EQ(world->fallChecks.size(), 1u);
    EXPECT_EQ(world->fallChecks[0].cellIndex, 5);
    ASSERT_EQ(world->scheduledRemovals.records.size(), 1u);
    EXPECT_EQ(world->scheduledRemovals.records[0].warned, 1);
    // The index maps a cell to a place in records. The kept record was second in the saved list
    // and is now at 0, so the index has to follow the list as it is after dropping.
    EXPECT_EQ(world->scheduledRemovals.index.at(6), 0);
}

// The section of an old game: a 2 x 1 map, a parallax set saved under its
// old name, a tracked object from 68 and one removal of stone from 114.
std::string SectionOfVersion(int version, int stone) {
    Bytes b;
    b.I32(255).I32(1).F32(0).F32(0).F32(0).I32(255).I32(0).I32(0);
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    b.U8(1).I32(0).I32(0).I32(-1).Str("usual_normal");
    if (version >= 68) b.I32(77);
    // One removal of stone on cell 1, the second of the two cells in the grid, so the record is
    // not dropped for its place.
    if (version >= 114) b.I32(1).I32(stone).I32(1).U8(0).F32(9.0f);
    b.I32(12345);
    // The map block: used area, no properties, no type names, the grid.
    b.I32(0).I32(0).I32(1).I32(0).I32(0).I32(0).I32(2).I32(1);
    for (int i = 0; i < 2; ++i) b.U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0).U8(0).U8(0).U8(0).U8(0);
    b.I32(0).I32(0).I32(0);
    if (version >= 75) b.I32(0);
    if (version >= 140) b.I32(0);
    // The trees: timers, no tree, and from version 72 an empty height table.
    b.F32(0).F32(0).I32(-1).I32(0).I32(0);
    if (version >= 72) b.I32(0);
    b.I32(0x7fffffff);
    return b.data;
}

TEST_F(WorldSaveTest, VersionGatesOfTheSection) {
    // Two gates are tried on both sides: 67 and 68 for the tracked object, 113 and 114 for the
    // removals.
    const struct {
        int version;
        int32_t tracked;
        size_t removals;
    } cases[] = {{67, 0, 0}, {68, 77, 0}, {113, 77, 0}, {114, 77, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        world->trackedObjectId = 0;
        SaveVersion = c.version;
        engMemoryFile in(SectionOfVersion(c.version, TypeIndex("stone")));
        ASSERT_TRUE(world->Load(in));
        // Stopping exactly at the end shows that no field was left unread; a wrong gate would
        // shift all that follows it.
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(world->width, 2);
        EXPECT_EQ(world->trackedObjectId, c.tracked);
        EXPECT_EQ(world->scheduledRemovals.records.size(), c.removals);
        EXPECT_EQ(world->parallaxName.ToString(), "usual_medium");
    }
}

TEST_F(WorldSaveTest, EveryCutOfTheSectionFailsAndLeavesNoGrid) {
    AddObject("wood", 50.0f);
    world->fallingBlocks.push_back(Falling(0, 1, TypeIndex("dirt")));
    const std::string bytes = Saved();
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Each proper prefix is tried, the empty one included, and must be refused with no
        // half-read grid left behind.
        ASSERT_FALSE(Load(bytes.substr(0, length))) << length;
        EXPECT_TRUE(world->cells.empty()) << length;
    }
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(world->width, 4);
}

TEST_F(WorldSaveTest, AnObjectBeyondAnyCellIsRefused) {
    // Divided by 40 pixels, 1e30 and -1e12 give cells far outside a 32-bit int, the second about
    // -2.5e10. NaN is neither below nor above a limit, so a check that only looks for those two
    // cases would let it through.
    for (float x : {1.0e30f, -1.0e12f, std::nanf("")}) {
        // The refused load left no grid, so each round needs a new map to save.
        Map({"....", "####"});
        world->dynamicObjects.clear();
        AddObject("wood", x);
        EXPECT_FALSE(Load(Saved())) << x;
        EXPECT_TRUE(world->cells.empty()) << x;
    }
}

TEST_F(WorldSaveTest, CountsTheFileCannotHoldAreRefusedBeforeAnythingIsMade) {
    const std::string bytes = Saved();
    // The falling-block count, then the object count behind no blocks.
    for (size_t offset : {size_t{32}, size_t{36}}) {
        // A negative count, the largest one, and 0x20000000, which times 8 bytes wraps to 0 in 32
        // bits and so could pass a size check done in that width.
        for (int32_t count : {-1, 0x7fffffff, 0x20000000}) {
            Bytes b;
            b.data = bytes;
            b.PutI32(offset, count);
            EXPECT_FALSE(Load(b.data)) << offset << " " << count;
            EXPECT_TRUE(world->dynamicObjects.empty());
        }
    }
}

}  // namespace
