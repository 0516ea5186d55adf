// The in-game panel over a small layout written by the test: the nine slot
// buttons with their parts, and the indicator objects, over a small World
// with a few resources and two spells, a Game playing on it.
#pragma once

#include <string>

#include "PlacedWorker.h"
#include "TestSupport.h"
#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutButton.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutText.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/NotifyManager.h"
#include "ui/FastPanelDialog.h"

namespace paneltest {

// Slot button i: 50 x 50 around (100 + 60 i, 700), with its parts.
inline std::string SlotButton(int i) {
    // The name doubles as the var, from "b0" to "b8". The inner parts carry no index: ico1, tex1,
    // build and the others repeat in all nine buttons, so a test reaches them from their own
    // button through Part().
    const std::string name = "b" + std::to_string(i);
    return "<obj class=\"button\" name=\"" + name + "\" var=\"" + name + "\" center=\"" + std::to_string(100 + 60 * i) +
           "|700\" size=\"50|50\" image0=\"gfx/button\" checkable=\"1\">"
           "<obj class=\"image\" name=\"ico1\" var=\"ico1\" center=\"0|0\" "
           "size=\"40|40\"/>"
           "<obj class=\"text\" name=\"tex1\" var=\"tex1\"/>"
           "<obj class=\"object\" name=\"build\" var=\"build\" "
           "visible=\"0\"><obj class=\"text\" name=\"num\" var=\"num\"/></obj>"
           "<obj class=\"object\" name=\"infinity\" var=\"infinity\" "
           "visible=\"0\"/>"
           "<obj class=\"object\" name=\"m\" var=\"m\" visible=\"0\"><obj "
           "class=\"text\" name=\"c\" var=\"c\"/></obj>"
           "</obj>";
}

// These objects overlap at one place, since the tests find them by var. A test that cares about a
// position sets it first or lets the panel set it.
inline std::string Plain(const char* var, const char* cls = "object") {
    return "<obj class=\"" + std::string(cls) + "\" name=\"" + var + "\" var=\"" + var +
           "\" center=\"500|20\" size=\"20|20\"/>";
}

// A button with its new-item badge ("first_time" inside a holder).
inline std::string BadgeButton(const char* var) {
    // Both badge buttons use the inner vars "badge" and "first_time", so a count is looked up from
    // the outer button.
    return "<obj class=\"object\" name=\"" + std::string(var) + "\" var=\"" + var +
           "\" center=\"900|700\" size=\"60|60\"><obj class=\"object\" "
           "name=\"badge\" var=\"badge\" visible=\"0\">"
           "<obj class=\"text\" name=\"first_time\" "
           "var=\"first_time\"/></obj></obj>";
}

// A test of a further indicator needs its object added here. The class matters too: Argument() and
// BarValue() cast to text and bar, and give "?" or -1 for a plain object.
inline std::string PanelLayout() {
    std::string xml =
        "<root size=\"1024|768\" var=\"ui_game\">"
        "<obj class=\"object\" name=\"buttons\" var=\"buttons\" "
        "center=\"340|700\" size=\"540|60\">";
    for (int i = 0; i < 9; ++i) xml += SlotButton(i);
    xml += "</obj>";
    for (const char* text : {"money", "mana_count", "quest_count", "char_count", "char_count_biome", "all_count",
                             "wave_timer", "level", "char_timer", "char_timer_biome", "biome_timer"})
        xml += Plain(text, "text");
    for (const char* bar : {"wave_bar", "exp_bar", "biome_timer_bar"}) xml += Plain(bar, "bar");
    for (const char* object :
         {"population", "population_biome", "up_panel", "call_dwarf", "next", "prev", "exp_bar_fake", "level_up",
          "exp_up", "mana_up", "mana_timer", "wave_bar_eff", "rodad_tree", "biome_coop_icon", "biome_pvp_icon"})
        xml += Plain(object);
    // The gain objects start hidden, so a visible one proves that a gain was shown in that size.
    for (const char* gain : {"small_exp", "normal_exp", "big_exp"})
        xml += "<obj class=\"object\" name=\"" + std::string(gain) + "\" var=\"" + gain +
               "\" center=\"300|100\" size=\"20|20\" visible=\"0\"><obj "
               "class=\"text\" name=\"exp\" var=\"exp\"/></obj>";
    xml += BadgeButton("inventory") + BadgeButton("characters");
    return xml + "</root>";
}

class PanelTest : public worldtest::WorldTest {
protected:
    // The tables, items, map and layout file are in place before StartPlaying() and Open(), so the
    // game and its panel start on finished data.
    PanelTest() {
        PutFile("gfx/button.png", "png");
        PutFile("data/items.xml",
                "<items><item name='spark' properties='magic_explosion,use_mana=5'/>"
                "<item name='horn' properties='magic_horn,use_mana=10'/></items>");
        LoadTables(
            "<resource name='wood' file='gfx/wood'/>"
            "<resource name='gem' file='gfx/gem' properties='infinity_count'/>"
            "<resource name='coal' file='gfx/coal'/>"
            "<resource name='spark_scroll' file='gfx/spark' application='creature' "
            "properties='magic,magic_item=magic_explosion,infinity_count'/>"
            "<resource name='horn_scroll' file='gfx/horn' application='creature' "
            "properties='magic,magic_item=magic_horn,infinity_count'/>"
            "<resource name='money' properties='money'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // The single row of '#' lies directly after row 17, where AddWorker() puts its dwarves;
        // move one and the other has to follow.
        std::vector<std::string> rows(20, std::string(30, '.'));
        rows[18] = std::string(30, '#');
        Map(rows);
        PutFile("layouts/ui_game.xml", PanelLayout());
        game = StartPlaying();
        panel = game->hud.Get();
        panel->Open();
        layout = panel->GetLayout();
        layout->Update(0.0f);
    }
    // These singletons outlive the test object. Without the clearing, workers, quests, timers and
    // notices of one test would show up in the next one of the same process.
    ~PanelTest() override {
        AIManager::ClearInstance();
        QuestsManager::ClearInstance();
        TimerManager::ClearInstance();
        NotifyManager::ClearInstance();
    }

    // A missing var is recorded as a failure without ending the test, and null is returned.
    // Visible() dereferences the result, so the var has to exist in the layout.
    engLayoutObject* Object(const char* var) const {
        engLayoutObject* found = layout->FindObject(var);
        EXPECT_NE(found, nullptr) << var;
        return found;
    }
    bool Visible(const char* var) const { return Object(var)->GetFlag(engLayoutObject::FLAG_VISIBLE); }
    // "?" stands for a non-text object as well as for an argument not set yet, so a comparison
    // fails with a readable value instead of reading through null.
    static std::string Argument(engLayoutObject* text, int n) {
        auto* t = dynamic_cast<engLayoutText*>(text);
        return t && t->GetArgument(n) ? testsupport::Narrow(t->GetArgument(n)) : "?";
    }
    std::string Argument(const char* var, int n) const { return Argument(Object(var), n); }
    // -1 lies outside the fills from 0 to 1 that the tests expect, so an object of the wrong class
    // cannot pass for an empty bar.
    float BarValue(const char* var) const {
        auto* bar = dynamic_cast<engLayoutBar*>(Object(var));
        return bar ? bar->GetValue() : -1.0f;
    }
    // Inside the class this name hides the free SlotButton() that writes the XML; this one returns
    // the live button.
    engLayoutButton* SlotButton(int i) const { return panel->GetSlotButton(i); }
    engLayoutObject* Part(int i, const char* var) const { return SlotButton(i)->FindByVar(var); }
    // The centre of slot button i on the screen, as the layout placed it.
    vec2<int> ButtonPoint(int i) const {
        const vec2<float> at = panel->GetSlotChild(i)->GetWorldPosition();
        return vec2<int>(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // Changes the stock without telling the panel, so the test chooses when, and through which
    // call, the change arrives.
    void Stock(const char* name, int amount) { world->resources[static_cast<size_t>(Resource(name))].stock = amount; }
    // A living dwarf on the roster.
    void AddWorker(uint32_t id) {
        // The id picks the column: id 1 stands at (3, 17) and id 2 at (4, 17), so dwarves with
        // different ids do not share a cell.
        AIManager::Instance()->workers.push_back(
            Ref<Worker>(new testsupport::PlacedWorker(id, {2 + static_cast<int>(id), 17})));
    }

    // Borrowed pointers: the panel comes from the game's hud and the layout from the panel, so
    // nothing here is deleted by the fixture.
    Game* game = nullptr;
    FastPanelDialog* panel = nullptr;
    engLayout* layout = nullptr;
};

}  // namespace paneltest
