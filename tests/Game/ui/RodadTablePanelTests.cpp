// The crafting table: which recipe a grid makes, how much one press makes
// and takes, refusals, orders, achievements, taking items apart, filling
// neighbours, showing a recipe and what the layout shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AchievementsKit.h"
#include "RodadTableFixture.h"
#include "data/PropertyKeywords.h"
#include "framework/ui/engLayoutEffect.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "data/Item.h"
#include "objects/LevelPortal.h"
#include "objects/MainWarehouseEntity.h"
#include "ui/FastPanelDialog.h"
#include "ui/RecipeGridIndex.h"

namespace rodadtest {
namespace {

// The cells are written straight into the grid, past SetCell, so no stock is needed and MatchGrid
// is tested alone.
TEST_F(RodadTableTest, MatchGridWantsTheExactLayoutAndTheEarlierOfEqualRecipes) {
    const int wood = R("wood");
    const int rope = R("rope");
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        // Null stands for no match, which MatchGrid reports as -1 in matchedRecipe.
        const char* expected;
    } cases[] = {
        {"three wood in the top row: the earlier of two equal layouts", {{0, wood}, {1, wood}, {2, wood}}, "plank"},
        {"one extra unit anywhere", {{0, wood}, {1, wood}, {2, wood}, {4, wood}}, nullptr},
        {"the same units one row lower", {{3, wood}, {4, wood}, {5, wood}}, nullptr},
        {"a unit missing", {{0, wood}, {1, wood}}, nullptr},
        {"the club", {{1, wood}, {4, wood}, {7, rope}}, "club"},
        {"the club with rope and wood swapped", {{1, rope}, {4, wood}, {7, wood}}, nullptr},
        {"an empty grid", {}, nullptr},
    };
    for (const Case& c : cases) {
        // The panel is shared by the cases, so cells left from the case before would spoil the
        // next layout.
        std::fill(std::begin(panel->grid), std::end(panel->grid), -1);
        for (const auto& [cell, resource] : c.cells) panel->grid[cell] = resource;
        panel->MatchGrid();
        EXPECT_EQ(panel->matchedRecipe, c.expected ? Index(c.expected) : -1) << c.name;
    }
}

// Plank and beam have the same layout and plank comes first in the table, so switching their flags
// shows which one MatchGrid passes over.
TEST_F(RodadTableTest, MatchGridSkipsRecipesNotAllowedOrNotLearnedUnlessTheyStartTheTree) {
    const int wood = R("wood");
    for (const int cell : {0, 1, 2}) panel->grid[cell] = wood;
    RecipeNamed("plank").allowed = false;
    panel->MatchGrid();
    EXPECT_EQ(panel->matchedRecipe, Index("beam"));
    // Beam is still allowed but no longer learned. With plank not allowed either, no recipe is
    // left for this layout.
    RecipeNamed("beam").enabled = false;
    panel->MatchGrid();
    EXPECT_EQ(panel->matchedRecipe, -1);
    // A recipe that starts the tree matches even though its enabled flag is still false.
    RecipeNamed("beam").treeStart = true;
    panel->MatchGrid();
    EXPECT_EQ(panel->matchedRecipe, Index("beam"));
    // Both recipes can match again, and the earlier one wins back its place at the next call.
    RecipeNamed("plank").allowed = true;
    panel->MatchGrid();
    EXPECT_EQ(panel->matchedRecipe, Index("plank"));
}

// The game's lookup goes through the index: it must answer as the table
// walk does, also after flags and layouts changed.
TEST_F(RodadTableTest, TheIndexAnswersAsTheTableWalkOnEveryGrid) {
    // The -1 among the kinds means that a cell picked for filling can still stay empty.
    std::vector<int> kinds = {-1, R("wood"), R("rope"), R("gem"), R("plank")};
    // This index is separate from the one the panel uses. Both are held against the plain scan in
    // each round.
    RecipeGridIndex index;
    index.Build(world->recipes);
    // A fixed seed gives the same grids on each run, so the round number in a failure message is
    // enough to find the grid again.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The unsigned product wraps by definition. The upper bits are returned because the low
        // bits of such a generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        // Only flags change here and the local index is not rebuilt, so Match has to respect the
        // flags as they stand at the time of the call.
        if (round == 1000) {
            RecipeNamed("plank").enabled = false;
            RecipeNamed("club").allowed = false;
            RecipeNamed("stick").treeStart = true;
            RecipeNamed("stick").enabled = false;
        }
        if (round == 2000) {
            // A layout redrawn in memory: the panel's index notices.
            RecipeNamed("bread").ingredients = {{R("rope"), 4}, {R("rope"), 6}};
            // The ingredients were replaced in place. Raising this counter announces the change:
            // IsStale must then say so, and the local index is built again before its next Match.
            ++RecipeLayoutGeneration;
            EXPECT_TRUE(index.IsStale(world->recipes));
            index.Build(world->recipes);
        }
        int32_t grid[9];
        // About one cell in three is drawn from the kinds and the others are empty, which keeps
        // most random grids sparse.
        for (int32_t& cell : grid) cell = next() % 3 == 0 ? kinds[next() % kinds.size()] : -1;
        // Some grids copied from a recipe, so that matches happen.
        if (round % 3 == 0) {
            const Recipe& recipe = world->recipes[next() % world->recipes.size()];
            std::fill(std::begin(grid), std::end(grid), -1);
            // Recipe cells are numbered from 1 and grid cells from 0, so an ingredient in cell 4
            // goes to grid[3].
            for (const RecipeIngredient& e : recipe.ingredients) grid[e.cell - 1] = e.resource;
        }
        // The walk over the whole table is the reference. A copied recipe need not match itself:
        // its flags may forbid it, or an earlier recipe may have the same layout.
        const int scan = RecipeGridIndex::Scan(world->recipes, grid);
        ASSERT_EQ(index.Match(world->recipes, grid), scan) << "round " << round;
        std::copy(std::begin(grid), std::end(grid), std::begin(panel->grid));
        panel->MatchGrid();
        ASSERT_EQ(panel->matchedRecipe, scan) << "round " << round;
        matched += scan != -1;
    }
    // Two lookups that both answer -1 would agree without proving much. A thousand rounds copy a
    // recipe, and over 500 matches show that real hits were compared.
    EXPECT_GT(matched, 500);
}

