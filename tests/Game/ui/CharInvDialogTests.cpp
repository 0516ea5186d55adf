// The character sheet in a Game in play, opened as the player opens it, on
// the shipped "ui_char_info": the order of the dwarves, the pages, hearts
// and food, kept souls, stepping, equipping by drop and double click, the
// use menu's rules, base items, read scrolls, ammunition, "eye" and the
// closing back to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "data/GameSettings.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/Skills.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutText.h"
#include "net/OnlineAchievements.h"
#include "quests/QuestsManager.h"
#include "session/GameDialogs.h"
#include "ui/CharInvActionMenu.h"
#include "ui/CharInvDialog.h"
#include "ui/InventoryDialog.h"
#include "ui/WarningDialog.h"
#include "QuestEventLog.h"

namespace {

using CharInvEventLog = QuestEventLog;

// Opens CharInvDialog over a game in play and drives it by direct calls such as BeginDrag, Drop,
// SelectCell and OnButton, or by pointer input. Results are read from the dwarf's equipment, the
// stock counts, the flags of layout objects and the quest events. StartSheet comes first; a test
// then sets stock and dwarves and calls Open, which builds the lists. Stock added later needs
// RebuildItems. Inventory cells show only the current tab and page, so ShowTabOf goes before
// InvCell.
class CharInvSheetTest : public paneltest::PanelInPlayTest {
protected:
    // In play with count dwarves, the shipped panel, every item of the
    // dwarves out of stock, and a quest that hears the game events.
    void StartSheet(int count) {
        StartWithDwarves(count, true);
        // Emptying the stock leaves the tabs to what a test puts in itself, and clearing unseen
        // makes the counts of new items start from nothing.
        for (ResourceType& resource : game->world->resources) {
            if (resource.application == APPLICATION_CREATURE) resource.SetStockCount(0);
            resource.unseen = false;
        }
        // -1 marks an empty slot; every other value is a resource index.
        for (Worker* dwarf : dwarves)
            for (int32_t& slot : dwarf->equipment) slot = -1;
        QuestsManager* quests = QuestsManager::PeekInstance();
        ASSERT_NE(quests, nullptr);
        Ref<QuestInstance> quest(new QuestInstance());
        quest->active = true;
        // Held by the fixture as well as by the quest, so a test can read and clear the events
        // while the quest goes on collecting them.
        eventLog = new CharInvEventLog();
        quest->requirements.emplace_back(eventLog.Get());
        quests->quests.push_back(quest);
    }
    // The name must exist among the loaded resources. The result refers to the live resource, so
    // changes through it are seen by the game.
    ResourceType& Res(const char* name) {
        ResourceType* resource = FindResourceByName(HashStringBase<32>(name));
        EXPECT_NE(resource, nullptr) << name;
        return *resource;
    }
    // Marks the resource available even at a count of 0, which suits an item that is already worn.
    // The index returned is what equipment slots, tabs and events hold.
    int Stock(const char* name, int count) {
        ResourceType& resource = Res(name);
        resource.available = true;
        resource.SetStockCount(count);
        return resource.index;
    }
    // Toggles, so it is called from play, with no sheet open. The game owns the sheet; the pointer
    // is good only while the game keeps it. Tests assert that it is not null before going on.
    CharInvDialog* Open() {
        game->ToggleCharacterDialog();
        EXPECT_EQ(game->mode, GameMode::Character);
        CharInvDialog* sheet = game->characterDialog.Get();
        EXPECT_NE(sheet, nullptr);
        EXPECT_NE(sheet ? sheet->GetLayout() : nullptr, nullptr);
        return sheet;
    }
    static engLayoutObject* Obj(CharInvDialog* sheet, const char* var) {
        return sheet->GetLayout() ? sheet->GetLayout()->FindObject(var) : nullptr;
    }
    // False for a missing object as well as for a hidden one.
    static bool Shows(CharInvDialog* sheet, const char* var) {
        engLayoutObject* object = Obj(sheet, var);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // Updates the object first, so that its world position is current, then cuts it to whole
    // pixels as pointer input expects.
    static vec2<int> Centre(engLayoutObject* object) {
        object->Update(0.0f);
        const vec2<float> at = object->GetWorldPosition();
        return vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // The inventory cell showing the resource on the current page; null when none.
    static engLayoutObject* InvCell(CharInvDialog* sheet, int resource) {
        // Child p of the group stands for item p of the current page, so an item on another tab or
        // page is not found.
        engLayoutObject* group = Obj(sheet, "inv_group");
        for (int p = 0; group && p < group->GetChildCount(); ++p)
            if (sheet->tabs->GetItemAt(p) == resource) return group->GetChild(p);
        return nullptr;
    }
    // Shows the tab that lists the resource; false when none does.
    static bool ShowTabOf(CharInvDialog* sheet, int resource) {
        // Searches the item lists, not the cells. It switches the tab but leaves that tab's page
        // alone, so an item on a later page would still be out of InvCell's reach.
        for (size_t t = 0; t < sheet->tabs->tabs.size(); ++t) {
            const std::vector<int32_t>& items = sheet->tabs->tabs[t].items;
            if (std::find(items.begin(), items.end(), resource) == items.end()) continue;
            sheet->tabs->currentTab = static_cast<int32_t>(t);
            // Writing currentTab alone leaves the old items in the cells; Refresh fills them anew.
            sheet->Refresh();
            return true;
        }
        return false;
    }
    Ref<CharInvEventLog> eventLog;
};

// ---- Order, list and view -----------------------------------------------------------

TEST_F(CharInvSheetTest, LivingNewestFirstThenKeptSpiritsByDeathOrderAndThePanelDwarfIsShown) {
    StartSheet(5);
    Worker* a = dwarves[0];
    Worker* b = dwarves[1];
    Worker* c = dwarves[2];
    Worker* spiritLate = dwarves[3];
    Worker* gone = dwarves[4];
    // Both are dead, but only spiritLate gets soul phase 2 below and is kept. The other keeps its
    // phase and must not be listed.
    for (Worker* w : {spiritLate, gone}) w->state = AIAction::Dead;
    spiritLate->soulPhase = 2;
    spiritLate->deathNumber = 2;
    gone->deathNumber = 1;
    // A spirit that died first, though made last: after the living, before the later death.
    Worker* spiritEarly = c;
    // Marked dead through the field this time, where the other two are dead by their state; the
    // sheet has to accept either.
    spiritEarly->dead = 1;
    spiritEarly->soulPhase = 2;
    spiritEarly->deathNumber = 1;
    // Set before opening, because the sheet takes its first dwarf from the panel's selection.
    panel->SetSelectedCreature(a);

    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    // The shipped layout holds every object the sheet addresses.
    for (const char* var : {"inv_group",
                            "cells",
                            "category",
                            "pages",
                            "prev_page",
                            "next_page",
                            "prev_char",
                            "next_char",
                            "_prev_char",
                            "_next_char",
                            "char_name",
                            "sel_base",
                            "inv_selected_icon",
                            "inv_selected_text",
                            "rodad_but",
                            "eye",
                            "release_soul",
                            "diary",
                            "skills",
                            "e1",
                            "e2",
                            "e3",
                            "f1",
                            "f2",
                            "f3",
                            "char_target",
                            "hittest",
                            "cell_1",
                            "cell_7"})
        EXPECT_NE(Obj(sheet, var), nullptr) << var;
    engLayoutObject* firstCell = Obj(sheet, "inv_group")->GetChild(0);
    for (const char* var : {"inv_icon", "inv_count", "inv_infinity", "first_time", "build", "num", "u"})
        EXPECT_NE(firstCell->FindByVar(var), nullptr) << var;
    EXPECT_NE(Obj(sheet, "cell_3")->FindByVar("ico"), nullptr);
    // One cell per item of a page; InvCell relies on this match.
    EXPECT_EQ(Obj(sheet, "inv_group")->GetChildCount(), sheet->tabs->itemsPerPage);
    std::vector<Worker*> listed;
    for (const Ref<Worker>& w : sheet->dwarves) listed.push_back(w.Get());
    // Made in the order a, b, c: of the living, b is newer than a. The spirits follow by death
    // number, 1 before 2, although the one with number 1 is c, made earlier than the other.
    EXPECT_EQ(listed, (std::vector<Worker*>{b, a, spiritEarly, spiritLate}));
    EXPECT_EQ(sheet->current, 1) << "the panel's dwarf";
    EXPECT_EQ(sheet->ShownDwarf(), a);
    // The name reached the shipped layout's text.
    auto* name = dynamic_cast<engLayoutText*>(Obj(sheet, "char_name"));
    ASSERT_NE(name, nullptr);
    std::wstring shown;
    for (const auto& run : name->GetRuns()) shown += run.text;
    EXPECT_FALSE(shown.empty());
    // A remaining "%1" would mean that the name was never put into the text's placeholder.
    EXPECT_EQ(shown.find(L"%1"), std::wstring::npos);
    // Index 1 of four has a neighbour on both sides.
    EXPECT_TRUE(Shows(sheet, "prev_char"));
    EXPECT_TRUE(Shows(sheet, "next_char"));

    // The kept spirit: "release_soul" and no cells, "eye", hearts or food.
    sheet->current = 3;
    // The index was written directly, so these two calls carry the change to the layout and the
    // portrait.
    sheet->Refresh();
    sheet->UpdatePortrait();
    EXPECT_TRUE(Shows(sheet, "release_soul"));
    EXPECT_TRUE(Shows(sheet, "prev_char"));
    EXPECT_FALSE(Shows(sheet, "next_char"));
    for (const char* var : {"cells", "eye", "e1", "e2", "e3", "f1", "f2", "f3"}) EXPECT_FALSE(Shows(sheet, var)) << var;

    // Space steps on and wraps from the last to the first.
    const struct {
        int from;
        int to;
    } steps[] = {{0, 1}, {2, 3}, {3, 0}};
    for (const auto& s : steps) {
        sheet->current = s.from;
        // The key goes round from 3 to 0, although the button to the next dwarf is hidden on the
        // last one.
        sheet->OnKey(32, true);
        EXPECT_EQ(sheet->current, s.to) << "from " << s.from;
    }
}

// Each icon stands for a third of the maximum. At 20 of 30 two are full and the third has nothing,
// so it hides; at 22.5 the third holds 2.5 of its 10 and is drawn at a quarter of its size. At 1
// of 30 none shows, so no icon does not mean a value of zero.
TEST_F(CharInvSheetTest, HeartsAndFoodCountInThirdsAndAMaximumOfZeroOrLessShowsNothing) {
    StartSheet(1);
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    Worker* dwarf = dwarves[0];
    // The full sizes are read from the sheet and not from the icons, since the third icons are
    // rescaled in every case.
    const float full = sheet->healthIconScale;
    const float fullFood = sheet->foodIconScale;
    ASSERT_GT(full, 0.0f);
    const struct {
        float value;
        float maximum;
        bool shown[3];
        float thirdScale;  // of the full size; only read while the third shows
    } cases[] = {
        {20.0f, 30.0f, {true, true, false}, 0.0f},  {22.5f, 30.0f, {true, true, true}, 0.25f},
        {1.0f, 30.0f, {false, false, false}, 0.0f}, {30.0f, 30.0f, {true, true, true}, 1.0f},
        {10.0f, 0.0f, {false, false, false}, 0.0f}, {10.0f, -6.0f, {false, false, false}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.maximum));
        dwarf->health = c.value;
        dwarf->maxHealth = c.maximum;
        dwarf->food = c.value;
        // Food gets the same value and maximum as health, so one row of expectations serves both.
        // Satiety is a whole number, hence the cast; the maxima used here lose nothing by it.
        dwarf->satiety = static_cast<int>(c.maximum);
        sheet->UpdateHealthAndFood();
        const char* hearts[3] = {"e1", "e2", "e3"};
        const char* food[3] = {"f1", "f2", "f3"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Shows(sheet, hearts[i]), c.shown[i]) << hearts[i];
            EXPECT_EQ(Shows(sheet, food[i]), c.shown[i]) << food[i];
        }
        // A hidden icon's scale is not specified, so it is compared only while shown.
        if (c.shown[2]) {
            EXPECT_NEAR(Obj(sheet, "e3")->GetScale().x, full * c.thirdScale, 1e-4f);
            EXPECT_NEAR(Obj(sheet, "f3")->GetScale().x, fullFood * c.thirdScale, 1e-4f);
        }
    }
}

TEST_F(CharInvSheetTest, TabsSortByClassAndPagesSplitAtThePageSize) {
    StartSheet(1);
    const int pickaxe = Stock("pickaxe", 2);
    const int helmet = Stock("iron_helmet", 1);
    const int shirt = Stock("ordinary_shirt", 3);
    const int spell = Stock("fireball_scroll", 1);
    const int elixir = Stock("spark_elixir", 1);
    // Out of stock but ordered from the crafters: listed with its badge.
    const int sword = Res("sword").index;
    Res("sword").available = true;
    AIManager::Instance()->AddRodadRequests(sword, 2);
    // Whether the request was taken is asked, not assumed; the listing and the badge are expected
    // only if it was.
    const bool ordered = AIManager::Instance()->CountRodadRequests(sword) > 0;

    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    // Looks in the tab's full list, so an item counts as listed on whichever page it falls.
    auto listed = [&](int tab, int r) {
        const std::vector<int32_t>& items = sheet->tabs->tabs[static_cast<size_t>(tab)].items;
        return std::find(items.begin(), items.end(), r) != items.end();
    };
    EXPECT_TRUE(listed(0, pickaxe));
    EXPECT_TRUE(listed(1, helmet));
    EXPECT_TRUE(listed(2, elixir));
    EXPECT_FALSE(listed(1, shirt)) << "base clothes are never listed";
    // The scroll is in stock like the others, so its absence comes from what it is and not from
    // its count.
    for (int t = 0; t < 3; ++t) EXPECT_FALSE(listed(t, spell)) << "spells are not worn";
    EXPECT_EQ(listed(0, sword), ordered);
    if (ordered) {
        ASSERT_TRUE(ShowTabOf(sheet, sword));
        engLayoutObject* cell = InvCell(sheet, sword);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->FindByVar("build")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    }

    // 21 items at 20 a page: two pages, the page buttons follow; 20: one.
    CharInvDialog::Tabs pages;
    pages.itemsPerPage = 20;
    pages.tabs.resize(3);
    for (int i = 0; i < 21; ++i) pages.AddItem(0, i);
    // Page counts are worked out here and not in AddItem, so this has to follow every change of
    // the items.
    pages.Paginate();
    EXPECT_EQ(pages.currentTab, 0);
    EXPECT_EQ(pages.GetPageCount(), 2);
    EXPECT_TRUE(pages.NextPage());
    // Page 1 starts at item 1 * 20 = 20, which is the last one; the places after it read -1.
    EXPECT_EQ(pages.GetItemAt(0), 20);
    EXPECT_EQ(pages.GetItemAt(1), -1);
    EXPECT_FALSE(pages.HasNextPage());
    EXPECT_TRUE(pages.HasPrevPage());
    pages.tabs[0].items.pop_back();
    // With 20 items left there is one page, while the tab still stands on page 1.
    pages.Paginate();
    EXPECT_EQ(pages.GetPageCount(), 1);
    EXPECT_EQ(pages.tabs[0].page, 0) << "a page past the end goes back to the first";
    EXPECT_EQ(pages.tabs[1].pageCount, 1) << "an empty tab has one page";
    EXPECT_EQ(pages.tabs[1].selected, -1);

    // Phone layouts page by 12, and the storage pages with them.
    GameSettings* settings = GameSettings::PeekInstance();
    ASSERT_NE(settings, nullptr);
    const int keptClass = settings->deviceClass;
    const int keptSize = InventoryDialog::itemsPerPage;
    settings->deviceClass = 3;
    // Building a Tabs is enough to pick the size from the device class, and it writes the static
    // InventoryDialog::itemsPerPage too. Both are therefore put back by hand below, or later
    // dialogs would page by 12.
    EXPECT_EQ(CharInvDialog::Tabs().itemsPerPage, 12);
    EXPECT_EQ(InventoryDialog::itemsPerPage, 12);
    settings->deviceClass = keptClass;
    InventoryDialog::itemsPerPage = keptSize;

    // The sheet's own pages at a smaller page size: the "pages" row holds
    // the template and one button per page, and only the way back shows on
    // the last page.
    sheet->tabs->itemsPerPage = 1;
    sheet->tabs->currentTab = 0;
    sheet->tabs->tabs[0].page = 0;
    // Applies the new size: with one item a page, the tab now has as many pages as items.
    sheet->RebuildItems();
    const int count = static_cast<int>(sheet->tabs->tabs[0].items.size());
    // With a single item there would be no second page and nothing to check below.
    ASSERT_GE(count, 2);
    sheet->Refresh();
    engLayoutObject* row = Obj(sheet, "pages");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetChildCount(), count + 1);
    EXPECT_TRUE(Shows(sheet, "next_page"));
    EXPECT_FALSE(Shows(sheet, "prev_page"));
    // Pages count from 0, so the last is count - 1.
    sheet->tabs->SetPage(count - 1);
    sheet->Refresh();
    EXPECT_FALSE(Shows(sheet, "next_page"));
    EXPECT_TRUE(Shows(sheet, "prev_page"));
    // The template is child 0 and page p has child p + 1, so the last page's button is child
    // count.
    auto* last = dynamic_cast<engLayoutButton*>(row->GetChild(count));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->IsChecked());
}

