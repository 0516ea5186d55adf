// The forest spell on small ASCII maps: where its trees may stand (bare
// ground of a kind's "props", free of water and objects, away from the home
// and the shop, in the columns on screen, above the horizon), the refusal of
// a player's cast with too few places, the trees' growth to their heights,
// and the cast through the game's spell casting. Seeded, frames by hand.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HintText.h"
#include "ShippedWorldFixture.h"
#include "creatures/AI_Tasks.h"
#include "WorldFixtures.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayoutText.h"
#include "objects/MForest.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

namespace {

using worldtest::MapSymbol;

// 24 columns: air over a dirt surface on row 6 (the cells above it, row 5,
// are where trees go), stone below; the horizon on row 8.
std::vector<std::string> Meadow() {
    std::vector<std::string> rows(10, std::string(24, '.'));
    rows[6] = std::string(24, 'd');
    rows[7] = rows[8] = rows[9] = std::string(24, '#');
    return rows;
}

class ForestSpellTest : public worldtest::WorldTest {
protected:
    ForestSpellTest() {
        LoadTables(
            "<resource name='forest_scroll' application='creature' "
            "properties='magic,magic_item=magic_forest,infinity_count'/>");
        PutFile("data/items.xml",
                "<items><item name='forest' properties='magic_forest,count=30,use_mana=10'/>"
                "<item name='grove' properties='magic_forest'/>"
                "<item name='god_forest' properties='magic_forest,count=1'/>"
                "<item name='crate'/></items>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks(
            "<block name='oak' file='gfx/oak' through='true' properties='tree,props=dirt'/>"
            "<block name='pine' file='gfx/pine' through='true' properties='tree,props=dirt|sand'/>"
            "<block name='sand' file='gfx/sand' properties='sand'/>");
        legend['o'] = MapSymbol{"oak", "", 0, 0};
        legend['s'] = MapSymbol{"sand", "", 0, 0};
        // One water sub-level.
        legend['w'] = MapSymbol{"", "", 0, 1};
        PutFile("data/sounds.xml", "<sounds><sound name='spell_forest_long' file='sfx/rustle.ogg'/></sounds>");
        Sounds::Instance()->startupSilence = 0.0f;
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        engLocal::Instance()->strings[HashStringBase<32>("NoTreePlace")] = L"no place for trees";
        CurrentWorld = world.Get();
        world->InitSpecialBlocks();
        Load(Meadow());
        new Water();
        game = StartPlaying();
        game->maxMana = game->mana = 100.0f;
        Load(Meadow());
        world->trees->maxHeights = {{TypeIndex("oak"), 3}};
        world->trackedCell = vec2<int>(200, 5);
        world->shopCell = vec2<int>(200, 5);
        SeedRandom(11);
    }
    ~ForestSpellTest() override {
        Helper::ClearInstance();
        engLocal::ClearInstance();
        Sounds::ClearInstance();
        AIManager::ClearInstance();
    }

    // A new grid sets the view's size again: the view of the test comes back.
    void Load(const std::vector<std::string>& rows) {
        Map(rows);
        world->horizonRow = 8;
        Frustum::Instance()->world = world.Get();
        Show(shown.x, shown.y);
    }
    // The view shows the columns from first to last (a column counts as seen
    // while its centre is within a block of the view), every row.
    void Show(int first, int last) {
        shown = vec2<int>(first, last);
        const int b = world->blockSize;
        world->viewportSize = vec2<int>((last - first + 1) * b - 2 * b, world->height * b);
        world->scroll = vec2<float>(static_cast<float>(-(first + 1) * b), 0.0f);
    }
    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // The columns holding a tree block on the row.
    std::set<int> TreeColumns(int row = 5) const {
        std::set<int> out;
        for (int x = 0; x < world->width; ++x) {
            const BlockType* type = world->GetBlockTypeAt(x, row);
            if (type && type->HasPropertyOrParent(PROPERTY_TREE)) out.insert(x);
        }
        return out;
    }
    std::set<int> Columns(int first, int last) const {
        std::set<int> out;
        for (int x = first; x <= last; ++x) out.insert(x);
        return out;
    }
    std::vector<MForest*> Forests() const {
        std::vector<MForest*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* forest = dynamic_cast<MForest*>(object.Get())) out.push_back(forest);
        return out;
    }
    std::string Hint() const { return testsupport::FirstHintText(); }
    // The tree blocks in the column from the cell up.
    int Height(const vec2<int>& base) const {
        int h = 0;
        for (const BlockType* type = world->GetBlockTypeAt(base.x, base.y);
             type && type->HasPropertyOrParent(PROPERTY_TREE); type = world->GetBlockTypeAt(base.x, base.y - h))
            ++h;
        return h;
    }