// One press makes several crafts: the first uses up the grid, and the others take their units
// directly from the stock.
TEST_F(RodadTableTest, TenAtATimeMakesSevenCraftsOfTwoFromTwentyThreeWood) {
    SetStock("wood", 23);
    Put("wood", {0, 1, 2});
    ASSERT_EQ(Stock("wood"), 20);
    // The multiplier asks for ten crafts, but 20 wood in stock and 3 in the grid give 23 / 3 = 7,
    // so the units limit the press.
    dialog->countMultiplier = 10;
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, Index("plank"));
    // The answer is in products, not crafts: 7 crafts of 2 planks are 14.
    EXPECT_EQ(panel->CraftableCount(R("plank")), 14);

    EXPECT_TRUE(panel->Rodad(dialog.Get()));
    // The first craft is paid by the grid, so the stock loses 6 * 3 = 18 of its 20 wood.
    EXPECT_EQ(Stock("wood"), 2) << "6 further crafts of 3 wood";
    EXPECT_EQ(panel->resultCount, 14);
    EXPECT_EQ(panel->resultResource, R("plank"));
    EXPECT_EQ(Stock("plank"), 0) << "the units wait in the result slot";
    // The recipe's counter goes up by crafts, 7 here, and not by the 14 units made.
    EXPECT_EQ(RecipeNamed("plank").rodadCount, 7);
    EXPECT_TRUE(panel->IsGridEmpty());
    EXPECT_EQ(panel->craftedProducts, std::vector<int32_t>{R("plank")});
    EXPECT_EQ(OnlineAchievements::unlocked[4], 1u);
    EXPECT_EQ(OnlineAchievements::unlocked[14], 0u);

    // The units enter the stock only here. The count drops to 0 while the resource stays set, so a
    // zero count, not a resource of -1, marks a slot that has been emptied.
    panel->TakeResult();
    EXPECT_EQ(Stock("plank"), 14);
    EXPECT_EQ(panel->resultCount, 0);
    EXPECT_EQ(panel->resultResource, R("plank")) << "the slot keeps showing it greyed";
}

TEST_F(RodadTableTest, CraftableCountCountsStockAndGridAndItsSpecialCases) {
    SetStock("gem", 3);
    // The gem is unlimited, so its stock of 3 is not the limit: 999 crafts of 4 units each are
    // counted.
    EXPECT_EQ(panel->CraftableCount(R("shine")), 4 * 999) << "an unlimited ingredient counts 999";
    SetStock("rope", 10);
    // A part takes two rope, so 10 rope would do for five, yet the answer stays at 1.
    EXPECT_EQ(panel->CraftableCount(R("gate_part")), 1) << "portal parts one at a time";
    SetStock("rope", 1);
    EXPECT_EQ(panel->CraftableCount(R("gate_part")), 0);
    SetStock("wood", 5);
    // Put moves one of the five wood into the grid. The count adds it back: 4 + 1 = 5, the whole
    // division 5 / 3 gives 1 craft, and that makes 2 planks.
    Put("wood", {0});
    EXPECT_EQ(panel->CraftableCount(R("plank")), 2 * (5 / 3)) << "4 in stock and 1 in the grid";
    EXPECT_EQ(panel->CraftableCount(R("wood")), 0) << "no recipe makes it";
    // Numbers outside the resource table, below it or beyond its end, give 0 instead of being used
    // as an index.
    EXPECT_EQ(panel->CraftableCount(-1), 0);
    EXPECT_EQ(panel->CraftableCount(9999), 0);
    RecipeNamed("plank").allowed = false;
    EXPECT_EQ(panel->CraftableCount(R("plank")), 0);
    RecipeNamed("plank").allowed = true;
    // In dismantle mode nothing can be crafted, even with the recipe allowed again and the wood
    // still there.
    panel->dismantleMode = true;
    EXPECT_EQ(panel->CraftableCount(R("plank")), 0);
}

