// The storage on its shipped layout, opened by the HUD's key through a game
// its own loading steps took into play: tabs, pages, the grid, the selection
// that survives a reopening, the close the tutorial holds, and the grid
// refreshed once for many stock changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "InventoryTestSupport.h"
#include "ScreenCheck.h"
#include "framework/ui/DeviceClass.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutText.h"
#include "objects/LevelPortal.h"
#include "quests/TutorialDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/RodadTablePanel.h"

namespace {

using invtest::StorageInPlayTest;

// The key is driven through the game, not the dialog's constructor, so the mode, the counter and
// the layout are all checked on the path a player takes. Closing with the second key press is part
// of the test, since the skeleton buttons have to leave the manager together with the dialog.
TEST_F(StorageInPlayTest, TheKeyOpensTheStorageOnItsLayoutAndCountsTheOpening) {
    Load();
    Play();
    // Read before the key so the check is on the growth by one, and openings counted earlier do
    // not matter.
    const int before = game->storageOpenings;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(game->mode, GameMode::Inventory);
    EXPECT_EQ(game->storageOpenings, before + 1);
    engLayout* layout = storage->GetLayout();
    ASSERT_NE(layout, nullptr);
    // The objects the storage and its table work on are all there.
    for (const char* var : {"inv_group",
                            "tab_group",
                            "tab_arrow",
                            "pages",
                            "prev_page",
                            "next_page",
                            "inv_selected_icon",
                            "inv_selected_text",
                            "sel_info",
                            "rodad_but",
                            "tech_info",
                            "ct_title",
                            "spine_rodad",
                            "spine_table",
                            "counter",
                            "clear",
                            "apply_rodad",
                            "hittest",
                            "rodad_group",
                            "qsign",
                            "rodad_result",
                            "rodad_result_icon",
                            "rodad_result_count",
                            "rodad_can_count",
                            "count_per_push",
                            "rodad_effect",
                            "HelpHint"}) {
        // EXPECT lets the loop run on after a missing object, and the trace puts its name into the
        // message, so one run lists all the absent names.
        SCOPED_TRACE(var);
        EXPECT_NE(layout->FindObject(var), nullptr);
    }
    EXPECT_EQ(layout->FindObject("inv_group")->GetChildCount(), 20);
    EXPECT_EQ(layout->FindObject("rodad_group")->GetChildCount(), 9);
    EXPECT_EQ(layout->FindObject("qsign")->GetChildCount(), 9);
    EXPECT_EQ(layout->FindObject("tab_group")->GetChildCount(), InventoryDialog::TAB_COUNT);
    // The skeleton buttons are held while the storage is open, and go with it.
    SpineLayoutManager* spines = SpineLayoutManager::Instance();
    // The entries are looked up by hashed name. The manager pointer is used again after the close,
    // so it must not belong to the dialog.
    EXPECT_NE(spines->Find(HashStringBase<32>("rodad")), nullptr);
    EXPECT_NE(spines->Find(HashStringBase<32>("table")), nullptr);
    PressKey(27);
    Step(2);
    // The game's reference is what tells that the dialog is gone; the local pointer must not be
    // used after the steps above.
    EXPECT_EQ(game->inventoryDialog.Get(), nullptr);
    EXPECT_EQ(spines->Find(HashStringBase<32>("rodad")), nullptr);
    EXPECT_EQ(spines->Find(HashStringBase<32>("table")), nullptr);
}

TEST_F(StorageInPlayTest, TwentyFiveItemsMakeTwoPagesAndEmptyTabsAreGreyedAndSkipped) {
    Load();
    Play();
    const std::vector<int> blocks = ListOnly(25, APPLICATION_BLOCK);
    // The slot checks index up to blocks[24], so the test stops here if fewer than 25 items were
    // listed.
    ASSERT_EQ(blocks.size(), 25u);
    // The tab is a static that outlives each dialog. With -1 there is no remembered tab, and the
    // opening has to choose one itself.
    InventoryDialog::currentTab = -1;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    // The first tab with items is chosen; the empty ones come before it.
    EXPECT_EQ(InventoryDialog::currentTab, 2);
    ASSERT_EQ(storage->tabs.size(), 6u);
    // 25 items at 20 to a page give two pages, 20 and 5. An empty tab still counts one page, as
    // the loop below checks.
    EXPECT_EQ(storage->tabs[2].pageCount, 2);
    EXPECT_EQ(storage->tabs[2].items.size(), 25u);
    for (int tab : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(storage->tabs[static_cast<size_t>(tab)].pageCount, 1);
        engLayoutObject* button = TabButton(tab);
        ASSERT_NE(button, nullptr);
        // Greying has two parts: the button loses its enabled flag, and its first child, the
        // picture, is tinted to a half transparent grey. Both are checked, as either could be lost
        // without the other.
        EXPECT_FALSE(button->GetFlag(engLayoutObject::FLAG_ENABLED));
        engLayoutObject* picture = button->GetChild(0);
        EXPECT_EQ(picture->GetColor()->r, 150);
        EXPECT_EQ(picture->GetColor()->g, 150);
        EXPECT_EQ(picture->GetColor()->b, 150);
        EXPECT_EQ(picture->GetColor()->a, 130);
    }
    EXPECT_TRUE(TabButton(2)->GetFlag(engLayoutObject::FLAG_ENABLED));
    // Page 1: the last five items, fifteen empty slots, no "next_page".
    EXPECT_TRUE(Visible("next_page"));
    EXPECT_FALSE(Visible("prev_page"));
    storage->NextPage();
    // Called directly so the slots show the new page at once, without a frame being stepped.
    storage->RefreshGrid();
    EXPECT_EQ(storage->tabs[2].page, 1);
    EXPECT_FALSE(Visible("next_page"));
    EXPECT_TRUE(Visible("prev_page"));
    for (int s = 0; s < 20; ++s) {
        SCOPED_TRACE(s);
        // Slot s of the second page holds item 20 + s: slot 0 shows blocks[20] and slot 4 shows
        // blocks[24], each with the stock of 1 the listing gave it. From slot 5 on the resource is
        // -1 and the count text is empty.
        EXPECT_EQ(storage->SlotResource(s), s < 5 ? blocks[static_cast<size_t>(20 + s)] : -1);
        EXPECT_EQ(SlotCount(s), s < 5 ? "1" : "");
    }
    // Two page markers besides the template; the second is checked.
    engLayoutObject* pages = storage->GetLayout()->FindObject("pages");
    // Child 0 is the template, so the marker of page p is child p + 1: child 1 stands for page 0
    // and child 2 for page 1, the one now shown.
    ASSERT_EQ(pages->GetChildCount(), 3);
    EXPECT_FALSE(dynamic_cast<engLayoutButton*>(pages->GetChild(1))->IsChecked());
    EXPECT_TRUE(dynamic_cast<engLayoutButton*>(pages->GetChild(2))->IsChecked());
}

// An empty slot draws its bare cell: no stand-in picture of the layout,
// whether it never held an item or held one on the page shown before.
TEST_F(StorageInPlayTest, AnEmptySlotShowsABareCellWhetherOrNotItHeldAnItemBefore) {
    Load();
    Play();
    // Looks at the layout's own picture object, not at the sprite the storage draws for an item. A
    // missing slot or picture counts as not shown.
    const auto iconShown = [&](int s) {
        engLayoutObject* icon = Slot(s) ? Slot(s)->FindByVar("inv_icon") : nullptr;
        return icon && icon->GetFlag(engLayoutObject::FLAG_VISIBLE);
    };
    // With 3 items on one page, slots 3 to 19 never held anything. With 25 items and the page
    // turned, slots 5 to 19 held items of the first page and must have let them go.
    const struct {
        size_t items;
        bool turnPage;
        int firstEmpty;
    } cases[] = {{3, false, 3}, {25, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        ASSERT_EQ(ListOnly(c.items, APPLICATION_BLOCK).size(), c.items);
        // Each pass opens a new storage, so the tab remembered from the pass before is dropped
        // first.
        InventoryDialog::currentTab = -1;
        InventoryDialog* storage = OpenStorage();
        ASSERT_NE(storage, nullptr);
        if (c.turnPage) {
            storage->NextPage();
            storage->RefreshGrid();
        }
        for (int s = 0; s < 20; ++s) {
            SCOPED_TRACE(s);
            const bool empty = s >= c.firstEmpty;
            EXPECT_EQ(storage->SlotResource(s) < 0, empty);
            // Expected of filled slots too: an item is drawn by the sprite in slotIcons, and the
            // layout's picture stays hidden in both cases.
            EXPECT_FALSE(iconShown(s)) << "the layout's own picture shows in the slot";
            // The list of icons may be shorter than the page. A slot past its end counts as having
            // no sprite, and the size test comes first so the index is never out of range.
            EXPECT_EQ(static_cast<size_t>(s) < storage->slotIcons.size() && storage->slotIcons[s].sprite, !empty);
        }
        PressKey(KEY_ESCAPE);
        Step(2);
        ASSERT_EQ(game->inventoryDialog.Get(), nullptr);
    }
}

TEST_F(StorageInPlayTest, ApplicationKindsChooseTheTabAndSomeItemsAreNeverShown) {
    Load();
    Play();
    std::vector<int> picked = ListOnly(0, APPLICATION_BLOCK);
    World& world = *game->world;
    std::vector<int> plain;
    // Takes the first ten available items that carry none of the three hiding properties. Whether
    // one is shown then depends only on the application and property its case gives it.
    for (ResourceType& r : world.resources)
        if (!r.properties.bits.Has(PROPERTY_BASE_CLOTH) && !r.properties.bits.Has(PROPERTY_BASE_WEAPON) &&
            !r.properties.bits.Has(PROPERTY_NO_INV) && r.available && plain.size() < 10)
            plain.push_back(r.index);
    ASSERT_EQ(plain.size(), 10u);
    // A property of -1 sets no extra bit, and a tab of -1 means the item is in no tab. The last
    // two rows use applications that have tabs of their own, 2 and 3, so only the added property
    // can hide the item.
    const struct {
        int application;
        int property;
        int tab;
    } cases[] = {
        {APPLICATION_MINING, -1, 0},
        {APPLICATION_MONEY, -1, 0},
        {APPLICATION_HALFSTUFF, -1, 1},
        {APPLICATION_BLOCK, -1, 2},
        {APPLICATION_CREATURE, -1, 3},
        {APPLICATION_FURNITURE, -1, 4},
        {APPLICATION_FOOD, -1, 5},
        {APPLICATION_NONE, -1, -1},
        {APPLICATION_BLOCK, PROPERTY_BASE_CLOTH, -1},
        {APPLICATION_CREATURE, PROPERTY_NO_INV, -1},
    };
    // Done before the opening, because the tab lists are filled then and are not computed anew
    // each time they are read.
    for (size_t i = 0; i < std::size(cases); ++i) {
        ResourceType& r = world.resources[static_cast<size_t>(plain[i])];
        r.application = cases[i].application;
        r.stock = 3;
        if (cases[i].property >= 0) r.properties.bits.Set(cases[i].property);
    }
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Stays -1 when no tab lists the item, which is what the hidden cases expect.
        int shownIn = -1;
        for (size_t t = 0; t < storage->tabs.size(); ++t)
            for (int item : storage->tabs[t].items)
                if (item == plain[i]) shownIn = static_cast<int>(t);
        EXPECT_EQ(shownIn, cases[i].tab);
    }
    // A base weapon is never shown either.
    world.resources[static_cast<size_t>(plain[0])].properties.bits.Set(PROPERTY_BASE_WEAPON);
    // The lists are kept between rebuilds, so the new property shows only after this call. The
    // item was in tab 0 until now, as the first case checked.
    storage->RebuildTabs();
    for (int item : storage->tabs[0].items) EXPECT_NE(item, plain[0]);
}

TEST_F(StorageInPlayTest, AnEmptyItemLeavesAtTheNextRebuildAndAListedOneShowsOnce) {
    Load();
    Play();
    const std::vector<int> blocks = ListOnly(3, APPLICATION_BLOCK);
    ASSERT_EQ(blocks.size(), 3u);
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    World& world = *game->world;
    EXPECT_EQ(storage->tabs[2].items.size(), 3u);
    // Takes the item's only unit, leaving a stock of 0. The item is then dropped by the rebuild
    // that follows.
    ASSERT_TRUE(world.ChangeResourceAmount(blocks[1], -1, false));
    storage->RebuildTabs();
    EXPECT_EQ(storage->tabs[2].items, (std::vector<int32_t>{blocks[0], blocks[2]}));
    // Listed at stock 0: shown by one rebuild, gone at the next.
    world.resources[static_cast<size_t>(blocks[1])].marked = true;
    storage->RebuildTabs();
    EXPECT_EQ(storage->tabs[2].items, (std::vector<int32_t>{blocks[0], blocks[1], blocks[2]}));
    // The rebuild uses up the mark. That is why the item is listed once at stock 0 and is missing
    // again after the next rebuild, though its stock has not changed in between.
    EXPECT_FALSE(world.resources[static_cast<size_t>(blocks[1])].marked);
    storage->RebuildTabs();
    EXPECT_EQ(storage->tabs[2].items, (std::vector<int32_t>{blocks[0], blocks[2]}));
}

TEST_F(StorageInPlayTest, MoneySelectedFromOutsideJumpsToTheFirstTab) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(2, APPLICATION_BLOCK);
    ASSERT_EQ(blocks.size(), 2u);
    World& world = *game->world;
    ResourceType& money = world.resources[static_cast<size_t>(blocks[1])];
    // One of the two blocks becomes money, so tabs 0 and 2 both hold an item. The remembered tab 2
    // is therefore kept at the opening, and the later move to tab 0 can come only from the
    // selection.
    money.application = APPLICATION_MONEY;
    InventoryDialog::currentTab = 2;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(InventoryDialog::currentTab, 2);
    // Returns the slot the item lies in after the jump: 0 here, because the money is the only item
    // of its tab.
    const int slot = storage->SelectResource(money.index);
    EXPECT_EQ(InventoryDialog::currentTab, 0);
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(
        dynamic_cast<engLayoutButton*>(storage->GetLayout()->FindObject("tab_group")->GetChild(0))->IsChecked());
    EXPECT_EQ(storage->SlotResource(0), money.index);
}

