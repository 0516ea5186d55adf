// The imp summoning and the biome portal, cast through the game: where each
// may be cast, the imp limit of a network match, the colony the portal asks
// for, one portal at a time, its invitation entry, its closing with the
// multiplayer settings and the lobby, and a saved portal that never returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HintText.h"
#include "ButtonIds.h"
#include "EnemyStub.h"
#include "LobbyFixtures.h"
#include "PlacedWorker.h"
#include "ShippedWorldFixture.h"
#include "WorldFixtures.h"
#include "creatures/AI.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "fauna/Imp.h"
#include "fauna/Sheep.h"
#include "framework/core/engLocal.h"
#include "framework/core/engMemoryFile.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engInput.h"
#include "framework/ui/engLayoutText.h"
#include "monsters/MonstersManager.h"
#include "net/OnlineAchievements.h"
#include "objects/ImpSummoning.h"
#include "objects/MPortalBiome.h"
#include "objects/MainWarehouseEntity.h"
#include "session/ActionMenu.h"
#include "session/Game.h"
#include "session/Effecter.h"
#include "session/Helper.h"
#include "session/Sounds.h"
#include "ui/FastPanelDialog.h"
#include "ui/MultiplayerSettingsDialog.h"

namespace {

using buttonid::CANCEL;
using buttonid::OK;

// A lobby that looks for a match while the test says so and counts how often
// it is left.
class SummonLobby : public Lobby {
public:
    // Stands for a running search: a biome portal stays while this is true and closes once it
    // turns false with the settings shut.
    bool IsSearching() const override { return searching; }
    // The test says when it searches; a real begin leaves first.
    void Begin() override {}
    // Counts instead of leaving, which lets a test tell whether the portal or the game left the
    // lobby, and whether it happened twice.
    void Leave() override { ++leaves; }
    bool searching = false;
    int leaves = 0;
};

// A settings dialog that gives its answer at its next update.
class SummonAnsweringSettings : public MultiplayerSettingsDialog {
public:
    explicit SummonAnsweringSettings(int answer_) : answer(answer_) {}
    int Update(float) override {
        // Hands the answer out once and then gives 0, so a further update does not repeat the
        // button press.
        const int given = answer;
        answer = 0;
        return given;
    }
    int answer;
};

// Runs casts through the whole game on a level of 30 by 20 cells, with full mana, six living
// dwarves and a lobby the test controls. Thus a plain cast meets the portal's conditions, and each
// test spoils the one it is about.
struct SummonSpellTest : worldtest::WorldTest {
    SummonSpellTest() {
        PutFile("data/creatures.xml",
                "<creatures><creature name='imp'><params><ai value='imp'/></params></creature></creatures>");
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // A loader left from earlier would not see the files just put in place, so it is dropped
        // and the templates are read anew.
        XmlLoader::ClearInstance();
        XmlLoader::Instance()->LoadTemplates();
        // The numbers the tests count on: three imps a cast with a limit of four, a portal that
        // reaches two cells and has no time of its own, and one that reaches no further than its
        // own cell and stands 45 seconds.
        PutFile("data/items.xml",
                "<items><item name='imps' properties='magic_imp,count=3,max_count=4'/>"
                "<item name='biome_portal' properties='magic_portal_biome,radius=2'/>"
                "<item name='near_portal' properties='magic_portal_biome_green,radius=0,time=45'/>"
                "<item name='warehouse' properties='main_portal'/></items>");
        // A scroll names a property in magic_item, and the spell's item is the one carrying that
        // property: "portal_scroll" leads to "biome_portal" and "near_scroll" to "near_portal".
        LoadTables(
            "<resource name='imp_scroll' application='creature' "
            "properties='magic,magic_item=magic_imp,infinity_count'/>"
            "<resource name='portal_scroll' application='creature' "
            "properties='magic,magic_item=magic_portal_biome,infinity_count'/>"
            "<resource name='near_scroll' application='creature' "
            "properties='magic,magic_item=magic_portal_biome_green,infinity_count'/>");
        world->LoadItems("data/items.xml");
        LoadFixtureBlocks();
        // Open air over a stone floor; the top right corner is unrevealed
        // from column 20 on.
        std::vector<std::string> rows(20, std::string(30, '.'));
        // Rows 0 to 9 get question marks in columns 20 to 29, so column 19 is the last one seen at
        // that height.
        for (int y = 0; y < 10; ++y) rows[static_cast<size_t>(y)].replace(20, 10, std::string(10, '?'));
        rows[18] = std::string(30, '#');
        rows[19] = std::string(30, 'B');
        Map(rows);
        // The smallest layout with the bubble and its text, which the hints need so that Hint can
        // read them back.
        PutFile("layouts/ui_game.xml",
                "<root size=\"1024|768\" var=\"ui_game\">"
                "<obj class=\"object\" name=\"Help\" var=\"HelpHint\" center=\"512|200\" size=\"280|64\">"
                "<obj class=\"text\" name=\"HelpText\" var=\"HelpHintText\"/></obj></root>");
        // Each text contains its own key, so a test can tell from the words which hint was chosen.
        // The dwarves' text keeps its %1 to show that the number is filled in.
        for (const char* key : {"MaxImps", "TooFar", "UpgradeNeed"})
            engLocal::Instance()->strings[HashStringBase<32>(key)] = testsupport::Wide(std::string("text of ") + key);
        engLocal::Instance()->strings[HashStringBase<32>("DwarfsSoFew")] = L"at least %1 dwarves";
        OnlineAchievements::ClearState();
        game = StartPlaying();
        game->maxMana = game->mana = 100.0f;
        lobby = new SummonLobby();
        LobbyInstance::Instance()->SetLobby(lobby);
        Dwarves(6);
    }
    // These managers outlive the test, so the creatures, the dwarf roster, the hints and the texts
    // are dropped here for the next one.
    ~SummonSpellTest() override {
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        Helper::ClearInstance();
        engLocal::ClearInstance();
        OnlineAchievements::ClearState();
    }

