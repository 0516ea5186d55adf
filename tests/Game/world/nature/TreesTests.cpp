// The trees of a level on small ASCII maps: growth, planting with its
// spots, groves and felled cells, the messages, the fireflies, the rebuild
// from the grid and the save section; and the tree's block instance with
// its stage, animations, light and tornado sway. Seeded generators, frames
// stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>

#include "EnemyStub.h"
#include "SaveTestKit.h"
#include "SpineFixtures.h"
#include "WorldFixtures.h"
#include "creatures/IEnemyBase.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "framework/core/Random.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/nature/TornadoEntity.h"
#include "world/nature/TreeBlock.h"
#include "world/nature/Trees.h"

namespace {

using worldtest::MapSymbol;
using worldtest::WorldTest;
using savetest::Bytes;

// A dwarf of the given kind standing on a cell.
class Dwarf : public EnemyStub {
public:
    // Fields are set directly, because the tests need no more of a dwarf than its kind, cell and
    // side. The dwarf case table builds one inside the loop body, so each case has its own dwarf,
    // which is gone before the next one starts.
    Dwarf(int kind_, const vec2<int>& cell_) {
        kind = kind_;
        cell = cell_;
        side = SIDE_PLAYER;
    }
};

// The hero skeleton with the 24 animations of a tree, each half a second.
std::string TreeSkeletonJson() {
    // The hero's text is kept up to its "animations" key and the rest is replaced, so the key has
    // to be present and nothing after it survives. The comma before the key comes with the kept
    // part.
    std::string json = spinetest::kHeroJson;
    const size_t at = json.find("\"animations\"");
    std::string animations = "\"animations\": {";
    // The name table runs stage by stage with one entry per state, so stage s and state k sit at
    // (s - 1) * STATE_COUNT + k. Six stages of four states give the 24 names. The first entry gets
    // no comma before it, which keeps the JSON valid.
    for (int i = 0; i < TreeBlock::MAX_STAGE * TreeBlock::STATE_COUNT; ++i)
        animations += std::string(i ? ", " : "") + "\"" + TreeBlock::ANIMATION_NAMES[i] +
                      "\": { \"bones\": { \"arm\": { \"rotate\": [ { \"time\": 0, \"angle\": 0 }, "
                      "{ \"time\": 0.5, \"angle\": 10 } ] } } }";
    // The two closing braces end the animations object and then the skeleton's root object, whose
    // own end was cut off with the hero's animations.
    return json.substr(0, at) + animations + "}\n}";
}

// Two tree types that share the hero skeleton through param1 and grow on ground with the dirt
// property. The second adds a light and growth_near_dwarf. Its radius 4, intensity 0.5 and green
// 200 come back as expected values in the light test, so change them together.
const char* kTreeBlocks =
    "<block name='oak' file='gfx/oak' through='true' "
    "properties='tree,max_height=10,max_deep=1,props=dirt,param1=hero,layer=1'>"
    "<collumn><block name='top' file='gfx/oak'/><block name='bottom' file='gfx/oak'/>"
    "<block name='trunk' file='gfx/oak'/></collumn></block>"
    "<block name='glowoak' file='gfx/oak' through='true' "
    "properties='tree,props=dirt,param1=hero,tree_light=4,intensity=0.5,color=10|200|30,growth_near_dwarf'>"
    "<collumn><block name='top' file='gfx/oak'/><block name='bottom' file='gfx/oak'/>"
    "<block name='trunk' file='gfx/oak'/></collumn></block>"
    "<block name='dirt_roots' file='gfx/dirt' properties='dirt'/>";

// Common ground for the tests below: a small world with its trees, block instances and config
// values. No time passes by itself: a test moves it through Update or Process calls and by writing
// GameClock, so each expected timer can be worked out by hand.
class TreeGrowthTest : public WorldTest {
protected:
    TreeGrowthTest() {
        LoadTables("");
        spinetest::PutHero(engine.engine, "anim/hero", false, TreeSkeletonJson());
        spinetest::PutRegistry(engine.engine, "<hero path='anim/hero' json='hero.json'/>");
        PutFile("data/local/trees.xml",
                "<local><GrowthTreeRemains>growth in %1</GrowthTreeRemains>"
                "<NewTreeRemains>new tree in %1</NewTreeRemains></local>");
        engLocal::Instance()->LoadFile(L"data/local/trees.xml");
        LoadFixtureBlocks(kTreeBlocks);
        legend['o'] = MapSymbol{"oak", "", 0, 0};
        Config& config = *Config::Instance();
        // Expected numbers below rest on these values: a rebuild arms the growth timer at half of
        // 90, which is 45; a felled cell waits 3.5 seconds; a tree adds weight to spots up to 6
        // columns away; and three trees make a full grove.
        config.treesgrowthtime = 90.0f;
        config.treefelledtime = 3.5f;
        config.maxtreecountprocent = 50;
        config.radiusneartree = 6;
        config.grovemaxnumber = 3;
        config.grovebetweendistance = 4;
        new Water();
        new BlocksManager();
        world->InitSpecialBlocks();
        // Fetched after InitSpecialBlocks and held as a plain pointer; the world keeps the owning
        // reference.
        trees = world->trees.Get();
        world->viewportSize = vec2<int>(2000, 1000);
        // Both cells lie outside the maps used here, which are at most 60 columns wide, so neither
        // keeps spots away until a test moves it onto the map.
        world->trackedCell = vec2<int>(100, 100);
        world->shopCell = vec2<int>(100, 100);
        SaveVersion = SAVE_FORMAT_VERSION;
        GameClock = 0.0f;
        // A fixed seed makes the picked spots, trees and height limits repeat from run to run. The
        // tests still check ranges where a value is drawn, so they do not depend on one particular
        // draw.
        SeedRandom(7);
    }
    // These singletons and SaveVersion outlive a single test. Without the reset, a dwarf order or
    // an old save version set by one test would reach the next.
    ~TreeGrowthTest() override {
        AIManager::ClearInstance();
        SpineAnimator::ClearInstance();
        EnemyManager::ClearInstance();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // Sky, a row of dirt at the horizon (row 3) and stone under it; the
    // prism allows every column of every row.
    void Meadow(int width) {
        // Rows count downwards: 0 to 2 are sky, 3 is dirt and 4 is stone. A tree on this ground
        // therefore has its base on row 2 and room for three cells, rows 2, 1 and 0.
        const std::string sky(static_cast<size_t>(width), '.');
        const std::string dirt(static_cast<size_t>(width), 'd');
        const std::string stone(static_cast<size_t>(width), '#');
        Map({sky, sky, sky, dirt, stone});
        world->horizonRow = 3;
        Prism(0, width - 1);
    }
    // Both columns are inclusive and apply to each row alike. The lists are sized from the world,
    // so the map has to be loaded first; Meadow keeps to that order.
    void Prism(int first, int last) {
        auto* prism = new LevelPrism();
        prism->width = world->width;
        prism->height = world->height;
        prism->firstColumn.assign(static_cast<size_t>(world->height), first);
        prism->lastColumn.assign(static_cast<size_t>(world->height), last);
    }
    int Oak() const { return TypeIndex("oak"); }
    // A column of the type standing on (x, y), height cells tall, and its
    // record.
    void Stand(int x, int y, int height, int maxHeight, int type = -1) {
        // The oak's index is looked up at run time, so -1 stands in for it as the default
        // argument. Cells go upwards from the base, since y - k falls as the tree rises. A second
        // tree on the same base makes AddTree return -1 and fails the assertion, which leaves this
        // helper but not the calling test.
        if (type < 0) type = Oak();
        for (int k = 0; k < height; ++k) world->PlaceBlock(x, y - k, type, false);
        TreeRecord record;
        record.x = x;
        record.y = y;
        record.maxHeight = maxHeight;
        record.height = height;
        record.typeIndex = type;
        ASSERT_GE(trees->AddTree(record), 0);
    }
    int ColumnHeight(int x, int y) const { return world->ColumnHeight(x, y); }
    // Collected in a set, so several spots in one column count once and the order in which they
    // were found does not matter to the comparison.
    std::set<int> SpotColumns() {
        std::set<int> columns;
        for (const TreeSpot& spot : trees->FindTreeSpots()) columns.insert(spot.x);
        return columns;
    }
    // Yields null both when no log exists yet and when the log has no line of that id, so a test
    // can ask before anything was posted. The result points into the log's own lines; look it up
    // again after an update instead of keeping it.
    const MessageEntry* Line(int id) const {
        if (const Messager* log = Messager::PeekInstance())
            for (const MessageEntry& line : log->lines)
                if (line.id == id) return &line;
        return nullptr;
    }

    // Borrowed from the world and valid as long as the world keeps its trees.
    Trees* trees = nullptr;
};

TEST_F(TreeGrowthTest, AddTreeRefusesASecondTreeOnABaseCell) {
    Meadow(30);
    TreeRecord record;
    record.x = 5;
    record.y = 2;
    EXPECT_EQ(trees->AddTree(record), 0);
    // The same column on another row is a different base cell, so this one is accepted as index 1.
    // Repeating it unchanged is what gets refused, and the list stays at two.
    record.y = 1;
    EXPECT_EQ(trees->AddTree(record), 1);
    EXPECT_EQ(trees->AddTree(record), -1);
    EXPECT_EQ(trees->records.size(), 2u);
}

TEST_F(TreeGrowthTest, WithoutTreesNothingIsPostedAndPlantingRunsEveryThirtySeconds) {
    Meadow(30);
    trees->maxHeights = {{Oak(), 4}};
    LevelConfig::Instance()->newTreeParam = 0.0f;
    // The first update arms the timer at 30 without planting. After 29.9 seconds 0.1 is left and
    // the list is still empty; the next 0.2 seconds take it past zero and one tree is planted. The
    // timer then starts at a full 30 again, without carrying over the overshoot.
    trees->Update(0.0f);
    EXPECT_FLOAT_EQ(trees->newTreeTimer, 30.0f);
    EXPECT_EQ(Line(2), nullptr);
    EXPECT_EQ(Line(3), nullptr);
    trees->Update(29.9f);
    EXPECT_TRUE(trees->records.empty());
    trees->Update(0.2f);
    ASSERT_EQ(trees->records.size(), 1u);
    const TreeRecord planted = trees->records[0];
    EXPECT_EQ(planted.y, 2);
    EXPECT_EQ(planted.height, 1);
    EXPECT_EQ(planted.typeIndex, Oak());
    EXPECT_GE(planted.maxHeight, 2);
    EXPECT_LE(planted.maxHeight, 4);
    EXPECT_EQ(world->GetBlockIndexAt(planted.x, planted.y), Oak());
    // Its instance came first, at the base cell.
    const BlockInstance* instance = BlocksManager::Instance()->GetAt(vec2<int>(planted.x, planted.y));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(typeid(*instance), typeid(TreeBlock));
    // One tree and a parameter of 0: still 30 seconds.
    EXPECT_FLOAT_EQ(trees->newTreeTimer, 30.0f);
    // With one tree standing, a parameter above zero is the interval itself: 5 gives 5 seconds
    // instead of the 30 that a parameter of 0 falls back to.
    LevelConfig::Instance()->newTreeParam = 5.0f;
    EXPECT_FLOAT_EQ(trees->NewTreeInterval(), 5.0f);
}

TEST_F(TreeGrowthTest, MessagesTwoAndThreeArePostedEveryFrameInCategoryOne) {
    Meadow(30);
    Stand(10, 2, 1, 3);
    trees->Update(0.5f);
    const MessageEntry* growth = Line(2);
    const MessageEntry* planting = Line(3);
    ASSERT_NE(growth, nullptr);
    ASSERT_NE(planting, nullptr);
    EXPECT_EQ(growth->text, "growth in 90");
    EXPECT_EQ(planting->text, "new tree in 30");
    EXPECT_EQ(growth->category, 1);
    EXPECT_EQ(planting->category, 1);
    // The log keeps a line until it has faded: the next frame changes
    // nothing, the first post after the fade shows that frame's timers.
    trees->Update(1.0f);
    EXPECT_EQ(Line(2)->text, "growth in 90");
    Messager::Instance()->Update(1.0f);
    // Both one-second frames count, although the text of the first was not shown while the old
    // line remained: 90 - 2 = 88 and 30 - 2 = 28. The log has to fade its lines before this
    // update, or the old text would stay.
    trees->Update(1.0f);
    EXPECT_EQ(Line(2)->text, "growth in 88");
    EXPECT_EQ(Line(3)->text, "new tree in 28");
}

TEST_F(TreeGrowthTest, AGrowthStepExtendsTheColumnOrCapsABlockedTree) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int expectedColumn;
        int expectedHeight;
        int expectedMax;
    };
    // The tree stands on (2, 3), two cells tall, and may reach 5.
    const Case cases[] = {
        {"free above", {".....", ".....", ".....", ".....", "#####"}, 3, 3, 5},
        {"back wall above", {".....", "..b..", ".....", ".....", "#####"}, 2, 2, 2},
        {"block above", {".....", "..#..", ".....", ".....", "#####"}, 2, 2, 2},
    };
    // The tree fills rows 3 and 2, so the cell that decides is (2, 1). When it is free the column
    // becomes three cells and the limit stays 5. With a back wall or a block there, the limit
    // drops to the present height of 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.rows);
        // Records are not part of the map text. Without clearing them, the next case would find
        // the base cell (2, 3) already taken and Stand would fail.
        trees->Clear();
        Stand(2, 3, 2, 5);
        trees->initialised = true;
        trees->currentTree = 0;
        // 0.1 seconds left and a frame of 0.2 make exactly one growth step due, while 1000 seconds
        // on the other timer keep planting from adding a tree in between.
        trees->growthTimer = 0.1f;
        trees->newTreeTimer = 1000.0f;
        trees->Update(0.2f);
        EXPECT_EQ(ColumnHeight(2, 3), c.expectedColumn);
        EXPECT_EQ(trees->records[0].height, c.expectedHeight);
        EXPECT_EQ(trees->records[0].maxHeight, c.expectedMax);
    }
}

