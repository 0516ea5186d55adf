// What a click on the world does, one rule at a time, and spells.
#include <gtest/gtest.h>

#include <cmath>

#include "HintText.h"
#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/Farms.h"
#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/engLocal.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutText.h"
#include "monsters/MonstersManager.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/AnimalTrapEntity.h"
#include "objects/Biome1CrystalEntity.h"
#include "objects/FlyAwayer.h"
#include "objects/ItemEntity.h"
#include "objects/MFireball.h"
#include "objects/MIceArrow.h"
#include "objects/ParcelEntity.h"
#include "objects/PyramidSpawnerEntity.h"
#include "objects/SignEntity.h"
#include "session/ActionMenu.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "ui/RecruitDialog.h"
#include "ui/SignDialog.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"
#include "PlacedWorker.h"

namespace {

// A domestic animal whose wool the test sets; a target the pointer finds.
class TestSheep : public Creature {
public:
    // The position is set by hand to the centre of the cell, with cells 40 units wide. Cell (10,
    // 17) gives (420, 700), the very point Click(10, 17) passes on, so a click on the sheep's cell
    // lands in the middle of the sheep.
    TestSheep(const vec2<int>& at, bool wool) : Creature(HashStringBase<32>("sheep"), at, 0x4801), wool(wool) {
        position = vec2<float>(static_cast<float>(at.x) * 40.0f + 20.0f, static_cast<float>(at.y) * 40.0f + 20.0f);
        owned = 1;
    }
    // Fixed to true so that the shear entry is offered whether or not there is wool;
    // IsReadyToShear then decides whether that entry can be used. The test relies on this split to
    // see a disabled entry rather than a missing one.
    bool CanBeShorn() const override { return true; }
    bool IsReadyToShear() const override { return wool; }
    bool wool;
};

// A wild creature of the given kind, standing on its cell.
class TestAnimal : public Creature {
public:
    TestAnimal(const vec2<int>& at, int kind) : Creature(HashStringBase<32>("animal"), at, kind) {
        position = vec2<float>(static_cast<float>(at.x) * 40.0f + 20.0f, static_cast<float>(at.y) * 40.0f + 20.0f);
    }
};

// A dwarf whose body fills its cell, so the pointer finds it.
class ClickDwarf : public testsupport::PlacedWorker {
public:
    // The base class is given the cell, but the pointer is tested against the position, so that is
    // moved to the cell's centre as well. The box below is taken from the position at the moment
    // it is asked for and follows the dwarf if it moves.
    explicit ClickDwarf(const vec2<int>& at) : PlacedWorker(77, at) {
        position = vec2<float>(static_cast<float>(at.x) * 40.0f + 20.0f, static_cast<float>(at.y) * 40.0f + 20.0f);
    }
    BBox GetBoundingBox() override { return BBox(position, vec2<float>(40.0f, 40.0f)); }
};

// Remembers the messages it receives.
class MessageLog : public ItemEntity {
public:
    using ItemEntity::ItemEntity;
    // An integer message is logged with its value, with -1 as the fallback handed to GetInt. A
    // message of another kind is logged as -2, so a payload of the wrong kind shows up as a
    // mismatch instead of being dropped.
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        received.emplace_back(key, value.kind == EntityMessage::KIND_INT ? value.GetInt(-1) : -2);
    }
    std::vector<std::pair<std::string, int>> received;
};