TEST_F(StorageInPlayTest, TheTabSurvivesReopeningAndPagesStartAgain) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(25, APPLICATION_BLOCK);
    World& world = *game->world;
    // Fills a second tab, and leaves 24 blocks in tab 2, still enough for two pages of 20 and 4.
    // Without the second page there would be nothing to turn to.
    world.resources[static_cast<size_t>(blocks[0])].application = APPLICATION_FOOD;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    storage->SelectTab(2);
    storage->RefreshTabs(false);
    storage->NextPage();
    storage->RefreshGrid();
    EXPECT_EQ(storage->tabs[2].page, 1);
    PressKey(27);
    Step(2);
    ASSERT_EQ(game->inventoryDialog.Get(), nullptr);
    // This is a new dialog object. The tab is static and carries over, while the page number lives
    // in the dialog's own tabs and starts at 0.
    storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(InventoryDialog::currentTab, 2);
    EXPECT_EQ(storage->tabs[2].page, 0);
    // The remembered selection is cleared where the game clears it.
    game->ResetInventorySelection();
    EXPECT_EQ(InventoryDialog::currentTab, -1);
}

TEST_F(StorageInPlayTest, TheTutorialHoldsTheStorageOpenOnlyByItsExactName) {
    Load();
    Play();
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    game->tutorialDialog = new TutorialDialog();
    game->tutorialDialog->Open();
    // The held name comes first and differs from the second only in its capital letters, so the
    // comparison must heed case.
    const struct {
        const char* block;
        bool closes;
    } cases[] = {{"ui_inventory", false}, {"UI_Inventory", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        game->tutorialDialog->currentStep.blockDialog = c.block;
        storage->RequestClose();
        // A held request leaves the flag unset, so the same storage serves the next case. A
        // granted one takes effect in the step below, and a new storage has to be opened.
        EXPECT_EQ(storage->IsCloseRequested(), c.closes);
        if (c.closes) {
            Step(1);
            EXPECT_EQ(game->inventoryDialog.Get(), nullptr);
            storage = OpenStorage();
            ASSERT_NE(storage, nullptr);
        }
    }
    // Not showing: nothing is held.
    game->tutorialDialog->currentStep.blockDialog = "ui_inventory";
    // The step again names the storage exactly, so hiding the tutorial is the only thing that can
    // let the request through.
    game->tutorialDialog->Hide();
    storage->RequestClose();
    EXPECT_TRUE(storage->IsCloseRequested());
}

TEST_F(StorageInPlayTest, TwoHundredStockChangesInAFrameRebuildTheGridOnce) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(3, APPLICATION_BLOCK);
    World& world = *game->world;
    // An item listed in another tab.
    int food = -1;
    // Takes the first item that can be shown and is not one of the blocks; once food is set the
    // condition fails for the rest. The image is asked for as well, beyond what the tab test above
    // asks.
    for (ResourceType& r : world.resources)
        if (food < 0 && r.available && r.mainImage && !r.properties.bits.Has(PROPERTY_NO_INV) &&
            !r.properties.bits.Has(PROPERTY_BASE_CLOTH) && !r.properties.bits.Has(PROPERTY_BASE_WEAPON) &&
            std::find(blocks.begin(), blocks.end(), r.index) == blocks.end()) {
            r.application = APPLICATION_FOOD;
            r.stock = 1;
            food = r.index;
        }
    ASSERT_GE(food, 0);
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    // Lets the opening settle, so rebuilds that belong to it are not counted below.
    Step(30);
    const int before = storage->gridRebuilds;
    // All 200 changes fall between two frames. Shared out by i % 3 they give 67, 67 and 66 units,
    // so the first block goes from 1 to 68, the count checked below.
    for (int i = 0; i < 200; ++i) world.ChangeResourceAmount(blocks[static_cast<size_t>(i % 3)], 1, true);
    Step(60);
    EXPECT_EQ(storage->gridRebuilds, before + 1);
    EXPECT_EQ(SlotCount(0), "68");
    // A change off the page shown refreshes nothing.
    const int settled = storage->gridRebuilds;
    // The food is listed in tab 5 while the blocks' tab is shown, so its change must leave the
    // grid alone.
    world.ChangeResourceAmount(food, 1, true);
    Step(60);
    EXPECT_EQ(storage->gridRebuilds, settled);
}

