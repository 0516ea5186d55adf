// A biome match run by the lobby over a home game the real Game loaded: the
// single game starts 6 s after the signal on its own level, its countdown
// runs on the HUD, it ends with the return banner and the home game comes
// back with what the match gathered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MatchState.h"
#include "PlayingGameFixture.h"
#include "net/OnlineAvailability.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/MatchStatistics.h"
#include "net/MultiplayerMaps.h"
#include "net/NetworkHelper.h"
#include "objects/BattleEntity.h"
#include "objects/DynamicEntity.h"
#include "ui/EndNetGameDialog.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineScreenMessage.h"

namespace {

using gametest::PlayingGameTest;

class LobbyMatchTest : public PlayingGameTest {
protected:
    LobbyMatchTest() {
        OnlineServiceAvailable = true;
        MatchType = MATCH_NONE;
        OnlineAchievements::ClearState();
    }
    ~LobbyMatchTest() override {
        nettest::ClearMatchState();
    }

    // The home game in play, saved to its slot, with this many dwarves.
    void Home(int dwarves) {
        Load();
        Play();
        ASSERT_NE(WaitForFirstDwarf(), nullptr);
        AIManager* board = AIManager::Instance();
        while (board->CountLivingWorkers() < dwarves)
            ASSERT_NE(board->CreateWorker("worker", game->world->trackedCell), nullptr);
        LevelConfig::Instance()->header->techMode = TechTree;
        profileSlot = 1;
        ASSERT_TRUE(game->SaveGameFile());
        homeLevel = LevelConfig::Instance()->path;
        lobby = LobbyInstance::Instance()->GetLobby();
    }
    // One frame as the application runs it: timers, the game, the lobby.
    void Frame() {
        TimerManager::Instance()->Update(FRAME);
        game->Update(FRAME);
        lobby->Update(FRAME);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    static std::vector<std::string> Banners() { return nettest::Banners(); }
    static bool HasBanner(const std::string& entry) { return nettest::HasBanner(entry); }
    bool Visible(const char* name) const {
        engLayoutObject* object = game->hud->GetLayout()->FindObject(name);
        return object && object->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }

    Lobby* lobby = nullptr;
    std::string homeLevel;
};

TEST_F(LobbyMatchTest, ASingleBiomeGameGoesOutSixSecondsLaterAndComesBackHome) {
    Home(5);
    lobby->OnSignal("start_game");
    EXPECT_EQ(MatchType, MATCH_SINGLE);
    EXPECT_TRUE(lobby->IsServer());
    EXPECT_TRUE(lobby->IsDropInAllowed());
    EXPECT_EQ(lobby->travellingWorkers.size(), 5u);
    EXPECT_EQ(MatchLevelFile, "levels/biome_coop.xml") << "the first enabled map's co-operative level";
    EXPECT_TRUE(HasBanner("message_skin/enter_biom/" + LocalizeUtf8("SingleBiom")));
    engTimer* start = TimerManager::Instance()->FindTimer("StartGameTimer");
    ASSERT_NE(start, nullptr);
    EXPECT_FLOAT_EQ(start->GetInterval(), 6.0f);

    Frames(355);
    EXPECT_FALSE(game->IsBiomeLevel()) << "not before 6 s";
    Frames(10);
    ASSERT_TRUE(game->IsBiomeLevel());
    EXPECT_EQ(LevelConfig::Instance()->path, "levels/biome_coop.xml");
    EXPECT_EQ(game->multiplayer, 1);
    EXPECT_EQ(OnlineAchievements::unlocked[45], 1u) << "ACH_SLIDERS";
    EXPECT_TRUE(MatchStatsActive);

    // The main prize starts the single game's ten minutes on the HUD.
    game->OnPrizeTaken(vec2<float>(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(lobby->returnCountdown, 600.0f);
    Frame();
    EXPECT_FLOAT_EQ(lobby->lastShownSeconds, 599.0f);
    EXPECT_TRUE(Visible("biome_timer_bar"));

    // Time up: the return banner, the match over, one game event for the
    // peer however many frames the countdown stays run out.
    NetworkHelper::Instance()->outgoing.clear();
    lobby->returnCountdown = 0.01f;
    Frames(30);
    EXPECT_EQ(MatchType, MATCH_NONE);
    EXPECT_EQ(MatchResult, MATCH_RESULT_UNDECIDED);
    EXPECT_TRUE(HasBanner("message_skin/message/" + LocalizeUtf8("ReturnToHome")));
    EXPECT_FALSE(Visible("biome_timer_bar")) << "cleared at 0";
    EXPECT_LE(NetworkHelper::Instance()->outgoing.size(), 1u);
    ASSERT_NE(TimerManager::Instance()->FindTimer("ReturnTimer"), nullptr);

    Frames(6 * 60);
    EXPECT_FALSE(game->IsBiomeLevel());
    EXPECT_EQ(LevelConfig::Instance()->path, homeLevel);
    EXPECT_EQ(game->multiplayer, 0);
    EXPECT_FALSE(lobby->HasSession());
}

// The main prize of a single game, on the map of the elves' crystal and on
// one of the maps where the biome's main chest stands instead: the crystal
// falls or a dwarf digs the chest out; the game shows the match's result,
// drops the level's awards there and starts its ten minutes, whose end
// brings the colony home.
TEST_F(LobbyMatchTest, ASingleGamesPrizeDropsItsAwardsAndItsTenMinutesBringTheColonyHome) {
    Home(5);
    const struct {
        const char* map;
        uint32_t prize;
    } cases[] = {{"biome", PROPERTY_BIOME1_CRYSTAL}, {"l1", PROPERTY_BIOME_MAIN_CHEST}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        for (MultiplayerMap& map : multiplayerMaps) map.enabled = map.name == c.map;
        lobby->OnSignal("start_game");
        ASSERT_EQ(MatchType, MATCH_SINGLE);
        Frames(6 * 60 + 10);
        ASSERT_TRUE(game->IsBiomeLevel());
        World& world = *game->world;
        ItemEntity* prize = nullptr;
        for (const Ref<ItemEntity>& object : world.objects)
            if (object && !object->removed && object->item && object->item->bits.Has(c.prize)) prize = object.Get();
        ASSERT_NE(prize, nullptr) << "the level holds its prize";
        const int money = world.FindResourceWithProperty(PROPERTY_MONEY);
        const auto loose = [&world, money] {
            int n = 0;
            for (const Ref<DynamicEntity>& object : world.dynamicObjects)
                if (object && object->resourceIndex == money) ++n;
            return n;
        };
        const int before = loose();

        if (auto* crystal = dynamic_cast<BattleEntity*>(prize)) {
            crystal->OnDamage(nullptr, 1.0e6f, 0);
        } else {
            // As a dwarf's dig of the object ends.
            const vec2<int> cell = prize->GetCell();
            world.DestroyBlock(cell.x, cell.y, -1, 0, static_cast<int>(prize->id), false, true);
        }
        for (int i = 0; i < 30 * 60 && lobby->returnCountdown == -1.0f; ++i) Frame();
        EXPECT_GT(lobby->returnCountdown, 590.0f) << "ten minutes from the prize";
        EXPECT_FLOAT_EQ(lobby->countdownLength, 600.0f);
        EXPECT_EQ(game->mode, GameMode::EndNetGame) << "a single game shows its result at the prize";
        ASSERT_TRUE(game->endNetGameDialog);
        EXPECT_EQ(game->endNetGameDialog->gameMode, MATCH_SINGLE);
        EXPECT_GE(loose() - before, 20) << "the level's money award lies there";

        game->endNetGameDialog->OnKey(13, true);  // Enter
        Frame();
        EXPECT_EQ(game->mode, GameMode::Play);
        EXPECT_EQ(MatchType, MATCH_SINGLE) << "the match plays on to its time";
        // The minutes pass in two long steps of the lobby's clock.
        lobby->Update(590.0f);
        EXPECT_EQ(MatchType, MATCH_SINGLE);
        lobby->Update(10.0f);
        EXPECT_EQ(MatchType, MATCH_NONE);
        EXPECT_EQ(MatchResult, MATCH_RESULT_UNDECIDED);
        EXPECT_TRUE(HasBanner("message_skin/message/" + LocalizeUtf8("ReturnToHome")));
        Frames(6 * 60 + 10);
        EXPECT_FALSE(game->IsBiomeLevel());
        EXPECT_EQ(LevelConfig::Instance()->path, homeLevel);
        EXPECT_EQ(game->multiplayer, 0);
    }
}

TEST_F(LobbyMatchTest, AStartWithFewerThanFiveActiveDwarvesLeavesTheLobby) {
    Home(4);
    lobby->OnSignal("start_game");
    EXPECT_EQ(lobby->travellingWorkers.size(), 4u);
    EXPECT_FALSE(lobby->IsDropInAllowed()) << "left";
    EXPECT_EQ(TimerManager::Instance()->FindTimer("StartGameTimer"), nullptr);
    EXPECT_EQ(MatchType, MATCH_NONE);
    Frames(7 * 60);
    EXPECT_FALSE(game->IsBiomeLevel());
}

// What comes home: all the money, other resources capped by the dwarves
// that lived at the end.
TEST_F(LobbyMatchTest, TheGatheredResourcesComeHomeCappedByTheLivingDwarves) {
    Home(3);
    const int stone = ResourceNamed("stone");
    const int money = game->world->FindResourceWithProperty(PROPERTY_MONEY);
    ASSERT_GE(stone, 0);
    ASSERT_GE(money, 0);
    const struct {
        int resource;
        int gathered;
        size_t home;
    } cases[] = {{stone, 40, 20}, {money, 40, 40}, {stone, 7, 7}, {stone, 0, 0}};
    // The loose objects of the resource in the home world after a return.
    auto returned = [&](int resource, int gathered) {
        game->multiplayer = 1;
        MatchResourceCounter.clear();
        if (gathered) MatchResourceCounter[resource] = gathered;
        EXPECT_EQ(AIManager::Instance()->CountLivingWorkers(), 3);
        lobby->OnReturnTimer();
        EXPECT_EQ(game->multiplayer, 0);
        EXPECT_TRUE(MatchResourceCounter.empty());
        size_t n = 0;
        for (const Ref<DynamicEntity>& object : game->world->dynamicObjects)
            if (object && object->resourceIndex == resource) ++n;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.resource) + " x" + std::to_string(c.gathered));
        const size_t before = returned(c.resource, 0);
        EXPECT_EQ(returned(c.resource, c.gathered), before + c.home);
    }
}

TEST_F(LobbyMatchTest, AHomeGameThatDoesNotLoadOpensTheMainMenu) {
    Home(3);
    profileSlot = 9;  // nothing was saved there
    game->multiplayer = 1;
    MatchType = MATCH_SINGLE;
    lobby->OnReturnTimer();
    EXPECT_EQ(MatchType, MATCH_NONE);
    EXPECT_EQ(game->multiplayer, 0);
    EXPECT_TRUE(game->mainMenuDialog);
}

}  // namespace
