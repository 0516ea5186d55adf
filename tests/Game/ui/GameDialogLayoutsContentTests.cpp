// The shipped content of the custom game set-up, the game menu, the loading
// screen, the portal passage and the sign dialog: each layout holds the
// objects the code addresses, as the kind of object it needs, shows the
// string-table texts it was written with, loads every picture, font and
// sound it names, and is kept in the layout writer's form; the text keys,
// the "window_appear" sound and the templates the set-up reads are there.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LayoutWriterForm.h"
#include "ShippedDialogFixture.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/StringTable.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutInput.h"
#include "framework/ui/engLayoutText.h"
#include "session/Sounds.h"
#include "ui/CustomGameDialog.h"
#include "ui/LoadingDialog.h"
#include "ui/MenuGameDialog.h"
#include "ui/MultiplayerSettingsDialog.h"
#include "ui/PortalPassingDialog.h"
#include "ui/SelectLevelDialog.h"
#include "ui/SignDialog.h"

namespace {

using testsupport::Narrow;
using testsupport::Wide;

// Object asks only that something was found. The other four also ask for the matching layout
// class, and a class derived from it counts as well.
enum class Kind { Object, Text, Button, Input, Bar };

// One lookup to make in a layout. Entries are written as {var, kind, row, within}, and the fields
// left off stay null: {"ok", Kind::Button} checks only the kind, while {"add", Kind::Button,
// nullptr, "avail"} skips the text but still fixes the place.
struct Addressed {
    const char* var;
    Kind kind;
    // A text's row in the string table begins with this; null: not checked.
    const char* row = nullptr;
    // The object lies below the object of this var; null: anywhere.
    const char* within = nullptr;
};

// A null object is of no kind: dynamic_cast turns a null pointer into null, so every branch gives
// false. The caller can therefore pass the result of a search unchecked, and a missing object
// fails in the same way as one of the wrong class.
bool IsKind(engLayoutObject* object, Kind kind) {
    switch (kind) {
        case Kind::Object: return object != nullptr;
        case Kind::Text: return dynamic_cast<engLayoutText*>(object) != nullptr;
        case Kind::Button: return dynamic_cast<engLayoutButton*>(object) != nullptr;
        case Kind::Input: return dynamic_cast<engLayoutInput*>(object) != nullptr;
        case Kind::Bar: return dynamic_cast<engLayoutBar*>(object) != nullptr;
    }
    // Every kind returns inside the switch, so only a value outside the enum gets here. Without a
    // default label the compiler can still warn when a new kind has no case.
    return false;
}

// The name is what engLayout::Load takes. The writer's form test uses the name alone and ignores
// the objects.
struct LayoutCase {
    const char* name;
    std::vector<Addressed> objects;
};

// The list is built anew on each call. It stores bare pointers, so every name in it must be a
// string literal, which outlives the copies made of the vectors.
std::vector<LayoutCase> Cases() {
    std::vector<Addressed> setUp = {{"start", Kind::Button}, {"close", Kind::Button}};
    // All six options hold objects with the same vars, so each "title", "prev" and "next" needs
    // its option as the place to search. With "start" and "close" this makes 2 + 6 * 4 = 26
    // entries.
    for (const char* option : {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty"}) {
        setUp.push_back({option, Kind::Object});
        // The row is compared as it stands in the string table, with its placeholder not yet
        // filled in, so "%1" here means those two characters.
        setUp.push_back({"title", Kind::Text, "%1", option});
        setUp.push_back({"prev", Kind::Button, nullptr, option});
        setUp.push_back({"next", Kind::Button, nullptr, option});
    }
    // A var may be listed more than once if its place differs, as "ico" is below "a1" and below
    // "a2". The place is looked up by itself and needs no entry of its own: "a1" and "a2" have
    // none.
    return {
        {"choose_cusgame", setUp},
        {"ui_gamemenu",
         {{"time", Kind::Text, "Play time %1:%2"},
          {"campaign", Kind::Object},
          {"custom", Kind::Object},
          {"level", Kind::Text, "Planet %1", "campaign"},
          {"size", Kind::Text, "Size: %1", "campaign"},
          {"humidity", Kind::Text, "Humidity: %1", "campaign"},
          {"diff", Kind::Text, "Difficulty: %1", "campaign"},
          {"world_type", Kind::Text, "World: %1", "campaign"},
          {"temp", Kind::Text, "Climate: %1", "campaign"},
          {"topo", Kind::Text, "Relief: %1", "campaign"},
          {"c_size", Kind::Text, "Size: %1", "custom"},
          {"c_humidity", Kind::Text, "Humidity: %1", "custom"},
          {"c_diff", Kind::Text, "Difficulty: %1", "custom"},
          {"c_world_type", Kind::Text, "World: %1", "custom"},
          {"tech_mode", Kind::Text, "Technology: %1", "custom"},
          {"game_mode", Kind::Text, "Rules: %1", "custom"},
          {"ok", Kind::Button},
          {"new", Kind::Button},
          {"options", Kind::Button},
          {"quit", Kind::Button},
          {"ok_label", Kind::Text, "Continue"},
          {"new_label", Kind::Text, "Restart"},
          {"options_label", Kind::Text, "Options"},
          {"quit_label", Kind::Text, "Quit"}}},
        {"loading", {{"backgrounds", Kind::Object}, {"bar", Kind::Bar}}},
        {"extra_portal_passing", {{"sky", Kind::Object}}},
        {"extra_dialBlue",
         {{"text", Kind::Input},
          {"ok", Kind::Button},
          {"cancel", Kind::Button},
          {"shad", Kind::Object},
          {"heading", Kind::Text, "Write on the sign"}}},
        {"ui_multiplayer",
         {{"pvp", Kind::Button},
          {"coop", Kind::Button},
          {"invite_friend", Kind::Button},
          {"pvp_label", Kind::Text, "Competitive"},
          {"coop_label", Kind::Text, "Co-operative"},
          {"invite_friend_label", Kind::Text, "Invite a friend"},
          {"example", Kind::Object},
          {"items", Kind::Object},
          {"black_screen", Kind::Object},
          {"dis_buttons", Kind::Object, nullptr, "example"},
          {"dis", Kind::Button, nullptr, "dis_buttons"},
          {"look_biome_name", Kind::Text, "Green biome", "example"},
          {"look_meadow_name", Kind::Text, "Meadow", "example"},
          {"look_ice_name", Kind::Text, "Ice field", "example"},
          {"ok", Kind::Button},
          {"cancel", Kind::Button}}},
        {"ui_recruit",
         {{"black_screen", Kind::Object},
          {"title", Kind::Text, "Hire mercenaries"},
          {"avail", Kind::Object},
          {"price", Kind::Text, "Price: %1", "avail"},
          {"add", Kind::Button, nullptr, "avail"},
          {"add_label", Kind::Text, "Hire", "avail"},
          {"items", Kind::Object},
          {"count", Kind::Text, "%1", "items"},
          {"dec", Kind::Button, nullptr, "items"},
          {"dec_label", Kind::Text, "Less", "items"},
          {"allCost", Kind::Text, "Total: %1"},
          {"ok", Kind::Button},
          {"cancel", Kind::Button}}},
        {"ui_levels_list",
         {{"list", Kind::Object},
          {"item", Kind::Button, nullptr, "list"},
          {"tex", Kind::Text, "%1", "item"},
          {"ready", Kind::Object, nullptr, "item"},
          {"required", Kind::Object, nullptr, "item"},
          {"up", Kind::Button},
          {"down", Kind::Button},
          {"new", Kind::Button},
          {"new_label", Kind::Text, "New level"},
          {"cancel", Kind::Button},
          {"cancel_label", Kind::Text, "Cancel"}}},
        {"mess_task",
         {{"shad", Kind::Object},
          {"name", Kind::Text},
          {"desc", Kind::Text},
          {"quest_ico", Kind::Object},
          {"awards", Kind::Object},
          {"exp", Kind::Text, "Experience %1", "awards"},
          {"ico", Kind::Object, nullptr, "a1"},
          {"c", Kind::Text, "+%1", "a1"},
          {"ico", Kind::Object, nullptr, "a2"},
          {"c", Kind::Text, "+%1", "a2"},
          {"close", Kind::Button},
          {"close_label", Kind::Text, "Close"},
          {"rodad_tree", Kind::Button},
          {"rodad_tree_label", Kind::Text, "Crafting tree"},
          {"Hint", Kind::Object},
          {"HintText", Kind::Text, nullptr, "Hint"}}},
        {"mess_diary",
         {{"hittest", Kind::Object},
          {"sw_task", Kind::Button},
          {"sw_task_label", Kind::Text, "Tasks"},
          {"sw_beastiary", Kind::Button},
          {"sw_beastiary_label", Kind::Text, "Bestiary"},
          {"sw_notes", Kind::Button},
          {"sw_notes_label", Kind::Text, "Notes"},
          {"prev", Kind::Button},
          {"next", Kind::Button},
          {"pageh1", Kind::Text, "Page %1 of %2"},
          {"pageh2", Kind::Text, "Page %1 of %2"},
          {"pages", Kind::Object},
          {"tab_tasks", Kind::Object},
          {"page_size", Kind::Object, nullptr, "tab_tasks"},
          {"task1", Kind::Object},
          {"task2", Kind::Object},
          {"task3", Kind::Object},
          {"task4", Kind::Object},
          {"ico", Kind::Object, nullptr, "task4"},
          {"name", Kind::Text, "%1", "task4"},
          {"desc", Kind::Text, "%1", "task4"},
          {"new", Kind::Text, "New!", "task4"},
          {"count", Kind::Text, "%1", "task4"},
          {"exp", Kind::Text, "Exp %1", "task4"},
          {"c", Kind::Text, "%1", "task4"},
          {"tab_beastiary", Kind::Object},
          {"beast1", Kind::Object},
          {"beast2", Kind::Object},
          {"preview", Kind::Object, nullptr, "beast2"},
          {"name", Kind::Text, "%1", "beast2"},
          {"desc", Kind::Text, "%1", "beast2"},
          {"danger0", Kind::Text, "Harmless", "beast2"},
          {"danger3", Kind::Text, "Very dangerous", "beast2"},
          {"tab_notes", Kind::Object}}},
    };
}

using GameDialogLayouts = dialogtest::ShippedDialogTest;

// Wrong kinds and wrong texts are only noted, so one run reports as many as it can. A layout that
// does not load or a place that is not found ends the whole test, and the layouts after it are not
// looked at.
TEST_F(GameDialogLayouts, EachLayoutHoldsWhatItsDialogAddressesWithItsTexts) {
    StringTable* table = StringTable::Instance();
    // The temporary list lives until the loop ends, so the references into it stay valid.
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        engLayout layout;
        ASSERT_TRUE(layout.Load(c.name));
        for (const Addressed& a : c.objects) {
            SCOPED_TRACE(a.var);
            // A layout is itself a layout object, so with no place given the search starts at the
            // layout and covers the whole of it.
            engLayoutObject* within = a.within ? layout.FindObject(a.within) : &layout;
            ASSERT_NE(within, nullptr);
            engLayoutObject* object = within->FindByVar(a.var);
            EXPECT_TRUE(IsKind(object, a.kind));
            // A missing object has already been reported by the kind check. Going on with it would
            // only read through a null pointer.
            if (!a.row || !object) continue;
            auto* text = dynamic_cast<engLayoutText*>(object);
            // Only a text has a string id, so an entry that names a row must be of Kind::Text.
            // With another kind the test stops here.
            ASSERT_NE(text, nullptr);
            // Searching backwards from position 0 can match only at the very start, so the result
            // is 0 for a text that begins with the row and npos for all others. For the row "Size:
            // %1" the text "Map Size: %1" gives npos, where find would give 4.
            EXPECT_EQ(Narrow(table->GetText(text->GetStringId())).rfind(a.row, 0), 0u)
                << "row " << text->GetStringId() << ": " << Narrow(table->GetText(text->GetStringId()));
        }
        layout.Release();
    }
    // Comparing with an empty list, instead of asking whether the log is empty, makes a failure
    // print the problems themselves.
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

// "prev" and "next" are stepped by the name of the object they sit in.
TEST_F(GameDialogLayouts, TheSetUpsButtonsSitDirectlyInTheirOption) {
    engLayout layout;
    ASSERT_TRUE(layout.Load("choose_cusgame"));
    for (const char* option : {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty"}) {
        engLayoutObject* object = layout.FindObject(option);
        ASSERT_NE(object, nullptr) << option;
        // The test above asks only that a button is found from its option. Here the parent must be
        // the option itself, so a button wrapped in a further object inside "size" fails.
        for (const char* button : {"prev", "next"})
            EXPECT_EQ(object->FindByVar(button)->GetParent(), object) << option << " " << button;
    }
    // The game menu's panel slides in as the first object.
    engLayout menu;
    ASSERT_TRUE(menu.Load("ui_gamemenu"));
    ASSERT_NE(menu.GetRootObject(), nullptr);
    EXPECT_EQ(menu.GetRootObject()->GetPosition(), vec2<float>(0.0f, 0.0f));
    // Finding "quit" from the root shows that the first object is the panel holding the menu's
    // buttons, and not some other object placed before it.
    EXPECT_NE(menu.GetRootObject()->FindByVar("quit"), nullptr);
    layout.Release();
    menu.Release();
}

TEST_F(GameDialogLayouts, TheLayoutsAreKeptInTheWritersForm) {
    // The same list drives this check, so a layout added to Cases() is covered here too.
    for (const LayoutCase& c : Cases()) testsupport::ExpectLayoutInWritersForm(c.name, dir.path());
}

// Opened over the shipped archives, every picture, font and sound loads.
TEST_F(GameDialogLayouts, TheDialogsOpenWithEverythingTheyName) {
    new LevelConfig();
    Sounds::Instance()->startupSilence = 0.0f;
    {
        // The dialogs are all held open together, and their references end with this block. The
        // checks of the sound and the log come after it, so problems met while the dialogs are let
        // go count as well.
        Ref<CustomGameDialog> setUp(new CustomGameDialog());
        setUp->Open();
        Ref<MenuGameDialog> menu(new MenuGameDialog());
        menu->Open();
        EXPECT_TRUE(menu->IsShown());
        Ref<LoadingDialog> loading(new LoadingDialog());
        loading->Open();
        Ref<PortalPassingDialog> portal(new PortalPassingDialog());
        portal->Open();
        Ref<SignDialog> sign(new SignDialog());
        sign->Open();
        Ref<MultiplayerSettingsDialog> settings(new MultiplayerSettingsDialog());
        settings->Open();
        Ref<SelectLevelDialog> levels(new SelectLevelDialog());
        // The folder is set before the dialog opens, so the list has its place to read from by
        // then.
        levels->SetFolder(FileSystemHelper::Instance()->GetUserFolder() + L"levels");
        levels->Open();
        // The list needs one common pointer type, hence the casts to Dialog. The pointers own
        // nothing; the references above keep the dialogs alive through the loop.
        for (Dialog* dialog : {static_cast<Dialog*>(setUp.Get()), static_cast<Dialog*>(menu.Get()),
                               static_cast<Dialog*>(loading.Get()), static_cast<Dialog*>(portal.Get()),
                               static_cast<Dialog*>(sign.Get()), static_cast<Dialog*>(settings.Get()),
                               static_cast<Dialog*>(levels.Get())}) {
            SCOPED_TRACE(dialog->GetLayoutName());
            // One step of a tenth of a second runs the dialog's update too, so the log covers more
            // than the opening.
            dialog->Update(0.1f);
            ASSERT_TRUE(dialog->GetLayout()->IsValid());
            std::vector<std::string> names;
            // The list is new for each dialog, so names gathered from an earlier one cannot hide a
            // dialog that gives none.
            dialog->GetLayout()->CollectResources(names);
            // This shows only that the layout names something. Whether those things loaded is
            // judged by the problem log at the end.
            EXPECT_FALSE(names.empty());
        }
    }
    // The sound must be known to Sounds under its name, and its file must be found by the engine.
    // Either could be there without the other.
    ASSERT_NE(Sounds::Instance()->GetSound("window_appear"), nullptr);
    EXPECT_TRUE(g_Engine->FileExists(L"sounds/window_appear.ogg"));
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

TEST_F(GameDialogLayouts, TheTextKeysAndTemplatesTheDialogsReadAreThere) {
    // "NOT_FOUND" is taken as the answer for a key without a text. Each missing key is reported by
    // name and the loop goes on.
    for (const char* key : {"TechRodadTree", "TechSandbox", "TechTree", "GameNormal", "GamePermanentDeath", "VeryEasy",
                            "Easy", "Normal", "Hard", "VeryHard", "Nightmare", "TempCold", "TempHot", "TempNormal",
                            "TopoMountain", "TopoHills", "TopoPlain"})
        EXPECT_NE(LocalizeUtf8(key), "NOT_FOUND") << key;
    // Every template the set-up offers has its text, and every planet it
    // offers the vegetation of its name.
    const engXmlNode root = XmlLoader::Instance()->templates.root;
    for (const char* group : {"sizes", "humidity", "planets"}) {
        int count = 0;
        // The count rises in the loop's step, so an element left early by the continue below is
        // still counted. A group that yields no elements leaves it at 0 and fails the check after
        // the loop.
        for (engXmlNode e = root.FirstChildElement(group).FirstChildElement(); e; e = e.NextSiblingElement(), ++count) {
            std::string key;
            ASSERT_TRUE(e.GetAttribute("local", key)) << group << " " << e.GetName();
            EXPECT_NE(LocalizeUtf8(key.c_str()), "NOT_FOUND") << key;
            std::string planet, show;
            // Sizes and humidity end here, with their text checked. A planet goes on unless it
            // carries show="false"; one without the attribute counts as offered. A hidden planet
            // has still had its text checked above.
            if (std::string(group) != "planets" || (e.GetAttribute("show", show) && show == "false")) continue;
            ASSERT_TRUE(e.GetAttribute("name", planet));
            // The name becomes a path from the root: a planet named "x" needs the element
            // "vegetation/x".
            EXPECT_TRUE(root.FindElement(("vegetation/" + planet).c_str()).IsValid()) << planet;
        }
        // Hidden planets are counted too, so two planets with one of them hidden still pass.
        EXPECT_GE(count, 2) << group;
    }
    // Problems logged while the texts and templates were read fail the test even if every lookup
    // gave an answer.
    EXPECT_EQ(log->Problems(), std::vector<std::string>());
}

}  // namespace