// ---- Equipping ----------------------------------------------------------------------

TEST_F(CharInvSheetTest, ADropOnTheWrongCellFliesToItsOwnAndEveryDropReportsTheEquip) {
    StartSheet(1);
    // Two, so that one remains in the inventory for the later drags after the first is put on.
    const int helmet = Stock("iron_helmet", 2);
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ShowTabOf(sheet, helmet));
    engLayoutObject* from = InvCell(sheet, helmet);
    ASSERT_NE(from, nullptr);
    DragItem drag = sheet->BeginDrag(Centre(from));
    ASSERT_FALSE(drag.IsEmpty());
    // The name tells Drop where the item came from: "char_inv" for the inventory, "equip" for a
    // worn item.
    EXPECT_EQ(drag.name, "char_inv");

    // Dropped on the weapon cell: it flies into the helmet cell.
    engLayoutObject* weaponCell = sheet->FindCell(5);
    ASSERT_NE(weaponCell, nullptr);
    EXPECT_TRUE(sheet->Drop(drag, Centre(weaponCell)));
    // Slot 0 is the helmet's own; the item's class decides the slot, not the cell under the
    // pointer.
    EXPECT_EQ(dwarves[0]->equipment[0], helmet);
    EXPECT_EQ(Res("iron_helmet").GetStockCount(), 1);
    ASSERT_TRUE(sheet->flyingIcon);
    ASSERT_EQ(eventLog->events.size(), 1u);
    // The pair's second number is the resource. The first stays 5 whatever the cell: the boots of
    // the next test go into slot 1 and report 5 as well.
    EXPECT_EQ(eventLog->events[0], std::make_pair(5, helmet));
    // Up to 30 frames of 1/60 s, half a second, which outlasts the flight; the bound keeps the
    // loop from hanging if the icon never leaves.
    for (int i = 0; i < 30 && sheet->flyingIcon; ++i) game->Update(1.0f / 60.0f);
    EXPECT_FALSE(sheet->flyingIcon) << "the flight ends after 0.3 s";

    // On the inventory: not taken.
    drag = sheet->BeginDrag(Centre(InvCell(sheet, helmet)));
    ASSERT_FALSE(drag.IsEmpty());
    // An inventory item let go over the inventory has nowhere to move, so Drop returns false and
    // the helmet stays in stock.
    EXPECT_FALSE(sheet->Drop(drag, Centre(Obj(sheet, "inv_group"))));

    // An item of no cell dropped on the cells: taken, nothing equipped,
    // and the equip is reported all the same.
    const int elixir = Stock("spark_elixir", 1);
    // The elixir was stocked with the sheet already open, so the lists have to be rebuilt before
    // it has a cell.
    sheet->RebuildItems();
    ASSERT_TRUE(ShowTabOf(sheet, elixir));
    drag = sheet->BeginDrag(Centre(InvCell(sheet, elixir)));
    ASSERT_FALSE(drag.IsEmpty());
    // Cleared so that the count of 1 below belongs to this drop alone.
    eventLog->events.clear();
    EXPECT_TRUE(sheet->Drop(drag, Centre(sheet->FindCell(6))));
    ASSERT_EQ(eventLog->events.size(), 1u);
    EXPECT_EQ(eventLog->events[0], std::make_pair(5, elixir));
    EXPECT_EQ(Res("spark_elixir").GetStockCount(), 1);

    // A spirit off its own cell: taken, and neither equipped nor reported.
    sheet->RebuildItems();
    ASSERT_TRUE(ShowTabOf(sheet, helmet));
    drag = sheet->BeginDrag(Centre(InvCell(sheet, helmet)));
    ASSERT_FALSE(drag.IsEmpty());
    dwarves[0]->equipment[0] = -1;
    // Set after the drag has begun, so it is Drop and not BeginDrag that meets the spirit. Slot 0
    // was emptied for the same check, since the helmet put on earlier would hide a wrong result.
    dwarves[0]->soulPhase = 1;
    eventLog->events.clear();
    // Returns true although nothing happens: the drop counts as handled. Cell 4 is not the
    // helmet's own, which is 0.
    EXPECT_TRUE(sheet->Drop(drag, Centre(sheet->FindCell(4))));
    EXPECT_EQ(dwarves[0]->equipment[0], -1);
    EXPECT_TRUE(eventLog->events.empty());
}