// Builds one small world with its tables, map and running game for each test. Tests set state
// directly on the world, the game or the HUD, act through Click or CastSpell, and read the outcome
// back from the menu, the order board, the mana and the hint bubble.
struct WorldClickTest : worldtest::WorldTest {
    // The order matters: a file is put in place before it is loaded, the blocks are loaded before
    // their indexes are looked up, and the HUD layout and the texts are ready before the game
    // starts.
    WorldClickTest() {
        // The costs 7.9 and 0.5 are fractional on purpose, so that the spell tests can tell the
        // mana paid from the amount shown. The other spells cost whole numbers.
        PutFile("data/items.xml",
                "<items><item name='light' properties='magic_light,use_mana=7.9'/>"
                "<item name='spark' properties='magic_explosion,use_mana=0.5'/>"
                "<item name='horn' properties='magic_horn,use_mana=10'/>"
                "<item name='forest' properties='magic_forest,use_mana=10'/>"
                "<item name='crystal' properties='biome1_crystal'/>"
                "<item name='fire' properties='magic_fireball,use_mana=5'/>"
                "<item name='ice' properties='magic_icearrow,use_mana=5'/>"
                "<item name='rain' properties='magic_rain,use_mana=5'/>"
                "<item name='parcel' properties='parcel'/>"
                "<item name='sign' properties='sign'/>"
                "<item name='goblin_horn' properties='goblin_horn'/>"
                "<item name='altar' properties='god_altar'/></items>");
        // Each scroll's magic_item names the property carried by one of the items above, which is
        // how a scroll leads to its spell and cost. No test gives the scrolls any stock.
        LoadTables("<resource name='shears' properties='scissors'/>"
                   "<resource name='stone' application='block' build='stone'/>"
                   "<resource name='light_scroll' application='creature' properties='magic,magic_item=magic_light,infinity_count'/>"
                   "<resource name='spark_scroll' application='creature' properties='magic,magic_item=magic_explosion,infinity_count'/>"
                   "<resource name='horn_scroll' application='creature' properties='magic,magic_item=magic_horn,infinity_count'/>"
                   "<resource name='forest_scroll' application='creature' properties='magic,magic_item=magic_forest,infinity_count'/>"
                   "<resource name='fire_scroll' application='creature' properties='magic,magic_item=magic_fireball,infinity_count'/>"
                   "<resource name='ice_scroll' application='creature' properties='magic,magic_item=magic_icearrow,infinity_count'/>"
                   "<resource name='rain_scroll' application='creature' properties='magic,magic_item=magic_rain,infinity_count'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // The map is 30 columns by 20 rows, empty down to row 17. Rows 18 and 19 are the ground,
        // and on top of it stand a door at (3, 17) and a block of dirt at (4, 17), which many
        // tests click.
        std::vector<std::string> rows(20, std::string(30, '.'));
        rows[18] = std::string(30, '#');
        rows[19] = std::string(30, 'B');
        rows[17][3] = 'D';
        rows[17][4] = 'd';
        Map(rows);
        // The stone resource is tied to its block by hand, index first and then the type looked up
        // from it. Tests that place or order stone depend on both, and they can be found only
        // after the blocks are loaded.
        ResourceType& stone = world->resources[static_cast<size_t>(Resource("stone"))];
        stone.buildBlockIndex = TypeIndex("stone");
        stone.buildBlockType = world->GetBlockType(stone.buildBlockIndex);
        // The HUD's hint bubble, and the texts of the refusals.
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        // The texts are stored under the hash of their key. Each one repeats its own key, so a
        // test that reads the bubble can tell which refusal was given.
        for (const char* key : {"NoMagic", "NoMana", "NoMagicPyramide"})
            engLocal::Instance()->strings[HashStringBase<32>(key)] = testsupport::Wide(std::string("text of ") + key);
        game = StartPlaying();
        game->maxMana = 100.0f;
        // This offers the shop around (20, 9). The clicks of the other tests stay well away from
        // there; a new test that clicks nearby would get an additional menu entry.
        world->shopCell = vec2<int>(20, 10);
    }
    // These singletons would outlive the test and carry orders, hints or weather into the next
    // one. The body runs before the base fixture is destroyed, so they are released while its
    // members still exist. The farm and monster managers are cleared by the tests that use them.
    ~WorldClickTest() override {
        Weather::ClearInstance();
        AIManager::ClearInstance();
        LobbyInstance::ClearInstance();
        Helper::ClearInstance();
        EventsManager::ClearInstance();
        engLocal::ClearInstance();
    }
    // Turns a cell into the world point at its centre: Click(3, 17) passes (140, 700). The result
    // tells whether the game used the click.
    bool Click(int x, int y) { return game->OnWorldClick(x * 40 + 20, y * 40 + 20); }
    // Keeps the order of the entries, which the tests compare too. An empty result stands for no
    // open menu as well as for a menu without entries, so a test that must tell these apart looks
    // at actionMenu itself.
    std::vector<int> MenuKinds() const {
        std::vector<int> out;
        if (game->actionMenu)
            for (const ActionMenuEntry& entry : game->actionMenu->entries) out.push_back(entry.kind);
        return out;
    }
    // Sets the HUD's armed resource directly, without going through the panel and without looking
    // at the stock.
    void Select(const char* resource) { game->hud->armed = Resource(resource); }
    // The refusal bubble's text, "" while none is shown.
    std::string Hint() const { return testsupport::FirstHintText(); }

    Game* game = nullptr;
};

TEST_F(WorldClickTest, ClicksWhilePausedOrPassingAPortalAreUsedAndDoNothing) {
    // Each case switches on one condition and leaves the other off, so either must be enough by
    // itself. The clicked cell holds the door, which would otherwise open a menu, so an absent
    // menu shows that the click was stopped early.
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
        EXPECT_TRUE(AIManager::Instance()->orders.empty());
    }
}

TEST_F(WorldClickTest, ShearsAlreadyInUseLeaveTheShearEntryDisabled) {
    Ref<TestSheep> sheep = new TestSheep(vec2<int>(10, 17), true);
    // The cases separate the two reasons for refusing. The first has wool but both pairs are held;
    // the last has five free pairs and no wool.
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
        board->orders.clear();
        // One order more than the number in use is made, and the last has no worker. With two
        // pairs and one held there are two shear orders, yet the entry must stay enabled, so an
        // order nobody has taken must not count. The worker pointer is merely a non-null mark and
        // must not be followed.
        for (int i = 0; i < c.shearing + 1; ++i) {
            Ref<CharTask> order(new CharTask(0, 0, CharTask::KIND_SHEAR));
            // Held by somebody: only whether it is counts.
            if (i < c.shearing) order->worker = reinterpret_cast<Worker*>(order.Get());
            board->orders.push_back(order);
        }
        world->resources[static_cast<size_t>(Resource("shears"))].stock = c.shears;
        sheep->wool = c.wool;
        EXPECT_TRUE(Click(10, 17));
        // Asserted rather than expected, because the next line reads the first entry and needs it
        // to be the shearing one.
        ASSERT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::TO_CUT, ActionMenuEntry::KILL}));
        const ActionMenuEntry& shear = game->actionMenu->entries[0];
        EXPECT_EQ(shear.enabled, c.enabled);
        // The entry carries an extra text exactly when it is disabled, namely the reason for the
        // refusal.
        EXPECT_EQ(shear.extra.empty(), c.enabled);
        EXPECT_EQ(shear.creature.Get(), sheep.Get());
    }
}