TEST_F(StorageInPlayTest, AnItemGainedWhileTheStorageIsOpenTakesItsPlaceInItsTab) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(3, APPLICATION_BLOCK);
    ASSERT_EQ(blocks.size(), 3u);
    World& world = *game->world;
    // Set before the opening, so the item is missing from the list at first and has to be added
    // while the storage is open.
    world.resources[static_cast<size_t>(blocks[1])].stock = 0;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    ASSERT_EQ(storage->tabs[2].items, (std::vector<int32_t>{blocks[0], blocks[2]}));
    Step(30);
    const int before = storage->gridRebuilds;
    // Five gains of an unlisted item and one of a listed item come before the next frame. They
    // must lead to one rebuild together, with the new item between its neighbours in the old order
    // and not at the end.
    for (int i = 0; i < 5; ++i) world.ChangeResourceAmount(blocks[1], 1, true);
    world.ChangeResourceAmount(blocks[2], 1, true);
    Step(60);
    EXPECT_EQ(storage->tabs[2].items, (std::vector<int32_t>{blocks[0], blocks[1], blocks[2]}));
    EXPECT_EQ(storage->gridRebuilds, before + 1);
    EXPECT_EQ(storage->SlotResource(1), blocks[1]);
    EXPECT_EQ(SlotCount(1), "5");
}