// A recipe whose count fell below 1 in memory would divide by it.
TEST_F(RodadTableTest, ARecipeMakingNothingCraftsAndGivesBackNothing) {
    SetStock("wood", 9);
    Put("wood", {0, 1, 2});
    panel->MatchGrid();
    // The count is changed after the match, so matchedRecipe still names plank and Rodad has to
    // check the count itself.
    RecipeNamed("plank").productCount = 0;
    EXPECT_EQ(panel->CraftableCount(R("plank")), 0);
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
    // The refusal comes before anything is used: the three units stay in the grid and the stock
    // keeps its 9 - 3 = 6.
    EXPECT_EQ(FilledCells(), 3);
    EXPECT_EQ(Stock("wood"), 6);
    // The result slot is filled by hand, because no craft can fill it now, to show that Dismantle
    // refuses the same recipe.
    panel->resultResource = R("plank");
    panel->resultCount = 1;
    EXPECT_FALSE(panel->Dismantle());
    // A negative count has to be refused like zero, so a test for zero alone would not be enough.
    RecipeNamed("plank").productCount = -2;
    EXPECT_EQ(panel->CraftableCount(R("plank")), 0);
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
}

// The grid matches and the units are there, so the refusal comes from Rodad and not from
// MatchGrid, which still finds the recipe.
TEST_F(RodadTableTest, AKnownSpellIsRefusedAndNothingIsTaken) {
    SetStock("gem", 2);
    SetStock("rope", 2);
    SetStock("fire_scroll", 1);
    Put("gem", {0});
    Put("rope", {1});
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, Index("fire_scroll"));
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(Hint(), "spell known");
    // A refused press has to leave both cells filled, the one rope left in stock untouched and the
    // result slot empty.
    EXPECT_EQ(FilledCells(), 2);
    EXPECT_EQ(Stock("rope"), 1);
    EXPECT_EQ(Stock("fire_scroll"), 1);
    EXPECT_EQ(panel->resultCount, 0);
    EXPECT_TRUE(testsupport::UnlockedAchievements().empty());
}

// Crafts that need a station go through the same Rodad call but end as requests at AIManager, with
// nothing placed in the result slot.
TEST_F(RodadTableTest, AStationRecipeNeedsItsStationThenBecomesOrders) {
    SetStock("plank", 5);
    SetStock("rope", 5);
    Put("plank", {0});
    Put("rope", {1});
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, Index("hammer"));
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
    // The match does not depend on the station. Rodad asks for it at the press, then explains the
    // refusal and leaves grid and requests alone.
    EXPECT_EQ(Hint(), "Build a workbench first");
    EXPECT_EQ(FilledCells(), 2);
    EXPECT_EQ(AIManager::Instance()->CountRodadRequests(R("hammer")), 0);

    // A station still in the dark is not known.
    world->CellAt(4, 1)->flags |= CELL_UNREVEALED;
    // The station now exists, but its cell is flagged as unrevealed, so the press is still
    // refused.
    Station({4, 1});
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
    // The complement is computed as an int, so it is cast back to the width of the flags before it
    // is applied. Clearing this one bit is all that turns the refusal into a success.
    world->CellAt(4, 1)->flags &= static_cast<uint16_t>(~CELL_UNREVEALED);

    // The two refusals took nothing, so one plank and one rope are still in the grid and four of
    // each in stock. That gives 5 orders out of the 10 asked for.
    dialog->countMultiplier = 10;
    EXPECT_TRUE(panel->Rodad(dialog.Get()));
    EXPECT_TRUE(panel->IsGridEmpty());
    EXPECT_EQ(AIManager::Instance()->CountRodadRequests(R("hammer")), 5) << "4 + 1 planks, 4 + 1 rope";
    // The units are taken when the orders are placed, not when the work is done, so both stocks
    // are already empty.
    EXPECT_EQ(Stock("plank"), 0);
    EXPECT_EQ(Stock("rope"), 0);
    EXPECT_EQ(panel->resultCount, 0) << "the dwarves make it";
    EXPECT_TRUE(panel->craftedProducts.empty());
    EXPECT_EQ(RecipeNamed("hammer").rodadCount, 10);

    // After the orders are placed, UpdateResult shows their number, 5, in place of units waiting
    // in the slot.
    panel->UpdateResult();
    EXPECT_TRUE(Flag("build", engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(Argument("num"), "5");
}

TEST_F(RodadTableTest, APortalPartWantsAFoundPortalAndAWarehouseUpgradeAWarehouse) {
    SetStock("rope", 5);
    Put("rope", {6, 7});
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, Index("gate_part"));
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(Hint(), "no portal");
    EXPECT_EQ(FilledCells(), 2);

    // Clearing the old messages makes sure that the next Hint comes from the second refusal.
    Helper::Instance()->items.clear();
    // Changing the need in place turns the matched recipe into a warehouse upgrade. The first
    // refusal left the grid filled, so the same press can be tried again.
    RecipeNamed("gate_part").rodadNeed = PROPERTY_UPGRADE_WAREHOUSE;
    EXPECT_FALSE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(Hint(), "cannot");
    EXPECT_EQ(FilledCells(), 2);
}