TEST_F(WorldClickTest, TheShopIsOfferedOnTheBlockCentredOneRowAboveIt) {
    // Blocks that offer digging around it, so that the shop makes a menu of
    // two entries and a cell without it runs its single entry at once.
    for (int y = 6; y <= 12; ++y)
        for (int x = 17; x <= 23; ++x) {
            // The stone covers columns 17 to 23 and rows 6 to 12, one cell more on each side than
            // the 5 by 5 cells clicked below, so the clicked cells at the edge have the same
            // surroundings as the inner ones.
            world->CellAt(x, y)->fg = static_cast<int16_t>(TypeIndex("stone"));
            world->CellAt(x, y)->bg = static_cast<int16_t>(TypeIndex("back"));
        }
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            Click(20 + dx, 9 + dy);
            const std::vector<int> kinds = MenuKinds();
            const bool offered = std::find(kinds.begin(), kinds.end(), ActionMenuEntry::ENTER_SHOP) != kinds.end();
            // With offsets from -2 to 2 this picks the 3 by 3 block around (20, 9): a corner such
            // as (1, 1) gives 2 and is offered, while (2, 0) gives 4 and is not. The menu of an
            // earlier click must not linger either, or the next cell would seem to offer the shop.
            EXPECT_EQ(offered, dx * dx + dy * dy <= 2) << dx << ", " << dy;
        }
    }
}

TEST_F(WorldClickTest, AClickOnADigOrderCancelsItAndASingleEntryRunsAtOnce) {
    AIManager* board = AIManager::Instance();
    // Dirt alone offers only digging: the order is placed at once.
    EXPECT_TRUE(Click(4, 17));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    // Looking the order up by cell and kind shows that digging was ordered right there, not just
    // that some order exists.
    ASSERT_NE(board->FindTaskAt(vec2<int>(4, 17), CharTask::KIND_DIG), nullptr);
    // A second click cancels it and opens nothing.
    EXPECT_TRUE(Click(4, 17));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    EXPECT_TRUE(board->orders.empty());
    // A door offers to use and to dig it: a menu.
    EXPECT_TRUE(Click(3, 17));
    EXPECT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::USE, ActionMenuEntry::DIG}));
    // Opening a menu orders nothing yet; an order waits until an entry is chosen.
    EXPECT_TRUE(board->orders.empty());
}

TEST_F(WorldClickTest, TheInGameEditorPlacesABlockAtOnceForOneUnit) {
    world->resources[static_cast<size_t>(Resource("stone"))].stock = 3;
    Select("stone");
    // This switch is global, so it is turned off right after the click. Left on, it would change
    // the second half of this test and the tests that follow.
    InGameEditorSwitch = true;
    EXPECT_TRUE(Click(6, 15));
    InGameEditorSwitch = false;
    // Built as it would be by the colony: into an empty cell as its back.
    EXPECT_TRUE(world->CellHoldsType(vec2<int>(6, 15), TypeIndex("stone")));
    EXPECT_EQ(world->GetResourceAmount(Resource("stone")), 2);
    EXPECT_TRUE(AIManager::Instance()->orders.empty());
    // Without the editor the same click orders the block built.
    EXPECT_TRUE(Click(7, 15));
    // An order leaves the cell as it is until a dwarf has done the work, and nobody works in this
    // test.
    EXPECT_FALSE(world->CellHoldsType(vec2<int>(7, 15), TypeIndex("stone")));
    ASSERT_EQ(AIManager::Instance()->orders.size(), 1u);
    EXPECT_EQ(AIManager::Instance()->orders[0]->kind, CharTask::KIND_BUILD);
}