TEST_F(TreeGrowthTest, AWorkOrderOnTheColumnHoldsTheStepAndAnotherTreeIsTriedNextFrame) {
    Meadow(30);
    Stand(8, 2, 2, 5);
    Stand(20, 2, 1, 5);
    // The order is on the tree's upper cell, not on its base: one on any cell checked along the
    // column is enough to hold the step.
    world->SetCellFlags(8, 1, CELL_ORDER);
    trees->initialised = true;
    trees->currentTree = 0;
    trees->growthTimer = 0.1f;
    trees->newTreeTimer = 1000.0f;
    trees->Update(0.2f);
    EXPECT_EQ(ColumnHeight(8, 2), 2);
    // Not re-armed: the next frame takes the chosen tree at once.
    EXPECT_LE(trees->growthTimer, 0.0f);
    const int chosen = trees->currentTree;
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 2);
    // Copied, because the next update may change the list this record comes from.
    const TreeRecord record = trees->records[static_cast<size_t>(chosen)];
    trees->Update(0.0f);
    // Which tree is tried next is a random choice, so both outcomes are accepted. The tree at 20
    // is free and grows from one cell to two; the tree at 8 still has its order and stays at two.
    if (record.x == 20) {
        EXPECT_EQ(ColumnHeight(20, 2), 2);
    } else {
        EXPECT_EQ(ColumnHeight(8, 2), 2);
    }
    world->ClearCellFlags(8, 1, CELL_ORDER);
}