TEST_F(StorageInPlayTest, AShiningItemGlowsAfterADelayBelowThreeSeconds) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(4, APPLICATION_BLOCK);
    World& world = *game->world;
    // The property is set before the opening, so the icons made for the slots already carry the
    // glow.
    for (int b : blocks) world.resources[static_cast<size_t>(b)].properties.bits.Set(PROPERTY_SHINE);
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    int glowing = 0;
    for (size_t s = 0; s < storage->slotIcons.size(); ++s) {
        const ItemIcon& icon = storage->slotIcons[s];
        if (!icon.glow) continue;
        ++glowing;
        // The delay may be 0 but must stay below 3, so items can start to glow at different times.
        EXPECT_GE(icon.glowDelay, 0.0f);
        EXPECT_LT(icon.glowDelay, 3.0f);
    }
    EXPECT_EQ(glowing, 4);
    // Each waits out its own delay before its clock runs.
    Step(200);
    // The 200 steps must last longer than the longest delay. Each delay has by then been counted
    // down to zero or just below it.
    for (const ItemIcon& icon : storage->slotIcons)
        if (icon.glow) {
            EXPECT_LE(icon.glowDelay, 0.0f);
        }
}

TEST_F(StorageInPlayTest, ClosingReturnsTheGridAndTheWaitingResult) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(2, APPLICATION_BLOCK);
    World& world = *game->world;
    world.resources[static_cast<size_t>(blocks[0])].stock = 5;
    world.resources[static_cast<size_t>(blocks[1])].stock = 5;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    RodadTablePanel& panel = *storage->rodadPanel;
    // Each filled cell takes one unit from the stock, so two cells with the same item bring it
    // from 5 to 3.
    ASSERT_TRUE(panel.SetCell(0, blocks[0]));
    ASSERT_TRUE(panel.SetCell(4, blocks[0]));
    EXPECT_EQ(world.resources[static_cast<size_t>(blocks[0])].stock, 3);
    // The result is placed by hand, with no crafting and nothing taken from the stock. Closing
    // must add it on top, 5 + 4 = 9, while the two units in the cells go back and make 3 into 5
    // again.
    panel.resultResource = blocks[1];
    panel.resultCount = 4;
    PressKey(27);
    Step(2);
    EXPECT_EQ(game->inventoryDialog.Get(), nullptr);
    EXPECT_EQ(world.resources[static_cast<size_t>(blocks[0])].stock, 5);
    EXPECT_EQ(world.resources[static_cast<size_t>(blocks[1])].stock, 9);
}