TEST_F(WorldClickTest, AParcelOpensOnceAndItsNoticesLeaveThePanel) {
    Ref<EventsManager> events(new EventsManager(nullptr));
    auto* parcel = dynamic_cast<ParcelEntity*>(
        world->CreateEntity(world->FindItemWithProperty(PROPERTY_PARCEL), vec2<int>(8, 17)));
    ASSERT_NE(parcel, nullptr);
    parcel->content = Resource("stone");
    // One notice belongs to the parcel and the other is a battle elsewhere. Opening the parcel
    // must take away the first and leave the second, so clearing the whole list would fail the
    // test.
    events->AddEvent(new PackageEvent(parcel));
    events->AddEvent(new InfoEvent(INFO_EVENT_BATTLE, vec2<int>(2, 2)));

    EXPECT_TRUE(Click(8, 17));
    EXPECT_TRUE(parcel->removed);
    ASSERT_EQ(world->dynamicObjects.size(), 1u);
    const DynamicEntity& content = *world->dynamicObjects[0];
    EXPECT_EQ(content.resourceIndex, Resource("stone"));
    EXPECT_TRUE(content.fromParcel);
    EXPECT_TRUE(content.known) << "a dwarf may fetch it at once";
    // The content appears at the centre of the parcel's cell: 8 * 40 + 20 = 340 across and 17 * 40
    // + 20 = 700 down.
    EXPECT_EQ(content.position, vec2<float>(8 * 40 + 20, 17 * 40 + 20));
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0]->kind, INFO_EVENT_BATTLE);
    EXPECT_EQ(game->actionMenu.Get(), nullptr);

    Click(8, 17);
    EXPECT_EQ(world->dynamicObjects.size(), 1u) << "an opened parcel gives nothing more";
}

TEST_F(WorldClickTest, ABackWallOfTheFrontsBorderFamilyHasNoEntryOfItsOwn) {
    // The border name and the block name together make the type middle_leftgate, the gate's edge
    // piece. That is what ties the front to its family.
    LoadFixtureBlocks("<block name='gate'><border><block name='middle_left'/></border></block>");
    // Both symbols have the same front and differ only in the back wall: G has the gate itself
    // behind it, W an unrelated back. Any difference between the two menus therefore comes from
    // the back.
    legend['G'] = worldtest::MapSymbol{"middle_leftgate", "gate", 0, 0};
    legend['W'] = worldtest::MapSymbol{"middle_leftgate", "back", 0, 0};
    std::vector<std::string> rows(20, std::string(30, '.'));
    rows[18] = std::string(30, '#');
    rows[17][3] = 'G';
    rows[17][5] = 'W';
    Map(rows);
    // All three types get the same resource, so the cells do not differ in what their blocks
    // yield.
    for (const char* type : {"middle_leftgate", "gate", "back"})
        world->GetBlockType(TypeIndex(type))->primaryResourceIndex = Resource("stone");

    EXPECT_TRUE(Click(5, 17));
    EXPECT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::REMOVE_FRONT, ActionMenuEntry::REMOVE_BACK}));
    // The gate's own back: the front's entry alone, carried out at once.
    EXPECT_TRUE(Click(3, 17));
    EXPECT_EQ(MenuKinds(), std::vector<int>{});
    // The click on W opened a menu and ordered nothing, so the single order counted here comes
    // from the gate.
    EXPECT_EQ(AIManager::Instance()->orders.size(), 1u);
}

// ---- Spells -------------------------------------------------------------------------

TEST_F(WorldClickTest, ASpellPaysItsCostInWholeMana) {
    // The amount rises beside the cell, rounded; a cost of 0.5 shows none.
    const struct {
        // The cost is cut down to whole mana while the text rounds it: 7.9 takes 7 and leaves 93,
        // yet shows 8. A cost of 0.5 takes nothing, so the mana stays at 100.
        const char* scroll;
        float manaAfter;
        const wchar_t* shown;
    } cases[] = {{"light_scroll", 93.0f, L"- 8"}, {"spark_scroll", 100.0f, nullptr}, {"horn_scroll", 90.0f, L"- 10"}};
    int x = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        game->mana = 100.0f;
        world->flyAwayers.clear();
        // Each spell gets a cell of its own, columns 5, 6 and 7. The light therefore stays alone
        // on (5, 15), which the recast at the end of the test relies on.
        const vec2<int> cell(x++, 15);
        game->CastSpell(cell, Resource(c.scroll));
        EXPECT_FLOAT_EQ(game->mana, c.manaAfter);
        EXPECT_EQ(Hint(), "");
        if (!c.shown) {
            EXPECT_TRUE(world->flyAwayers.empty());
            continue;
        }
        ASSERT_EQ(world->flyAwayers.size(), 1u);
        const FlyAwayer& text = *world->flyAwayers[0];
        EXPECT_EQ(text.text, c.shown);
        // The text starts half a cell to the right of the cell's centre. For cell (5, 15) the
        // centre is (220, 620) and the text stands at (240, 620).
        EXPECT_EQ(text.Entity::position, vec2<float>(cell.x * 40.0f + 20.0f + 20.0f, cell.y * 40.0f + 20.0f));
        EXPECT_FALSE(text.AnimationContainer::animations.empty()) << "started";
    }

    // A light already on the cell is not cast again.
    game->mana = 100.0f;
    // The mana is filled up again first, so an unchanged 100 proves that the refused spell was not
    // paid for.
    game->CastSpell(vec2<int>(5, 15), Resource("light_scroll"));
    EXPECT_FLOAT_EQ(game->mana, 100.0f);
}