TEST_F(TreeGrowthTest, ARecordWhoseColumnIsGoneIsDroppedByTheGrowthStep) {
    Meadow(30);
    Stand(8, 2, 1, 5);
    // The block is taken out of the grid directly, without telling the trees, so the record is
    // stale until the growth step looks for its column.
    world->SetBlock(8, 2, -1, false);
    trees->initialised = true;
    trees->currentTree = 0;
    trees->growthTimer = 0.0f;
    trees->newTreeTimer = 1000.0f;
    trees->Update(0.1f);
    EXPECT_TRUE(trees->records.empty());
}

TEST_F(TreeGrowthTest, AFelledBaseCellWaitsTheFelledTime) {
    Meadow(30);
    Stand(8, 2, 2, 5);
    GameClock = 100.0f;
    // Not a base cell: nothing happens.
    trees->OnTreeFelled(vec2<int>(8, 1));
    EXPECT_EQ(trees->records.size(), 1u);
    trees->OnTreeFelled(vec2<int>(8, 2));
    EXPECT_TRUE(trees->records.empty());
    ASSERT_EQ(trees->felledTimes.count(world->CellIndex(8, 2)), 1u);
    // Felled at 100 with a wait of 3.5: at exactly 103.5 the cell is still closed, and it opens
    // just after. The order of the cases matters, since the call that finds the wait over also
    // removes the entry, which the empty map afterwards confirms.
    const struct {
        float clock;
        bool plantable;
    } cases[] = {{100.0f, false}, {103.5f, false}, {103.6f, true}};
    for (const auto& c : cases) {
        GameClock = c.clock;
        EXPECT_EQ(trees->CanPlantAt(8, 2), c.plantable) << c.clock;
    }
    EXPECT_TRUE(trees->felledTimes.empty());
    GameClock = 0.0f;
}