    Game* game = nullptr;
    vec2<int> shown{0, 23};
};

TEST_F(ForestSpellTest, TreesGoOnBareGroundOfTheirKindFreeOfWaterAndObjects) {
    // One column per case around the cast at column 12; each case breaks
    // the place in its own column. The view shows columns 8 to 16.
    struct Case {
        const char* name;
        int column;
        bool planted;
    };
    std::vector<std::string> rows = Meadow();
    rows[6][8] = '#';   // stone: no kind grows on it
    rows[6][9] = 's';   // sand: the pine grows there
    rows[5][10] = '-';  // four water sub-levels over the ground
    rows[5][11] = 'w';  // one sub-level: still a place
    rows[3][13] = 'd';  // a floating clod of dirt is the first ground
    rows[4][13] = '#';  // down the column
    rows[5][14] = 'b';  // a background block: the first "ground" has no dirt, and covers the dirt below
    Load(rows);
    Show(8, 16);
    world->trees->maxHeights = {{TypeIndex("oak"), 3}, {TypeIndex("pine"), 2}, {TypeIndex("oak"), 5}};
    Ref<ItemEntity> crate(world->CreateEntity(Type("crate"), vec2<int>(15, 5)));
    ASSERT_TRUE(crate);

    const std::vector<MForest::Place> places = MForest::FindPlaces({12, 5});
    std::vector<std::pair<vec2<int>, std::vector<std::pair<int32_t, int32_t>>>> got;
    for (const MForest::Place& place : places) got.emplace_back(place.cell, place.kinds);
    const int oak = TypeIndex("oak");
    const int pine = TypeIndex("pine");
    // Ring by ring: 12, then 11 and 13, 10 and 14, 9 and 15, 8 and 16.
    const decltype(got) expected = {
        {{12, 5}, {{oak, 3}, {pine, 2}}}, {{11, 5}, {{oak, 3}, {pine, 2}}},
        {{13, 2}, {{oak, 3}, {pine, 2}}}, {{9, 5}, {{pine, 2}}},
        {{16, 5}, {{oak, 3}, {pine, 2}}},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(ForestSpellTest, APlayerCastWithTooFewPlacesIsRefusedTheWorldsOwnPlantsThem) {
    // Only columns 3 and 5 have dirt; the rest is stone.
    std::vector<std::string> rows = Meadow();
    rows[6] = std::string(24, '#');
    rows[6][3] = rows[6][5] = 'd';
    Load(rows);
    Show(0, 23);

    EXPECT_FALSE(MForest::Cast(Type("forest"), {4, 5}, false));
    EXPECT_EQ(Hint(), "no place for trees");
    ASSERT_EQ(Helper::Instance()->items.size(), 1u);
    EXPECT_EQ(Helper::Instance()->items.front()->position, world->CellCenter({4, 5}));
    EXPECT_TRUE(TreeColumns().empty());
    EXPECT_TRUE(Forests().empty());
    EXPECT_TRUE(world->trees->records.empty());
    EXPECT_TRUE(Sounds::Instance()->instances.empty());

    EXPECT_TRUE(MForest::Cast(Type("forest"), {4, 5}, true));
    EXPECT_EQ(TreeColumns(), (std::set<int>{3, 5}));
    ASSERT_EQ(Forests().size(), 1u);
    EXPECT_EQ(Forests()[0]->trees.size(), 2u);
    EXPECT_EQ(Forests()[0]->lifetime, -1.0f);
    EXPECT_EQ(Forests()[0]->drawLayer, 94);
    // The quiet form plays nothing.
    EXPECT_TRUE(Sounds::Instance()->instances.empty());
    // The world's tree list knows them; a second cast finds no place left.
    EXPECT_EQ(world->trees->records.size(), 2u);
    EXPECT_FALSE(MForest::Cast(Type("forest"), {4, 5}, true));
}

TEST_F(ForestSpellTest, AFullCastPlantsCountTreesAtRandomPlacesAndPlaysItsSound) {
    struct Case {
        const char* item;
        size_t trees;
    };
    // 24 places in view; "grove" has no "count" and plants 5.
    for (const Case& c : {Case{"forest", 24}, Case{"grove", 5}}) {
        SCOPED_TRACE(c.item);
        Load(Meadow());
        world->objects.clear();
        world->trees->records.clear();
        Sounds::Instance()->instances.clear();
        ASSERT_TRUE(MForest::Cast(Type(c.item), {12, 5}, false));
        EXPECT_EQ(TreeColumns().size(), c.trees);
        ASSERT_EQ(Forests().size(), 1u);
        EXPECT_EQ(Forests()[0]->trees.size(), c.trees);
        EXPECT_EQ(world->trees->records.size(), c.trees);
        for (const TreeRecord& tree : Forests()[0]->trees) {
            EXPECT_EQ(tree.y, 5);
            EXPECT_EQ(tree.height, 1);
            // Kinds of height 3 grow 2 or 3 blocks.
            EXPECT_GE(tree.maxHeight, 2);
            EXPECT_LE(tree.maxHeight, 3);
        }
        ASSERT_EQ(Sounds::Instance()->instances.size(), 1u);
        EXPECT_EQ(Sounds::Instance()->instances[0]->sound->name.c_str(), std::string("spell_forest_long"));
        EXPECT_EQ(Sounds::Instance()->instances[0]->position, world->CellCenter({12, 5}));
    }
}

TEST_F(ForestSpellTest, TheHomeAndTheShopKeepTheirColumnsAndTheNeighboursFree) {
    world->trackedCell = vec2<int>(2, 5);
    world->shopCell = vec2<int>(18, 5);
    ASSERT_TRUE(MForest::Cast(Type("forest"), {12, 5}, true));
    std::set<int> expected = Columns(0, 23);
    for (int x : {1, 2, 3, 17, 18, 19}) expected.erase(x);
    EXPECT_EQ(TreeColumns(), expected);
}

TEST_F(ForestSpellTest, TheSearchWidensWhileAColumnOfTheRingIsOnScreen) {
    struct Case {
        const char* name;
        int first;
        int last;
        int castColumn;
        std::set<int> columns;
    };
    const std::vector<Case> cases = {
        {"the view's columns on both sides", 4, 14, 9, Columns(4, 14)},
        // The left side leaves the view after ring 2; the right side goes on.
        {"one side goes on alone", 4, 14, 6, Columns(4, 14)},
        {"all of a wide view", 0, 23, 2, Columns(0, 23)},
        // The cast column is the home's: the first ring searches nothing.
        {"a first ring with nothing to search ends it", 0, 23, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Meadow());
        world->objects.clear();
        Show(c.first, c.last);
        int column = c.castColumn;
        if (column < 0) {
            world->trackedCell = vec2<int>(12, 5);
            column = 12;
        }
        MForest::Cast(Type("forest"), {column, 5}, true);
        EXPECT_EQ(TreeColumns(), c.columns);
        world->trackedCell = vec2<int>(200, 5);
    }
}

TEST_F(ForestSpellTest, TheScanStartsTenRowsAboveTheCastAndEndsAtTheHorizon) {
    // The dirt is on row 6, the place over it on row 5, stone below.
    struct Case {
        int castRow;
        int horizon;
        bool found;
    };
    const Case cases[] = {
        {15, 8, true},                  // starts on row 5
        {16, 8, true},                  // starts on the dirt itself: the cell above it is free
        {17, 8, false},                 // starts in the stone under the dirt: nothing lower above the horizon
        {18, 8, false},                 // ten rows below the horizon: nothing is scanned
        {30, 8, false}, {12, 6, true},  // a ground on the horizon row itself is reached from above it
        {16, 6, false},                 // starts on the horizon row
    };
    // The view holds every row the cases cast on.
    world->viewportSize.y = 40 * world->blockSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cast row " << c.castRow << ", horizon " << c.horizon);
        world->horizonRow = c.horizon;
        const std::vector<MForest::Place> places = MForest::FindPlaces({12, c.castRow});
        EXPECT_EQ(!places.empty(), c.found);
    }
}

TEST_F(ForestSpellTest, TreesGrowABlockEveryTwoAndAHalfSecondsUpToTheirHeight) {
    struct Case {
        const char* name;
        int maxHeight;
        // A block is built over the tree before this growth step (-1 never).
        int builtBefore;
        // The tree's height after each of five growth steps.
        std::vector<int> heights;
        // The number of steps after which the forest is gone.
        int steps;
    };
    const Case cases[] = {
        {"a kind of one block never grows", 1, -1, {1, 1, 1, 1, 1}, 1},
        {"grows to four", 4, -1, {2, 3, 4, 4, 4}, 4},
        {"a block built above stops it", 4, 1, {2, 2, 2, 2, 2}, 3},
    };
    std::vector<std::string> rows = Meadow();
    rows[6] = std::string(24, '#');
    rows[6][10] = 'd';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(rows);
        world->objects.clear();
        world->trees->records.clear();
        world->trees->maxHeights = {{TypeIndex("oak"), c.maxHeight}};
        ASSERT_TRUE(MForest::Cast(Type("forest"), {10, 5}, true));
        ASSERT_EQ(Forests().size(), 1u);
        Ref<MForest> forest(Forests()[0]);
        ASSERT_EQ(forest->trees.size(), 1u);
        // A kind of 4 grows 2 to 4 blocks: the most here.
        EXPECT_LE(forest->trees[0].maxHeight, c.maxHeight);
        forest->trees[0].maxHeight = c.maxHeight;
        EXPECT_EQ(Height({10, 5}), 1);
        int steps = 0;
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE(step);
            const int before = Height({10, 5});
            if (step == c.builtBefore) world->SetBlock(10, 5 - before, TypeIndex("stone"), false);
            forest->Update(1.25f);
            EXPECT_EQ(Height({10, 5}), before);
            forest->Update(1.26f);
            EXPECT_EQ(Height({10, 5}), c.heights[static_cast<size_t>(step)]);
            EXPECT_EQ(forest->trees[0].height, c.heights[static_cast<size_t>(step)]);
            if (forest->removed && steps == 0) steps = step + 1;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(forest->lifetime, -1.0f);
    }
}