TEST_F(WorldClickTest, ASpellFarFromHomeCostsMoreInANetworkGame) {
    // The bare pointer is kept so that the cases can change the lobby's option after it has been
    // handed to the instance, which the fixture clears at the end.
    auto* lobby = new Lobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    // The tracked cell lies ten columns from the cell the spell is aimed at. The surcharge checked
    // below belongs to this distance, so moving either cell changes the expected costs.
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
        lobby->gameModeChoice = c.options;
        EXPECT_FLOAT_EQ(game->SpellCost(10.0f, beside), c.cost);
    }
    // A horn costs its plain value everywhere.
    game->multiplayer = 1;
    game->mana = 100.0f;
    // The lobby still has option 1 from the last case, under which SpellCost gives 12 for this
    // cell. The horn takes 10 all the same, so its spell does not use the surcharge.
    game->CastSpell(beside, Resource("horn_scroll"));
    EXPECT_FLOAT_EQ(game->mana, 90.0f);
}

TEST_F(WorldClickTest, NoMagicWorksCloseToTheCrystalOrWithoutMana) {
    Ref<ItemEntity> crystal = new Biome1CrystalEntity(world->FindItem(HashStringBase<32>("crystal")));
    crystal->SetCell(10, 5);
    world->objects.push_back(crystal);
    // The crystal's reach ends between the squared distances 45 and 49: 6 * 6 + 3 * 3 = 45 is
    // refused and 7 * 7 = 49 is allowed. The last cell is 15 columns away, so there the lack of
    // mana is the sole reason to refuse. An empty hint means the spell is cast.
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
        // Drops the bubble of the case before, which Hint would otherwise still find. It also
        // makes the front item below the one from this cast.
        Helper::ClearInstance();
        game->mana = c.mana;
        game->CastSpell(c.cell, Resource("horn_scroll"));
        EXPECT_EQ(Hint(), *c.hint ? std::string("text of ") + c.hint : "");
        // A refused spell leaves the mana untouched; the one that goes through pays the horn's 10.
        EXPECT_FLOAT_EQ(game->mana, *c.hint ? c.mana : c.mana - 10.0f);
        if (!*c.hint) continue;
        // Over the cell's centre in the world, for 3 s.
        const HelpItem& bubble = *Helper::Instance()->items.front();
        EXPECT_EQ(bubble.anchor, HelpItem::ANCHOR_WORLD);
        EXPECT_EQ(bubble.position, vec2<float>(c.cell.x * 40.0f + 20.0f, c.cell.y * 40.0f + 20.0f));
        EXPECT_FLOAT_EQ(bubble.life, 3.0f);
    }
}

TEST_F(WorldClickTest, FireballsAndIceArrowsAreLaunchedAtTheCell) {
    const char* const scrolls[] = {"fire_scroll", "ice_scroll"};
    int x = 5;
    for (const char* scroll : scrolls) {
        SCOPED_TRACE(scroll);
        game->mana = 100.0f;
        const vec2<int> cell(x++, 15);
        game->CastSpell(cell, Resource(scroll));
        // The spell just cast is taken from the end of the object list, so this depends on a cast
        // appending its missile last. The cast to the shared base lets both kinds go through the
        // same checks.
        auto* spell = dynamic_cast<MFlyMagicBase*>(world->objects.back().Get());
        ASSERT_NE(spell, nullptr);
        const float b = static_cast<float>(world->blockSize);
        EXPECT_FLOAT_EQ(spell->flightTime, MFlyMagicBase::SCREEN_FLIGHT_TIME);
        EXPECT_EQ(spell->target, vec2<float>(cell.x * b + b / 2, cell.y * b + b / 2));
        EXPECT_FLOAT_EQ(spell->power, 1.0f);
        EXPECT_FLOAT_EQ(game->mana, 95.0f);
    }
    // The scrolls are cast in the order fire, then ice, and each adds one object, so the fireball
    // is second from the end.
    EXPECT_NE(dynamic_cast<MFireball*>(world->objects[world->objects.size() - 2].Get()), nullptr);
    EXPECT_NE(dynamic_cast<MIceArrow*>(world->objects.back().Get()), nullptr);
}

TEST_F(WorldClickTest, TheRainSpellThundersOnlyWhileNoRainFalls) {
    // The test hands the weather to nobody; the spell reaches it as the current instance, and the
    // fixture's destructor clears it.
    Weather* weather = new Weather();
    game->mana = 100.0f;
    game->CastSpell(vec2<int>(7, 15), Resource("rain_scroll"));
    EXPECT_FLOAT_EQ(game->mana, 95.0f);
    EXPECT_TRUE(weather->forced);
    EXPECT_EQ(weather->strength, 2);
    EXPECT_FLOAT_EQ(weather->bandCentre, 7.0f * 40.0f + 20.0f) << "over the cell's centre";

    // Nothing advances the weather in this test, so the rain is added by hand. With a rain field
    // present the second cast must do nothing, and the mana stays at the 95 left by the first.
    weather->fields.push_back(Ref<Precipitation>(new Rain(1200.0f, 0.1f)));
    game->CastSpell(vec2<int>(8, 15), Resource("rain_scroll"));
    EXPECT_FLOAT_EQ(game->mana, 95.0f) << "not cast, not paid";
}

}  // namespace