TEST_F(CharInvSheetTest, DoubleClickEquipsIntoTheClassCellAndAClassWithoutCellOnlyReports) {
    StartSheet(1);
    const int boots = Stock("leather_boots", 1);
    const int elixir = Stock("spark_elixir", 1);
    // The cells are numbered 0 to 6, so a slot of 7 or more has none to go into. The second case
    // rests on this.
    ASSERT_GE(Res("spark_elixir").equipSlot, 7);
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    const struct {
        int resource;
        // -1 stands for an item without a cell: the event is expected, a change of equipment is
        // not.
        int slot;
    } cases[] = {{boots, 1}, {elixir, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        eventLog->events.clear();
        ASSERT_TRUE(ShowTabOf(sheet, c.resource));
        engLayoutObject* cell = InvCell(sheet, c.resource);
        ASSERT_NE(cell, nullptr);
        const vec2<int> at = Centre(cell);
        // Sent straight to the sheet at the cell's position, without a drag or a drop target, so
        // the slot can only come from the item.
        EXPECT_TRUE(sheet->OnInput(7, at.x, at.y));
        ASSERT_EQ(eventLog->events.size(), 1u);
        EXPECT_EQ(eventLog->events[0], std::make_pair(5, c.resource));
        if (c.slot >= 0) {
            EXPECT_EQ(dwarves[0]->equipment[c.slot], c.resource);
        }
        if (c.slot >= 0) {
            EXPECT_TRUE(sheet->flyingIcon);
        }
    }
    // Goes over the other six slots after both cases, which shows that the elixir was not put into
    // any of them.
    for (int slot = 0; slot < 7; ++slot)
        if (slot != 1) {
            EXPECT_EQ(dwarves[0]->equipment[slot], -1);
        }
}

TEST_F(CharInvSheetTest, BaseItemsStayInTheirCellsAndOthersComeOffOntoTheInventory) {
    StartSheet(1);
    const int shirt = Res("ordinary_shirt").index;
    // In stock 0 because the only helmet is already on the dwarf; taking it off has to bring the
    // count to 1.
    const int helmet = Stock("iron_helmet", 0);
    dwarves[0]->equipment[2] = shirt;
    dwarves[0]->equipment[0] = helmet;
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    // An empty drag item is how the sheet refuses: the shirt belongs to the base clothes and
    // cannot be picked up at all.
    EXPECT_TRUE(sheet->BeginDrag(Centre(sheet->FindCell(2))).IsEmpty());
    DragItem drag = sheet->BeginDrag(Centre(sheet->FindCell(0)));
    ASSERT_FALSE(drag.IsEmpty());
    EXPECT_EQ(drag.name, "equip");
    // The same target that refuses an inventory item takes a worn one, because here the item does
    // move.
    EXPECT_TRUE(sheet->Drop(drag, Centre(Obj(sheet, "inv_group"))));
    EXPECT_EQ(dwarves[0]->equipment[0], -1);
    EXPECT_EQ(Res("iron_helmet").GetStockCount(), 1);
}

// ---- Selecting and using ------------------------------------------------------------

TEST_F(CharInvSheetTest, TheUseMenuFollowsTheSoulStateAndRevivalItems) {
    StartSheet(1);
    const int elixir = Stock("spark_elixir", 1);
    ResourceType& item = Res("spark_elixir");
    item.properties.bits.Set(PROPERTY_ELIXIR);
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    const struct {
        // With soul phase 0 the menu always comes. Phases 1 and 2 need a revival item, and 3 and 4
        // get no menu even with one.
        int soul;
        bool revival;
        bool menu;
    } cases[] = {
        {0, false, true}, {1, false, false}, {2, false, false}, {3, false, false}, {4, false, false},
        {0, true, true},  {1, true, true},   {2, true, true},   {3, true, false},  {4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("soul " + std::to_string(c.soul) + (c.revival ? " revival" : ""));
        // The bit is never taken away again, so all cases without revival have to stand before
        // those with it.
        if (c.revival) item.properties.bits.Set(PROPERTY_REVIVAL);
        dwarves[0]->soulPhase = c.soul;
        // Drops the menu of the case before, which would otherwise pass for this one's.
        sheet->actionMenu.Reset();
        ASSERT_TRUE(ShowTabOf(sheet, elixir));
        // Selecting returns the resource in every case; only the menu depends on the soul.
        EXPECT_EQ(sheet->SelectCell(InvCell(sheet, elixir)), elixir);
        EXPECT_EQ(static_cast<bool>(sheet->actionMenu), c.menu);
        if (c.menu) {
            ASSERT_EQ(sheet->actionMenu->GetEntryCount(), 1);
            EXPECT_EQ(sheet->actionMenu->entries[0].kind, ActionMenuEntry::USE);
        }
    }
}

TEST_F(CharInvSheetTest, ScrollsTeachUntilTheyCannotAndTheHundredthUnlocksTheAchievement) {
    StartSheet(1);
    // Two are read and the third is refused, so one must be left at the end.
    const int scroll = Stock("skill_scroll", 3);
    ResourceType& item = Res("skill_scroll");
    item.application = APPLICATION_CREATURE;
    // Adds what the scroll teaches by hand: a value that carries the id of the miner skill.
    PropertyValue teaches;
    teaches.id = PROPERTY_PROP;
    teaches.propertyIds = {PROPERTY_MINER};
    item.properties.values.push_back(teaches);
    Worker* dwarf = dwarves[0];
    // With no skills at the start, the first scroll has to create the entry, and its value is then
    // exactly what one scroll gives.
    dwarf->skills.entries.clear();
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ShowTabOf(sheet, scroll));
    ASSERT_EQ(sheet->SelectCell(InvCell(sheet, scroll)), scroll);
    ASSERT_TRUE(sheet->actionMenu);
    EXPECT_TRUE(Shows(sheet, "rodad_but")) << "a scroll has its description";

    OnlineAchievements::ClearState();
    // Starts at 98 so that the first use makes 99 and must not unlock anything, while the second
    // makes 100 and must.
    CharInvDialog::scrollsRead = 98;
    sheet->actionMenu->OnCommand(sheet->actionMenu->entries[0]);
    ASSERT_EQ(dwarf->skills.entries.size(), 1u);
    EXPECT_FLOAT_EQ(dwarf->skills.entries[0].value, 10.0f);
    EXPECT_EQ(item.GetStockCount(), 2);
    EXPECT_EQ(OnlineAchievements::unlocked[38], 0u);
    sheet->actionMenu->OnCommand(sheet->actionMenu->entries[0]);
    EXPECT_EQ(CharInvDialog::scrollsRead, 100);
    EXPECT_EQ(OnlineAchievements::unlocked[38], 1u);

    // At 100 the scroll teaches nothing: kept, and the warning shows until
    // its "cancel".
    dwarf->skills.entries[0].value = 100.0f;
    // The two uses before left 1 of the 3 scrolls; a refused one is not taken from stock.
    sheet->actionMenu->OnCommand(sheet->actionMenu->entries[0]);
    EXPECT_EQ(item.GetStockCount(), 1);
    ASSERT_TRUE(sheet->warning);
    EXPECT_NE(sheet->warning->GetLayout()->FindObject("cancel"), nullptr);
    // Only asks for the closing; the warning goes with the next update of the game.
    sheet->warning->RequestClose();
    game->Update(1.0f / 60.0f);
    EXPECT_FALSE(sheet->warning);
    EXPECT_EQ(game->mode, GameMode::Character) << "the warning's cancel leaves the sheet open";
    // The counter is static and would run on into other tests.
    CharInvDialog::scrollsRead = 0;
}

TEST_F(CharInvSheetTest, SelectingTheSameItemAgainTogglesItAsAmmunition) {
    StartSheet(1);
    const int bow = Stock("long_bow", 1);
    const int arrows = Stock("arrows", 5);
    Worker* dwarf = dwarves[0];
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    // The bow goes on first, so the dwarf holds a weapon the arrows could serve.
    sheet->Equip(bow, 5);
    ASSERT_EQ(dwarf->equipment[5], bow);
    ASSERT_TRUE(ShowTabOf(sheet, arrows));
    auto inAmmo = [&] {
        return std::find(dwarf->ammunition.begin(), dwarf->ammunition.end(), arrows) != dwarf->ammunition.end();
    };
    // Read instead of assumed, because equipping the bow may already have chosen the arrows. The
    // checks below compare against this value.
    const bool before = inAmmo();
    // The first selection only selects; each one after toggles.
    sheet->tabs->SetSelectedIndex(-1);
    // With the selection cleared just before, this click counts as the first one.
    sheet->SelectCell(InvCell(sheet, arrows));
    EXPECT_EQ(inAmmo(), before);
    sheet->SelectCell(InvCell(sheet, arrows));
    EXPECT_NE(inAmmo(), before);
    // The cell's "u" mark has to follow the dwarf's ammunition list without a further Refresh.
    EXPECT_EQ(InvCell(sheet, arrows)->FindByVar("u")->GetFlag(engLayoutObject::FLAG_VISIBLE), inAmmo());
    sheet->SelectCell(InvCell(sheet, arrows));
    EXPECT_EQ(inAmmo(), before);
}

// ---- The portrait --------------------------------------------------------------------

TEST_F(CharInvSheetTest, ThePortraitTakesTheGunPoseTheSpiritPoseOrTheIdleByWhatTheDwarfHas) {
    StartSheet(1);
    Worker* dwarf = dwarves[0];
    // One real skeleton is reused for all the ids below, so a portrait can be built in every case
    // and only the chosen number differs.
    IAnimation* pose = dwarf->AnimationAt(2);
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(pose->IsSkeletal());
    const std::vector<IAnimation*> kept = dwarf->animationTable;
    // The ids go up to 98, so the table has to be long enough to be written there.
    if (dwarf->animationTable.size() < 100) dwarf->animationTable.resize(100, nullptr);
    const int pistol = Res("pistol").index;
    const int rifle = Res("rifle").index;
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    const struct {
        int weapon;
        bool spirit;
        std::vector<int> has;
        int shown;
    } cases[] = {
        {pistol, false, {66, 67, 59}, 66},
        {pistol, false, {67, 59}, 59},
        {rifle, false, {66, 67, 59}, 67},
        {rifle, false, {66}, 2},
        {-1, true, {98, 59}, 98},
        {-1, true, {59}, 59},
        {-1, true, {}, 2},
        {-1, false, {98, 59}, 59},
        {-1, false, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Writes all four ids each time, null for those the case lacks, so nothing stays from the
        // case before.
        for (int id : {59, 66, 67, 98})
            dwarf->animationTable[static_cast<size_t>(id)] =
                std::find(c.has.begin(), c.has.end(), id) != c.has.end() ? pose : nullptr;
        dwarf->equipment[5] = c.weapon;
        dwarf->state = c.spirit ? AIAction::Dead : AIAction::None;
        dwarf->soulPhase = c.spirit ? 2 : 0;
        // Dropped so that the portrait checked below is one made for this case.
        sheet->portrait.Reset();
        sheet->UpdatePortrait();
        EXPECT_EQ(sheet->portraitAnimation, c.shown);
        EXPECT_TRUE(sheet->portrait);
        EXPECT_EQ(Shows(sheet, "release_soul"), c.spirit);
    }
    dwarf->equipment[5] = -1;
    // Puts the real table back before the dwarf goes on living in the fixture.
    dwarf->animationTable = kept;
}

TEST_F(CharInvSheetTest, ReleasingAKeptSoulLetsTheDwarfGoOnceThePortraitHasPlayed) {
    StartSheet(2);
    Worker* spirit = dwarves[1];
    spirit->state = AIAction::Dead;
    spirit->deathNumber = 1;
    spirit->soulPhase = 2;
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->dwarves.size(), 2u);
    sheet->current = 1;
    sheet->Refresh();
    // The dwarf was chosen by writing current, so the portrait has to be brought up to date before
    // the release plays on it.
    sheet->UpdatePortrait();
    ASSERT_EQ(sheet->ShownDwarf(), spirit);
    engLayoutObject* release = Obj(sheet, "release_soul");
    ASSERT_NE(release, nullptr);
    sheet->OnButton(engLayoutRequest(release, engLayoutRequest::KIND_EVENT, "release_soul", TaggedValue("click")));
    // The soul is let go at once, but the dwarf stays dead and listed until the portrait has
    // finished.
    EXPECT_EQ(spirit->soulPhase, 0);
    EXPECT_TRUE(spirit->IsDead());
    ASSERT_TRUE(sheet->portrait);
    // Waits at most 600 frames, ten seconds of game time, and stops as soon as the list shrinks.
    for (int i = 0; i < 600 && sheet->dwarves.size() == 2; ++i) game->Update(1.0f / 60.0f);
    ASSERT_EQ(sheet->dwarves.size(), 1u) << "the released dwarf leaves the list when the portrait ends";
    // The index pointed at the dwarf that left; one more step lets the sheet settle on the one
    // remaining.
    Step(1);
    EXPECT_EQ(sheet->ShownDwarf(), dwarves[0]);
}

// ---- Categories, badges and descriptions ---------------------------------------------

TEST_F(CharInvSheetTest, AnEmptiedTabIsGreyedAndNewItemsLoseTheirBadgeWhenLookedAt) {
    StartSheet(1);
    const int pickaxe = Stock("pickaxe", 1);
    const int helmet = Stock("iron_helmet", 1);
    // Set after StartSheet, which clears the mark on every resource, so this is the only new item.
    Res("iron_helmet").unseen = true;
    CharInvDialog* sheet = Open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tabs->currentTab, 0);
    engLayoutObject* categories = Obj(sheet, "category");
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->GetChildCount(), 3);
    EXPECT_FALSE(categories->GetChild(2)->GetFlag(engLayoutObject::FLAG_ENABLED)) << "no items";
    // The clothes tab counts its one new item.
    engLayoutObject* badge = categories->GetChild(1)->FindByVar("first_time");
    ASSERT_NE(badge, nullptr);
    // The flag is on the badge's parent, so the number and its background show and hide together.
    EXPECT_TRUE(badge->GetParent()->GetFlag(engLayoutObject::FLAG_VISIBLE));

    // The last tool equipped: the tools tab empties, the clothes tab shows.
    DragItem drag = sheet->BeginDrag(Centre(InvCell(sheet, pickaxe)));
    ASSERT_FALSE(drag.IsEmpty());
    // The only pickaxe goes onto the dwarf, so its tab has no items left and the sheet has to move
    // to another by itself.
    ASSERT_TRUE(sheet->Drop(drag, Centre(sheet->FindCell(3))));
    EXPECT_EQ(sheet->tabs->currentTab, 1);
    sheet->UpdateCategories(false);
    EXPECT_FALSE(categories->GetChild(0)->GetFlag(engLayoutObject::FLAG_ENABLED));
    // Read once the opening fade is over.
    Step(30);
    TBaseColor<int> tint;
    // The drawn colour is read here, not a stored one, so a fade still running would change the
    // number.
    categories->GetChild(0)->GetChild(0)->GetDrawColor(tint);
    EXPECT_EQ(tint.r, 150);

    // The pointer passing over the new helmet clears its mark and the badge.
    engLayoutObject* cell = InvCell(sheet, helmet);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->FindByVar("first_time")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    const vec2<int> at = Centre(cell);
    // Moving over the cell is enough, with no click or selection. The resource, the cell and the
    // tab's badge all have to follow.
    sheet->OnInput(10, at.x, at.y);
    EXPECT_FALSE(Res("iron_helmet").unseen);
    EXPECT_FALSE(cell->FindByVar("first_time")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FALSE(badge->GetParent()->GetFlag(engLayoutObject::FLAG_VISIBLE));

    // "rodad_but" opens the description of the selected item.
    sheet->SelectCell(cell);
    const ResourceType& item = Res("iron_helmet");
    // The button shows for an item with a recipe or a text of its own. Both are read from the
    // resource, so the test holds whichever the data gives.
    const bool described = item.producingRecipe || !item.desc.empty();
    EXPECT_EQ(Shows(sheet, "rodad_but"), described);
    engLayoutObject* describe = Obj(sheet, "rodad_but");
    sheet->OnButton(engLayoutRequest(describe, engLayoutRequest::KIND_EVENT, "rodad_but", TaggedValue("click")));
    EXPECT_TRUE(game->recipeDialog);
}