TEST_F(TreeGrowthTest, SpotsKeepClearOfTheHomeTheShopTheRowEdgesAndForeignGround) {
    Meadow(40);
    trees->maxHeights = {{Oak(), 4}};
    world->trackedCell = vec2<int>(12, 2);
    world->shopCell = vec2<int>(20, 2);
    // Stone ground at 30 carries no "props" keyword of the oak.
    world->SetBlock(30, 3, TypeIndex("stone"), false);
    Prism(2, 37);
    // The prism spans columns 2 to 37 and spots keep five columns from either end, which leaves 7
    // to 32. Around the home at 12 and the shop at 20 the cell itself and one neighbour on each
    // side fall out, and column 30 fails for its stone ground.
    std::set<int> expected;
    for (int x = 7; x <= 32; ++x)
        if (std::abs(x - 12) > 1 && std::abs(x - 20) > 1 && x != 30) expected.insert(x);
    EXPECT_EQ(SpotColumns(), expected);

    // Water above one sub-level, a work order on the ground, a task of the
    // tree kind and an object on the cell each keep a spot away.
    world->CellAt(8, 2)->water = 0x1f;
    world->SetCellFlags(9, 3, CELL_ORDER);
    AIManager::Instance()->orders.push_back(Ref<CharTask>(new CharTask(10, 2, CharTask::KIND_BUILD)));
    for (int x : {8, 9, 10}) expected.erase(x);
    EXPECT_EQ(SpotColumns(), expected);
    world->ClearCellFlags(9, 3, CELL_ORDER);
}

TEST_F(TreeGrowthTest, AFullGroveKeepsItsSurroundingsFree) {
    Meadow(60);
    trees->maxHeights = {{Oak(), 4}};
    for (int x : {20, 21, 22}) Stand(x, 2, 1, 1);
    // The spots are filtered in place, so the full list has to be found first. Trees at 20, 21 and
    // 22 reach the limit of three, and columns 15 to 26 must then hold no spot: five columns to
    // the left of the grove and four to the right.
    std::vector<TreeSpot> spots = trees->FindTreeSpots();
    trees->LimitGroves(spots);
    for (const TreeSpot& spot : spots) EXPECT_TRUE(spot.x < 15 || spot.x > 26) << spot.x;
    EXPECT_FALSE(spots.empty());
    // One tree fewer is no full grove.
    GameClock = 0.0f;
    trees->OnTreeFelled(vec2<int>(22, 2));
    world->SetBlock(22, 2, -1, false);
    // Far beyond the 3.5 seconds a felled cell waits, so the felling itself no longer closes
    // column 22. With two trees left the limit is not reached, and column 23 has to be offered
    // again.
    GameClock = 1000.0f;
    spots = trees->FindTreeSpots();
    trees->LimitGroves(spots);
    EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [](const TreeSpot& s) { return s.x == 23; }));
    GameClock = 0.0f;
}

TEST_F(TreeGrowthTest, SpotsNearTreesOfTheirKindWeighMore) {
    Meadow(60);
    trees->maxHeights = {{Oak(), 4}};
    Stand(20, 2, 1, 1);
    Stand(40, 2, 1, 1);
    std::vector<TreeSpot> spots = trees->FindTreeSpots();
    trees->WeighSpots(spots);
    const float n = static_cast<float>(spots.size());
    for (const TreeSpot& spot : spots) {
        // Each oak within six columns, the sixth included, adds a tenth of the base share 1 / n.
        // The reaches are 14 to 26 and 34 to 46 and do not meet, so here a weight is either 1 / n
        // or 1.1 / n.
        const int near = (std::abs(spot.x - 20) <= 6) + (std::abs(spot.x - 40) <= 6);
        EXPECT_FLOAT_EQ(spot.weight, 1.0f / n + near * 0.1f / n) << spot.x;
    }
}

TEST_F(TreeGrowthTest, PlantingLeavesTheGrowthTimerAtTwoSecondsOrMore) {
    const struct {
        float before;
        float expected;
    } cases[] = {{0.5f, 2.0f}, {5.0f, 5.0f}, {500.0f, 45.0f}};
    // Planting pulls the growth timer into the range from 2 to 45, the upper end being half the
    // growth time of 90: 0.5 rises to 2, 5 stays, and 500 falls to 45. The update takes zero
    // seconds, so the change comes from the planting alone and not from time passing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Meadow(40);
        trees->Clear();
        trees->maxHeights = {{Oak(), 4}};
        Stand(30, 2, 1, 1);
        trees->initialised = true;
        trees->growthTimer = c.before;
        trees->currentTree = 5;
        trees->newTreeTimer = 0.0f;
        trees->Update(0.0f);
        ASSERT_EQ(trees->records.size(), 2u);
        EXPECT_FLOAT_EQ(trees->growthTimer, c.expected);
    }
}

