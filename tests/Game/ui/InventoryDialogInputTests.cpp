// The storage's input through the running game's pointer: units dragged from
// the grid into the crafting table, the craft button, the result flying back
// into the grid and onto a quick slot, the amount selector, the ingredients
// of a dismantled item, and the press that closes the storage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InventoryTestSupport.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/DialogManager.h"
#include "session/GameSaveHeader.h"
#include "framework/ui/engLayoutButton.h"
#include "session/FlyingSprite.h"
#include "ui/FastPanelDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

class StorageInputTest : public invtest::StorageInPlayTest {
protected:
    // Planks and sticks in one tab, the workbench they make in another, its
    // recipe the only one enabled.
    bool SetUpWorkbench(int planksStock, int sticksStock) {
        ListOnly(0, APPLICATION_NONE);
        World& world = *game->world;
        planks = ResourceNamed("planks");
        sticks = ResourceNamed("stick");
        bench = ResourceNamed("workbench");
        recipe = world.FindRecipe(HashStringBase<32>("workbench"));
        if (planks < 0 || sticks < 0 || bench < 0 || !recipe) return false;
        recipe->enabled = true;
        recipe->allowed = true;
        for (int r : {planks, sticks}) {
            world.resources[static_cast<size_t>(r)].application = APPLICATION_HALFSTUFF;
            world.resources[static_cast<size_t>(r)].neverGained = false;
        }
        world.resources[static_cast<size_t>(bench)].application = APPLICATION_FURNITURE;
        world.resources[static_cast<size_t>(planks)].stock = planksStock;
        world.resources[static_cast<size_t>(sticks)].stock = sticksStock;
        return true;
    }
    int Stock(int r) const { return game->world->resources[static_cast<size_t>(r)].stock; }
    // The grid slot showing the resource on the page shown; null when none.
    engLayoutObject* SlotOf(int r) const {
        InventoryDialog* storage = game->inventoryDialog.Get();
        for (int s = 0; s < InventoryDialog::itemsPerPage; ++s)
            if (storage->SlotResource(s) == r) return storage->SlotObject(s);
        return nullptr;
    }
    engLayoutObject* Cell(int c) const {
        engLayoutObject* cells = Find("rodad_group");
        return cells ? cells->GetChild(c) : nullptr;
    }
    RodadTablePanel& Panel() const { return *game->inventoryDialog->rodadPanel; }

    int planks = -1;
    int sticks = -1;
    int bench = -1;
    Recipe* recipe = nullptr;
};

// The clear button gives the laid-out ingredients back, and the product
// cell stops showing what they made.
TEST_F(StorageInputTest, ClearingTheGridGivesItBackAndEmptiesTheProductCell) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(5, 4));
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    Step(20);
    Click(TabButton(1));
    for (int cell : {3, 4, 5}) Drag(SlotOf(planks), Cell(cell));
    for (int cell : {6, 8}) Drag(SlotOf(sticks), Cell(cell));
    ASSERT_EQ(Panel().matchedRecipe, recipe->index);
    ASSERT_EQ(Panel().resultResource, bench) << "the product cell shows the workbench";

    Click(Find("clear"));
    EXPECT_EQ(Stock(planks), 5);
    EXPECT_EQ(Stock(sticks), 4);
    EXPECT_TRUE(Panel().IsGridEmpty());
    EXPECT_EQ(Panel().matchedRecipe, -1);
    EXPECT_EQ(Panel().resultResource, -1) << "the product cell still shows the workbench";
    EXPECT_FALSE(Find("apply_rodad")->GetFlag(engLayoutObject::FLAG_ENABLED));
}