TEST_F(StorageInPlayTest, OpeningAgainWhileOpenClearsTheCraftSelectionAndRebuildsTheLists) {
    Load();
    Play();
    std::vector<int> blocks = ListOnly(2, APPLICATION_BLOCK);
    World& world = *game->world;
    world.resources[static_cast<size_t>(blocks[0])].stock = 4;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(storage->rodadPanel->SetCell(2, blocks[0]));
    storage->selectedResource = blocks[0];
    // Written straight into the record, so the list still holds the item until the second opening
    // rebuilds it.
    world.resources[static_cast<size_t>(blocks[1])].stock = 0;
    // No frame is stepped after this call, so the cells, the selection and the lists must all be
    // settled inside it. The unit in cell 2 goes back, from 3 to 4, and the dialog object stays
    // the same.
    game->ToggleInventoryDialog(false);
    EXPECT_EQ(game->inventoryDialog.Get(), storage) << "the storage stays open";
    EXPECT_TRUE(storage->rodadPanel->IsGridEmpty());
    EXPECT_EQ(world.resources[static_cast<size_t>(blocks[0])].stock, 4);
    EXPECT_EQ(storage->selectedResource, -1);
    EXPECT_EQ(storage->tabs[2].items, (std::vector<int32_t>{blocks[0]}));
}

