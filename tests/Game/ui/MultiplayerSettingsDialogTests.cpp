// The multiplayer settings over the shipped layout, pressed and dragged
// through the dialog manager as the program passes the pointer on: the map
// items built from the map order, their switches, the reorder by dragging and
// its arrival in the map order, the game-mode boxes, and the answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ButtonIds.h"
#include "IEngine.h"
#include "ShippedDialogFixture.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutObject.h"
#include "net/MultiplayerMaps.h"
#include "ui/MultiplayerSettingsDialog.h"

namespace {

using namespace buttonid;

// Runs the dialog against global state: the map list, the map order and the two mode flags, which
// the dialog reads when it opens and writes back as it is updated. The fixture saves those
// globals, fills in three known maps and restores the old values afterwards. A test sets the
// globals, calls OpenDialog, sends pointer events at points taken from the live layout, then calls
// Update before looking at the globals, because a press or drag alone changes only the dialog.
// Item positions and map indices are separate numbers here, and they differ as soon as the order
// is not 0, 1, 2.
class MultiplayerSettingsTest : public dialogtest::ShippedDialogTest {
protected:
    // The initialisers copy the globals before the body overwrites them, so the saved values are
    // those from before the test.
    MultiplayerSettingsTest()
        : savedMaps(multiplayerMaps), savedOrder(multiplayerMapOrder), savedCoop(coopMode), savedVersus(versusMode) {
        SetMaps({1, 1, 1});
        coopMode = versusMode = 1;
    }
    ~MultiplayerSettingsTest() override {
        // The dialog is let go before the globals it works on are put back.
        dialog.Reset();
        multiplayerMaps = savedMaps;
        multiplayerMapOrder = savedOrder;
        coopMode = savedCoop;
        versusMode = savedVersus;
    }
    // Three maps, each with its own look, in their list order.
    static void SetMaps(const std::vector<uint8_t>& enabled) {
        // Reads enabled[0] to enabled[2] unchecked, so callers must pass three values.
        multiplayerMaps = {{"biome", "biome_pvp", "biome_coop", 0, enabled[0]},
                           {"l1", "l1_pvp", "l1_coop", 1, enabled[1]},
                           {"l4", "l4_pvp", "l4_coop", 2, enabled[2]}};
        // Resets the order too, so a test wanting another order has to assign it after calling
        // SetMaps.
        multiplayerMapOrder = {0, 1, 2};
    }
    // Replaces the dialog held by the fixture. Item, Slot, Checked and ItemMaps read that member,
    // so after a second call they describe the new dialog, and a reference from the first call
    // should no longer be used.
    MultiplayerSettingsDialog& OpenDialog() {
        dialog = new MultiplayerSettingsDialog();
        dialog->Open();
        // The fade and the first placing of every object.
        dialog->Update(0.25f);
        return *dialog;
    }
    // Takes a place in the list, not a map index: after a reorder the same i gives a different
    // object.
    engLayoutObject* Item(int i) const { return dialog->items[static_cast<size_t>(i)].object; }
    static vec2<int> Centre(engLayoutObject* object) { return vec2<int>::FromRounded(object->GetWorldPosition()); }
    // A point on the card clear of its switch: its name.
    vec2<int> Grip(int i) const { return Centre(Item(i)->GetChild(0)); }
    vec2<int> Switch(int i) const { return Centre(Item(i)->FindByVar("dis")); }
    // The children of templates serve twice: their places are the slots, and a map's templateIndex
    // picks one of them for its look.
    vec2<int> Slot(int s) const { return Centre(dialog->templates->GetChild(s)); }
    bool Checked(const char* var) const {
        auto* box = dynamic_cast<engLayoutButton*>(dialog->GetLayout()->FindObject(var));
        // An ASSERT cannot be used in a function that returns a value, so a missing box, or an
        // object that is no button, records a failure and reads as unticked.
        EXPECT_NE(box, nullptr) << var;
        return box && box->IsChecked();
    }
    // The map index behind each item, in list order: {2, 0, 1} means that map 2 stands first.
    std::vector<int> ItemMaps() const {
        std::vector<int> maps;
        for (const auto& item : dialog->items) maps.push_back(item.map);
        return maps;
    }
    // Sends the whole gesture with no Update in between, so afterwards the list has its new order
    // while the global order still has the old one.
    void Drag(const vec2<int>& from, const vec2<int>& to) {
        Pointer(IEngine::MOUSE_MOVE, from);
        Pointer(IEngine::MOUSE_LEFT_DOWN, from);
        Pointer(IEngine::MOUSE_DRAG, vec2<int>((from.x + to.x) / 2, (from.y + to.y) / 2));
        Pointer(IEngine::MOUSE_DRAG, to);
        Pointer(IEngine::MOUSE_LEFT_UP, to);
    }