namespace {

TEST_F(WorldClickTest, TheSignButtonPutsUpASignAndASignOnTheCellOpensForWriting) {
    // Stone is armed together with the sign button, so that the test shows which one wins: the
    // sign goes up and no stone is ordered.
    Select("stone");
    game->hud->placing = true;
    EXPECT_TRUE(Click(12, 17));
    // One press of the button is good for one sign; the flag is gone after the click.
    EXPECT_FALSE(game->hud->placing);
    auto* sign = dynamic_cast<SignEntity*>(world->FindEntityWithProperty(PROPERTY_SIGN));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->GetCell(), vec2<int>(12, 17));
    EXPECT_EQ(sign->text, L" ");
    EXPECT_EQ(game->mode, GameMode::Sign);
    ASSERT_NE(game->signDialog.Get(), nullptr);
    EXPECT_EQ(game->signDialog->sign.Get(), sign);
    EXPECT_TRUE(AIManager::Instance()->orders.empty()) << "the stone is not ordered there";

    // Back in play, a click on the sign opens it again and places nothing.
    game->signDialog.Reset();
    // Mode and pause are put back by hand, because a click in a paused game does nothing.
    game->mode = GameMode::Play;
    game->paused = false;
    EXPECT_TRUE(Click(12, 17));
    EXPECT_EQ(game->mode, GameMode::Sign);
    ASSERT_NE(game->signDialog.Get(), nullptr);
    EXPECT_EQ(game->signDialog->sign.Get(), sign);
    EXPECT_TRUE(AIManager::Instance()->orders.empty());
}

TEST_F(WorldClickTest, TheGoblinHornCallsTheRecruitsAndTheClickGoesOn) {
    // The horn is put on the door's cell on purpose. The door has two entries, so if the click
    // really goes on it leaves a menu open that can be checked.
    ASSERT_NE(world->CreateEntity(world->FindItemWithProperty(PROPERTY_GOBLIN_HORN), vec2<int>(3, 17)), nullptr);
    EXPECT_TRUE(Click(3, 17));
    EXPECT_EQ(game->mode, GameMode::Recruit);
    EXPECT_NE(game->recruitDialog.Get(), nullptr);
    // The door under the horn still offers its entries.
    EXPECT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::USE, ActionMenuEntry::DIG}));
}

TEST_F(WorldClickTest, TheGodAltarTakesTheSelectedResourceOnlyWhileThereIsStock) {
    // A logging object takes the altar's place. It is built from the item with the altar's
    // property, so the click treats it as the altar while the messages can be read back.
    Ref<MessageLog> altar = new MessageLog(world->FindItemWithProperty(PROPERTY_GOD_ALTAR));
    altar->SetCell(9, 17);
    world->objects.push_back(altar);
    Select("stone");
    world->resources[static_cast<size_t>(Resource("stone"))].stock = 0;
    Click(9, 17);
    EXPECT_TRUE(altar->received.empty());
    // Without stock the altar lets the click pass, and the armed stone may then be ordered here.
    // The board is emptied so that the last check concerns the offering alone.
    AIManager::Instance()->orders.clear();

    world->resources[static_cast<size_t>(Resource("stone"))].stock = 2;
    EXPECT_TRUE(Click(9, 17));
    ASSERT_EQ(altar->received.size(), 1u);
    // The message carries the index of the resource, not an amount.
    EXPECT_EQ(altar->received[0], std::make_pair(std::string("add_res"), Resource("stone")));
    EXPECT_TRUE(AIManager::Instance()->orders.empty()) << "an offering orders nothing";
}

TEST_F(WorldClickTest, AWildAnimalShutInATrapMayBeKilledThere) {
    // The menu also offers digging the dirt and the trap's own entries.
    Ref<TestAnimal> fox = new TestAnimal(vec2<int>(4, 17), 0x4802);
    Ref<AnimalTrapEntity> trap = new AnimalTrapEntity(nullptr);
    trap->SetCell(4, 17);
    // The trap counts only when it is fully closed and holds this very animal, recognised by its
    // id. Each of the other two cases breaks one of these conditions; the id plus one stands for a
    // different captive.
    const struct {
        const char* name;
        int state;
        uint32_t captive;
        bool menu;
    } cases[] = {
        {"closed over it", AnimalTrapEntity::STATE_CLOSED, fox->id, true},
        {"closed over another", AnimalTrapEntity::STATE_CLOSED, fox->id + 1, false},
        {"still closing", AnimalTrapEntity::STATE_CLOSING, fox->id, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trap->state = c.state;
        trap->ownerIdentifier = c.captive;
        // The click may set this mark, so it is cleared before each case; otherwise the mark of
        // one case would pass for the result of the next.
        fox->marked = false;
        EXPECT_TRUE(Click(4, 17));
        if (c.menu) {
            ASSERT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::KILL, ActionMenuEntry::DIG, ActionMenuEntry::CATCH,
                                                     ActionMenuEntry::USE}));
            EXPECT_EQ(game->actionMenu->entries[0].creature.Get(), static_cast<IEnemyBase*>(fox.Get()));
            EXPECT_FALSE(fox->marked);
        } else {
            // Without a trap holding it the click marks it for the hunt.
            EXPECT_EQ(game->actionMenu.Get(), nullptr);
            EXPECT_TRUE(fox->marked);
        }
    }
}

