// The panel's quick slots: count texts, what a button shows, the armed
// resource, the hot keys and clicks that arm one, and dragging resources
// onto, between and off the slots.
#include <gtest/gtest.h>

#include <string>

#include "FastPanelFixture.h"
#include "framework/ui/DialogManager.h"
#include "net/LobbyInstance.h"

namespace {

using paneltest::PanelTest;

// Drives the quick slots through the panel's own calls and checks both the slot table and the
// buttons that show it. Nine buttons show one page of eighteen slots, so a button stands for slot
// page * 9 + button. Tests set the slots, the armed resource or the page directly, then call a
// refresh or slot update to carry them to the buttons. Drops, clicks and hot keys go the other
// way, from a button to the table.
TEST(FastPanelCountText, ThousandsShowOneDecimalCutNotRounded) {
    const struct {
        int count;
        const char* text;
    } cases[] = {{0, "0"},       {999, "999"},   {1000, "1k"},     {1099, "1k"},
                 {1100, "1.1k"}, {1250, "1.2k"}, {12999, "12.9k"}, {120000, "120k"}};
    // The tenths are cut and a zero tenth is left out: 1099 gives "1k", 1250 gives "1.2k" and
    // 12999 gives "12.9k", not "13k".
    for (const auto& c : cases) EXPECT_EQ(FastPanelDialog::CountText(c.count), c.text) << c.count;
}

TEST_F(PanelTest, ARefreshShowsEachSlotsIconCountAndMarks) {
    Stock("wood", 1250);
    Stock("coal", 7);
    panel->slots[0] = Resource("wood");
    panel->slots[1] = Resource("gem");
    panel->slots[2] = Resource("spark_scroll");
    panel->slots[3] = Resource("coal");
    panel->slotShown[3] = false;  // its icon is still flying in
    panel->slots[4] = 999;        // outside the table
    panel->armed = Resource("wood");
    AIManager::Instance()->rodadRequests.push_back(RodadRequest{0, Resource("wood"), 1.0f, 1});
    // Coal is queued as well as wood, so the row of button 3 proves that a slot still waiting for
    // its icon keeps the craft mark off too.
    AIManager::Instance()->rodadRequests.push_back(RodadRequest{0, Resource("coal"), 1.0f, 2});
    panel->Refresh();

    // A slot waiting for its icon stays enabled, since it holds a resource. An index outside the
    // table is treated as an empty slot: nothing shown, button disabled. The infinite resource and
    // the spell show no count.
    const struct {
        int button;
        const char* icon;
        const char* text;
        bool infinity;
        bool spell;
        const char* cost;
        bool build;
        bool checked;
        bool enabled;
    } cases[] = {
        {0, "gfx/wood", "1.2k", false, false, "", true, true, true},
        {1, "gfx/gem", "", true, false, "", false, false, true},
        {2, "gfx/spark", "", false, true, "5", false, false, true},
        // Not shown yet: nothing of it, not even its queued crafts.
        {3, "", "", false, false, "", false, false, true},
        {4, "", "", false, false, "", false, false, false},
        {5, "", "", false, false, "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* icon = dynamic_cast<engLayoutImageHolder*>(Part(c.button, "ico1"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetImageName(0), c.icon);
        EXPECT_EQ(Argument(Part(c.button, "tex1"), 1), c.text);
        EXPECT_EQ(Part(c.button, "infinity")->GetFlag(engLayoutObject::FLAG_VISIBLE), c.infinity);
        EXPECT_EQ(Part(c.button, "m")->GetFlag(engLayoutObject::FLAG_VISIBLE), c.spell);
        // The cost and the queue number are compared only where their marks are visible; the texts
        // under hidden marks are left open.
        if (c.spell) {
            EXPECT_EQ(Argument(Part(c.button, "c"), 1), c.cost);
        }
        EXPECT_EQ(Part(c.button, "build")->GetFlag(engLayoutObject::FLAG_VISIBLE), c.build);
        if (c.build) {
            EXPECT_EQ(Argument(Part(c.button, "num"), 1), "1");
        }
        EXPECT_EQ(SlotButton(c.button)->IsChecked(), c.checked);
        EXPECT_EQ(SlotButton(c.button)->GetFlag(engLayoutObject::FLAG_ENABLED), c.enabled);
    }

    // While the inventory is open the buttons keep their contents, disabled.
    panel->slotButtonsDisabled = true;
    panel->Refresh();
    // Disabling must not clear the button: its count is still there to be read.
    EXPECT_FALSE(SlotButton(0)->GetFlag(engLayoutObject::FLAG_ENABLED));
    EXPECT_EQ(Argument(Part(0, "tex1"), 1), "1.2k");
}

// On page 1 button 0 stands for slot 9, so it shows coal's 4, and back on page 0 it shows wood's 3
// again. The panel also records which page it last refreshed.
TEST_F(PanelTest, TheSecondPageShowsSlotsTenToEighteen) {
    Stock("wood", 3);
    Stock("coal", 4);
    panel->slots[0] = Resource("wood");
    panel->slots[9] = Resource("coal");
    panel->page = 1;
    panel->Refresh();
    EXPECT_EQ(Argument(Part(0, "tex1"), 1), "4");
    EXPECT_EQ(panel->refreshedPage, 1);
    panel->page = 0;
    panel->Refresh();
    EXPECT_EQ(Argument(Part(0, "tex1"), 1), "3");
}

TEST_F(PanelTest, UpdateSlotCostsASpellWhereThePointerIsExceptTheHorn) {
    // Away from home a cast costs more in a match; the horn never does.
    game->multiplayer = 1;
    // The pointer is 10 cells from the tracked cell, which is what raises the price of the spell
    // in slot 0 below.
    world->trackedCell = vec2<int>(5, 5);
    game->pointerCell = vec2<int>(15, 5);
    panel->slots[0] = Resource("spark_scroll");
    panel->slots[1] = Resource("horn_scroll");
    panel->Refresh();
    // A full refresh shows the plain cost of 5. The price for the pointer's place comes only with
    // UpdateSlot, so the order of the two calls matters here.
    EXPECT_EQ(Argument(Part(0, "c"), 1), "5");
    panel->UpdateSlot(0);
    panel->UpdateSlot(1);
    EXPECT_EQ(Argument(Part(0, "c"), 1), "9");  // floor(5 * 2^0.9)
    EXPECT_EQ(Argument(Part(1, "c"), 1), "10");
    // A slot of the other page changes no button.
    panel->slots[9] = Resource("spark_scroll");
    // The text "x" is a marker: slot 9 would fall on button 0 of its own page, and a write to it
    // while page 0 is shown would replace the marker.
    Part(0, "c")->ApplyValue(engLayoutRequest::KIND_VALUE, TaggedValue::FromString("x"));
    panel->UpdateSlot(9);
    EXPECT_EQ(Argument(Part(0, "c"), 1), "x");
    // One below and one above the valid slots 0 to 17: the calls must simply return.
    panel->UpdateSlot(-1);
    panel->UpdateSlot(18);
}

TEST_F(PanelTest, TheArmedResourceIsDroppedOnceNoneIsLeft) {
    const struct {
        int stock;
        bool kept;
    } cases[] = {{0, false}, {1, true}, {5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock);
        Stock("wood", c.stock);
        panel->slots[2] = Resource("wood");
        // The rows share one panel, and the row with no stock disarms it, so the resource is armed
        // anew each time.
        panel->armed = Resource("wood");
        panel->UpdateSlot(2);
        EXPECT_EQ(panel->armed, c.kept ? Resource("wood") : -1);
        EXPECT_EQ(SlotButton(2)->IsChecked(), c.kept);
    }
}

// Arming is exclusive: toggling another slot moves the armed resource and its check mark, and
// toggling the armed slot again disarms. The slots hold wood in 1, coal in 3 and, on the second
// page, gem in 12.
TEST_F(PanelTest, HotKeysAndClicksArmTheirSlot) {
    Stock("wood", 5);
    panel->slots[1] = Resource("wood");
    panel->slots[3] = Resource("coal");
    panel->slots[12] = Resource("gem");

    panel->ToggleSlot(1);
    EXPECT_EQ(panel->armed, Resource("wood"));
    EXPECT_TRUE(SlotButton(1)->IsChecked());
    panel->ToggleSlot(3);
    EXPECT_EQ(panel->armed, Resource("coal"));
    EXPECT_FALSE(SlotButton(1)->IsChecked());
    panel->ToggleSlot(3);
    EXPECT_EQ(panel->armed, -1);
    EXPECT_FALSE(SlotButton(3)->IsChecked());
    // An empty slot, or no such button, changes nothing.
    panel->ToggleSlot(1);
    // Wood was armed just before, so a call that wrongly disarmed or armed something else would
    // show. Slot 5 is empty, and 17 is not the number of a button.
    panel->ToggleSlot(5);
    panel->ToggleSlot(17);
    EXPECT_EQ(panel->armed, Resource("wood"));
    // Setting check marks from the panel queues no layout events; otherwise a hot key would come
    // back as a click and be handled twice.
    EXPECT_EQ(layout->GetEventCount(), 0);

    // A click: the others go off; the page decides the slot.
    SlotButton(1)->SetChecked(true);
    // Two buttons are checked at once, as when a click adds its mark to the older one. ChooseSlot
    // has to clear the older mark.
    SlotButton(4)->SetChecked(true);
    panel->ChooseSlot(SlotButton(4), true);
    EXPECT_EQ(panel->armed, -1);  // slot 4 is empty
    EXPECT_FALSE(SlotButton(1)->IsChecked());
    panel->page = 1;
    // On page 1 button 3 stands for slot 9 + 3 = 12, which holds the gem, not for slot 3 with its
    // coal.
    panel->ChooseSlot(SlotButton(3), true);
    EXPECT_EQ(panel->armed, Resource("gem"));
    // The second argument is the button's new state: false means it was switched off, which
    // disarms.
    panel->ChooseSlot(SlotButton(3), false);
    EXPECT_EQ(panel->armed, -1);
}

// The inventory's side of a drag.
struct InventorySide : DialogDrag {
    // The panel tells the inventory from other drop targets by this name, so it has to match
    // exactly.
    std::string GetDragName() override { return "InventoryDialog"; }
};

// Builds a dragged resource that has no slot behind it. The name decides whether the panel takes
// it: "inv" and "rodad_product" are accepted, "equip" is refused.
DragItem FromStock(int resource, const char* name = "inv") {
    DragItem item;
    item.kind = 1;
    item.name = name;
    item.firstIndex = resource;
    return item;
}

// The steps build on each other, each starting from the slots the last one left. A resource stands
// in one slot at a time, so a drop from the stock takes it out of its old slot.
TEST_F(PanelTest, DropsPlaceMoveSwapOrAreRefused) {
    const int wood = Resource("wood");
    const int coal = Resource("coal");
    panel->slots[3] = wood;
    panel->slots[5] = coal;

    // From the stock onto button 7: the resource leaves slot 3.
    const int before = panel->refreshes;
    EXPECT_TRUE(panel->Drop(FromStock(wood), ButtonPoint(7)));
    EXPECT_EQ(panel->slots[3], -1);
    EXPECT_EQ(panel->slots[7], wood);
    // One drop that moves a resource costs exactly two refreshes.
    EXPECT_EQ(panel->refreshes - before, 2);

    // Slot 7 onto slot 5 swaps them; onto itself is refused.
    DragItem own = panel->BeginDrag(ButtonPoint(7));
    EXPECT_EQ(own.kind, 1);
    EXPECT_EQ(own.name, "fastpanel");
    EXPECT_EQ(own.source, static_cast<DialogDrag*>(panel));
    EXPECT_EQ(own.firstIndex, wood);
    // The item remembers the slot it came from. That is how the drop knows where to put the coal
    // it pushes out of slot 5.
    EXPECT_EQ(own.secondIndex, 7);
    EXPECT_TRUE(panel->Drop(own, ButtonPoint(5)));
    EXPECT_EQ(panel->slots[5], wood);
    EXPECT_EQ(panel->slots[7], coal);
    // The drag is begun again because the old item still names slot 7 as its source and would not
    // test a drop onto itself.
    own = panel->BeginDrag(ButtonPoint(5));
    EXPECT_FALSE(panel->Drop(own, ButtonPoint(5)));
    EXPECT_EQ(panel->slots[5], wood);

    // Refused: nothing dragged, a stranger's item, beside the buttons, a
    // resource outside the table.
    const struct {
        const char* why;
        DragItem item;
        vec2<int> at;
    } refused[] = {{"empty", DragItem(), ButtonPoint(0)},
                   {"other", FromStock(wood, "equip"), ButtonPoint(0)},
                   {"missed", FromStock(wood), vec2<int>(100, 300)},
                   {"unknown", FromStock(999), ButtonPoint(0)}};
    // Slot 0 is empty before the first row and every refusal must leave it so, which lets the rows
    // share it.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(panel->Drop(c.item, c.at));
        EXPECT_EQ(panel->slots[0], -1);
    }
    EXPECT_EQ(panel->BeginDrag(ButtonPoint(0)).kind,
              0);  // an empty slot gives nothing

    // The second page takes the drop in slot 9 + button.
    panel->page = 1;
    EXPECT_TRUE(panel->Drop(FromStock(Resource("gem"), "rodad_product"), ButtonPoint(2)));
    EXPECT_EQ(panel->slots[11], Resource("gem"));
}

// The target takes the item first, then the source is told where it landed. Only a drop on the
// inventory empties the slot; any other target leaves it, so a missed drag loses nothing.
TEST_F(PanelTest, ASlotDraggedOntoTheInventoryLeavesThePanel) {
    panel->slots[4] = Resource("coal");
    const DragItem item = panel->BeginDrag(ButtonPoint(4));
    DialogDrag elsewhere;
    panel->OnDropped(item, &elsewhere, ButtonPoint(0));
    EXPECT_EQ(panel->slots[4], Resource("coal"));
    InventorySide inventory;
    panel->OnDropped(item, &inventory, ButtonPoint(0));
    EXPECT_EQ(panel->slots[4], -1);
}

TEST_F(PanelTest, ADragEndsMoreThanOneGroupHeightAboveTheButtons) {
    // The group is 60 high: the drag goes on down to 60 above its place.
    const float top = Object("buttons")->GetWorldPosition().y;
    // In play 60 above the group's place is still allowed and 61 is not. With the inventory open
    // the height does not matter, as the row at 100 shows in both modes.
    const struct {
        int y;
        int mode;
        bool goesOn;
    } cases[] = {{static_cast<int>(top) - 60, GameMode::Play, true},
                 {static_cast<int>(top) - 61, GameMode::Play, false},
                 {100, GameMode::Play, false},
                 {100, GameMode::Inventory, true},
                 {700, GameMode::Play, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        game->mode = c.mode;
        EXPECT_EQ(panel->CanDrag(DragItem(), vec2<int>(300, c.y)), c.goesOn);
    }
}

TEST_F(PanelTest, ClearingTheSlotsReleasesTheDwarfAndDisarms) {
    AddWorker(1);
    // Selecting a dwarf brings up the character panel. BeginDrag below must then give nothing
    // although slot 6 is filled.
    panel->selected = Ref<AI>(AIManager::Instance()->workers[0].Get());
    panel->slots[6] = Resource("wood");
    panel->slotShown[6] = false;
    panel->armed = Resource("wood");
    EXPECT_EQ(panel->BeginDrag(ButtonPoint(6)).kind,
              0);  // the character panel covers the slots
    panel->ClearPanelSlots();
    EXPECT_EQ(panel->GetSelected(), nullptr);
    EXPECT_EQ(panel->armed, -1);
    // The loop covers both pages. Slots waiting for an icon count as shown again, or whatever is
    // put there next would stay hidden.
    for (int i = 0; i < FastPanelDialog::SLOT_COUNT; ++i) {
        EXPECT_EQ(panel->GetSlot(i), -1);
        EXPECT_TRUE(panel->slotShown[i]);
    }
    // Indices just outside the table read as empty slots, a tenth button does not exist, and a
    // point beside the buttons finds none.
    EXPECT_EQ(panel->GetSlot(-1), -1);
    EXPECT_EQ(panel->GetSlot(18), -1);
    EXPECT_EQ(panel->GetSlotChild(9), nullptr);
    EXPECT_EQ(panel->SlotButtonAt(vec2<int>(5, 5)), nullptr);
    EXPECT_EQ(panel->SlotButtonAt(ButtonPoint(8)), panel->GetSlotChild(8));
}

}  // namespace