// ---- Through the real game ----------------------------------------------------------

TEST_F(CharInvSheetTest, TheCharactersButtonOpensTheSheetADropEquipsAndEyeReturnsToPlay) {
    StartSheet(2);
    const int boots = Stock("leather_boots", 1);
    Release("characters");
    ASSERT_EQ(game->mode, GameMode::Character);
    CharInvDialog* sheet = game->characterDialog.Get();
    ASSERT_NE(sheet, nullptr);
    Step(5);
    // Asked of the sheet and not taken from the list of dwarves, since either of the two may be
    // the one shown.
    Worker* shown = sheet->ShownDwarf();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(ShowTabOf(sheet, boots));
    // Dragged with the pointer from its cell onto the boots cell.
    const vec2<int> from = Centre(InvCell(sheet, boots));
    const vec2<int> to = Centre(sheet->FindCell(1));
    DialogManager* manager = DialogManager::Instance();
    manager->OnPointer(IEngine::MOUSE_LEFT_DOWN, from.x, from.y);
    // The first move, 20 pixels aside, turns the press into a drag; only then does the pointer go
    // on to the target and let go.
    manager->OnPointer(IEngine::MOUSE_DRAG, from.x + 20, from.y);
    EXPECT_TRUE(manager->IsDragging());
    manager->OnPointer(IEngine::MOUSE_DRAG, to.x, to.y);
    manager->OnPointer(IEngine::MOUSE_LEFT_UP, to.x, to.y);
    EXPECT_EQ(shown->equipment[1], boots);
    EXPECT_EQ(Res("leather_boots").GetStockCount(), 0);
    Step(2);

    // "eye": the view centres on the dwarf, the panel selects it, the sheet closes.
    game->world->SetScroll(0.0f, 0.0f);
    engLayoutObject* eye = Obj(sheet, "eye");
    ASSERT_NE(eye, nullptr);
    // Called directly, so the result is only returned here; the sheet is still open for the press
    // that follows.
    EXPECT_EQ(sheet->OnButton(engLayoutRequest(eye, engLayoutRequest::KIND_EVENT, "eye", TaggedValue("click"))),
              static_cast<int>(HASH_OK));
    // The scroll is half the view width, rounded, less the dwarf's cell times the block size. A
    // view of 1024, blocks of 40 and cell 10 would give 512 - 400 = 112.
    const float size = static_cast<float>(game->world->blockSize);
    EXPECT_FLOAT_EQ(game->world->scroll.x, std::floor(static_cast<float>(game->world->viewportSize.x) * 0.5f + 0.5f) -
                                               static_cast<float>(shown->cell.x) * size);
    EXPECT_EQ(panel->GetSelected(), shown);
    // A press beside the sheet on a desktop closes it.
    const vec2<int> corner(2, 2);
    engLayoutObject* area = Obj(sheet, "hittest");
    ASSERT_NE(area, nullptr);
    // Makes sure that the corner really lies outside the sheet; on it, the press would not be one
    // beside the sheet.
    ASSERT_FALSE(area->HitTestDeep(corner));
    EXPECT_TRUE(sheet->OnInput(IEngine::MOUSE_LEFT_DOWN, corner.x, corner.y));
    // The press only leaves a request; the mode changes and the game lets go of the sheet in the
    // steps that follow.
    EXPECT_TRUE(sheet->IsCloseRequested());
    Step(3);
    EXPECT_EQ(game->mode, GameMode::Play);
    EXPECT_FALSE(game->characterDialog);
}

}  // namespace