    Ref<MultiplayerSettingsDialog> dialog;
    std::vector<MultiplayerMap> savedMaps;
    std::vector<int32_t> savedOrder;
    uint8_t savedCoop, savedVersus;
};

TEST_F(MultiplayerSettingsTest, OpeningMakesOneItemPerMapInTheOrderWithItsLookAndSwitch) {
    SetMaps({1, 0, 1});
    multiplayerMapOrder = {2, 0, 1};
    MultiplayerSettingsDialog& d = OpenDialog();
    engLayoutObject* items = d.GetLayout()->FindObject("items");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(d.items.size(), 3u);
    EXPECT_EQ(items->GetChildCount(), 3);
    ASSERT_EQ(d.slotPositions.size(), 3u);
    EXPECT_EQ(ItemMaps(), (std::vector<int>{2, 0, 1}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The value is the item's place, not its map: item 0 has value 0 although it shows map 2.
        EXPECT_EQ(MultiplayerSettingsDialog::ItemValue(Item(i)), i);
        EXPECT_EQ(Item(i)->GetPosition(), d.slotPositions[static_cast<size_t>(i)]);
        EXPECT_EQ(Item(i)->GetParent(), items);
        EXPECT_TRUE(Item(i)->GetFlag(engLayoutObject::FLAG_VISIBLE));
        // Each item wears the look of its own map.
        const int look = multiplayerMaps[static_cast<size_t>(d.items[static_cast<size_t>(i)].map)].templateIndex;
        // Item 0 shows map 2, whose templateIndex is 2, so it is compared with template 2. A look
        // chosen by list place would give template 0 and fail here.
        EXPECT_EQ(Item(i)->GetColor()->r, d.templates->GetChild(look)->GetColor()->r);
        EXPECT_EQ(Item(i)->GetColor()->b, d.templates->GetChild(look)->GetColor()->b);
    }
    EXPECT_TRUE(Item(0)->GetFlag(engLayoutObject::FLAG_ENABLED));
    EXPECT_TRUE(Item(1)->GetFlag(engLayoutObject::FLAG_ENABLED));
    EXPECT_FALSE(Item(2)->GetFlag(engLayoutObject::FLAG_ENABLED)) << "map 1 is switched off";
    EXPECT_TRUE(Checked("pvp"));
    EXPECT_TRUE(Checked("coop"));
    EXPECT_FALSE(Checked("invite_friend"));
    // The backdrop covers the screen at the layout's scale.
    engLayoutObject* black = d.GetLayout()->FindObject("black_screen");
    ASSERT_NE(black, nullptr);
    const int* screen = g_AppContext->GetScreenSize();
    EXPECT_FLOAT_EQ(black->GetSize().x * d.GetLayout()->GetScale().x, static_cast<float>(screen[0]));
    EXPECT_FLOAT_EQ(black->GetSize().y * d.GetLayout()->GetScale().y, static_cast<float>(screen[1]));
}

TEST_F(MultiplayerSettingsTest, DraggingTheThirdMapOntoTheFirstSlotReordersAndReachesTheMapOrder) {
    MultiplayerSettingsDialog& d = OpenDialog();
    const vec2<int> from = Grip(2);
    Pointer(IEngine::MOUSE_MOVE, from);
    Pointer(IEngine::MOUSE_LEFT_DOWN, from);
    ASSERT_EQ(d.dragged, Item(2));
    // Kept as a pointer because the reorder moves it from index 2 to index 0, after which Item(2)
    // is another card.
    engLayoutObject* held = d.dragged;
    EXPECT_FLOAT_EQ(held->GetScale().x, MultiplayerSettingsDialog::DRAG_SCALE);
    EXPECT_FALSE(held->GetFlag(engLayoutObject::FLAG_VISIBLE)) << "drawn on top, not in the list";

    Pointer(IEngine::MOUSE_DRAG, Slot(1));
    // Map 2 is taken out of {0, 1, 2} and put in at place 1 while the button is still down; the
    // release is not what reorders.
    EXPECT_EQ(ItemMaps(), (std::vector<int>{0, 2, 1}));
    Pointer(IEngine::MOUSE_DRAG, Slot(0));
    EXPECT_EQ(ItemMaps(), (std::vector<int>{2, 0, 1}));
    // The values are renumbered with the list, so they match the places again in the middle of a
    // drag.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MultiplayerSettingsDialog::ItemValue(Item(i)), i);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{0, 1, 2})) << "nothing applied before an update";

    d.Update(0.02f);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{2, 0, 1}));
    // The others went to their new slots; the held one stays under the pointer.
    EXPECT_EQ(Item(1)->GetPosition(), d.slotPositions[1]);
    EXPECT_EQ(Item(2)->GetPosition(), d.slotPositions[2]);