// ---- Device classes -------------------------------------------------------------------

TEST_F(StorageInPlayTest, ScaleAndPageSizeFollowTheDevice) {
    Load();
    Play();
    GameSettings* settings = GameSettings::Instance();
    // Makes the choice of layout follow the settings this test changes. The hook is global, so it
    // is taken out again at the end and does not reach later tests.
    g_DeviceClass.usesPhoneLayouts = [] { return GameSettings::Instance()->UsesPhoneLayouts(); };
    const struct {
        // The smaller scale comes from either cause alone: a height of 800 on class 0, or class 2
        // at the full 1080. Class 3 keeps the full scale but has 12 slots to a page.
        int deviceClass;
        int height;
        float scale;
        int perPage;
    } cases[] = {{0, 1080, 1.0f, 20}, {0, 800, 0.97f, 20}, {2, 1080, 0.97f, 20}, {3, 1080, 1.0f, 12}};
    for (const auto& c : cases) {
        // Packs both values into one number for the message: class 2 at 1080 reads 21080.
        SCOPED_TRACE(c.deviceClass * 10000 + c.height);
        settings->deviceClass = c.deviceClass;
        settings->height = c.height;
        // The page size is static, so it is put back before each case and a value left by an
        // earlier dialog cannot pass for this one's.
        InventoryDialog::itemsPerPage = 20;
        // Built without being opened. The settings must be in place before this line, because
        // scale and page size are checked right after the constructor.
        Ref<InventoryDialog> storage(new InventoryDialog());
        ASSERT_NE(storage->GetLayout(), nullptr);
        EXPECT_FLOAT_EQ(storage->GetLayout()->GetScale().x, c.scale);
        EXPECT_EQ(InventoryDialog::itemsPerPage, c.perPage);
        engLayoutObject* group = storage->GetLayout()->FindObject("inv_group");
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetChildCount(), c.perPage);
    }
    settings->deviceClass = 0;
    g_DeviceClass.usesPhoneLayouts = nullptr;
}