TEST_F(TreeGrowthTest, RebuildFindsTheColumnsOfTheGrid) {
    Meadow(30);
    trees->maxHeights = {{Oak(), 7}};
    world->PlaceBlock(6, 2, Oak(), false);
    world->PlaceBlock(6, 1, Oak(), false);
    world->PlaceBlock(14, 2, Oak(), false);
    // A back wall over a tree hides it from the scan.
    world->PlaceBlock(22, 2, Oak(), false);
    world->SetBackBlock(22, 0, TypeIndex("back"));
    // The blocks were placed without records, so what is found here comes from the grid alone.
    // Records appear in column order, and each limit is drawn between 2 and the table's 7,
    // whatever the present height.
    trees->Rebuild();
    ASSERT_EQ(trees->records.size(), 2u);
    EXPECT_EQ(trees->records[0].x, 6);
    EXPECT_EQ(trees->records[0].y, 2);
    EXPECT_EQ(trees->records[0].height, 2);
    EXPECT_EQ(trees->records[1].x, 14);
    EXPECT_EQ(trees->records[1].height, 1);
    for (const TreeRecord& record : trees->records) {
        EXPECT_EQ(record.typeIndex, Oak());
        EXPECT_GE(record.maxHeight, 2);
        EXPECT_LE(record.maxHeight, 7);
    }
    EXPECT_FLOAT_EQ(trees->growthTimer, 45.0f);
}

TEST_F(TreeGrowthTest, LevelSetupRebuildsGeneratedTreesWhileNoSaveWasLoaded) {
    Meadow(30);
    world->PlaceBlock(6, 2, Oak(), false);
    world->PlaceBlock(6, 1, Oak(), false);
    const struct {
        int version;
        int maxHeight;
    } cases[] = {{0, 3}, {22, 3}, {23, 9}, {SAVE_FORMAT_VERSION, 9}};
    // The recorded limit of 9 tells the two outcomes apart, since the column in the grid is the
    // same each time. For versions 0 and 22 the record is made anew and its limit becomes 3; from
    // 23 on the given record is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        trees->Clear();
        // As the generator records it.
        TreeRecord generated;
        generated.x = 6;
        generated.y = 2;
        generated.maxHeight = 9;
        generated.height = 2;
        generated.typeIndex = Oak();
        trees->AddTree(generated);
        SaveVersion = c.version;
        world->FinishLevelSetup();
        ASSERT_EQ(trees->records.size(), 1u);
        EXPECT_EQ(trees->records[0].maxHeight, c.maxHeight);
    }
}

TEST_F(TreeGrowthTest, FirefliesGatherOverGrovesFiveColumnsWide) {
    Meadow(60);
    PutEffect("firefly_green");
    for (int x : {10, 11, 12, 13}) Stand(x, 2, 1, 1);
    // Four trees on columns 10 to 13 are one column short. The fifth at 14 completes the width,
    // while the pair at 30 and 32 spans just three columns and gets none.
    trees->RefreshFireflies();
    EXPECT_TRUE(trees->fireflies.empty());
    Stand(14, 2, 1, 1);
    // Two columns apart still joins, but two trees make no grove.
    Stand(30, 2, 1, 1);
    Stand(32, 2, 1, 1);
    trees->RefreshFireflies();
    ASSERT_EQ(trees->fireflies.size(), 1u);
    const TreesFirefly& firefly = *trees->fireflies[0];
    EXPECT_EQ(firefly.left, 10);
    EXPECT_EQ(firefly.right, 14);
    EXPECT_EQ(firefly.row, 2);
    ASSERT_GE(firefly.effect, 0);
    const EffectSlot& slot = Effecter::Instance()->slots[static_cast<size_t>(firefly.effect)];
    EXPECT_EQ(slot.position, vec2<float>(12 * 40 + 20.0f, 2 * 40 + 20.0f));
    EXPECT_EQ(slot.layer, 93);
    EXPECT_TRUE(slot.looping);
    // Refreshed again it stays; with the grove felled it goes.
    const int effect = firefly.effect;
    trees->RefreshFireflies();
    ASSERT_EQ(trees->fireflies.size(), 1u);
    EXPECT_EQ(trees->fireflies[0]->effect, effect);
    for (int x : {10, 11, 12}) trees->OnTreeFelled(vec2<int>(x, 2));
    trees->RefreshFireflies();
    EXPECT_TRUE(trees->fireflies.empty());
    EXPECT_TRUE(Effecter::Instance()->slots[static_cast<size_t>(effect)].stopping);
}

// ---- the save section --------------------------------------------------------

class TreeSectionTest : public TreeGrowthTest {
protected:
    // The template lists glowoak twice and wheat without a height, and wheat is no block type of
    // this world. The height table tests depend on that order, on the duplicate and on the upper
    // ends of the ranges, 5 and 8.
    TreeSectionTest() {
        PutFile("data/templates.xml",
                "<templates><vegetation><normal><item name='wheat' points='2' width='3-6'/>"
                "<item name='glowoak' points='3' height='2-5'/><item name='oak' points='8' height='4-8'/>"
                "<item name='glowoak' points='1' height='1-2'/></normal></vegetation></templates>");
        XmlLoader::ClearInstance();
        LevelConfig::Instance()->vegetationTemplate = "normal";
        Meadow(30);
        // An identity mapping: type number i in the saved bytes stays type i in this world. A test
        // that wants a file with other numbering replaces it.
        world->loadRemap.clear();
        for (size_t i = 0; i < world->blockTypes.size(); ++i) world->loadRemap.push_back(static_cast<int32_t>(i));
    }
    std::string Saved() const {
        engMemoryFile out;
        trees->Save(out);
        return out.Bytes();
    }
    bool Load(const std::string& bytes) {
        engMemoryFile in(bytes);
        return trees->Load(in);
    }
};