    const Item* Type(const char* name) const { return world->FindItem(HashStringBase<32>(name)); }
    // The colony: that many living dwarves and one dead.
    void Dwarves(int living) {
        std::vector<Ref<Worker>>& roster = AIManager::Instance()->workers;
        roster.clear();
        // Runs one past the number asked for, and that last dwarf is dead. With five living the
        // roster holds six, so counting the roster instead of the living would wrongly allow the
        // portal.
        for (int i = 0; i <= living; ++i) {
            Ref<Worker> dwarf(new testsupport::PlacedWorker(static_cast<uint32_t>(100 + i), {i, 17}));
            dwarf->dead = i == living;
            roster.push_back(dwarf);
        }
    }
    // Gives an empty text when there is no hint, which the tests take as a cast without complaint.
    std::string Hint() const { return testsupport::FirstHintText(); }
    std::vector<MPortalBiome*> Portals() const {
        std::vector<MPortalBiome*> out;
        for (const Ref<ItemEntity>& object : world->objects)
            if (auto* portal = dynamic_cast<MPortalBiome*>(object.Get())) out.push_back(portal);
        return out;
    }
    // A removed portal is only marked and can still be in the world's list, so the tests that
    // count portals leave the marked ones out.
    std::vector<MPortalBiome*> StandingPortals() const {
        std::vector<MPortalBiome*> out;
        for (MPortalBiome* portal : Portals())
            if (!portal->removed) out.push_back(portal);
        return out;
    }
    // Casts the biome portal the way the game does: at the colony's home.
    void CastPortalAt(const vec2<int>& home, const char* scroll = "portal_scroll") {
        // Home and target are the same cell here, so the portal is cast where the colony's view is
        // centred.
        world->trackedCell = home;
        game->CastSpell(home, Resource(scroll));
    }
    // The settings closed as the player leaves them, the game playing again.
    void CloseSettings(int answer) {
        // Puts a dialog with a ready answer in place of the real one and lets the game run a
        // single update on it, so the answer takes the game's own way: OK keeps the lobby, CANCEL
        // leaves it.
        game->multiplayerDialog = new SummonAnsweringSettings(answer);
        game->multiplayerDialog->Open();
        game->multiplayerDialog->userValue = GameMode::Play;
        game->mode = GameMode::MultiplayerSettings;
        game->UpdateModeDialog(0.1f);
    }