    Pointer(IEngine::MOUSE_LEFT_UP, Slot(0));
    EXPECT_EQ(d.dragged, nullptr);
    EXPECT_FLOAT_EQ(held->GetScale().x, 1.0f);
    EXPECT_EQ(held->GetPosition(), d.slotPositions[0]);
    EXPECT_TRUE(held->GetFlag(engLayoutObject::FLAG_VISIBLE));

    // A second change within 0.2 s of the first waits for the rest of it.
    Drag(Grip(2), Slot(0));
    // The list was {2, 0, 1}, so Item(2) is map 1, and moving it to the front gives {1, 2, 0}.
    EXPECT_EQ(ItemMaps(), (std::vector<int>{1, 2, 0}));
    d.Update(0.1f);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{2, 0, 1}));
    // 0.1 + 0.1 s completes the 0.2 s wait, and the change is written on reaching it.
    d.Update(0.1f);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{1, 2, 0}));

    // Held over no slot, the item goes to the end of the list.
    Pointer(IEngine::MOUSE_MOVE, Grip(0));
    Pointer(IEngine::MOUSE_LEFT_DOWN, Grip(0));
    // 400 pixels above the first slot lies outside the slots, so map 1 leaves the front of {1, 2,
    // 0} and is appended.
    Pointer(IEngine::MOUSE_DRAG, Slot(0) + vec2<int>(0, -400));
    EXPECT_EQ(ItemMaps(), (std::vector<int>{2, 0, 1}));
    Pointer(IEngine::MOUSE_LEFT_UP, Slot(0) + vec2<int>(0, -400));
    EXPECT_EQ(Item(2)->GetPosition(), d.slotPositions[2]);
}