// The portal is loaded from a small item file and created undiscovered, so that one flag decides
// between refusal and success.
TEST_F(RodadTableTest, AFoundPortalTakesItsPartOneAtATimeAndTheStorageClosesForIt) {
    PutFile("data/items.xml",
            "<items><item name='gate' size='120,120' properties='level_portal'>"
            "<parts complete='gate'><part name='left' resource='gate_part'/></parts></item></items>");
    world->LoadItems("data/items.xml");
    // The cast gives null when the item's properties led to another kind of entity, and the check
    // below stops the test before the pointer is used.
    auto* portal = dynamic_cast<LevelPortal*>(world->CreateEntity(world->FindItem(HashStringBase<32>("gate")), {5, 1}));
    ASSERT_NE(portal, nullptr);
    ASSERT_EQ(FindLevelPortal(), portal);
    SetStock("rope", 20);
    Put("rope", {6, 7});
    panel->MatchGrid();
    // The multiplier of ten is set on purpose: portal parts ignore it, and 20 rope end at 18
    // because one craft takes two.
    dialog->countMultiplier = 10;
    EXPECT_FALSE(panel->Rodad(dialog.Get())) << "not found yet";
    EXPECT_EQ(Hint(), "no portal");
    // A refused part must leave the storage open. The request to close belongs to a craft that
    // succeeded.
    EXPECT_FALSE(dialog->IsCloseRequested());

    portal->discovered = true;
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(panel->resultCount, 1);
    EXPECT_EQ(Stock("rope"), 18) << "one craft: only the grid's units";
    EXPECT_EQ(panel->craftedProducts, std::vector<int32_t>{R("gate_part")});
    EXPECT_TRUE(dialog->IsCloseRequested()) << "the part flies to the portal";
    world->objects.clear();
}

// This product is used up at once by the warehouse. Rodad still reports success, but leaves
// neither a unit in the slot nor a kit in the stock.
TEST_F(RodadTableTest, UpgradingTheWarehouseKeepsNothingAndHandsOutTheBiomePortal) {
    SetStock("gem", 1);
    SetStock("rope", 1);
    Put("gem", {0});
    Put("rope", {2});
    panel->MatchGrid();
    ASSERT_EQ(panel->matchedRecipe, Index("warehouse_kit"));
    EXPECT_FALSE(panel->Rodad(dialog.Get())) << "no warehouse";
    EXPECT_EQ(Hint(), "cannot");

    // The type is declared before the warehouse that is built from it, so at the end of the scope
    // it is released after it.
    Ref<Item> type(new Item());
    Ref<MainWarehouseEntity> home(new MainWarehouseEntity(type.Get()));
    // One update is run before Current is expected to return this warehouse. Without a current
    // warehouse the press is refused, as above.
    home->Update(0.1f);
    ASSERT_EQ(MainWarehouseEntity::Current(), home.Get());
    // The refusal left gem and rope in the grid, so the press is repeated without filling it
    // again.
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(home->upgraded, 1);
    // The slot is reset to -1, unlike after TakeResult, where the resource stays to be shown in
    // grey.
    EXPECT_EQ(panel->resultResource, -1);
    EXPECT_EQ(panel->resultCount, 0);
    EXPECT_EQ(Stock("warehouse_kit"), 0);
    // What the player gets instead is a biome portal, placed in the stock and in the first slot of
    // the panel.
    EXPECT_EQ(Stock("portal_biome"), 1);
    ASSERT_TRUE(game->hud);
    EXPECT_EQ(game->hud->slots[0], R("portal_biome"));
    EXPECT_TRUE(dialog->IsCloseRequested());

    // Only the rope has to be supplied again, since gems are unlimited. Grid and match are valid
    // once more, so this refusal comes from the upgrade already made.
    SetStock("rope", 1);
    Put("gem", {0});
    Put("rope", {2});
    panel->MatchGrid();
    Helper::Instance()->items.clear();
    EXPECT_FALSE(panel->Rodad(dialog.Get())) << "upgraded once";
    EXPECT_EQ(Hint(), "cannot");
    home = nullptr;
}

// Units from several presses add up in the slot as long as the result is not taken.
TEST_F(RodadTableTest, TwoHundredWaitingUnitsMakeAMegaCrafter) {
    SetStock("gem", 1);
    Put("gem", {4});
    panel->MatchGrid();
    dialog->countMultiplier = 10;
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    // Ten crafts of 4 units give 40, which is too few for the entry checked next.
    EXPECT_EQ(panel->resultCount, 40);
    EXPECT_EQ(OnlineAchievements::unlocked[14], 0u);
    Put("gem", {4});
    panel->MatchGrid();
    // Fifty more crafts add 200 units to the waiting 40, so the slot holds 240 and the entry is
    // set.
    dialog->countMultiplier = 50;
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(panel->resultCount, 240);
    EXPECT_EQ(OnlineAchievements::unlocked[14], 1u);
    // This entry was set by the first craft and stays at 1, so a second craft does not count it
    // up.
    EXPECT_EQ(OnlineAchievements::unlocked[4], 1u);
}