TEST_F(WorldClickTest, AShutTrapOffersItsCaptiveToTheFarmAndItsUse) {
    // The hare stands one row below the trap, and the trap knows it by id alone. The captive
    // offered in the menu is thus found through that id, not through the clicked cell.
    Ref<TestAnimal> hare = new TestAnimal(vec2<int>(15, 17), 0x4803);
    Ref<AnimalTrapEntity> trap = new AnimalTrapEntity(nullptr);
    trap->state = AnimalTrapEntity::STATE_CLOSED;
    trap->ownerIdentifier = hare->id;
    // The trap's cell is clicked beside the hare, so it is the trap that
    // answers, not the animal under the pointer.
    trap->SetCell(15, 16);
    const struct {
        const char* name;
        bool room;
    } cases[] = {{"room on a farm", true}, {"every farm full", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager is made for each pass and cleared at its end, so the farm of the first
        // pass is gone in the second. There, no area exists at all, which leaves no room just as
        // full farms would.
        Ref<FarmManager> farms = new FarmManager();
        if (c.room) {
            Ref<Farms> area = new Farms();
            area->capacity = 2;
            farms->areas.push_back(area);
        }
        EXPECT_TRUE(Click(15, 16));
        ASSERT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::CATCH, ActionMenuEntry::USE}));
        const ActionMenuEntry& entry = game->actionMenu->entries[0];
        EXPECT_EQ(entry.creature.Get(), static_cast<IEnemyBase*>(hare.Get()));
        // Without room the entry stays in the menu, disabled and with a reason, rather than
        // disappearing.
        EXPECT_EQ(entry.enabled, c.room);
        EXPECT_EQ(entry.extra.empty(), c.room);
        FarmManager::ClearInstance();
    }
    // An empty shut trap is only used; an open one offers nothing.
    trap->ownerIdentifier = 0;
    Click(15, 16);
    EXPECT_EQ(game->actionMenu.Get(), nullptr) << "the single entry runs at once";
    trap->state = AnimalTrapEntity::STATE_OPEN;
    Click(15, 16);
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
}

TEST_F(WorldClickTest, AClickOnASelectableObjectShowsItsMarkerAndTakesTheClick) {
    Ref<ItemEntity> tower = new ItemEntity(nullptr);
    tower->SetCell(4, 17);
    tower->extent = vec2<float>(40.0f, 80.0f);
    tower->selectable = true;
    world->objects.push_back(tower);
    // A second object shares the cell and is added after the tower, but it is neither selectable
    // nor given an extent. It must not take the click away from the tower.
    Ref<ItemEntity> flat = new ItemEntity(nullptr);
    flat->SetCell(4, 17);
    world->objects.push_back(flat);

    EXPECT_TRUE(Click(4, 17));
    EXPECT_TRUE(tower->selected);
    // The clicked cell holds dirt, where a click that got through would at once order digging. The
    // empty board shows that the tower kept the click.
    EXPECT_TRUE(AIManager::Instance()->orders.empty()) << "the dirt behind it is not dug";
    EXPECT_TRUE(Click(4, 17));
    EXPECT_FALSE(tower->selected) << "a second click hides the marker";
    Click(4, 17);
    ASSERT_TRUE(tower->selected);
    // A click elsewhere hides it and reaches its cell.
    EXPECT_TRUE(Click(4, 15));
    EXPECT_FALSE(tower->selected);
    // An object without an area is never hit: the cell's dirt is dug.
    tower->extent = vec2<float>();
    EXPECT_TRUE(Click(4, 17));
    EXPECT_NE(AIManager::Instance()->FindTaskAt(vec2<int>(4, 17), CharTask::KIND_DIG), nullptr);
}

