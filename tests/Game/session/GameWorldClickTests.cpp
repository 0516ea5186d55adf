// What a click on the world does, one rule at a time, and spells.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldFixtures.h"
#include "creatures/AIManager.h"
#include "creatures/Creature.h"
#include "data/Item.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/Biome1CrystalEntity.h"
#include "objects/ItemEntity.h"
#include "session/ActionMenu.h"
#include "session/Game.h"
#include "ui/FastPanelDialog.h"

namespace {

// A domestic animal whose wool the test sets; a target the pointer finds.
class TestSheep : public Creature {
public:
    TestSheep(const vec2<int>& at, bool wool) : Creature(HashStringBase<32>("sheep"), at, 0x4801), wool(wool) {
        position = vec2<float>(static_cast<float>(at.x) * 40.0f + 20.0f, static_cast<float>(at.y) * 40.0f + 20.0f);
        owned = 1;
        side = 2;
    }
    bool CanBeShorn() const override { return true; }
    bool IsReadyToShear() const override { return wool; }
    bool wool;
};

class OptionLobby : public Lobby {
public:
    int GetOptions() const override { return options; }
    int options = 0;
};

struct WorldClickTest : worldtest::WorldTest {
    WorldClickTest() {
        PutFile("data/items.xml",
                "<items><item name='light' properties='magic_light,use_mana=7.9'/>"
                "<item name='spark' properties='magic_explosion,use_mana=0.5'/>"
                "<item name='horn' properties='magic_horn,use_mana=10'/>"
                "<item name='forest' properties='magic_forest,use_mana=10'/>"
                "<item name='crystal' properties='biome1_crystal'/></items>");
        LoadTables("<resource name='shears' properties='scissors'/>"
                   "<resource name='stone' application='block' build='stone'/>"
                   "<resource name='light_scroll' application='creature' properties='magic,magic_item=magic_light,infinity_count'/>"
                   "<resource name='spark_scroll' application='creature' properties='magic,magic_item=magic_explosion,infinity_count'/>"
                   "<resource name='horn_scroll' application='creature' properties='magic,magic_item=magic_horn,infinity_count'/>"
                   "<resource name='forest_scroll' application='creature' properties='magic,magic_item=magic_forest,infinity_count'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        std::vector<std::string> rows(20, std::string(30, '.'));
        rows[18] = std::string(30, '#');
        rows[19] = std::string(30, 'B');
        rows[17][3] = 'D';
        rows[17][4] = 'd';
        Map(rows);
        ResourceType& stone = world->resources[static_cast<size_t>(Resource("stone"))];
        stone.buildBlockIndex = TypeIndex("stone");
        stone.buildBlockType = world->GetBlockType(stone.buildBlockIndex);
        game = new Game();
        game->world = world;
        CurrentWorld = world.Get();
        game->loading = false;
        game->mode = GameMode::Play;
        game->aiManager = AIManager::Instance();
        game->maxMana = 100.0f;
        world->UpdateViewport();
        world->scroll = vec2<float>();
        world->shopCell = vec2<int>(20, 10);
    }
    ~WorldClickTest() override {
        AIManager::ClearInstance();
        LobbyInstance::ClearInstance();
    }
    bool Click(int x, int y) { return game->OnWorldClick(x * 40 + 20, y * 40 + 20); }
    std::vector<int> MenuKinds() const {
        std::vector<int> out;
        if (game->actionMenu)
            for (const ActionMenuEntry& entry : game->actionMenu->entries) out.push_back(entry.kind);
        return out;
    }
    void Select(const char* resource) { game->hud->selectedResource = Resource(resource); }

    Game* game = nullptr;
};

TEST_F(WorldClickTest, ClicksWhilePausedOrPassingAPortalAreUsedAndDoNothing) {
    const struct {
        const char* name;
        bool paused;
        int mode;
    } cases[] = {{"paused", true, GameMode::Play}, {"portal passing", false, GameMode::PortalPassing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->paused = c.paused;
        game->mode = c.mode;
        EXPECT_TRUE(Click(3, 17));
        EXPECT_EQ(game->actionMenu.Get(), nullptr);
        EXPECT_TRUE(AIManager::Instance()->tasks.empty());
    }
}

TEST_F(WorldClickTest, ShearsAlreadyInUseLeaveTheShearEntryDisabled) {
    Ref<TestSheep> sheep = new TestSheep(vec2<int>(10, 17), true);
    const struct {
        const char* name;
        int shears, shearing;
        bool wool, enabled;
        const char* reason;
    } cases[] = {
        {"every pair in use", 2, 2, true, false, "NoToCutTool"},
        {"one pair free", 2, 1, true, true, ""},
        {"no wool yet", 5, 0, false, false, "AlreadyToCut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIManager* board = AIManager::Instance();
        board->tasks.clear();
        for (int i = 0; i < c.shearing + 1; ++i) {
            auto order = std::make_unique<CharTask>();
            order->kind = CharTask::KIND_SHEAR;
            order->taken = i < c.shearing;
            board->tasks.push_back(std::move(order));
        }
        world->resources[static_cast<size_t>(Resource("shears"))].stock = c.shears;
        sheep->wool = c.wool;
        EXPECT_TRUE(Click(10, 17));
        ASSERT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::TO_CUT, ActionMenuEntry::KILL}));
        const ActionMenuEntry& shear = game->actionMenu->entries[0];
        EXPECT_EQ(shear.enabled, c.enabled);
        EXPECT_EQ(shear.extra.empty(), c.enabled);
        EXPECT_EQ(shear.creature.Get(), sheep.Get());
    }
}

TEST_F(WorldClickTest, TheShopIsOfferedOnTheBlockCentredOneRowAboveIt) {
    // Blocks that offer digging around it, so that the shop makes a menu of
    // two entries and a cell without it runs its single entry at once.
    for (int y = 6; y <= 12; ++y)
        for (int x = 17; x <= 23; ++x) {
            world->CellAt(x, y)->fg = static_cast<int16_t>(TypeIndex("stone"));
            world->CellAt(x, y)->bg = static_cast<int16_t>(TypeIndex("back"));
        }
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            Click(20 + dx, 9 + dy);
            const std::vector<int> kinds = MenuKinds();
            const bool offered = std::find(kinds.begin(), kinds.end(), ActionMenuEntry::ENTER_SHOP) != kinds.end();
            EXPECT_EQ(offered, dx * dx + dy * dy <= 2) << dx << ", " << dy;
        }
    }
}