TEST_F(StorageInputTest, AWorkbenchIsDraggedTogetherCraftedTakenAndTheGridReturnedOnClosing) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(5, 4));
    game->hud->ClearPanelSlots();
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    Step(20);
    // The ingredients' tab is chosen by a click on it.
    Click(TabButton(1));
    ASSERT_EQ(InventoryDialog::currentTab, 1);
    ASSERT_NE(SlotOf(planks), nullptr);
    ASSERT_NE(SlotOf(sticks), nullptr);
    for (int cell : {3, 4, 5}) Drag(SlotOf(planks), Cell(cell));
    for (int cell : {6, 8}) Drag(SlotOf(sticks), Cell(cell));
    EXPECT_EQ(Stock(planks), 2);
    EXPECT_EQ(Stock(sticks), 2);
    EXPECT_EQ(Panel().GetCell(3), planks);
    EXPECT_EQ(Panel().GetCell(8), sticks);
    ASSERT_EQ(Panel().matchedRecipe, recipe->index);
    EXPECT_TRUE(Find("apply_rodad")->GetFlag(engLayoutObject::FLAG_ENABLED));

    Click(Find("apply_rodad"));
    EXPECT_EQ(Panel().resultCount, 1);
    EXPECT_EQ(Panel().resultResource, bench);
    EXPECT_EQ(Stock(bench), 0) << "the workbench waits in the result slot";

    // A click on the result flies it into the grid in half a second.
    Click(Find("rodad_result"));
    ASSERT_TRUE(storage->flyingResult);
    Step(24);
    EXPECT_TRUE(storage->flyingResult);
    EXPECT_EQ(Stock(bench), 0);
    Step(12);
    EXPECT_FALSE(storage->flyingResult);
    EXPECT_EQ(Stock(bench), 1);
    EXPECT_EQ(InventoryDialog::currentTab, 4) << "the grid shows the product's tab";
    // Furniture also goes to the first free quick slot.
    EXPECT_EQ(game->hud->slots[0], bench);

    // The grid was laid out again for the next craft; closing returns it.
    PressKey(KEY_ESCAPE);
    Step(2);
    EXPECT_EQ(game->inventoryDialog.Get(), nullptr);
    EXPECT_EQ(Stock(planks), 2);
    EXPECT_EQ(Stock(sticks), 2);
    EXPECT_EQ(Stock(bench), 1);
}

TEST_F(StorageInputTest, TheFirstPressWithAnEmptyGridOnlyLaysTheRecipeOut) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(6, 4));
    // Patterns are laid out in sandbox games.
    ASSERT_TRUE(LevelConfig::Instance()->header);
    LevelConfig::Instance()->header->techMode = TechSandbox;
    game->world->resources[static_cast<size_t>(bench)].neverGained = false;
    game->world->resources[static_cast<size_t>(bench)].marked = true;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    // Choosing the workbench shows its pattern only.
    Click(TabButton(4));
    ASSERT_NE(SlotOf(bench), nullptr);
    Click(SlotOf(bench));
    ASSERT_EQ(storage->selectedResource, bench);
    ASSERT_TRUE(Panel().IsGridEmpty());
    EXPECT_EQ(Panel().pattern[3], planks);
    Click(Find("apply_rodad"));
    EXPECT_EQ(Panel().resultCount, 0);
    EXPECT_FALSE(Panel().IsGridEmpty());
    EXPECT_EQ(Stock(planks), 3);
    Click(Find("apply_rodad"));
    EXPECT_EQ(Panel().resultCount, 1);
}

TEST_F(StorageInputTest, DropsOnTheCellsReturnOldUnitsAndSwapsKeepTheStock) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(5, 4));
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    Click(TabButton(1));
    Drag(SlotOf(planks), Cell(0));
    Drag(SlotOf(sticks), Cell(1));
    ASSERT_EQ(Stock(planks), 4);
    ASSERT_EQ(Stock(sticks), 3);
    // A plank on the stick's cell: the stick goes back first.
    Drag(SlotOf(planks), Cell(1));
    EXPECT_EQ(Panel().GetCell(1), planks);
    EXPECT_EQ(Stock(planks), 3);
    EXPECT_EQ(Stock(sticks), 4);
    // A swap of two cells leaves the stock as it was.
    Drag(SlotOf(sticks), Cell(2));
    Drag(Cell(0), Cell(2));
    EXPECT_EQ(Panel().GetCell(0), sticks);
    EXPECT_EQ(Panel().GetCell(2), planks);
    EXPECT_EQ(Stock(planks), 3);
    EXPECT_EQ(Stock(sticks), 3);
    // A move to an empty cell empties the source; back to the grid, it returns.
    Drag(Cell(2), Cell(7));
    EXPECT_EQ(Panel().GetCell(2), -1);
    EXPECT_EQ(Panel().GetCell(7), planks);
    Drag(Cell(7), SlotOf(planks));
    EXPECT_EQ(Panel().GetCell(7), -1);
    EXPECT_EQ(Stock(planks), 4);
    // An item without stock starts a drag but is not laid down.
    game->world->resources[static_cast<size_t>(planks)].stock = 0;
    DragItem item = storage->BeginDrag(PointOf(SlotOf(planks)));
    EXPECT_EQ(item.name, "inv");
    EXPECT_FALSE(storage->Drop(item, PointOf(Cell(4))));
    EXPECT_EQ(Panel().GetCell(4), -1);
    // Items of other kinds are refused.
    item.name = "elsewhere";
    EXPECT_FALSE(storage->Drop(item, PointOf(Cell(4))));
}