    Game* game = nullptr;
    SummonLobby* lobby = nullptr;
};

// The limit of four is tested against the player's own imps before the cast, and not against the
// number after it: with three of them, three more may still come. Outside a network match six are
// no obstacle.
TEST_F(SummonSpellTest, ImpsAppearAtTheCellAndOnlyANetworkMatchLimitsThem) {
    const struct {
        const char* name;
        bool network;
        int ownImps, peerImps;
        const char* hint;
    } cases[] = {
        {"alone, past the limit", false, 6, 0, ""},
        {"network match, at the limit", true, 4, 0, "MaxImps"},
        {"network match, the peer's imps do not count", true, 3, 5, ""},
    };
    const vec2<int> cell(5, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Imps, hints and unlocked achievements would carry over from the case before and spoil
        // the counts.
        MonstersManager::ClearInstance();
        Helper::ClearInstance();
        OnlineAchievements::ClearState();
        game->multiplayer = c.network ? 1 : 0;
        if (c.network) nettest::InstallPlayingLobby(false);
        // The imps already there stand away from the target, so those found on the cast's cell can
        // only be new ones.
        const vec2<int> aside(12, 16);
        for (int i = 0; i < c.ownImps + c.peerImps; ++i) {
            Creature* imp = MonstersManager::Instance()->CreateCreature(Imp::KIND_NAME, &aside, 1);
            ASSERT_NE(imp, nullptr);
            // The first ones made are the player's, the rest the peer's: in the third case numbers
            // 0 to 2 are own and 3 to 7 remote.
            imp->remote = i >= c.ownImps;
        }
        const size_t before = MonstersManager::Instance()->creatures.size();

        game->CastSpell(cell, Resource("imp_scroll"));

        const std::vector<Ref<Creature>>& creatures = MonstersManager::Instance()->creatures;
        // A case with a hint is a refused cast: no creature is added and nothing is unlocked.
        if (*c.hint) {
            EXPECT_EQ(Hint(), std::string("text of ") + c.hint);
            EXPECT_EQ(creatures.size(), before);
            EXPECT_EQ(OnlineAchievements::unlocked[6], 0u);
            continue;
        }
        EXPECT_EQ(Hint(), "");
        ASSERT_EQ(creatures.size(), before + 3);
        // New creatures go to the end of the list, so those from the old size onward are the ones
        // just summoned.
        for (size_t i = before; i < creatures.size(); ++i) {
            Creature& imp = *creatures[i];
            EXPECT_EQ(imp.GetKind(), 0x414);
            EXPECT_EQ(imp.GetCell(), cell);
            // Appearing: a fade-in of one to two seconds.
            EXPECT_EQ(imp.GetState(), AIAction::TimedAction);
            EXPECT_GE(imp.timedActionTimer, 1.5f);
            EXPECT_LT(imp.timedActionTimer, 2.5f);
            // Fully transparent at first; the imp becomes visible while its timed action runs.
            EXPECT_EQ(imp.tint.a, 0);
        }
        // One unlock for the cast, not one for each of its three imps.
        EXPECT_EQ(OnlineAchievements::unlocked[6], 1u);
    }
}

// The kind must match 0x414 exactly. A neighbouring value such as 0x415 does not count, nor does
// 0x8414, which has the same lower bits and one more set above them.
TEST_F(SummonSpellTest, OnlyTheImpsOfThisPlayerCount) {
    const struct {
        int kind;
        bool remote;
        int counted;
    } cases[] = {{0x414, false, 1}, {0x414, true, 0}, {0x8414, false, 0}, {0x415, false, 0}, {0x404, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Ref<EnemyStub> target(new EnemyStub());
        target->kind = c.kind;
        target->remote = c.remote;
        // The null entry beside the target must be passed over without being counted.
        EXPECT_EQ(CountOwnImps({target.Get(), nullptr}), c.counted);
    }
}

// Imps need the target cell itself to be seen and open. For the portal something seen within its
// radius will do: from column 21 a radius of 2 reaches back to column 19, which is seen, but from
// column 23 it ends at 21, which is not. The floor refuses both.
TEST_F(SummonSpellTest, ImpsNeedASeenOpenCellAndThePortalOnlySomethingSeenNearby) {
    const struct {
        const char* name;
        const char* scroll;
        vec2<int> cell;
        bool cast;
    } cases[] = {
        {"imps in the open", "imp_scroll", {5, 16}, true},
        {"imps on an unrevealed cell", "imp_scroll", {25, 5}, false},
        {"imps inside the floor", "imp_scroll", {5, 18}, false},
        {"portal two cells into the unrevealed", "portal_scroll", {21, 5}, true},
        {"portal three cells into the unrevealed", "portal_scroll", {23, 5}, false},
        {"portal of radius 0 beside a seen cell", "near_scroll", {20, 5}, false},
        {"portal inside the floor", "portal_scroll", {5, 18}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Helper::ClearInstance();
        MonstersManager::ClearInstance();
        const size_t portals = StandingPortals().size();
        // A cast portal leaves the game in its settings, so play is restored before the next case.
        game->mode = GameMode::Play;
        game->paused = false;
        game->multiplayerDialog.Reset();
        if (std::string(c.scroll) == "imp_scroll")
            game->CastSpell(c.cell, Resource(c.scroll));
        else
            CastPortalAt(c.cell, c.scroll);

        // The creatures were cleared above and the dialog was dropped, so either one being there
        // now comes from this cast.
        const bool made = !MonstersManager::Instance()->creatures.empty() || game->multiplayerDialog;
        EXPECT_EQ(made, c.cast);
        if (c.cast) {
            EXPECT_EQ(Hint(), "");
            continue;
        }
        EXPECT_EQ(StandingPortals().size(), portals) << "nothing changes";
        EXPECT_EQ(Hint(), "text of TooFar");
        const HelpItem& bubble = *Helper::Instance()->items.front();
        EXPECT_EQ(bubble.anchor, HelpItem::ANCHOR_WORLD);
        // The middle of the cell in world pixels: cell (25, 5) gives 25 * 40 + 20 = 1020 and 5 *
        // 40 + 20 = 220.
        EXPECT_EQ(bubble.position, vec2<float>(c.cell.x * 40.0f + 20.0f, c.cell.y * 40.0f + 20.0f));
        EXPECT_FLOAT_EQ(bubble.life, 3.0f);
    }
}

// A missing home is no obstacle, but one that exists must be upgraded. The dwarves are counted
// without the dead one that the fixture adds to the roster.
TEST_F(SummonSpellTest, ThePortalWantsSixLivingDwarvesAndAnUpgradedHome) {
    // Set away from the origin, so that the bubble's position below can only come from the
    // pointer.
    engInput::Instance()->pointer = vec2<int>(300, 250);
    const struct {
        const char* name;
        int living;
        // -1 no home warehouse; else its upgraded flag.
        int home;
        const char* hint;
    } cases[] = {
        {"five living dwarves", 5, -1, "at least 6 dwarves"},
        {"six, no home warehouse", 6, -1, ""},
        {"six, a home not upgraded", 6, 0, "text of UpgradeNeed"},
        {"six, an upgraded home", 6, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Helper::ClearInstance();
        game->mode = GameMode::Play;
        game->paused = false;
        game->multiplayerDialog.Reset();
        Dwarves(c.living);
        Ref<MainWarehouseEntity> home;
        if (c.home >= 0) {
            home = new MainWarehouseEntity(Type("warehouse"));
            home->upgraded = static_cast<uint8_t>(c.home);
            home->Update(0.1f);
            // Makes sure the spell will find this warehouse as the home; otherwise the case would
            // pass for one without a home.
            ASSERT_EQ(MainWarehouseEntity::Current(), home.Get());
        }
        CastPortalAt(vec2<int>(8, 16));
        EXPECT_EQ(Hint(), c.hint);
        // A hint and the settings exclude each other: the dialog opens exactly in the cases that
        // expect no text.
        EXPECT_EQ(game->multiplayerDialog.Get() != nullptr, !*c.hint);
        if (c.living < 6) {
            // At the pointer, on the screen.
            const HelpItem& bubble = *Helper::Instance()->items.front();
            EXPECT_EQ(bubble.anchor, HelpItem::ANCHOR_SCREEN);
            EXPECT_EQ(bubble.position, vec2<float>(300.0f, 250.0f));
        }
    }
}

// A cast removes one standing portal, the earliest in the list. The first cast takes the first
// portal and the next one the second, so older portals go one by one.
TEST_F(SummonSpellTest, ANewPortalTakesTheOldOnesPlaceAndOpensTheSettings) {
    // A portal made without the spell stands three minutes; two stand.
    auto* first = dynamic_cast<MPortalBiome*>(world->CreateEntity(Type("biome_portal"), {3, 16}));
    auto* second = dynamic_cast<MPortalBiome*>(world->CreateEntity(Type("biome_portal"), {4, 16}));
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->lifetime, 180.0f);
    game->hud->armed = Resource("portal_scroll");

    CastPortalAt(vec2<int>(8, 16));

    EXPECT_TRUE(first->removed);
    EXPECT_FALSE(second->removed) << "only one old portal goes";
    const std::vector<MPortalBiome*> standing = StandingPortals();
    ASSERT_EQ(standing.size(), 2u);
    // New objects are added at the end of the world's list, so the last standing portal is the one
    // just cast.
    MPortalBiome* cast = standing.back();
    EXPECT_EQ(cast->GetCell(), vec2<int>(8, 16));
    // The item has no time of its own, so the spell sets a minute in place of the three that a
    // portal gets when it is made directly.
    EXPECT_FLOAT_EQ(cast->lifetime, 60.0f);
    EXPECT_EQ(cast->drawLayer, 80);
    EXPECT_EQ(game->mode, GameMode::MultiplayerSettings);
    EXPECT_TRUE(game->multiplayerDialog);
    // The cast takes the scroll out of the player's hand; -1 means nothing is held.
    EXPECT_EQ(game->hud->armed, -1);

    // The spell's own "time" holds when it has one.
    game->mode = GameMode::Play;
    game->paused = false;
    game->multiplayerDialog.Reset();
    CastPortalAt(vec2<int>(10, 16), "near_scroll");
    EXPECT_TRUE(second->removed);
    EXPECT_FLOAT_EQ(StandingPortals().back()->lifetime, 45.0f);
}

// Follows a portal from its cast to its destruction. It outlasts the settings, stands as long as
// the lobby searches, and needs two updates to go: one to close and leave the lobby, one to be
// removed.
TEST_F(SummonSpellTest, AClickedPortalOffersTheInvitationUntilTheLobbyIsIdle) {
    CastPortalAt(vec2<int>(8, 16));
    ASSERT_EQ(StandingPortals().size(), 1u);
    // A reference of the test's own, so the portal can still be examined after it is marked as
    // removed.
    Ref<MPortalBiome> portal(StandingPortals().front());
    portal->Update(0.1f);
    EXPECT_EQ(MPortalBiome::Current(), portal.Get());
    EXPECT_FALSE(portal->expired) << "the settings are open";

    // The player starts the search; the portal stands while it runs.
    lobby->searching = true;
    CloseSettings(OK);
    portal->Update(0.1f);
    EXPECT_FALSE(portal->expired);

    // A click on its cell, nothing in hand: the invitation is offered there.
    const struct {
        const char* name;
        bool armed;
        bool offered;
    } clicks[] = {{"nothing in hand", false, true}, {"a resource in hand", true, false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        game->actionMenu.Reset();
        // The cast brought the portal into view; the click lands on its cell.
        const vec2<float> at = world->WorldToScreen(vec2<float>(8 * 40 + 5, 16 * 40 + 35));
        EXPECT_TRUE(game->OnWorldClick(static_cast<int>(at.x), static_cast<int>(at.y)));
        EXPECT_TRUE(portal->selected);
        // Set between the click and the update, because it is the update that looks at the hand.
        // It uses up the selection either way, but makes the menu only when nothing is held.
        game->hud->armed = c.armed ? Resource("imp_scroll") : -1;
        portal->Update(0.1f);
        EXPECT_FALSE(portal->selected);
        ASSERT_EQ(game->actionMenu.Get() != nullptr, c.offered);
        if (!c.offered) continue;
        ASSERT_EQ(game->actionMenu->entries.size(), 1u);
        EXPECT_EQ(game->actionMenu->entries[0].kind, ActionMenuEntry::INVITE_FRIEND);
    }
    game->hud->armed = -1;
    // Column 9 begins at pixel 360, so 361 is just outside the portal's cell.
    EXPECT_FALSE(portal->HitTest(vec2<float>(9 * 40 + 1, 16 * 40 + 20))) << "the next cell";

    // The search ends: the portal closes and leaves the lobby, then goes
    // the next frame.
    lobby->searching = false;
    portal->Update(0.1f);
    EXPECT_TRUE(portal->expired);
    EXPECT_EQ(lobby->leaves, 1);
    portal->Update(0.1f);
    EXPECT_TRUE(portal->removed);
    // Still one: closing left the lobby, and the removal a frame later does not do so again.
    EXPECT_EQ(lobby->leaves, 1);
    // The world's reference and the test's own both have to go before the portal is destroyed and
    // gives up its place as the current one.
    world->objects.clear();
    portal.Reset();
    EXPECT_EQ(MPortalBiome::Current(), nullptr) << "a destroyed portal is no longer current";
}

// Unlike the end of a search, these two ways remove the portal in a single update and without a
// call to the lobby. On cancel the one leave comes from the game, before the portal is updated.
TEST_F(SummonSpellTest, CancelledSettingsOrAnEndedLifetimeCloseThePortalWithoutLeavingAgain) {
    const struct {
        const char* name;
        bool cancel;
        float step;
    } cases[] = {{"the settings cancelled", true, 0.1f}, {"its minute over", false, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->mode = GameMode::Play;
        game->paused = false;
        lobby->leaves = 0;
        // With the search running, an idle lobby cannot be what closes the portal.
        lobby->searching = true;
        CastPortalAt(vec2<int>(8, 16));
        ASSERT_FALSE(StandingPortals().empty());
        Ref<MPortalBiome> portal(StandingPortals().back());
        portal->Update(0.1f);
        if (c.cancel) CloseSettings(CANCEL);
        EXPECT_EQ(lobby->leaves, c.cancel ? 1 : 0) << "the game leaves the lobby on cancel";
        // In the second case 0.1 s has already passed, so a step of 60 s takes the lifetime of 60
        // below zero.
        portal->Update(c.step);
        EXPECT_TRUE(portal->removed);
        EXPECT_EQ(lobby->leaves, c.cancel ? 1 : 0) << "the portal itself does not";
        game->multiplayerDialog.Reset();
    }
}

// The record is read in full, lifetime and cell included, but the portal is marked as removed
// whether or not the reading succeeds.
TEST_F(SummonSpellTest, APortalReadFromASaveIsGoneAtOnce) {
    Ref<ItemEntity> saved(world->CreateEntity(Type("biome_portal"), {6, 16}));
    auto* portal = dynamic_cast<MPortalBiome*>(saved.Get());
    ASSERT_TRUE(portal);
    // Neither the 60 nor the 180 seconds a portal starts with, so finding it again proves that it
    // was read.
    portal->lifetime = 33.5f;
    engMemoryFile out;
    ASSERT_TRUE(portal->Save(out));
    const std::string bytes = out.Bytes();
    // Ensures that cutting to three bytes below really shortens the record.
    ASSERT_GE(bytes.size(), 5u);

    const struct {
        const char* name;
        std::string record;
        bool read;
    } cases[] = {{"the whole record", bytes, true}, {"a cut record", bytes.substr(0, 3), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made on another cell than the saved one, so the cell (6, 16) afterwards must come from
        // the record.
        Ref<ItemEntity> back(world->CreateEntity(Type("biome_portal"), {1, 16}));
        auto* loaded = dynamic_cast<MPortalBiome*>(back.Get());
        ASSERT_TRUE(loaded);
        engMemoryFile in(c.record);
        EXPECT_EQ(loaded->Load(in), c.read);
        EXPECT_TRUE(loaded->removed);
        if (c.read) {
            EXPECT_FLOAT_EQ(loaded->lifetime, 33.5f);
            EXPECT_EQ(loaded->GetCell(), vec2<int>(6, 16));
        }
    }
}

// Uses the game's real data in place of the small tables above, to show that what the spells look
// up by name or property exists there.
class SummonShippedSpells : public shippedtest::ShippedWorldTest {
protected:
    ~SummonShippedSpells() override {
        MonstersManager::ClearInstance();
        EnemyManager::ClearInstance();
        SpineAnimator::ClearInstance();
        Effecter::ClearInstance();
        Sounds::ClearInstance();
    }
};

TEST_F(SummonShippedSpells, TheShippedSpellsBringTheirImpsGateEffectAndSounds) {
    Start();
    world->LoadItems("data/items.xml");
    XmlLoader::Instance()->LoadTemplates();
    SpineAnimator::Instance();

    const Item* imps = world->FindItemWithProperty(PROPERTY_MAGIC_IMP);
    ASSERT_NE(imps, nullptr);
    // A limit below one would refuse the imps in every network match, and a count below one would
    // bring none.
    EXPECT_GE(imps->GetFloat(PROPERTY_COUNT, 0.0f, 0.0f), 1.0f);
    EXPECT_GE(imps->GetFloat(PROPERTY_MAX_COUNT, 0.0f, 0.0f), 1.0f);
    const vec2<int> at(3, 3);
    // The cast checks the class as well: a creature of some other class under this name would
    // fail.
    EXPECT_NE(dynamic_cast<Imp*>(MonstersManager::Instance()->CreateCreature(Imp::KIND_NAME, &at, 1)), nullptr);
    // The factory makes the shipped sheep as the class dwarves shear.
    EXPECT_NE(dynamic_cast<Sheep*>(MonstersManager::Instance()->CreateCreature(Sheep::KIND_NAME, &at, 1)), nullptr);
    EXPECT_GE(Effecter::Instance()->Spawn("spell_imps", {}, 0, 0, 1.5f, 93, 0, 1, 0, 0, 2.0f), 0);

    const Item* type = world->FindItemWithProperty(PROPERTY_MAGIC_PORTAL_BIOME);
    ASSERT_NE(type, nullptr);
    // With a radius of 0 the portal would need its own cell to be seen, as the test with
    // "near_scroll" shows.
    EXPECT_GE(type->GetFloat(PROPERTY_RADIUS, 0.0f, 0.0f), 1.0f);
    EXPECT_GT(type->GetFloat(PROPERTY_TIME, 0.0f, 0.0f), 0.0f);
    // Built from the type alone, without a cell; the reference held here is what keeps it alive
    // for the checks.
    Ref<ItemEntity> made(World::ConstructEntity(type));
    auto* portal = dynamic_cast<MPortalBiome*>(made.Get());
    ASSERT_NE(portal, nullptr);
    ASSERT_NE(portal->spine.Get(), nullptr) << "the gate's skeleton";
    // The animation's name is read from the type and not written here, so the data may rename it
    // as long as the skeleton follows.
    EXPECT_EQ(portal->spine->GetCurrentAnimationName(), SpellParam(type, "waiting_ani"));
    EXPECT_TRUE(portal->spine->IsLooping());
    for (const char* sound : {"spell_imps", "spell_portal"}) EXPECT_NE(Sounds::Instance()->GetSound(sound), nullptr);
}

}  // namespace