// The timer manager is moved on by hand, so the times below are exact and do not depend on frames.
TEST_F(RodadTableTest, TheCraftEffectPlaysOneSecond) {
    SetStock("wood", 6);
    Put("wood", {0, 1, 2});
    panel->MatchGrid();
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    auto* effect = dynamic_cast<engLayoutEffect*>(Object("rodad_effect"));
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsPlaying());
    // A second craft while it plays neither restarts it nor adds a timer.
    engTimer* first = TimerManager::Instance()->FindTimer("stop_rodad");
    // The second craft falls in the middle of the effect, half a second after the first.
    TimerManager::Instance()->Update(0.5f);
    Put("wood", {0, 1, 2});
    panel->MatchGrid();
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    EXPECT_EQ(TimerManager::Instance()->FindTimer("stop_rodad"), first);
    // Now 0.9 seconds have passed since the first craft, so the effect has to be still playing.
    TimerManager::Instance()->Update(0.4f);
    engTimer* timer = TimerManager::Instance()->FindTimer("stop_rodad");
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->GetInterval(), 1.0f);
    EXPECT_TRUE(effect->IsPlaying());
    // This makes 1.1 seconds since the first craft but only 0.6 since the second. The effect stops
    // only if the second craft did not restart the time.
    TimerManager::Instance()->Update(0.2f);
    EXPECT_FALSE(effect->IsPlaying()) << "one second after the first craft";
}

TEST_F(RodadTableTest, ClosingWithUnitsWaitingPutsThemIntoTheStock) {
    SetStock("wood", 3);
    Put("wood", {0, 1, 2});
    panel->MatchGrid();
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    ASSERT_EQ(panel->resultCount, 2);
    // The panel goes away with its dialog, so the fixture's plain pointer is cleared first and
    // cannot be used by mistake.
    panel = nullptr;
    dialog.Reset();
    // The two planks were never taken from the slot. Closing the dialog has to move them into the
    // stock, or they would be lost.
    EXPECT_EQ(Stock("plank"), 2);
    EXPECT_EQ(AIManager::Instance()->CountRodadRequests(R("plank")), 0) << "nothing to order without a station";
    engTimer* timer = TimerManager::Instance()->FindTimer("stop_rodad");
    EXPECT_TRUE(!timer || !timer->IsRunning()) << "the timer would call a panel that is gone";
}

// The slot is filled by hand as if a hammer had been laid in to be taken apart. Closing gives that
// unit back and also places one order, because the hammer is made at a station.
TEST_F(RodadTableTest, ClosingWithAStationItemWaitingReturnsItAndOrdersOne) {
    SetStock("hammer", 0);
    panel->resultResource = R("hammer");
    panel->resultCount = 1;
    panel->dismantleMode = true;
    panel = nullptr;
    dialog.Reset();
    EXPECT_EQ(Stock("hammer"), 1);
    EXPECT_EQ(AIManager::Instance()->CountRodadRequests(R("hammer")), 1);
}

TEST_F(RodadTableTest, DismantleLossFollowsTheSinglePrecisionTable) {
    // The loss goes up at 2, 5, 9 and 12 entries. A full grid of nine loses 3 and gives back 6.
    const int expected[12] = {0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4};
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(RodadTablePanel::DismantleLoss(n), expected[n - 1]) << n << " entries";
}

// Which entries come back is random, so the test checks how many there are and that each one shown
// belongs to the recipe.
TEST_F(RodadTableTest, DismantlingGivesBackRandomEntriesIntoStockAndPattern) {
    struct Case {
        const char* item;
        // The club has three entries and loses one, which leaves 2. The chest fills nine cells and
        // loses three.
        int back;
    } cases[] = {{"idol", 2}, {"club", 2}, {"big_chest", 9 - 3}};
    // The idol can be taken apart only with this flag set, so without it the first case would be
    // refused.
    LevelConfig::Instance()->header->singleLevel = 1;
    for (const Case& c : cases) {
        SetStock("wood", 0);
        SetStock("rope", 0);
        // The pattern is filled by Dismantle, so what the previous case left there would be
        // counted again.
        panel->ClearPattern();
        panel->resultResource = R(c.item);
        panel->resultCount = 1;
        panel->dismantleMode = true;
        ASSERT_TRUE(panel->Dismantle()) << c.item;
        // Wood and rope are added up because the mix differs from run to run while the sum does
        // not.
        EXPECT_EQ(Stock("wood") + Stock("rope"), c.back) << c.item;
        int shown = 0;
        for (const int32_t p : panel->pattern) shown += p != -1;
        EXPECT_EQ(shown, c.back) << c.item;
        EXPECT_EQ(panel->resultCount, 0);
        // Every shown entry is one of the recipe's, in its own cell.
        const Recipe& recipe = RecipeNamed(c.item);
        for (int cell = 0; cell < 9; ++cell) {
            // Entries that were lost leave their cell at -1, and there is nothing to compare
            // there.
            if (panel->pattern[cell] == -1) continue;
            EXPECT_TRUE(std::any_of(
                recipe.ingredients.begin(), recipe.ingredients.end(),
                [&](const RecipeIngredient& e) { return e.cell == cell + 1 && e.resource == panel->pattern[cell]; }))
                << c.item << " cell " << cell;
        }
    }
}

