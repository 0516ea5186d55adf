// The crafting table of a storage dialog over a small layout written by the
// test, on a small World with its own resources and recipes: plain ones, two
// with the same layout, a station recipe, a spell, an elixir, a totem, food,
// a level-portal part and an item that cannot be taken apart.
#pragma once

#include <string>

#include "HintText.h"
#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutText.h"
#include "net/OnlineAchievements.h"
#include "quests/QuestsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Helper.h"
#include "session/Messager.h"
#include "session/NotifyManager.h"
#include "ui/InventoryDialog.h"
#include "ui/RodadTablePanel.h"
#include "world/nature/BlocksManager.h"

namespace rodadtest {

// Gives tests a storage dialog with a 3 by 3 crafting grid, built from layout text, resources and
// recipes kept here, so expected values do not depend on shipped data. The constructor puts all of
// these in place, starts a game and then makes the dialog, keeping plain pointers to its panel and
// layout. Tests set stock, lay units into the grid with Put, and read the outcome back through
// Object, Argument, Flag and Hint. The destructor takes the dialog down before it clears the
// singletons.
inline std::string CraftCell(int i) {
    const std::string name = "cell" + std::to_string(i);
    // The remainder gives the column and the quotient the row around the group's centre: cell 5
    // lands at 100|0, since 5 % 3 is 2 and 5 / 3 is 1. Cells 90 wide on a step of 100 stay 10
    // apart, so a click meets one cell.
    return "<obj class=\"button\" name=\"" + name + "\" var=\"" + name + "\" center=\"" +
           std::to_string(-100 + 100 * (i % 3)) + "|" + std::to_string(-100 + 100 * (i / 3)) +
           "\" size=\"90|90\" image0=\"gfx/slot\">"
           "<obj class=\"image\" name=\"table_icon\" var=\"table_icon\" center=\"0|0\" size=\"60|60\"/>"
           "<obj class=\"text\" name=\"inv_count\" var=\"inv_count\" text=\"%1\"/></obj>";
}

// The names and vars are what the dialog and the tests look objects up by, so renaming one here
// breaks that lookup. Each %1 is the argument a test reads with Argument.
inline std::string CraftLayout() {
    std::string xml =
        "<root size=\"1024|768\" var=\"ui_inventory\">"
        "<obj class=\"object\" name=\"rodad_group\" var=\"rodad_group\" center=\"300|300\" size=\"300|300\">";
    for (int i = 0; i < 9; ++i) xml += CraftCell(i);
    xml += "</obj><obj class=\"object\" name=\"qsign\" var=\"qsign\" center=\"300|300\" size=\"300|300\">";
    for (int i = 0; i < 9; ++i)
        xml += "<obj class=\"image\" name=\"q" + std::to_string(i) + "\" var=\"q" + std::to_string(i) +
               "\" center=\"0|0\" size=\"20|20\"/>";
    xml +=
        "</obj>"
        "<obj class=\"button\" name=\"apply_rodad\" var=\"apply_rodad\" center=\"700|300\" size=\"80|40\"/>"
        "<obj class=\"button\" name=\"rodad_result\" var=\"rodad_result\" center=\"700|420\" size=\"80|80\">"
        "<obj class=\"object\" name=\"build\" var=\"build\" center=\"30|-30\" size=\"20|20\" visible=\"0\">"
        "<obj class=\"text\" name=\"num\" var=\"num\" text=\"%1\"/></obj></obj>"
        "<obj class=\"image\" name=\"rodad_result_icon\" var=\"rodad_result_icon\" center=\"700|420\" "
        "size=\"60|60\"/>"
        "<obj class=\"text\" name=\"rodad_result_count\" var=\"rodad_result_count\" text=\"%1\"/>"
        "<obj class=\"text\" name=\"rodad_can_count\" var=\"rodad_can_count\" text=\"%1\"/>"
        "<obj class=\"text\" name=\"count_per_push\" var=\"count_per_push\" text=\"x%1\"/>"
        "<obj class=\"effect\" name=\"rodad_effect\" var=\"rodad_effect\" center=\"700|420\" size=\"80|80\" "
        "play=\"0\" effect=\"rodad_sparks\"/>"
        "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
        "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj>"
        "</root>";
    return xml;
}

// wood, rope, gem, chest_key and portal_biome have no recipe below, so they can serve as items
// that are not crafted. Recipes refer to resources by these names, so a resource has to be listed
// here for a recipe to use it.
inline const char* kCraftResources =
    "<resource name='wood' file='gfx/wood' application='halfstuff'/>"
    "<resource name='rope' file='gfx/rope' application='halfstuff'/>"
    "<resource name='gem' file='gfx/gem' application='minning' properties='infinity_count'/>"
    "<resource name='plank' file='gfx/plank' application='halfstuff'/>"
    "<resource name='beam' file='gfx/beam' application='halfstuff'/>"
    "<resource name='club' file='gfx/club' application='halfstuff'/>"
    "<resource name='hammer' file='gfx/hammer' application='halfstuff'/>"
    "<resource name='shine' file='gfx/shine' application='halfstuff'/>"
    "<resource name='fire_scroll' file='gfx/fire' application='creature' properties='magic'/>"
    "<resource name='potion' file='gfx/potion' application='halfstuff' properties='elixir'/>"
    "<resource name='idol' file='gfx/idol' application='furniture' properties='totem'/>"
    "<resource name='bread' file='gfx/bread' application='food'/>"
    "<resource name='ring' file='gfx/ring' application='halfstuff' properties='no_back_rodad'/>"
    "<resource name='stick' file='gfx/stick' application='halfstuff'/>"
    "<resource name='gate_part' file='gfx/gate' application='halfstuff'/>"
    "<resource name='brick' file='gfx/brick' application='halfstuff' properties='portal_block'/>"
    "<resource name='chest_key' file='gfx/key' application='halfstuff'/>"
    "<resource name='big_chest' file='gfx/chest' application='halfstuff'/>"
    "<resource name='warehouse_kit' file='gfx/kit' application='halfstuff'/>"
    "<resource name='portal_biome' file='gfx/biome' application='halfstuff'/>";

// Cells are numbered 1..9 row by row.
inline const char* kCraftRecipes =
    "<recipe name='plank' produce='plank=2' ingredients='wood-1,wood-2,wood-3'/>"
    "<recipe name='beam' produce='beam' ingredients='wood-1,wood-2,wood-3'/>"
    "<recipe name='club' produce='club' ingredients='wood-2,wood-5,rope-8'/>"
    "<recipe name='hammer' produce='hammer' ingredients='plank-1,rope-2' rodad_need='workbench' group='2'/>"
    "<recipe name='shine' produce='shine=4' ingredients='gem-5'/>"
    "<recipe name='fire_scroll' produce='fire_scroll' ingredients='gem-1,rope-2'/>"
    "<recipe name='potion' produce='potion' ingredients='rope-1,wood-2'/>"
    "<recipe name='idol' produce='idol' ingredients='wood-1,wood-2,rope-3'/>"
    "<recipe name='bread' produce='bread' ingredients='wood-4,wood-5'/>"
    "<recipe name='ring' produce='ring' ingredients='rope-4,rope-5'/>"
    "<recipe name='stick' produce='stick' ingredients='wood-9'/>"
    "<recipe name='gate_part' produce='gate_part' ingredients='rope-7,rope-8' rodad_need='level_portal'/>"
    "<recipe name='brick' produce='brick' ingredients='wood-7,rope-9'/>"
    "<recipe name='big_chest' produce='big_chest' "
    "ingredients='wood-1,wood-2,wood-3,wood-4,rope-5,wood-6,wood-7,wood-8,wood-9'/>"
    "<recipe name='warehouse_kit' produce='warehouse_kit' ingredients='gem-1,rope-3' rodad_need='upgrade_warehouse'/>";

class RodadTableTest : public worldtest::WorldTest {
protected:
    RodadTableTest() {
        OnlineAchievements::ClearState();
        LoadFixtureBlocks("<block name='bench' file='gfx/bench' through='true' properties='workbench,device'/>");
        LoadTables(kCraftResources, kCraftRecipes);
        for (Recipe& recipe : world->recipes) recipe.enabled = true;
        Map({"..........", "..........", "..........", "##########"});
        new BlocksManager();
        PutEffect("rodad_sparks");
        // The layout file must exist before the dialog is constructed, because its layout is
        // fetched right after that.
        PutFile("layouts/ui_inventory.xml", CraftLayout());
        // Each reason for a refusal gets its own text, so the hint tells which one applied. %1
        // takes the device name, as in Build a workbench first.
        engLocal::Instance()->strings[HashStringBase<32>("NeedToBuildDevice")] = L"Build a %1 first";
        engLocal::Instance()->strings[HashStringBase<32>("Workbench")] = L"workbench";
        engLocal::Instance()->strings[HashStringBase<32>("SpellAlreadyAvailable")] = L"spell known";
        engLocal::Instance()->strings[HashStringBase<32>("PortalNotFoundYet")] = L"no portal";
        engLocal::Instance()->strings[HashStringBase<32>("CantDo")] = L"cannot";
        game = StartPlaying();
        AIManager::Instance()->world = world.Get();
        LevelConfig::Instance()->header->techMode = TechSandbox;
        dialog = new InventoryDialog();
        panel = dialog->rodadPanel.Get();
        layout = dialog->GetLayout();
        // Marks every resource as gained before, so a first gain does not come into play in the
        // tests.
        for (ResourceType& resource : world->resources) resource.neverGained = false;
    }
    ~RodadTableTest() override {
        panel = nullptr;
        dialog.Reset();
        // PeekInstance may give null, hence the check. The requests are emptied first and the
        // singleton cleared after, and the world of the base class is still alive at this point.
        if (AIManager* board = AIManager::PeekInstance()) board->rodadRequests.clear();
        AIManager::ClearInstance();
        QuestsManager::ClearInstance();
        TimerManager::ClearInstance();
        NotifyManager::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
        OnlineAchievements::ClearState();
    }