TEST_F(StorageInputTest, TheCounterGoesOnDuringItsTurnAndTheSelectionResetsIt) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(5, 4));
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    const HashStringBase<32> key("table");
    EXPECT_EQ(spines->GetAnimation(key).ToString(), "1_idle");
    Click(Find("counter"));
    EXPECT_EQ(spines->GetAnimation(key).ToString(), "1_to_10");
    EXPECT_EQ(storage->countMultiplier, 10);
    // Pressed again during the turn: on to 50.
    Click(Find("counter"));
    EXPECT_EQ(spines->GetAnimation(key).ToString(), "10_to_50");
    EXPECT_EQ(storage->countMultiplier, 50);
    Step(120);
    EXPECT_EQ(spines->GetAnimation(key).ToString(), "50_idle");
    Click(Find("counter"));
    EXPECT_EQ(storage->countMultiplier, 1);
    Step(120);
    EXPECT_EQ(spines->GetAnimation(key).ToString(), "1_idle");
    Click(Find("counter"));
    EXPECT_EQ(storage->countMultiplier, 10);
    // Another item chosen: back to one.
    Click(TabButton(1));
    Click(SlotOf(sticks));
    EXPECT_EQ(storage->selectedResource, sticks);
    EXPECT_EQ(storage->countMultiplier, 1);
    EXPECT_EQ(spines->GetAnimation(key).ToString(), "1_idle");
}

TEST_F(StorageInputTest, ACraftedProductFliesToTheFirstFreeQuickSlotOnlyWhenItCan) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(5, 4));
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    FastPanelDialog& hud = *game->hud;
    const int other = planks;
    const struct {
        const char* name;
        std::vector<int> taken;  // quick slots already holding something
        bool benchOnSlot;
        int flies;  // the slot it flies to; -1 none
    } cases[] = {
        {"first free", {0, 1}, false, 2},
        {"already there", {0}, true, -1},
        {"all taken", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, false, -1},
        {"no such button", {0, 1, 2, 3, 4, 5, 6, 7, 8}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hud.ClearPanelSlots();
        for (int s : c.taken) hud.slots[s] = other;
        if (c.benchOnSlot) hud.slots[5] = bench;
        game->flyingItems.clear();
        Panel().resultResource = bench;
        storage->AddResultToQuickPanel();
        if (c.flies < 0) {
            EXPECT_TRUE(game->flyingItems.empty());
            if (!c.benchOnSlot) {
                for (int s = 0; s < FastPanelDialog::SLOT_COUNT; ++s) EXPECT_NE(hud.slots[s], bench);
            }
            continue;
        }
        ASSERT_EQ(game->flyingItems.size(), 1u);
        EXPECT_EQ(game->flyingItems[0].slot, c.flies);
        EXPECT_EQ(hud.slots[c.flies], bench);
        EXPECT_FALSE(hud.slotShown[c.flies]);
        // It lands in a second and a half and the slot shows it again.
        // Held here: the game lets go of the icon once it has landed.
        const Ref<FlyingSprite> flying = game->flyingItems[0].item;
        const vec2<float> target = hud.GetSlotChild(c.flies)->GetWorldPosition();
        for (int i = 0; i < 84; ++i) flying->Update(1.0f / 60.0f);
        EXPECT_FALSE(flying->arrived);
        Step(12);
        EXPECT_TRUE(game->flyingItems.empty() || game->flyingItems[0].item->arrived);
        EXPECT_NEAR(flying->GetPosition().x, std::floor(target.x), 1.0f);
        Step(60);
        EXPECT_TRUE(hud.slotShown[c.flies]);
    }
}