// CanDismantle judges the kind of item and the level, while Dismantle can still refuse a kind that
// passed.
TEST_F(RodadTableTest, SomeThingsCannotBeTakenApart) {
    struct Case {
        const char* item;
        int singleLevel;
        bool can;
    } cases[] = {
        {"bread", 1, false}, {"fire_scroll", 1, false}, {"potion", 1, false}, {"ring", 1, false},
        {"idol", 0, false},  {"idol", 1, true},         {"plank", 0, true},   {"club", 0, true},
    };
    for (const Case& c : cases) {
        LevelConfig::Instance()->header->singleLevel = c.singleLevel;
        EXPECT_EQ(panel->CanDismantle(R(c.item)), c.can) << c.item << " single level " << c.singleLevel;
    }
    EXPECT_FALSE(panel->CanDismantle(-1));
    // One entry: nothing would come back.
    panel->resultResource = R("stick");
    panel->resultCount = 1;
    EXPECT_TRUE(panel->CanDismantle(R("stick")));
    // The stick passes CanDismantle, yet the action is refused. The refusal keeps the unit in the
    // slot and adds no wood to the stock.
    EXPECT_FALSE(panel->Dismantle());
    EXPECT_EQ(panel->resultCount, 1);
    EXPECT_EQ(Stock("wood"), 0);
}

// FillNeighbours works around a cell that already holds a unit and pays for each further cell from
// the stock.
TEST_F(RodadTableTest, FillNeighboursGoesColumnByColumnThenSpreadsToOneEmptyCell) {
    const int wood = R("wood");
    // Pattern wood at cells 2, 3 and 6; two units left after the centre.
    panel->pattern[2] = panel->pattern[3] = panel->pattern[6] = wood;
    SetStock("wood", 3);
    Put("wood", {4});
    // Three wood less the one in the centre leave two. The left column takes them at cells 3 and
    // 6, so nothing remains for cell 2, though the pattern wants it.
    panel->FillNeighbours(4);
    EXPECT_EQ(panel->GetCell(3), wood);
    EXPECT_EQ(panel->GetCell(6), wood);
    EXPECT_EQ(panel->GetCell(2), -1) << "the left column comes before the top row";
    EXPECT_EQ(Stock("wood"), 0);

    // The grid and the pattern are both emptied, as a pattern left behind would guide the filling
    // again.
    panel->ReturnGrid();
    panel->ClearPattern();
    SetStock("wood", 5);
    Put("wood", {0});
    panel->FillNeighbours(0);
    EXPECT_EQ(FilledCells(), 2) << "no pattern: one random empty neighbour";
    // Cell 0 is a corner, so its neighbours are 1, 3 and 4. The choice is random and any of them
    // is right.
    const bool neighbour = panel->GetCell(1) == wood || panel->GetCell(3) == wood || panel->GetCell(4) == wood;
    EXPECT_TRUE(neighbour);

    panel->ReturnGrid();
    SetStock("wood", 20);
    // The corner and its three neighbours are filled while plenty of wood remains, so the missing
    // free cell is the only thing that can stop the spread.
    Put("wood", {0, 1, 3, 4});
    panel->SpreadToNeighbour(0);
    EXPECT_EQ(FilledCells(), 4) << "no empty neighbour";
}

TEST_F(RodadTableTest, ShowRecipeFillsTheGridOnlyWhereTheModeAndTheProductAllow) {
    SetStock("wood", 10);
    SetStock("rope", 10);
    // Showing the club fills its cells from the stock: two wood and one rope, so wood goes from 10
    // to 8.
    panel->ShowRecipe(Index("club"), false);
    EXPECT_EQ(panel->shownRecipe, Index("club"));
    EXPECT_EQ(panel->pattern[1], R("wood"));
    EXPECT_EQ(panel->pattern[7], R("rope"));
    EXPECT_EQ(FilledCells(), 3);
    EXPECT_EQ(Stock("wood"), 8);

    // A product never obtained: pattern only.
    world->resources[static_cast<size_t>(R("club"))].neverGained = true;
    // Showing a recipe first returns what lies in the grid, which brings the wood back from 8 to
    // 10. Nothing is taken afterwards, since the product was never gained.
    panel->ShowRecipe(Index("club"), false);
    EXPECT_EQ(FilledCells(), 0);
    EXPECT_EQ(Stock("wood"), 10);
    EXPECT_EQ(panel->pattern[4], R("wood"));

    // Tree modes show no pattern, but a portal block's.
    LevelConfig::Instance()->header->techMode = TechRodadTree;
    panel->ShowRecipe(Index("club"), false);
    EXPECT_TRUE(std::all_of(std::begin(panel->pattern), std::end(panel->pattern), [](int32_t p) { return p == -1; }));
    EXPECT_EQ(FilledCells(), 0);
    // In the same mode, the brick gets its pattern and its units, where the club got neither.
    panel->ShowRecipe(Index("brick"), false);
    EXPECT_EQ(panel->pattern[6], R("wood"));
    EXPECT_EQ(panel->pattern[8], R("rope"));
    EXPECT_EQ(FilledCells(), 2);

    // A recipe not learned shows question marks and takes nothing.
    LevelConfig::Instance()->header->techMode = TechSandbox;
    RecipeNamed("potion").enabled = false;
    panel->ShowRecipe(Index("potion"), false);
    // An unlearned recipe sets this flag, and the grid stays empty even though wood and rope are
    // in stock.
    EXPECT_TRUE(panel->unlearnedRecipe);
    EXPECT_EQ(FilledCells(), 0);
    EXPECT_TRUE(Flag("qsign", engLayoutObject::FLAG_VISIBLE));
    EXPECT_TRUE(Flag("q0", engLayoutObject::FLAG_VISIBLE));
    // One cell has its mark and another has none, so the marks are set cell by cell and do not
    // simply cover the whole table.
    EXPECT_FALSE(Flag("q4", engLayoutObject::FLAG_VISIBLE));
}

