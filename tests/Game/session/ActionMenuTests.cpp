// The action menu: which entries it keeps, how it labels them, and what a
// click on one of them does.
#include <gtest/gtest.h>

#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "session/ActionMenu.h"

namespace {

// Fills an ActionMenu through AddEntry and checks what comes of it: the labels ComposeLabel
// builds, the state of the layout objects after Update, and the orders a click leaves with
// AIManager. The fixture first supplies the menu's layout and a string table whose texts echo
// their own keys, so a label shows which key was chosen. AIManager and engLocal are singletons
// shared by the tests, so the destructor clears both and neither orders nor strings reach the next
// test.
struct ActionMenuTest : worldtest::WorldTest {
    ActionMenuTest() {
        // The names matter: Click finds a button by its number, and the tests find the texts as t1
        // to t4 and the hint by name.
        PutFile("layouts/extra_action_menu.xml",
                "<root size='1|1' var='extra_action_menu'><obj class='image' name='target' size='10|10' var='target'>"
                "<obj class='button' name='1' center='0|-100' size='100|40' var='1'><obj class='text' name='t1' var='t1'/></obj>"
                "<obj class='button' name='2' center='0|-50' size='100|40' var='2'><obj class='text' name='t2' var='t2'/></obj>"
                "<obj class='button' name='3' center='0|50' size='100|40' var='3'><obj class='text' name='t3' var='t3'/></obj>"
                "<obj class='button' name='4' center='0|100' size='100|40' var='4'><obj class='text' name='t4' var='t4'/></obj>"
                "<obj class='text' name='hint' var='hint'/></obj></root>");
        // Labels read as their keys, with the argument after a colon.
        engLocal* local = engLocal::Instance();
        for (const char* key : {"MRemove", "MRemoveBack", "MRemoveFront", "MReplace", "MReplaceFront", "MReplaceBack",
                                "MBuild"})
            local->strings[HashStringBase<32>(key)] = testsupport::Wide(std::string(key) + ":%1");
        // These texts have no place for an argument. MConstruction also serves as the argument for
        // an entry without a name, as in "MBuild:MConstruction".
        for (const char* key : {"MDig", "MConstruction", "MRemoveConstruction", "MUse", "MKill"})
            local->strings[HashStringBase<32>(key)] = testsupport::Wide(key);
    }
    ~ActionMenuTest() override {
        // This body runs before the base fixture's destructor, so the singletons go while
        // WorldTest is still whole.
        AIManager::ClearInstance();
        engLocal::ClearInstance();
    }
    static ActionMenuEntry E(int kind, const char* name = "", bool enabled = true) {
        ActionMenuEntry entry;
        entry.kind = kind;
        entry.name = name;
        entry.enabled = enabled;
        return entry;
    }
    static std::vector<std::string> Labels(const ActionMenu& menu) {
        std::vector<std::string> out;
        // A label can depend on the other entries, so labels are composed only once the menu is
        // filled.
        for (size_t i = 0; i < menu.entries.size(); ++i) out.push_back(menu.ComposeLabel(i));
        return out;
    }
    // A press on the numbered button, as the player makes it.
    static void Click(ActionMenu& menu, int number) {
        engLayoutObject* button = menu.layout->FindObject(std::to_string(number));
        // A failed assertion leaves Click only; the calling test goes on.
        ASSERT_NE(button, nullptr);
        button->PostEvent(engLayoutRequest::KIND_EVENT, TaggedValue("click"));
    }
};

// Equal names alone do not settle the side: in the third case both entries say dirt, yet the
// removal reads MRemove and the replacement MReplaceFront.
TEST_F(ActionMenuTest, LabelsNameTheirSideOnlyWhenTheNamesAgree) {
    using A = ActionMenuEntry;
    const struct {
        const char* name;
        std::vector<ActionMenuEntry> entries;
        std::vector<std::string> labels;
    } cases[] = {
        {"front and back of dirt", {E(A::REMOVE_FRONT, "dirt"), E(A::REMOVE_BACK, "dirt")},
         {"MRemoveFront:dirt", "MRemoveBack:dirt"}},
        {"dirt and stone", {E(A::REMOVE_FRONT, "dirt"), E(A::REMOVE_BACK, "stone")}, {"MRemove:dirt", "MRemove:stone"}},
        {"remove then replace of dirt", {E(A::REMOVE_BACK, "dirt"), E(A::REPLACE_FRONT, "dirt")},
         {"MRemove:dirt", "MReplaceFront:dirt"}},
        {"no names", {E(A::REMOVE_BACK), E(A::BUILD), E(A::REMOVE)},
         {"MRemoveBack:MConstruction", "MBuild:MConstruction", "MRemoveConstruction"}},
        {"plain commands", {E(A::DIG), E(A::USE), E(A::KILL)}, {"MDig", "MUse", "MKill"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh menu, since entries left from the case before would change the
        // labels.
        ActionMenu menu(vec2<int>(1, 1), 1);
        for (const ActionMenuEntry& entry : c.entries) menu.AddEntry(entry);
        EXPECT_EQ(Labels(menu), c.labels);
    }
}

TEST_F(ActionMenuTest, ASecondDigEntryIsDroppedAndExtraTextFollowsInParentheses) {
    ActionMenu menu(vec2<int>(1, 1), 1);
    menu.AddEntry(E(ActionMenuEntry::DIG));
    menu.AddEntry(E(ActionMenuEntry::USE));
    menu.AddEntry(E(ActionMenuEntry::DIG));
    ASSERT_EQ(menu.GetEntryCount(), 2);
    // The extra text is set on the stored entry after AddEntry and still shows, because the label
    // is composed on request. Entry 1 is USE: the first DIG kept its place and the second was
    // dropped.
    menu.entries[1].extra = "3";
    EXPECT_EQ(menu.ComposeLabel(1), "MUse (3)");
}

TEST_F(ActionMenuTest, TheFirstUpdateShowsFourEntriesGreyingTheDisabledOnes) {
    ActionMenu menu(vec2<int>(1, 1), 1);
    // Five entries meet four buttons, and only USE, the second, is disabled.
    for (int kind : {ActionMenuEntry::DIG, ActionMenuEntry::USE, ActionMenuEntry::KILL, ActionMenuEntry::CUT,
                     ActionMenuEntry::FISHING})
        menu.AddEntry(E(kind, "", kind != ActionMenuEntry::USE));
    // False means the menu stays open.
    EXPECT_FALSE(menu.Update(0.016f));
    auto* text = dynamic_cast<engLayoutText*>(menu.layout->FindObject("t3"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text->GetText()), L"MKill");
    // Button 2 belongs to the disabled USE and is greyed to 150; button 1 keeps the full 255.
    EXPECT_EQ(menu.layout->FindObject("2")->GetColor()->r, 150);
    EXPECT_EQ(menu.layout->FindObject("1")->GetColor()->r, 255);
    EXPECT_TRUE(menu.layout->FindObject("4")->GetFlag(engLayoutObject::FLAG_VISIBLE));

    ActionMenu two(vec2<int>(1, 1), 1);
    two.AddEntry(E(ActionMenuEntry::DIG));
    two.AddEntry(E(ActionMenuEntry::USE));
    two.Update(0.016f);
    // With two entries, button 3 has nothing to show and is hidden.
    EXPECT_FALSE(two.layout->FindObject("3")->GetFlag(engLayoutObject::FLAG_VISIBLE));
    EXPECT_FALSE(two.layout->FindObject("hint")->GetFlag(engLayoutObject::FLAG_VISIBLE));
}

TEST_F(ActionMenuTest, AClickRunsAnEnabledEntryAndClosesTheMenuEitherWay) {
    LoadFixtureBlocks();
    Map({"..",
         "##"});
    AIManager* board = AIManager::Instance();
    ActionMenu menu(vec2<int>(0, 1), 1);
    menu.AddEntry(E(ActionMenuEntry::DIG));
    menu.AddEntry(E(ActionMenuEntry::REMOVE_FRONT, "stone", false));
    // The first update puts the entries on the buttons, so it comes before any click.
    menu.Update(0.016f);
    Click(menu, 2);

    EXPECT_TRUE(menu.Update(0.016f)) << "a disabled entry closes the menu";
    EXPECT_TRUE(board->orders.empty());
    // The same menu still takes a click after it has reported closing, so one menu serves both
    // halves of the test.
    Click(menu, 1);
    EXPECT_TRUE(menu.Update(0.016f));
    ASSERT_EQ(board->orders.size(), 1u);
    // The order carries the cell and layer given to the menu's constructor.
    EXPECT_EQ(board->orders[0]->cell, vec2<int>(0, 1));
    EXPECT_EQ(board->orders[0]->layer, 1);
}

TEST_F(ActionMenuTest, APendingBuildOrderIsCancelledInsteadOfANewOrder) {
    LoadFixtureBlocks();
    Map({"..",
         "##"});
    AIManager* board = AIManager::Instance();
    // The pending order lies on cell (0, 1), the same cell the menu is opened for.
    board->orders.push_back(Ref<CharTask>(new CharTask(0, 1, CharTask::KIND_BUILD)));
    ActionMenu menu(vec2<int>(0, 1), 1);
    // OnCommand is called directly, so no layout or click takes part. The first call only removes
    // the build order; the second finds nothing pending and places a new one.
    menu.OnCommand(E(ActionMenuEntry::DIG));
    EXPECT_TRUE(board->orders.empty());
    menu.OnCommand(E(ActionMenuEntry::DIG));
    EXPECT_EQ(board->orders.size(), 1u);
}

}  // namespace