TEST_F(StorageInputTest, DismantledIngredientsWaitThenMoveAndFadeIntoTheGrid) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(5, 4));
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    RodadTablePanel& panel = Panel();
    panel.pattern[0] = planks;
    panel.pattern[4] = sticks;
    panel.pattern[8] = planks;
    storage->AnimateDismantle();
    ASSERT_EQ(storage->flyingIngredients.size(), 3u);
    Sprite& first = *storage->flyingIngredients[0];
    const vec2<float> start = first.GetPosition();
    const vec2<float> cellAt = Cell(0)->GetWorldPosition();
    EXPECT_NEAR(start.x, std::floor(cellAt.x), 0.5f);
    const vec2<float> grid = Find("inv_group")->GetWorldPosition();
    Step(27);  // 0.45 s: still waiting
    EXPECT_NEAR(first.GetPosition().x, start.x, 0.5f);
    Step(9);  // 0.6 s: under way
    EXPECT_GT(std::abs(first.GetPosition().x - start.x), 1.0f);
    Step(24);  // 1.0 s: arrived and faded
    EXPECT_NEAR(first.GetPosition().x, grid.x, 1.0f);
    EXPECT_NEAR(first.GetPosition().y, grid.y, 1.0f);
    EXPECT_EQ(first.AnimationContainer::GetColor().a, 0);
}

TEST_F(StorageInputTest, ADoubleClickFillsTheNeighboursOfACellOrOpensTheRecipe) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(6, 4));
    ASSERT_TRUE(LevelConfig::Instance()->header);
    LevelConfig::Instance()->header->techMode = TechSandbox;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    Click(TabButton(4));
    Click(SlotOf(bench));
    ASSERT_EQ(storage->selectedResource, bench);
    // The pattern puts planks in cells 3, 4 and 5: a double click on the
    // middle one fills both neighbours of its row from the stock.
    ASSERT_EQ(Panel().pattern[4], planks);
    ASSERT_TRUE(Panel().SetCell(4, planks));
    const vec2<int> middle = PointOf(Cell(4));
    game->OnPointer(7, middle.x, middle.y);
    EXPECT_EQ(Panel().GetCell(3), planks);
    EXPECT_EQ(Panel().GetCell(5), planks);
    EXPECT_EQ(Stock(planks), 3);
    // On the grid: the selected item's recipe window opens.
    const vec2<int> slot = PointOf(SlotOf(bench));
    game->OnPointer(7, slot.x, slot.y);
    EXPECT_EQ(game->mode, GameMode::Recipe);
}

TEST_F(StorageInputTest, TheSelectedItemShowsItsTechnologyProgressAndTheNextCraftsShare) {
    Load();
    Play();
    ASSERT_TRUE(SetUpWorkbench(6, 4));
    Reciper* book = Reciper::Instance();
    TechNode node;
    node.title = "Carpentry";
    node.state = TECH_RESEARCHING;
    node.progress = 0.25f;
    node.recipes = {recipe, recipe};
    book->techTree[0].push_back(node);
    recipe->techTier = 0;
    recipe->techIndex = static_cast<int32_t>(book->techTree[0].size()) - 1;
    recipe->rodadCount = 3;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    Click(TabButton(4));
    Click(SlotOf(bench));
    ASSERT_EQ(storage->selectedResource, bench);
    EXPECT_TRUE(Visible("tech_info"));
    EXPECT_FALSE(Visible("ct_title"));
    auto* bar = dynamic_cast<engLayoutBar*>(Find("tech_info")->FindByVar("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(bar->GetValue2(), 0.25f + ResearchStep(2, 4));
    auto* title = dynamic_cast<engLayoutText*>(Find("tech_info")->FindByVar("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(testsupport::Narrow(title->GetArgument(1)), "Carpentry");
    // A node not under research shows the plain title instead.
    book->techTree[0].back().state = TECH_RESEARCHED;
    storage->RefreshTechInfo();
    EXPECT_FALSE(Visible("tech_info"));
    EXPECT_TRUE(Visible("ct_title"));
}

TEST_F(StorageInputTest, APressOutsideTheWindowAndThePanelAsksToClose) {
    Load();
    Play();
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    engLayoutObject* panelArea = game->hud->GetLayout()->FindObject("hit_p1");
    ASSERT_NE(panelArea, nullptr);
    // Inside the window: nothing closes.
    const vec2<int> inside = PointOf(Find("back"));
    storage->OnInput(4, inside.x, inside.y);
    EXPECT_FALSE(storage->IsCloseRequested());
    // On the panel below: left to the panel.
    const vec2<int> onPanel = PointOf(panelArea);
    storage->OnInput(4, onPanel.x, onPanel.y);
    EXPECT_FALSE(storage->IsCloseRequested());
    // Anywhere else: the storage asks to close and keeps the press.
    EXPECT_TRUE(storage->OnInput(4, 2, 2));
    EXPECT_TRUE(storage->IsCloseRequested());
    Step(2);
    EXPECT_EQ(game->inventoryDialog.Get(), nullptr);
}

}  // namespace