TEST_F(TreeSectionTest, ARoundTripKeepsRecordsTimersAndTableTypes) {
    Stand(6, 2, 2, 5);
    Stand(9, 2, 1, 4, TypeIndex("glowoak"));
    trees->growthTimer = 12.5f;
    trees->newTreeTimer = 7.25f;
    trees->currentTree = 1;
    trees->reserved = 42;
    // Heights that differ from the template on purpose. Only the types are written, so after
    // loading 99 and 98 must have turned into 8 and 5.
    trees->maxHeights = {{Oak(), 99}, {TypeIndex("glowoak"), 98}};
    trees->felledTimes[3] = 1.0f;
    const std::string first = Saved();

    // Types before heights.
    Bytes expected;
    // Growth timer, planting timer, current tree, reserved value and record count, in that order.
    // Each record follows as x, y, limit, type and height, and then comes the table with its
    // count.
    expected.F32(12.5f).F32(7.25f).I32(1).I32(42).I32(2);
    expected.I32(6).I32(2).I32(5).I32(Oak()).I32(2);
    expected.I32(9).I32(2).I32(4).I32(TypeIndex("glowoak")).I32(1);
    expected.I32(2).I32(Oak()).I32(TypeIndex("glowoak")).I32(0x7fffffff);
    EXPECT_EQ(first, expected.data);

    // Emptied first, so that what the checks find afterwards can only have come from the bytes.
    // The felled time set above is not written and must not return.
    trees->Clear();
    trees->initialised = false;
    ASSERT_TRUE(Load(first));
    EXPECT_TRUE(trees->initialised);
    EXPECT_TRUE(trees->felledTimes.empty());
    ASSERT_EQ(trees->records.size(), 2u);
    EXPECT_EQ(trees->records[1].typeIndex, TypeIndex("glowoak"));
    EXPECT_EQ(trees->records[0].maxHeight, 5);
    EXPECT_EQ(trees->currentTree, 1);
    EXPECT_EQ(trees->reserved, 42);
    // Heights come from the template's first item of the type.
    const std::vector<std::pair<int32_t, int32_t>> table = {{Oak(), 8}, {TypeIndex("glowoak"), 5}};
    EXPECT_EQ(trees->maxHeights, table);
    EXPECT_EQ(Saved(), first);
}

