// The online lobby as the program's lobby over a home game the real Game
// loaded: it searches, makes its lobby, takes a second player of the test
// hub, agrees with it on the game mode and starts the match as its server.
// One process holds one Game, so the second player is a bare online lobby
// that is told its service's answers but never runs a match of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "HubPlayers.h"
#include "MatchState.h"
#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "net/OnlineAchievements.h"
#include "net/MatchServer.h"
#include "net/OnlineLobby.h"
#include "net/MatchStatistics.h"
#include "net/NetworkHelper.h"
#include "ui/SelectSlotDialog.h"
#include "net/OnlineAvailability.h"
#include "online/Credentials.h"
#include "online/TestHub.h"
#include "ui/SpineScreenMessage.h"

namespace onlinelobbymatchtest {

using gametest::PlayingGameTest;

class OnlineLobbyMatchTest : public PlayingGameTest {
protected:
    OnlineLobbyMatchTest() {
        OnlineServiceAvailable = true;
        MatchType = MATCH_NONE;
        OnlineAchievements::ClearState();
        hub.personaNames = {"Alda", "Br<b>un"};
        online::SelectBackend(hub.Factory());
    }
    ~OnlineLobbyMatchTest() override {
        guestLobby = nullptr;
        LobbyInstance::ClearInstance();
        guest.reset();
        online::DestroyService();
        online::SelectBackend(nullptr);
        nettest::ClearMatchState();
    }

    // One frame as the application runs it: the services, the timers, the
    // game, the program's lobby.
    void Frame() {
        own->ProcessFrame();
        guest->ProcessFrame();
        TimerManager::Instance()->Update(FRAME);
        game->Update(FRAME);
        LobbyInstance::Instance()->GetLobby()->Update(FRAME);
    }
    // The application's start: the service signed in before the lobby is
    // first asked for.
    void SignIn() {
        own = online::CreateService();
        own->Start(online::Credentials{});
        own->RequestSignIn();
        own->ProcessFrame();
        ASSERT_TRUE(own->IsSignedIn());
    }
    // The home colony in play with the five dwarves a match takes, to be
    // saved to its slot.
    void HomeColony() {
        ASSERT_NE(WaitForFirstDwarf(), nullptr);
        AIManager* board = AIManager::Instance();
        while (board->CountLivingWorkers() < 5)
            ASSERT_NE(board->CreateWorker("worker", game->world->trackedCell), nullptr);
        LevelConfig::Instance()->header->techMode = TechTree;
        profileSlot = 1;
    }
    bool Logged(const char* line) const { return log->Has(testsupport::Wide(line), engLog::LEVEL_PLAIN); }
    static bool HasBanner(const std::string& entry) { return nettest::HasBanner(entry); }

    online::TestHub hub;
    online::Service* own = nullptr;
    std::unique_ptr<online::Service> guest;
    Ref<OnlineLobby> guestLobby;
};

TEST_F(OnlineLobbyMatchTest, TwoOnlineLobbiesMeetAgreeOnTheModeAndTheHostsMatchStarts) {
    SignIn();
    Load();
    Play();
    HomeColony();
    if (HasFatalFailure()) return;

    auto* host = dynamic_cast<OnlineLobby*>(LobbyInstance::Instance()->GetLobby());
    ASSERT_NE(host, nullptr) << "with a service, the program's lobby is the online one";

    guest = testsupport::SignedInPlayer(hub);
    guestLobby = new OnlineLobby(guest.get());
    guestLobby->gameModeChoice = LOBBY_CHOICE_COOP;

    // Either mode will do for the host; nobody else searches, so it makes
    // its lobby once every map was tried.
    host->gameModeChoice = LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS;
    host->Begin();
    for (int i = 0; i < 60 && !host->IsInLobby(); ++i) Frame();
    ASSERT_TRUE(host->IsInLobby());
    ASSERT_TRUE(Logged("Creating new lobby..."));

    // The guest, which wants co-operation, joins; its agreement settles
    // the host on co-operation too.
    guestLobby->JoinLobby(host->lobbyId.value);
    for (int i = 0; i < 30 && MatchType == MATCH_NONE; ++i) Frame();
    EXPECT_TRUE(guestLobby->agreed);
    EXPECT_EQ(guestLobby->gameModeChoice, LOBBY_CHOICE_COOP);
    EXPECT_EQ(host->gameModeChoice, LOBBY_CHOICE_COOP);
    EXPECT_TRUE(Logged("Br<b>un join."));
    EXPECT_TRUE(Logged("info received for Br<b>un"));
    EXPECT_TRUE(Logged("Found players, start game."));
    EXPECT_TRUE(Logged("I am server."));
    ASSERT_EQ(MatchType, MATCH_COOPERATIVE);
    EXPECT_EQ(MatchLevelFile, "levels/biome_coop.xml");
    EXPECT_EQ(OpponentName, "Br<b>un");
    EXPECT_EQ(OwnPlayerName, "Alda");
    // The name from the service opens no tag of its own in the banner.
    std::string argument = "<nickname>Br\xE2\x80\xB9" "b\xE2\x80\xBAun</nickname>";
    std::string friendly = LocalizeUtf8("FriendGame");
    FormatArg(friendly, argument);
    EXPECT_TRUE(HasBanner("green_skin/enter_biom/" + friendly));
    EXPECT_EQ(hub.lobbies.at(host->lobbyId.value).data.at("joinable"), "false");

    // The server lists the guest and welcomed it.
    auto* server = dynamic_cast<MatchServer*>(host->network.get());
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->clients.size(), 1u);
    EXPECT_EQ(server->clients[0].identity.value, guest->GetUserId());
    const std::vector<int> kinds = testsupport::PacketKinds(testsupport::ArrivedPackets(*guest));
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 44);

    // Six seconds later the host is on the match level as its server.
    for (int i = 0; i < 6 * 60 + 10 && !game->IsBiomeLevel(); ++i) Frame();
    ASSERT_TRUE(game->IsBiomeLevel());
    EXPECT_EQ(LevelConfig::Instance()->path, "levels/biome_coop.xml");
    EXPECT_TRUE(host->IsServer());
    EXPECT_TRUE(host->HasSession());
}