    int R(const char* name) const { return Resource(name); }
    int Index(const char* recipe) { return RecipeNamed(recipe).index; }
    int Stock(const char* name) const { return world->resources[static_cast<size_t>(R(name))].stock; }
    // Writes the stock field straight, without World's ChangeResourceAmount, so nothing tied to a
    // gain runs.
    void SetStock(const char* name, int amount) { world->resources[static_cast<size_t>(R(name))].stock = amount; }
    // Units taken from the stock into the cells (0..8).
    void Put(const char* name, std::initializer_list<int> cells) {
        // SetCell draws on the stock, so the stock has to be set first. Cells count from 0 here
        // and from 1 in recipes: the club, wood-2,wood-5,rope-8, is wood in 1 and 4 and rope in 7.
        // The first refusal ends Put but not the calling test.
        for (const int cell : cells) ASSERT_TRUE(panel->SetCell(cell, R(name))) << name << " into " << cell;
    }
    // Sets the block type in the map cell and creates the matching BlocksManager object, so that
    // code looking at either finds the station. The type must be known from the constructor's
    // block table.
    void Station(const vec2<int>& at) {
        const int type = world->FindBlockTypeIndex(HashStringBase<32>("bench"));
        world->CellAt(at.x, at.y)->fg = static_cast<int16_t>(type);
        BlocksManager::Instance()->GetOrCreate(at, type, true);
    }
    int FilledCells() const {
        int n = 0;
        for (int cell = 0; cell < 9; ++cell) n += panel->GetCell(cell) != -1;
        return n;
    }
    // A missing object fails the test without stopping it and comes back as null, so callers have
    // to check before use.
    engLayoutObject* Object(const char* var) const {
        engLayoutObject* found = layout ? layout->FindObject(var) : nullptr;
        EXPECT_NE(found, nullptr) << var;
        return found;
    }
    std::string Argument(const char* var) const {
        // The cast gives null both for a missing object and for one that is not a text; the
        // question mark then stands out in the comparison.
        auto* text = dynamic_cast<engLayoutText*>(Object(var));
        return text ? testsupport::Narrow(text->GetArgument(1)) : "?";
    }
    // False also comes back for a missing object, but Object has then already failed the test.
    bool Flag(const char* var, int flag) const {
        engLayoutObject* object = Object(var);
        return object && object->GetFlag(flag);
    }
    static std::string Hint() { return testsupport::FirstHintText(); }

    Game* game = nullptr;
    Ref<InventoryDialog> dialog;
    // Borrowed from dialog, as is layout: neither may be used once dialog is reset.
    RodadTablePanel* panel = nullptr;
    engLayout* layout = nullptr;
};

}  // namespace rodadtest