TEST_F(RodadTableTest, ReturnedUnitsObeyTheStockCap) {
    LevelConfig::Instance()->isBiome = true;
    SetStock("wood", 3);
    Put("wood", {0, 1, 2});
    // The stock is raised after three units went into the grid, so returning them would make 202.
    // The cap holds it at 200 and the grid is emptied all the same.
    SetStock("wood", 199);
    panel->ReturnGrid();
    EXPECT_EQ(Stock("wood"), 200) << "what lies beyond the cap is lost";
    EXPECT_TRUE(panel->IsGridEmpty());
    // The level configuration is shared through its instance, so the flag is put back for later
    // tests. The checks above do not leave the test when they fail, so this line is still reached.
    LevelConfig::Instance()->isBiome = false;
}

TEST_F(RodadTableTest, SetCellSwapsUnitsThroughTheStock) {
    SetStock("wood", 1);
    SetStock("rope", 0);
    // A failed call leaves the cell as it was, here empty.
    EXPECT_FALSE(panel->SetCell(0, R("rope"))) << "nothing in stock";
    EXPECT_EQ(panel->GetCell(0), -1);
    EXPECT_TRUE(panel->SetCell(0, R("wood")));
    EXPECT_EQ(Stock("wood"), 0);
    SetStock("rope", 1);
    // The swap gives the wood back and takes the rope, so no unit is lost or made on the way.
    EXPECT_TRUE(panel->SetCell(0, R("rope")));
    EXPECT_EQ(Stock("wood"), 1) << "the old unit went back first";
    EXPECT_EQ(Stock("rope"), 0);
    // The grid ends at cell 8. Setting a cell outside it is refused, and reading one gives -1, the
    // same answer as for an empty cell.
    EXPECT_FALSE(panel->SetCell(9, R("wood")));
    EXPECT_EQ(panel->GetCell(9), -1);
    EXPECT_EQ(panel->GetCell(-1), -1);
    panel->ClearCell(0);
    EXPECT_EQ(Stock("rope"), 1);
    EXPECT_TRUE(panel->IsGridEmpty());
}