TEST_F(WorldClickTest, ALadderIsNotPutUpInsideAGuardedPyramid) {
    LoadFixtureBlocks("<block name='pyramid' file='gfx/p' properties='pyramid_block'/>");
    LoadTables("<resource name='ladder' application='block' build='stone' properties='ladder'/>");
    // Taken after the table is loaded, since the ladder's entry does not exist before. Like the
    // stone in the fixture, the ladder is tied to its block by hand, here the stone block.
    ResourceType& ladder = world->resources[static_cast<size_t>(Resource("ladder"))];
    ladder.buildBlockIndex = TypeIndex("stone");
    ladder.buildBlockType = world->GetBlockType(ladder.buildBlockIndex);
    // A row of pyramid blocks two rows below the clicked cell. The cell itself stays empty, so the
    // refusal comes from lying inside the pyramid and not from a block in the way.
    for (int x = 10; x <= 14; ++x) world->CellAt(x, 16)->fg = static_cast<int16_t>(TypeIndex("pyramid"));
    Ref<PyramidSpawnerEntity> spawner = new PyramidSpawnerEntity(nullptr);
    spawner->SetTreasury(3, 10, 12, 5, 5);
    world->resources[static_cast<size_t>(Resource("ladder"))].stock = 5;
    Select("ladder");
    // With the editor on, an accepted click builds at once. Both outcomes can then be read from
    // the stock and the cell without a dwarf doing the work.
    InGameEditorSwitch = true;
    EXPECT_TRUE(Click(12, 14));
    EXPECT_EQ(Hint(), "text of NoMagicPyramide");
    EXPECT_EQ(world->GetResourceAmount(Resource("ladder")), 5);
    EXPECT_FALSE(world->CellHoldsType(vec2<int>(12, 14), TypeIndex("stone")));
    // Once the spawner is broken the pyramid is open to building.
    Helper::ClearInstance();
    // Only the spawner's state changes between the two clicks. The same ladder on the same cell is
    // now built, and the stock goes from 5 to 4.
    spawner->broken = 1;
    EXPECT_TRUE(Click(12, 14));
    InGameEditorSwitch = false;
    EXPECT_EQ(Hint(), "");
    EXPECT_EQ(world->GetResourceAmount(Resource("ladder")), 4);
    EXPECT_TRUE(world->CellHoldsType(vec2<int>(12, 14), TypeIndex("stone")));
}

TEST_F(WorldClickTest, FishingIsOfferedWhereAFishSwimsInTheCellsPond) {
    LoadTables("<resource name='tackle' properties='fish_tackle'/>");
    // A pond two cells deep from column 6 to 9, a single cell of water at 12.
    for (int y = 16; y <= 17; ++y)
        for (int x = 6; x <= 9; ++x) {
            world->CellAt(x, y)->fg = -1;
            world->CellAt(x, y)->water = 0x1f;
        }
    world->CellAt(12, 17)->fg = -1;
    world->CellAt(12, 17)->water = 0x1f;
    new Water();
    Ref<TestAnimal> fish = new TestAnimal(vec2<int>(9, 17), 0x2801);
    // The fish is put on the manager's list by hand, and the manager is cleared at the end of the
    // test because the fixture's destructor does not do it.
    MonstersManager::Instance()->creatures.push_back(Ref<Creature>(fish.Get()));
    AIManager* board = AIManager::Instance();
    // With tackle fishing is the cell's only entry and is ordered at once.
    world->resources[static_cast<size_t>(Resource("tackle"))].stock = 1;
    // The clicked cell is the corner of the pond farthest from the fish, three columns and one row
    // away. The fish counts because it shares the water, not because it is near.
    EXPECT_TRUE(Click(6, 16));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    EXPECT_NE(board->FindTaskAt(vec2<int>(6, 16), CharTask::KIND_FISHING), nullptr);
    // Without, the entry stays, disabled with its reason.
    board->orders.clear();
    world->resources[static_cast<size_t>(Resource("tackle"))].stock = 0;
    EXPECT_TRUE(Click(7, 17));
    ASSERT_EQ(MenuKinds(), (std::vector<int>{ActionMenuEntry::FISHING}));
    // A single entry runs at once only if it is enabled. A disabled one opens the menu instead, so
    // the player gets to see the reason.
    EXPECT_FALSE(game->actionMenu->entries[0].enabled);
    EXPECT_FALSE(game->actionMenu->entries[0].extra.empty());
    // Water of another pond holds no fish.
    world->resources[static_cast<size_t>(Resource("tackle"))].stock = 1;
    // Columns 10 and 11 keep this water apart from the pond with the fish. The tackle is back in
    // stock, so the missing fish is the only reason for offering nothing.
    EXPECT_TRUE(Click(12, 17));
    EXPECT_EQ(game->actionMenu.Get(), nullptr);
    EXPECT_TRUE(board->orders.empty());
    MonstersManager::ClearInstance();
}

TEST_F(WorldClickTest, TheDevelopersCtrlClickKillsTheDwarfUnderThePointer) {
    Ref<ClickDwarf> dwarf = new ClickDwarf(vec2<int>(5, 17));
    AIManager::Instance()->workers.push_back(dwarf.Get());
    // Developer mode and the held Ctrl key are global state, so both are reset at the end of the
    // test. The second click still runs with them on, which shows that they matter only with a
    // dwarf under the pointer.
    DeveloperMode = true;
    engInput::Instance()->control = 1;
    EXPECT_TRUE(Click(5, 17));
    EXPECT_EQ(dwarf->state, AIAction::Dead);
    // Elsewhere the click goes on to the cell.
    EXPECT_TRUE(Click(3, 17));
    EXPECT_NE(game->actionMenu.Get(), nullptr);
    engInput::Instance()->control = 0;
    DeveloperMode = false;
    // The dwarf belongs to this test, so the manager's list is emptied before the test's own
    // reference goes away.
    AIManager::Instance()->workers.clear();
}

}  // namespace