TEST_F(StorageInPlayTest, APortalPartCraftedInTheStorageGoesToThePortalAloneWhenItCloses) {
    Load();
    Play();
    LevelPortal* portal = FindLevelPortal();
    if (!portal) GTEST_SKIP() << "the shipped level has no portal";
    // The loop does not stop at a match, so the last part not yet inserted is used.
    int part = -1;
    for (const PortalPart& p : portal->parts)
        if (p.resource >= 0 && !p.inserted) part = p.resource;
    ASSERT_GE(part, 0);
    World& world = *game->world;
    ResourceType& record = world.resources[static_cast<size_t>(part)];
    // Cleared so that finding it set after the close proves the closing wrote it.
    record.neverGained = false;
    const int stock = record.stock;
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    RodadTablePanel& panel = *storage->rodadPanel;
    // The part is entered both as crafted and as the waiting result, as if it had just been made.
    // An ordinary waiting result would go to the stock on closing; this one must not.
    panel.craftedProducts.push_back(part);
    panel.resultResource = part;
    panel.resultCount = 1;
    PressKey(KEY_ESCAPE);
    Step(2);
    EXPECT_EQ(game->inventoryDialog.Get(), nullptr);
    EXPECT_EQ(record.stock, stock) << "the part went to the stock as well";
    EXPECT_TRUE(record.neverGained);
    // Only the first recipe for the part is checked, hence the break.
    for (const Recipe& recipe : world.recipes)
        if (recipe.product == part) {
            EXPECT_FALSE(recipe.allowed);
            EXPECT_FALSE(recipe.enabled);
            break;
        }
}


// On a small and a large screen the open storage keeps within the screen,
// its widgets within its frame, and lies over none of the panel's buttons
// that stay shown beside it.
class StorageOnScreen : public StorageInPlayTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // The game in play on a desktop of the parameter's size.
    void PlayOnTheScreen() {
        const auto [w, h] = GetParam();
        // The desktop must have its size before the game loads, and a switch of mode still pending
        // after loading is applied before play, so the layouts are built for the final screen.
        engine->SetFakeDesktop(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 24);
        Load();
        if (engine->SwitchPending()) engine->ApplyPendingSwitch();
        Play();
        // A failed ASSERT leaves only this helper, not the test that called it. The callers
        // therefore ask HasFatalFailure before they go on.
        ASSERT_EQ(app->GetScreenSize()[0], w);
        ASSERT_EQ(app->GetScreenSize()[1], h);
    }
};