// The layout follows in three steps: MatchGrid finds the recipe, UpdateResult sets what the slot
// shows, and Refresh brings the icons and texts up to date.
TEST_F(RodadTableTest, TheLayoutShowsTheMatchAndTheWaitingResult) {
    SetStock("wood", 7);
    SetStock("rope", 4);
    panel->ShowRecipe(Index("club"), false);
    panel->MatchGrid();
    panel->UpdateResult();
    panel->Refresh();
    ASSERT_EQ(panel->matchedRecipe, Index("club"));
    EXPECT_TRUE(Flag("apply_rodad", engLayoutObject::FLAG_ENABLED));
    // The slot already names the club before any craft, but its count is still zero, so the icon
    // is grey and the count text empty.
    EXPECT_EQ(panel->resultResource, R("club"));
    auto* icon = dynamic_cast<engLayoutImageHolder*>(Object("rodad_result_icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetImageName(0), "gfx/club");
    EXPECT_EQ(Object("rodad_result_icon")->GetColor()->r, 127) << "a preview is grey";
    EXPECT_EQ(Argument("rodad_result_count"), "");
    // 5 wood and 2 wood in the grid: 3 clubs; rope 3 + 1.
    EXPECT_EQ(Argument("rodad_can_count"), "3");
    EXPECT_TRUE(Flag("count_per_push", engLayoutObject::FLAG_VISIBLE));
    EXPECT_EQ(Argument("count_per_push"), "1");
    ASSERT_EQ(panel->cellIcons.size(), 9u);
    EXPECT_EQ(panel->cellIcons[1].color.a, 255);
    EXPECT_EQ(panel->cellIcons[0].color.a, 255);
    // An empty cell keeps a record with full alpha, so it is the missing sprite that marks it as
    // empty.
    EXPECT_EQ(panel->cellIcons[0].sprite.Get(), nullptr);
    // The anchors' own pictures never show: the listener draws the icons.
    for (int cell : {0, 1})
        EXPECT_FALSE(
            Object("rodad_group")->GetChild(cell)->FindByVar("table_icon")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    // Each cell's tooltip names what it shows.
    ASSERT_TRUE(panel->hint.Get());
    // The hint entries are searched by the cell object they belong to. A cell without an entry
    // gives an empty text, the same as an entry without words.
    auto tooltip = [&](int cell) {
        for (const engLayoutHint::Entry& entry : panel->hint->GetEntries())
            if (entry.object == Object("rodad_group")->GetChild(cell)) return testsupport::Narrow(entry.text);
        return std::string();
    };
    world->resources[static_cast<size_t>(R("wood"))].title = "Wood";
    // The tooltip takes the title during Refresh, so a title changed afterwards needs another call
    // to appear.
    panel->Refresh();
    EXPECT_EQ(tooltip(1), "Wood");
    EXPECT_EQ(tooltip(0), "");

    // After the craft the slot holds a real unit: the count appears and the icon goes from grey to
    // its full colour.
    ASSERT_TRUE(panel->Rodad(dialog.Get()));
    panel->MatchGrid();
    panel->UpdateResult();
    panel->Refresh();
    EXPECT_EQ(Argument("rodad_result_count"), "1");
    EXPECT_EQ(Object("rodad_result_icon")->GetColor()->r, 255);
    EXPECT_TRUE(Flag("apply_rodad", engLayoutObject::FLAG_ENABLED)) << "a press fills the shown pattern again";

    // The pattern's ghosts: grey, see-through, with the state pictures.
    panel->ShowRecipe(Index("club"), true);
    // The craft emptied the grid, and the true argument shows the pattern without filling it, so
    // the icons below are ghosts.
    panel->Refresh();
    EXPECT_EQ(panel->cellIcons[1].color.r, 180);
    EXPECT_EQ(panel->cellIcons[1].color.a, 120);
    EXPECT_TRUE(panel->cellStates[1].empty()) << "wood in stock";
    // With no rope in stock, the ghost in cell 7 gets the picture for a wrong slot, after a
    // Refresh.
    SetStock("rope", 0);
    panel->Refresh();
    EXPECT_EQ(panel->cellStates[7], "gfx/ui/new_interface/crafting/rodad_slot_wrong");
    SetStock("rope", 1);
    // Putting the rope in takes the last one, but the cell now holds what the pattern asks for, so
    // it counts as right and its icon is opaque.
    Put("rope", {7});
    panel->Refresh();
    EXPECT_EQ(panel->cellStates[7], "gfx/ui/new_interface/crafting/rodad_slot_right");
    EXPECT_EQ(panel->cellIcons[7].color.a, 255);
}

TEST_F(RodadTableTest, CellIconsAreDrawnAtTheirAnchorsAndLargePicturesShrinkTo65) {
    // The sizes are given to the test engine by path. One picture is larger than 65 on both sides,
    // and the other has a smaller side below 65.
    engine.engine.textureSizesByPath[L"gfx/club"] = {130, 100};
    engine.engine.textureSizesByPath[L"gfx/wood"] = {40, 60};
    PutFile("gfx/club.png", "png");
    PutFile("gfx/wood.png", "png");
    for (const char* name : {"club", "wood"})
        world->resources[static_cast<size_t>(R(name))].mainImage = CreateMaskSprite(std::string("gfx/") + name, "");
    SetStock("club", 1);
    SetStock("wood", 1);
    Put("club", {0});
    Put("wood", {4});
    // An update with no time passing lays the objects out, so that the anchors have their world
    // positions before the icons are drawn.
    layout->Update(0.0f);
    panel->Refresh();
    engLayoutObject* group = Object("rodad_group");
    ASSERT_NE(group, nullptr);
    for (int cell : {0, 4}) panel->DrawCellIcon(group->GetChild(cell)->FindByVar("table_icon"));
    ASSERT_TRUE(panel->cellIcons[0].sprite);
    ASSERT_TRUE(panel->cellIcons[4].sprite);
    // The smaller side of 130 by 100 is 100, so the scale is 65 / 100 = 0.65 and the width becomes
    // 84.5.
    EXPECT_FLOAT_EQ(panel->cellIcons[0].sprite->scale.x, 0.65f) << "the smaller side becomes 65";
    // The smaller side here is 40, already below 65, and the picture keeps its size instead of
    // being enlarged.
    EXPECT_FLOAT_EQ(panel->cellIcons[4].sprite->scale.x, 1.0f);
    const vec2<float> anchor = group->GetChild(4)->FindByVar("table_icon")->GetWorldPosition();
    EXPECT_FLOAT_EQ(panel->cellIcons[4].sprite->position.x, anchor.x);
    EXPECT_FLOAT_EQ(panel->cellIcons[4].sprite->position.y, anchor.y);
    // An empty cell's record draws nothing and is not there to fail.
    panel->DrawCellIcon(group->GetChild(8)->FindByVar("table_icon"));
    // A null anchor has to be accepted, too.
    panel->DrawCellIcon(nullptr);
}

TEST_F(RodadTableTest, HitTestsFindTheCellsAndTheResult) {
    // Hit tests compare with world positions, so the layout is updated once before any point is
    // taken from it.
    layout->Update(0.0f);
    engLayoutObject* group = Object("rodad_group");
    ASSERT_NE(group, nullptr);
    const vec2<float> at = group->GetChild(4)->GetWorldPosition();
    // The hit tests take whole pixels, so the fraction of the position is cut off.
    const vec2<int> point(static_cast<int>(at.x), static_cast<int>(at.y));
    EXPECT_EQ(panel->FindCellAt(point), group->GetChild(4));
    EXPECT_TRUE(panel->HitRodadGroup(point));
    // A point in the grid must not count for the result slot as well, or one press would belong to
    // both.
    EXPECT_FALSE(panel->HitResult(point));
    const vec2<float> slot = Object("rodad_result")->GetWorldPosition();
    EXPECT_TRUE(panel->HitResult(vec2<int>(static_cast<int>(slot.x), static_cast<int>(slot.y))));
    EXPECT_EQ(panel->GetResultObject(), Object("rodad_result"));
    // A point away from the cells gives null, so callers have to check the answer before they use
    // it.
    EXPECT_EQ(panel->FindCellAt(vec2<int>(5, 5)), nullptr);
}

}  // namespace
}  // namespace rodadtest