TEST_F(TreeSectionTest, TheHeightTableByVersion) {
    const int oak = Oak();
    const int glow = TypeIndex("glowoak");
    const int wheat = -1;  // not a type of this world
    struct Case {
        int version;
        std::vector<std::pair<int32_t, int32_t>> table;
    };
    // In version 71 the whole template is taken over, with the unknown wheat as type -1 and height
    // 0 and both glowoak items. In 72 and 273 the two stored types decide. In 261 the template's
    // three distinct types are followed by the last stored type, oak, a second time.
    const Case cases[] = {
        // Before 72 no table is stored: the template's items in order.
        {71, {{wheat, 0}, {glow, 5}, {oak, 8}, {glow, 2}}},
        {72, {{glow, 5}, {oak, 8}}},
        // 261: each stored entry starts again from the template, once per type.
        {261, {{wheat, 0}, {glow, 5}, {oak, 8}, {oak, 8}}},
        {273, {{glow, 5}, {oak, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        Bytes b;
        b.F32(1.0f).F32(2.0f).I32(-1).I32(0).I32(1).I32(6).I32(2).I32(4).I32(oak).I32(1);
        if (c.version >= 72) b.I32(2).I32(glow).I32(oak);
        b.I32(0x7fffffff);
        // A record is kept only if a tree block stands on its cell, so the oak has to be in the
        // grid before loading.
        world->PlaceBlock(6, 2, oak, false);
        // An entry that no case expects: it shows that loading replaces the table instead of
        // adding to it. The check for the end of the data shows that each version reads exactly
        // what was written for it.
        trees->maxHeights = {{99, 99}};
        engMemoryFile in(b.data);
        ASSERT_TRUE(trees->Load(in));
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(trees->records.size(), 1u);
        EXPECT_EQ(trees->maxHeights, c.table);
    }
}

TEST_F(TreeSectionTest, RecordsOfNoTreeAreDroppedAndTypesRemapped) {
    world->PlaceBlock(6, 2, Oak(), false);
    world->PlaceBlock(7, 2, TypeIndex("glowoak"), false);
    // The file's type 0 is the oak here, its type 1 the glowing oak.
    world->loadRemap = {Oak(), TypeIndex("glowoak")};
    Bytes b;
    b.F32(0).F32(0).I32(0).I32(0).I32(4);
    b.I32(6).I32(2).I32(3).I32(0).I32(1);    // kept, remapped
    b.I32(7).I32(2).I32(3).I32(1).I32(1);    // kept
    b.I32(8).I32(2).I32(3).I32(0).I32(1);    // no block there
    b.I32(6).I32(90).I32(3).I32(0).I32(1);   // outside the grid
    b.I32(0).I32(0x7fffffff);
    // Records that do not fit the grid are left out without failing the load. The two that remain
    // keep their order and carry this world's type numbers.
    ASSERT_TRUE(Load(b.data));
    ASSERT_EQ(trees->records.size(), 2u);
    EXPECT_EQ(trees->records[0].typeIndex, Oak());
    EXPECT_EQ(trees->records[1].typeIndex, TypeIndex("glowoak"));
}

TEST_F(TreeSectionTest, CountsBeyondTheBytesLeftAndCutsAreRefused) {
    Stand(6, 2, 2, 5);
    trees->maxHeights = {{Oak(), 4}};
    // Four header values take 16 bytes, so the record count is at 16. One record of five values
    // takes another 20 after it, which puts the table count at 40. With one table type and the
    // closing value the section is 52 bytes long.
    const std::string bytes = Saved();
    // The record count (offset 16) and the table count (offset 40).
    for (size_t offset : {size_t{16}, size_t{40}})
        for (int32_t count : {-1, 0x7fffffff, 0x20000000, 3}) {
            // A count of 3 is small but still too large: three records need 60 bytes where 32
            // follow, and three table types need 12 where 8 follow. With 0x20000000 entries of
            // four bytes the size is 2^31, one more than a signed 32-bit number holds.
            Bytes b;
            b.data = bytes;
            b.PutI32(offset, count);
            EXPECT_FALSE(Load(b.data)) << offset << " " << count;
        }
    // Each shorter prefix is tried, the empty one included, so a missing closing value alone is
    // enough for a refusal. The full section loads afterwards, so the refused attempts have left
    // nothing that blocks a later load.
    for (size_t length = 0; length < bytes.size(); ++length) EXPECT_FALSE(Load(bytes.substr(0, length))) << length;
    EXPECT_TRUE(Load(bytes));
}

// ---- the tree's block instance ---------------------------------------------

class TreeBlockTest : public TreeGrowthTest {
protected:
    TreeBlockTest() { Meadow(30); }
    std::string Playing(TreeBlock& tree) const { return tree.entity ? tree.entity->GetCurrentAnimationName() : ""; }
};

TEST_F(TreeBlockTest, TheInstanceSitsAtTheBottomAndCoversItsColumn) {
    Stand(6, 2, 3, 5);
    // Given the top cell (6, 0), the instance moves itself to the base (6, 2). From there it
    // answers for rows 0 to 2 of its own column and for nothing beside, above or below.
    TreeBlock tree(vec2<int>(6, 0), Oak());
    EXPECT_EQ(tree.Cell(), vec2<int>(6, 2));
    EXPECT_EQ(tree.stage, 3);
    const struct {
        vec2<int> cell;
        bool covered;
    } cases[] = {{{6, 2}, true}, {{6, 0}, true}, {{6, -1}, false}, {{6, 3}, false}, {{7, 1}, false}};
    for (const auto& c : cases) EXPECT_EQ(tree.IsAtCell(c.cell, -1), c.covered) << c.cell.x << "," << c.cell.y;
    // An empty cell: stage 0, nothing covered.
    TreeBlock planted(vec2<int>(12, 2), Oak());
    EXPECT_EQ(planted.stage, 0);
    EXPECT_FALSE(planted.IsAtCell(vec2<int>(12, 2), -1));
    // Through the manager one instance serves every cell of the column.
    BlocksManager* blocks = BlocksManager::Instance();
    // The topmost cell is asked first and creates the instance; the two cells below it must then
    // find that one instead of making their own.
    for (int y = 0; y <= 2; ++y) blocks->GetOrCreate(vec2<int>(6, y), world->GetBlockIndexAt(6, y), true);
    EXPECT_EQ(blocks->instances.size(), 1u);
    EXPECT_NE(blocks->GetAt(vec2<int>(6, 2)), nullptr);
}

TEST_F(TreeBlockTest, SetupIdlesAndAGrowthPlaysOnScreenOnly) {
    Stand(6, 2, 2, 5);
    TreeBlock tree(vec2<int>(6, 2), Oak());
    tree.Update(0.1f);
    ASSERT_NE(tree.entity.Get(), nullptr);
    EXPECT_EQ(tree.drawPass, 1);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
    EXPECT_EQ(Playing(tree), "2_slots");
    EXPECT_GE(tree.entity->speed, 0.8f);
    EXPECT_LE(tree.entity->speed, 1.2f);

    world->PlaceBlock(6, 0, Oak(), false);
    // Process is where the tree notices its new column height, and Update is what advances the
    // animation. The growth clip is named after the stages it joins, so arriving at 3 plays
    // "2_to_3".
    tree.Process(1.0f);
    EXPECT_EQ(tree.stage, 3);
    EXPECT_EQ(tree.animState, TreeBlock::GROW);
    EXPECT_EQ(Playing(tree), "2_to_3");
    // Ten frames of 0.1 seconds are ample: a clip of half a second takes about 0.63 seconds at the
    // slowest speed, 0.8. The bound keeps a growth that never ends from hanging the test.
    for (int i = 0; i < 10 && tree.animState == TreeBlock::GROW; ++i) tree.Update(0.1f);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
    EXPECT_EQ(Playing(tree), "3_slots");

    // Off screen the growth is skipped.
    world->scroll = vec2<float>(-10000.0f, 0.0f);
    world->PlaceBlock(6, -1, Oak(), false);  // outside: nothing
    // The column drops from three cells to two while out of view. On screen a change of stage
    // would start a growth clip even when the tree gets lower; here it goes straight to standing.
    world->SetBlock(6, 0, -1, false);
    world->PlaceBlock(6, 1, Oak(), false);
    tree.Process(1.0f);
    EXPECT_EQ(tree.stage, 2);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
    EXPECT_EQ(Playing(tree), "2_slots");
}

TEST_F(TreeBlockTest, AHitOnScreenCutsAndEndsInIdle) {
    Stand(6, 2, 1, 5);
    TreeBlock tree(vec2<int>(6, 2), Oak());
    tree.Update(0.1f);
    // A hit out of view leaves the state alone. Only after the scroll is back at zero does the
    // same call start the cut.
    world->scroll = vec2<float>(-10000.0f, 0.0f);
    tree.OnAttack(nullptr);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
    world->scroll = vec2<float>();
    tree.OnAttack(nullptr);
    EXPECT_EQ(tree.animState, TreeBlock::CUT);
    EXPECT_EQ(Playing(tree), "1_slots_cut");
    for (int i = 0; i < 10 && tree.animState == TreeBlock::CUT; ++i) tree.Update(0.1f);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
}

TEST_F(TreeBlockTest, ADwarfNearAGrowthNearDwarfTreeShowsTheNextStage) {
    const int glow = TypeIndex("glowoak");
    Stand(6, 2, 2, 5, glow);
    TreeBlock tree(vec2<int>(6, 2), glow);
    tree.Update(0.1f);
    EXPECT_EQ(Playing(tree), "2_slots");
    struct Case {
        int kind;
        vec2<int> cell;
        int stage;
        const char* playing;
    };
    const Case cases[] = {
        {1, {9, 2}, 3, "2_to_3"},       // squared distance 9
        {0x8C22, {8, 0}, 3, "2_to_3"},  // 4 + 4
        {0x29, {6, 5}, 3, "2_to_3"},
        {1, {10, 2}, 2, "1_to_2"},      // 16: too far, the lower stage grows back
        {0x8C03, {6, 2}, 2, "1_to_2"},  // not a dwarf
    };
    // The column stays two cells tall throughout; a dwarf within a squared distance of 9 from the
    // base adds one stage. The distances are 9, 8 and 9 for the first three cases and 16 for the
    // fourth, while the last stands on the base but has the wrong kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Gives 2 when 3 is expected and 3 when 2 is expected. The stage therefore changes in each
        // case, and without a change no growth clip would start and there would be no name to
        // compare.
        tree.stage = 5 - c.stage;  // any other stage
        tree.animState = TreeBlock::IDLE;
        Dwarf dwarf(c.kind, c.cell);
        tree.Process(1.0f);
        EXPECT_EQ(tree.stage, c.stage);
        EXPECT_EQ(Playing(tree), c.playing);
    }
}

TEST_F(TreeBlockTest, AStageOfSevenOrMoreKeepsItsStateAndPlaysNothingNew) {
    Map({"......", "......", "......", "......", "......", "......", "......", "......", "######"});
    // Seven cells from row 7 up to row 1 are one more than the six stages. The name index would be
    // (7 - 1) * 4 = 24, past the last name at 23, so the state may change but no clip can go with
    // it.
    for (int k = 0; k < 7; ++k) world->PlaceBlock(2, 7 - k, Oak(), false);
    TreeBlock tree(vec2<int>(2, 7), Oak());
    EXPECT_EQ(tree.stage, 7);
    tree.Update(0.1f);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
    EXPECT_EQ(Playing(tree), "");
    tree.OnAttack(nullptr);
    EXPECT_EQ(tree.animState, TreeBlock::CUT);
    EXPECT_EQ(Playing(tree), "");
}

TEST_F(TreeBlockTest, ATornadoOfHalfStrengthSwaysTreesWithinThreeColumns) {
    for (int x : {10, 13, 14}) Stand(x, 2, 1, 5);
    Ref<TornadoEntity> tornado(new TornadoEntity(nullptr));
    tornado->cell = vec2<int>(10, 2);
    tornado->strength = 0.5f;
    tornado->lifetime = 30.0f;
    const struct {
        int x;
        int state;
    } cases[] = {{10, TreeBlock::TORNADO}, {13, TreeBlock::TORNADO}, {14, TreeBlock::IDLE}};
    // The distance counts in columns and includes the third: 13 - 10 = 3 sways, 14 - 10 = 4 does
    // not. The trees are not handed the tornado; each finds it during its first update.
    for (const auto& c : cases) {
        TreeBlock tree(vec2<int>(c.x, 2), Oak());
        tree.Update(0.1f);
        EXPECT_EQ(tree.animState, c.state) << c.x;
        if (c.state == TreeBlock::TORNADO) {
            EXPECT_EQ(Playing(tree), "1_slots_tornado");
        }
    }
    // A spent tornado lets them stand again.
    TreeBlock tree(vec2<int>(10, 2), Oak());
    tree.Update(0.1f);
    EXPECT_EQ(tree.animState, TreeBlock::TORNADO);
    // The tornado object still exists; a lifetime of zero is enough for the next update to let the
    // tree stand.
    tornado->lifetime = 0.0f;
    tree.Update(0.1f);
    EXPECT_EQ(tree.animState, TreeBlock::IDLE);
    EXPECT_EQ(Playing(tree), "1_slots");
}

TEST_F(TreeBlockTest, ATreeLightStandsAboveTheBaseUntilTheTreeBreaks) {
    const int glow = TypeIndex("glowoak");
    Stand(6, 2, 2, 5, glow);
    // Emptied so that the single record counted below is the tree's own.
    world->staticLightRecords.clear();
    TreeBlock tree(vec2<int>(6, 2), glow);
    tree.Update(0.1f);
    EXPECT_TRUE(tree.hasLight);
    ASSERT_EQ(world->staticLightRecords.size(), 1u);
    const StaticLight& light = world->staticLightRecords[0];
    EXPECT_EQ(light.x, 6);
    EXPECT_EQ(light.y, 1);
    EXPECT_EQ(light.radius, 4);
    EXPECT_FLOAT_EQ(light.intensity, 0.5f);
    EXPECT_EQ(light.color.g, 200);
    // The light is one cell above the base on row 1, and its centre is the middle of that cell: 1
    // * 40 + 20 = 60.
    EXPECT_EQ(light.centreY, 60.0f);
    EXPECT_TRUE(tree.OnBreak(vec2<int>(6, 2)));
    EXPECT_TRUE(world->staticLightRecords.empty());
}

}  // namespace