TEST_P(StorageOnScreen, TheStorageKeepsClearOfThePanelsButtons) {
    const auto [w, h] = GetParam();
    PlayOnTheScreen();
    if (HasFatalFailure()) return;
    ListOnly(25, APPLICATION_BLOCK);
    InventoryDialog* storage = OpenStorage();
    ASSERT_NE(storage, nullptr);
    Step(40);
    engLayout* layout = storage->GetLayout();
    // Faults are gathered in a list and reported together at the end, so one run shows all of
    // them.
    std::vector<std::string> faults = testsupport::CheckInsideFrame(layout, "storage", "back");
    engLayoutObject* frame = layout->FindObject("back");
    ASSERT_NE(frame, nullptr);
    // Once the widgets are known to lie inside the frame, its box stands for the whole storage in
    // the checks against the screen and the panel's buttons.
    const FloatRect box = testsupport::BoxOf(*frame);
    if (!testsupport::Inside(box, FloatRect{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}))
        faults.push_back("the storage " + testsupport::BoxText(box) + " reaches out of the screen");
    testsupport::CheckClearOfButtons(box, "the storage", game->hud->GetLayout(), "the panel", faults);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
}

INSTANTIATE_TEST_SUITE_P(Screens, StorageOnScreen,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024)));

// On a small and a large screen the panel's buttons and indicators (what
// the player clicks or reads a hint from) lie beside each other, none over
// another, all on the screen.
using PanelOnScreen = StorageOnScreen;

TEST_P(PanelOnScreen, ThePanelsButtonsAndIndicatorsLieBesideEachOther) {
    const auto [w, h] = GetParam();
    PlayOnTheScreen();
    if (HasFatalFailure()) return;
    Step(10);
    engLayout* panel = game->hud->GetLayout();
    ASSERT_NE(panel, nullptr);
    std::vector<engLayoutObject*> parts;
    testsupport::ForEachShownDrawing(*panel, [&](engLayoutObject& o) {
        // An object counts when it is a button or carries a hint; a hint id below 0 means it has
        // none. Plain decoration is left out, since it may lie under the buttons.
        if (testsupport::IsShown(&o) && (dynamic_cast<engLayoutButton*>(&o) || o.GetHintId() >= 0)) parts.push_back(&o);
    });
    // Guards against an empty pass: with no parts found, the loops below would report no fault.
    ASSERT_GT(parts.size(), 8u);
    std::vector<std::string> faults;
    const FloatRect screen{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    for (size_t i = 0; i < parts.size(); ++i) {
        const FloatRect a = testsupport::BoxOf(*parts[i]);
        if (!testsupport::Inside(a, screen))
            faults.push_back("\"" + parts[i]->GetName() + "\" " + testsupport::BoxText(a) + " reaches out of the screen");
        // Starting at i + 1 compares each pair once and no part with itself.
        for (size_t j = i + 1; j < parts.size(); ++j) {
            // A part nested in another, such as an indicator inside a button, overlaps it by
            // design and is no fault.
            if (testsupport::IsWithin(parts[i], parts[j]) || testsupport::IsWithin(parts[j], parts[i])) continue;
            const FloatRect b = testsupport::BoxOf(*parts[j]);
            if (testsupport::Overlap(a, b))
                faults.push_back("\"" + parts[i]->GetName() + "\" " + testsupport::BoxText(a) + " lies over \"" +
                                 parts[j]->GetName() + "\" " + testsupport::BoxText(b));
        }
    }
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
}

// The fixture is the same class under a second name, but gtest ties parameters to the suite's
// name, so these tests need their own screens.
INSTANTIATE_TEST_SUITE_P(Screens, PanelOnScreen,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024)));

}  // namespace