TEST_F(WorldClickTest, AClickOnADigOrderCancelsItAndASingleEntryRunsAtOnce) {
    AIManager* board = AIManager::Instance();
    // Dirt alone offers only digging: the order is placed at once.
    EXPECT_TRUE(Click(4, 17));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    ASSERT_NE(board->FindTaskAt(vec2<int>(4, 17), CharTask::KIND_DIG), nullptr);
    // A second click cancels it and opens nothing.
    EXPECT_TRUE(Click(4, 17));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    EXPECT_TRUE(board->tasks.empty());
    // A door offers to use and to dig it: a menu.
    EXPECT_TRUE(Click(3, 17));
    EXPECT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::USE, ActionMenuEntry::DIG}));
    EXPECT_TRUE(board->tasks.empty());
}

TEST_F(WorldClickTest, TheInGameEditorPlacesABlockAtOnceForOneUnit) {
    world->resources[static_cast<size_t>(Resource("stone"))].stock = 3;
    Select("stone");
    InGameEditorSwitch = true;
    EXPECT_TRUE(Click(6, 15));
    InGameEditorSwitch = false;
    // Built as it would be by the colony: into an empty cell as its back.
    EXPECT_TRUE(world->CellHoldsType(vec2<int>(6, 15), TypeIndex("stone")));
    EXPECT_EQ(world->GetResourceAmount(Resource("stone")), 2);
    EXPECT_TRUE(AIManager::Instance()->tasks.empty());
    // Without the editor the same click orders the block built.
    EXPECT_TRUE(Click(7, 15));
    EXPECT_FALSE(world->CellHoldsType(vec2<int>(7, 15), TypeIndex("stone")));
    ASSERT_EQ(AIManager::Instance()->tasks.size(), 1u);
    EXPECT_EQ(AIManager::Instance()->tasks[0]->kind, CharTask::KIND_BUILD);
}

// ---- Spells -------------------------------------------------------------------------

TEST_F(WorldClickTest, ASpellPaysItsCostInWholeMana) {
    const struct {
        const char* scroll;
        float manaAfter;
    } cases[] = {{"light_scroll", 93.0f}, {"spark_scroll", 100.0f}};
    int x = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        game->mana = 100.0f;
        game->CastSpell(vec2<int>(x++, 15), Resource(c.scroll));
        EXPECT_FLOAT_EQ(game->mana, c.manaAfter);
        EXPECT_EQ(game->lastRefusalHint, "");
    }
    // A light already on the cell is not cast again.
    game->mana = 100.0f;
    game->CastSpell(vec2<int>(5, 15), Resource("light_scroll"));
    EXPECT_FLOAT_EQ(game->mana, 100.0f);
}

TEST_F(WorldClickTest, ASpellFarFromHomeCostsMoreInANetworkGame) {
    auto* lobby = new OptionLobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    world->trackedCell = vec2<int>(10, 10);
    const vec2<int> beside(20, 10);
    const struct {
        const char* name;
        int multiplayer, options;
        float cost;
    } cases[] = {
        {"single play", 0, 0, 10.0f},
        {"network game", 1, 0, std::floor(10.0f * std::pow(2.0f, 0.9f))},
        {"network game, option 1", 1, 1, std::floor(10.0f * std::pow(2.0f, 0.36f))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->multiplayer = c.multiplayer;
        lobby->options = c.options;
        EXPECT_FLOAT_EQ(game->SpellCost(10.0f, beside), c.cost);
    }
    // A horn costs its plain value everywhere.
    game->multiplayer = 1;
    game->mana = 100.0f;
    game->CastSpell(beside, Resource("horn_scroll"));
    EXPECT_FLOAT_EQ(game->mana, 90.0f);
}

TEST_F(WorldClickTest, NoMagicWorksCloseToTheCrystalOrWithoutMana) {
    Ref<ItemEntity> crystal = new Biome1CrystalEntity(world->FindItem(HashStringBase<32>("crystal")));
    crystal->SetCell(10, 5);
    world->objects.push_back(crystal);
    const struct {
        const char* name;
        vec2<int> cell;
        float mana;
        const char* hint;
    } cases[] = {
        {"squared distance 45", {10 + 6, 5 + 3}, 100.0f, "NoMagic"},
        {"on the crystal", {10, 5}, 100.0f, "NoMagic"},
        {"squared distance 49", {10 + 7, 5}, 100.0f, ""},
        {"too little mana", {25, 5}, 5.0f, "NoMana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->lastRefusalHint.clear();
        game->mana = c.mana;
        game->CastSpell(c.cell, Resource("forest_scroll"));
        EXPECT_EQ(game->lastRefusalHint, c.hint);
        EXPECT_FLOAT_EQ(game->mana, *c.hint ? c.mana : c.mana - 10.0f);
    }
}

}  // namespace