TEST_F(MultiplayerSettingsTest, SwitchesToggleMapsButNeverTheLastOneAndStartNoDrag) {
    const struct {
        const char* name;
        std::vector<uint8_t> enabled;
        // Place of the pressed item, which equals its map index here because SetMaps restores the
        // order 0, 1, 2.
        int pressed;
        std::vector<uint8_t> after;
    } cases[] = {
        {"one of three switched off", {1, 1, 1}, 1, {1, 0, 1}},
        {"two enabled: one can go", {1, 0, 1}, 2, {1, 0, 0}},
        {"the only enabled map stays", {0, 1, 0}, 1, {0, 1, 0}},
        {"a switched-off map comes back", {0, 1, 0}, 0, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetMaps(c.enabled);
        MultiplayerSettingsDialog& d = OpenDialog();
        Click(Switch(c.pressed));
        EXPECT_EQ(d.dragged, nullptr) << "a press on a switch starts no drag";
        d.Update(0.02f);  // the release reaches the dialog
        d.Update(0.02f);  // and the change the map list
        for (size_t m = 0; m < 3; ++m) EXPECT_EQ(multiplayerMaps[m].enabled, c.after[m]) << m;
        EXPECT_EQ(ItemMaps(), (std::vector<int>{0, 1, 2}));
        // Takes the pointer off the switch before the next case opens its own dialog.
        Pointer(IEngine::MOUSE_MOVE, vec2<int>(0, 0));
    }
}

TEST_F(MultiplayerSettingsTest, TheLastChosenModeCannotBeUntickedAndTheChoicesAreRemembered) {
    const struct {
        const char* name;
        uint8_t versus, coop;
        const char* pressed;
        bool pvpAfter, coopAfter;
    } cases[] = {
        {"both: competitive goes", 1, 1, "pvp", false, true},
        {"both: co-operative goes", 1, 1, "coop", true, false},
        {"only competitive stays", 1, 0, "pvp", true, false},
        {"only co-operative stays", 0, 1, "coop", false, true},
        {"only competitive: co-operative joins", 1, 0, "coop", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before OpenDialog, since the boxes take their first state from these flags.
        versusMode = c.versus;
        coopMode = c.coop;
        MultiplayerSettingsDialog& d = OpenDialog();
        EXPECT_EQ(Checked("pvp"), c.versus != 0);
        EXPECT_EQ(Checked("coop"), c.coop != 0);
        Click(At(d, c.pressed));
        d.Update(0.02f);
        // The choice is checked in three places, the dialog's field, the ticked box and the
        // remembered global, so a refused untick must leave them in agreement.
        EXPECT_EQ(d.pvp, c.pvpAfter);
        EXPECT_EQ(d.coop, c.coopAfter);
        EXPECT_EQ(Checked("pvp"), c.pvpAfter);
        EXPECT_EQ(Checked("coop"), c.coopAfter);
        EXPECT_EQ(versusMode, c.pvpAfter ? 1 : 0);
        EXPECT_EQ(coopMode, c.coopAfter ? 1 : 0);
        Pointer(IEngine::MOUSE_MOVE, vec2<int>(0, 0));
    }
}

TEST_F(MultiplayerSettingsTest, ReopeningShowsTheLastModesAndTheFriendUnticked) {
    MultiplayerSettingsDialog& first = OpenDialog();
    Click(At(first, "coop"));
    Click(At(first, "invite_friend"));
    first.Update(0.02f);
    EXPECT_TRUE(first.inviteFriend);
    EXPECT_FALSE(first.coop);

    // The modes return through versusMode and coopMode, now 1 and 0. The friend box has no such
    // global in this test and starts unticked again.
    MultiplayerSettingsDialog& again = OpenDialog();
    EXPECT_TRUE(again.pvp);
    EXPECT_FALSE(again.coop);
    EXPECT_FALSE(again.inviteFriend);
    EXPECT_TRUE(Checked("pvp"));
    EXPECT_FALSE(Checked("coop"));
    EXPECT_FALSE(Checked("invite_friend"));
}

TEST_F(MultiplayerSettingsTest, OkAndCancelAnswerAndTheChoiceIsReadable) {
    MultiplayerSettingsDialog& d = OpenDialog();
    Click(At(d, "pvp"));
    d.Update(0.02f);
    Click(At(d, "ok"));
    EXPECT_EQ(d.Update(0.02f), OK);
    // The fixture still holds the dialog, so its choice can be read after the answer has been
    // given.
    EXPECT_FALSE(d.pvp);
    EXPECT_TRUE(d.coop);

    MultiplayerSettingsDialog& other = OpenDialog();
    Click(At(other, "cancel"));
    other.Update(0.02f);
    // Cancel is checked on the second update after the click, OK above on the first.
    EXPECT_EQ(other.Update(0.02f), CANCEL);
}

TEST_F(MultiplayerSettingsTest, AnOrderOfAnotherLengthIsNotWrittenOver) {
    MultiplayerSettingsDialog& d = OpenDialog();
    // Leaves a reorder waiting to be written; without it the update would have nothing to write
    // and the test would prove nothing.
    Drag(Grip(2), Slot(0));
    // The lobby's list changed under the open dialog.
    multiplayerMapOrder = {1, 0};
    // Three items face an order of two entries, so the waiting {2, 0, 1} is not written and {1, 0}
    // stays.
    d.Update(0.02f);
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{1, 0}));
}

}  // namespace