// A friend's invitation names the lobby to join (JoinedLobbyId, as the
// program takes it from its command line). In the main menu the game asks
// for the home game first, and backing out of that choice declines it; in
// play the game joins the named lobby at once, without a search, and
// agrees with its owner on the owner's mode.
TEST_F(OnlineLobbyMatchTest, AnInvitationIsJoinedAsSoonAsTheHomeColonyPlays) {
    SignIn();
    Load();
    ASSERT_EQ(game->mode, GameMode::MainMenu);
    JoinedLobbyId = 77;
    game->Update(FRAME);
    EXPECT_EQ(game->mode, GameMode::SelectSlot) << "the home game is chosen first";
    ASSERT_TRUE(game->selectSlotDialog);
    game->selectSlotDialog->OnKey(13, true);  // its "ok": back to the menu
    for (int i = 0; i < 5 && game->mode == GameMode::SelectSlot; ++i) game->Update(FRAME);
    EXPECT_EQ(game->mode, GameMode::MainMenu);
    EXPECT_EQ(JoinedLobbyId, 0u) << "declined";
    EXPECT_TRUE(Logged("The invitation was declined."));

    Play();
    HomeColony();
    if (HasFatalFailure()) return;
    auto* self = dynamic_cast<OnlineLobby*>(LobbyInstance::Instance()->GetLobby());
    ASSERT_NE(self, nullptr);
    self->gameModeChoice = LOBBY_CHOICE_VERSUS;

    // The friend's lobby, closed and for co-operation.
    guest = testsupport::SignedInPlayer(hub);
    guestLobby = new OnlineLobby(guest.get());
    guestLobby->gameModeChoice = LOBBY_CHOICE_COOP;
    guestLobby->CreateLobby();
    for (int i = 0; i < 10 && !guestLobby->IsInLobby(); ++i) Frame();
    ASSERT_TRUE(guestLobby->IsInLobby());

    JoinedLobbyId = guestLobby->lobbyId.value;
    for (int i = 0; i < 30 && MatchType == MATCH_NONE; ++i) Frame();
    EXPECT_EQ(JoinedLobbyId, 0u) << "taken once";
    EXPECT_EQ(self->lobbyId, guestLobby->lobbyId);
    EXPECT_FALSE(self->IsServer());
    EXPECT_FALSE(Logged("Retrieving lobbies (map 'biome')(phase 1)...")) << "no search before the join";
    EXPECT_TRUE(Logged("I am client."));
    EXPECT_EQ(self->gameModeChoice, LOBBY_CHOICE_COOP) << "the owner's mode, whatever this player chose last";
    EXPECT_EQ(guestLobby->gameModeChoice, LOBBY_CHOICE_COOP);
    EXPECT_EQ(MatchType, MATCH_COOPERATIVE);
    EXPECT_TRUE(self->HasSession());
}

}  // namespace onlinelobbymatchtest