TEST_F(ForestSpellTest, TheScrollCastsTheForestThroughTheGame) {
    const float before = game->mana;
    game->CastSpell({12, 5}, Resource("forest_scroll"));
    EXPECT_EQ(TreeColumns().size(), 24u);
    EXPECT_EQ(Forests().size(), 1u);
    EXPECT_FLOAT_EQ(game->mana, before - 10.0f);

    // Where nothing can grow the cast is refused and costs nothing.
    std::vector<std::string> rows = Meadow();
    rows[6] = std::string(24, '#');
    Load(rows);
    world->objects.clear();
    game->CastSpell({12, 5}, Resource("forest_scroll"));
    EXPECT_EQ(Hint(), "no place for trees");
    EXPECT_TRUE(Forests().empty());
    EXPECT_FLOAT_EQ(game->mana, before - 10.0f);
}

TEST_F(ForestSpellTest, TheCaveGodsTaskPlantsItsForestQuietlyWhereThePlayerWouldBeRefused) {
    std::vector<std::string> rows = Meadow();
    rows[6] = std::string(24, '#');
    rows[6][3] = rows[6][5] = 'd';
    Load(rows);
    AI_TaskCaveGodConvertToDirtAndTrees task(world.Get(), vec2<int>(4, 5), 0, 2, 1.0f);
    ASSERT_EQ(task.OnStart(), 1);
    EXPECT_EQ(task.OnUpdate(0.5f), 0);
    EXPECT_TRUE(Forests().empty());
    task.elapsed = 1.0f;
    EXPECT_EQ(task.OnUpdate(0.5f), 1);
    // "god_forest" plants its one tree on one of the two places, without a
    // hint or a sound.
    ASSERT_EQ(Forests().size(), 1u);
    EXPECT_EQ(Forests()[0]->item.Get(), Type("god_forest"));
    EXPECT_EQ(TreeColumns().size(), 1u);
    EXPECT_TRUE(TreeColumns().count(3) || TreeColumns().count(5));
    EXPECT_TRUE(Helper::Instance()->items.empty());
    EXPECT_TRUE(Sounds::Instance()->instances.empty());
}

class ShippedForest : public shippedtest::ShippedWorldTest {
protected:
    ~ShippedForest() override { Sounds::ClearInstance(); }
};

TEST_F(ShippedForest, TheShippedForestHasItsScrollItemsTreesSoundAndText) {
    Start();
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    const int scroll = world->FindResourceIndex(HashStringBase<32>("forest_scroll"));
    ASSERT_GE(scroll, 0);
    const auto& named =
        world->resources[static_cast<size_t>(scroll)].properties.FindValue(PROPERTY_MAGIC_ITEM).propertyIds;
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named[0], PROPERTY_MAGIC_FOREST);
    // The player's cast finds the forest, not the god's.
    const Item* forest = world->FindItemWithProperty(PROPERTY_MAGIC_FOREST);
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->name, HashStringBase<32>("forest"));
    const Item* god = world->FindItem(HashStringBase<32>("god_forest"));
    for (const Item* type : {forest, god}) {
        ASSERT_NE(type, nullptr);
        Ref<ItemEntity> made(World::ConstructEntity(type));
        EXPECT_NE(dynamic_cast<MForest*>(made.Get()), nullptr);
    }
    EXPECT_NE(Sounds::Instance()->GetSound("spell_forest_long"), nullptr);
    // Tree blocks name the ground they grow on.
    int trees = 0;
    for (const BlockType* type : world->blockTypes) {
        if (!type) continue;
        if (!type->properties.bits.Has(PROPERTY_TREE) || type->parentIndex >= 0) continue;
        ++trees;
        EXPECT_FALSE(type->properties.FindValue(PROPERTY_PROPS).propertyIds.empty()) << type->name.text;
    }
    EXPECT_GE(trees, 1);
    engLocal::Instance()->LoadFile(L"data/local/actions.xml");
    EXPECT_NE(LocalizeUtf8("NoTreePlace"), "NoTreePlace");
}

}  // namespace
