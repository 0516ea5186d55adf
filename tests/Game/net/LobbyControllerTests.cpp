// The lobby's match controller over a loaded home game, with the online
// lobby's answers scripted: the maps, the network banners, the defeat test,
// drop-in partners coming and going, a lost partner, the end of the match
// time, leaving early, and the lone search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "MatchState.h"
#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/TimerManager.h"
#include "net/OnlineAchievements.h"
#include "net/INetwork.h"
#include "net/Lobby.h"
#include "net/MatchStatistics.h"
#include "net/MultiplayerMaps.h"
#include "net/NetworkHelper.h"
#include "net/OnlineAvailability.h"
#include "session/ProfileAccess.h"
#include "ui/EndNetGameDialog.h"
#include "ui/SpineScreenMessage.h"

namespace {

using gametest::PlayingGameTest;

// A session whose state and connection the test sets.
class FakeSession : public INetwork {
public:
    void Update(float) override { ++updates; }
    bool IsActive() const override { return active; }
    void Leave() override {}
    void ChangeNetState(int s) override { state = s; }
    int GetNetState() const override { return state; }
    // A new session reports NET_STATE_PLAYING, so a state of 1 seen in a test shows that the
    // session was put into it afterwards, by this call or by ChangeNetState(1).
    void Reset() override { state = 1; }
    void BeginSession() override {}
    void EndSession() override { ++ended; }
    void OnPeerFailed(PeerId) override {}
    void RemovePeer(PeerId) override {}
    // The defaults describe a healthy session in play, so a test changes only the field its case
    // is about.
    bool active = true;
    int state = Lobby::NET_STATE_PLAYING;
    int updates = 0;
    int ended = 0;
};

// The online lobby's answers, scripted; what the controller asked, noted.
class ScriptLobby : public Lobby {
public:
    // Both roles get the same fake. Fake() depends on this: its cast holds only while everything
    // put into network is a FakeSession.
    INetwork* CreateServer() override { return new FakeSession(); }
    INetwork* CreateClient() override { return new FakeSession(); }
    std::string GetOpponentName() const override { return opponent; }
    bool IsInLobby() const override { return inLobby; }
    int GetMemberCount() const override { return members; }
    // The argument goes into the log as one of two words, so a test can tell opening the lobby
    // from closing it.
    void SetJoinable(bool joinable) override { calls.push_back(joinable ? "joinable" : "closed"); }
    void AddDefeat() override { calls.push_back("AddDefeat"); }
    void ReputationDown() override { calls.push_back("ReputationDown"); }
    void CreateLobby() override { calls.push_back("CreateLobby"); }
    void RequestLobbyList() override { calls.push_back("RequestLobbyList"); }
    // Looks through the whole log, however old the entry. A test that asks about one stretch of
    // frames has to clear calls before it.
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    // With no session the result is null, so check HasSession() before reading through it.
    FakeSession* Fake() const { return static_cast<FakeSession*>(network.get()); }

    // Left empty, it stands for an opponent whose name is not known; the controller then uses
    // "Player".
    std::string opponent;
    bool inLobby = false;
    int members = 0;
    std::vector<std::string> calls;
};

// Holds the scripted lobby and the steps shared by the tests. The match state lives in globals
// that outlast a test, so the constructor sets a known start and the destructor clears up even
// after a failed assertion. Start() has to run before Frames(), because lobby is null until then.
class LobbyControllerTest : public PlayingGameTest {
protected:
    LobbyControllerTest() {
        OnlineServiceAvailable = true;
        MatchType = MATCH_NONE;
        MatchOver = 0;
    }
    ~LobbyControllerTest() override {
        nettest::ClearMatchState();
    }
    // The home game in play with its dwarves, the scripted lobby installed;
    // with biome the running level counts as a match level.
    void Start(int dwarves, bool biome) {
        Load();
        Play();
        // ASSERT leaves the function it stands in, which is why Start returns void.
        ASSERT_NE(WaitForFirstDwarf(), nullptr);
        AIManager* board = AIManager::Instance();
        // Tops the colony up to at least the number asked for. The dwarf just waited for counts
        // too, and a colony that already has enough is left as it is.
        while (board->CountLivingWorkers() < dwarves)
            ASSERT_NE(board->CreateWorker("worker", game->world->trackedCell), nullptr);
        // Installed only after the level has loaded and the first dwarf has come, so nothing from
        // those frames can stand in its call log.
        lobby = new ScriptLobby();
        LobbyInstance::Instance()->SetLobby(lobby);
        // Written last and straight into the running level's config, so it replaces whatever
        // loading the home level put there.
        LevelConfig::Instance()->isBiome = biome;
    }
    // Advances the lobby alone, not the whole game, so the colony and the play time stay as the
    // test set them. The tests count 60 frames to a second: 59 * 60 frames are 59 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) lobby->Update(FRAME);
    }
    static std::vector<std::string> Banners() { return nettest::Banners(); }
    // Builds the expected text in two steps: the name goes into the nickname tag, then the tagged
    // name into the localized sentence. "Brin" becomes "<nickname>Brin</nickname>" first. The name
    // is inserted as given, so a caller passes it already escaped.
    static std::string Named(const char* key, const std::string& name) {
        std::string argument = "<nickname>%1</nickname>";
        FormatArg(argument, name);
        std::string text = LocalizeUtf8(key);
        FormatArg(text, argument);
        return text;
    }
    bool Logged(const char* line) const { return log->Has(testsupport::Wide(line), engLog::LEVEL_PLAIN); }
    // The colony as good as gone: no dwarf lives, none is on its way.
    void EmptyColony() {
        AIManager* board = AIManager::Instance();
        // The orders let go of their dwarves before the list is emptied, so no order still points
        // to a dwarf the board no longer knows.
        for (const Ref<CharTask>& order : board->orders) order->worker = nullptr;
        board->workers.clear();
        // This counts dwarves already on their way. Those still waiting to set out are in
        // workersToAdd, which the defeat test sets for each case.
        board->newWorkerCount = 0;
    }

    ScriptLobby* lobby = nullptr;
};

TEST_F(LobbyControllerTest, TheMapsComeInTheirOrderOncePerLobby) {
    Start(1, false);
    // An ASSERT, because the loop below indexes three entries.
    ASSERT_EQ(multiplayerMaps.size(), 3u);
    const struct {
        const char* name;
        const char* competitive;
        const char* coop;
        // Not the same as the position in the list: "biome" comes first but has template 1.
        int templateIndex;
    } maps[] = {{"biome", "levels/biome_pvp.xml", "levels/biome_coop.xml", 1},
                {"l1", "levels/l1_pvp.xml", "levels/l1_coop.xml", 0},
                {"l4", "levels/l4_pvp.xml", "levels/l4_coop.xml", 2}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(maps[i].name);
        EXPECT_EQ(multiplayerMaps[i].name, maps[i].name);
        EXPECT_EQ(multiplayerMaps[i].competitiveLevel, maps[i].competitive);
        EXPECT_EQ(multiplayerMaps[i].coopLevel, maps[i].coop);
        EXPECT_EQ(multiplayerMaps[i].templateIndex, maps[i].templateIndex);
        EXPECT_TRUE(multiplayerMaps[i].enabled);
        // Every level ships and is a match level with its prize.
        const LevelConfig* competitive = new LevelConfig(maps[i].competitive);
        EXPECT_TRUE(competitive->isBiome);
        EXPECT_TRUE(competitive->pvp);
        const LevelConfig* coop = new LevelConfig(maps[i].coop);
        EXPECT_TRUE(coop->isBiome);
        EXPECT_FALSE(coop->pvp);
        EXPECT_FALSE(coop->awards.empty());
    }
    // Had the new lobby added to an order already there, the list would be longer than these three
    // entries.
    EXPECT_EQ(multiplayerMapOrder, (std::vector<int32_t>{0, 1, 2})) << "a second lobby sets the order again";
    // With three maps the valid indices are 0 to 2; both neighbours of that range are refused.
    EXPECT_TRUE(IsValidMapIndex(2));
    EXPECT_FALSE(IsValidMapIndex(3));
    EXPECT_FALSE(IsValidMapIndex(-1));

    // Both start and position count places in the order, not map indices, while enabled goes by
    // map index. For order 2, 0, 1 with only map 1 enabled, places 0 and 1 are skipped and the
    // answer is 2. With no map enabled the answer is 3, the length of the order. The 7 names no
    // map and is passed over like a disabled one.
    const struct {
        std::vector<int32_t> order;
        std::vector<uint8_t> enabled;
        int start, position;
    } positions[] = {{{0, 1, 2}, {1, 1, 1}, 0, 0}, {{2, 0, 1}, {0, 1, 0}, 0, 2}, {{0, 1, 2}, {1, 0, 1}, 1, 2},
                     {{0, 1, 2}, {0, 0, 0}, 0, 3}, {{0, 7, 1}, {0, 1, 1}, 0, 2}};
    for (const auto& c : positions) {
        multiplayerMapOrder = c.order;
        for (size_t i = 0; i < 3; ++i) multiplayerMaps[i].enabled = c.enabled[i];
        EXPECT_EQ(Lobby::FirstEnabledMapPosition(c.start), c.position);
    }

    // The lowest bit decides: 1 and 3 are co-operative, 0 and 2 are not.
    for (const int choice : {0, 1, 2, 3}) {
        lobby->gameModeChoice = choice;
        EXPECT_EQ(IsCoopChoice(), (choice & 1) != 0);
    }
}

TEST_F(LobbyControllerTest, BeginSearchesOnlyWithTheService) {
    Start(1, false);
    std::vector<int32_t> lost{4, 9};
    // The hook's lambda captures nothing, so it reaches the test's local list through a static
    // pointer.
    static std::vector<int32_t>* lostList = nullptr;
    lostList = &lost;
    g_ProfileAccess.pendingWorkers = [] { return lostList; };
    OnlineServiceAvailable = false;
    lobby->Begin();
    // -1 means that no search is running; a search that has just begun stands at 0.
    EXPECT_EQ(lobby->searchTime, -1.0f);
    // Without the service Begin leaves the list of lost dwarves alone; it is emptied only when a
    // search really starts.
    EXPECT_EQ(lost.size(), 2u);
    Frames(10);
    EXPECT_TRUE(lobby->calls.empty()) << "no update without the service";

    OnlineServiceAvailable = true;
    // Set to true first, so that the false below shows Begin clearing the mark of an earlier
    // match.
    lobby->resultHandled = true;
    lobby->Begin();
    EXPECT_EQ(lobby->searchTime, 0.0f);
    EXPECT_FALSE(lobby->resultHandled);
    EXPECT_TRUE(lost.empty()) << "the dwarves lost in the last match";
    // The list is a local of this test, so the hook must not outlive it.
    g_ProfileAccess.pendingWorkers = nullptr;
}

// A match found through matchmaking: the banner names the opponent, escaped.
TEST_F(LobbyControllerTest, AFoundMatchAnnouncesItsModeAndTheOpponent) {
    Start(5, false);
    const struct {
        int choice;
        const char* opponent;
        // The name as the banner has it. In "<b>Oz" the angle brackets become single angle
        // quotation marks, so a name cannot bring its own tags into the marked-up text. The
        // literal is split after \xB9 because the b that follows is a hex digit and would be read
        // as part of the escape.
        const char* shown;
        // Skin, animation and text key, parted by slashes. Only the part after the last slash is
        // localized; the rest is compared as it stands.
        const char* banner;
        int mode;
    } cases[] = {{1, "Brin", "Brin", "green_skin/enter_biom/FriendGame", MATCH_COOPERATIVE},
                 {2, "Brin", "Brin", "red_skin/enter_biom/WarGame", MATCH_COMPETITIVE},
                 {3, "", "Player", "green_skin/enter_biom/FriendGame", MATCH_COOPERATIVE},
                 {2, "<b>Oz", "\xE2\x80\xB9" "b\xE2\x80\xBAOz", "red_skin/enter_biom/WarGame", MATCH_COMPETITIVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banner);
        // Drops the banners of the case before, so the last one shown belongs to this match.
        SpineScreenMessage::ClearInstance();
        lobby->network.reset(new FakeSession());
        lobby->gameModeChoice = c.choice;
        lobby->opponent = c.opponent;
        lobby->StartGame();
        const std::string banner(c.banner);
        const std::string key = banner.substr(banner.rfind('/') + 1);
        const std::vector<std::string> shown = Banners();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), banner.substr(0, banner.rfind('/') + 1) + Named(key.c_str(), c.shown));
        EXPECT_EQ(MatchType, c.mode);
        // The global keeps the name unescaped; the escaping is for the banner only. An empty name
        // is replaced in both.
        EXPECT_EQ(OpponentName, *c.opponent ? c.opponent : "Player");
        ASSERT_NE(TimerManager::Instance()->FindTimer("StartGameTimer"), nullptr);
    }
}

TEST_F(LobbyControllerTest, AColonyWithNoDwarfLeftLosesTheMatch) {
    Start(1, true);
    const struct {
        const char* name;
        int arriving;
        int session;  // -1 none, else its state
        bool over;
        bool defeat;
        int result;
        int waiting = 0;
    } cases[] = {{"alone, nobody left", 0, -1, false, true, MATCH_RESULT_DEFEAT},
                 {"a dwarf on its way", 1, -1, false, false, MATCH_RESULT_UNDECIDED},
                 {"the session not playing yet", 0, 3, false, false, MATCH_RESULT_UNDECIDED},
                 {"the session playing", 0, Lobby::NET_STATE_PLAYING, false, true, MATCH_RESULT_DEFEAT},
                 {"the opponent left before", 0, -1, true, false, MATCH_RESULT_UNDECIDED},
                 // The match's first frame: the clan's dwarves are asked for
                 // and not yet on their way.
                 {"dwarves waiting to set out", 0, Lobby::NET_STATE_PLAYING, false, false, MATCH_RESULT_UNDECIDED, 5}};
    // Once is enough for all cases: the list of dwarves stays empty, and each case sets its own
    // counts of those still to come.
    EmptyColony();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpineScreenMessage::ClearInstance();
        lobby->calls.clear();
        // A case that ended the match leaves the result handled and MatchType at MATCH_NONE, so
        // each case has to put back a running, undecided match.
        lobby->resultHandled = false;
        lobby->searchTime = -1.0f;
        MatchType = MATCH_SINGLE;
        MatchResult = MATCH_RESULT_UNDECIDED;
        MatchOver = c.over ? 1 : 0;
        AIManager::Instance()->newWorkerCount = c.arriving;
        AIManager::Instance()->workersToAdd = c.waiting;
        lobby->network.reset();
        // Only a state of 0 or more makes a session; -1 leaves the network empty, as in a game
        // played alone.
        if (c.session >= 0) {
            auto* session = new FakeSession();
            session->state = c.session;
            lobby->network.reset(session);
        }
        Frames(1);
        EXPECT_EQ(lobby->Called("AddDefeat"), c.defeat);
        EXPECT_EQ(MatchResult, c.result);
        // A match ends in two ways here. An empty colony gives a defeat that is recorded; an
        // opponent who left before only brings up the result, with no AddDefeat and MatchResult
        // still undecided.
        const bool ended = c.defeat || c.over;
        EXPECT_EQ(lobby->resultHandled, ended);
        EXPECT_EQ(MatchType, ended ? MATCH_NONE : MATCH_SINGLE) << "the result shown";
    }
}

TEST_F(LobbyControllerTest, ADropInGameTakesNoPartnerOnceWellUnderWay) {
    Start(1, true);
    // Each limit is tried at its value and just below it: stat 1 closes the game at 3 but not at
    // 2, stat 4 at 500 but not at 499, stat 2 at 100 but not at 99. Stat 3 has no say, even at
    // 1000.
    const struct {
        int stat;
        float value;
        bool ends;
    } cases[] = {{1, 3.0f, true}, {1, 2.0f, false}, {4, 500.0f, true}, {4, 499.0f, false},
                 {2, 100.0f, true}, {2, 99.0f, false}, {3, 1000.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stat) + " at " + std::to_string(c.value));
        // Clears the stat of the case before, which would otherwise close the game in this one
        // too.
        ResetMatchStats();
        MatchTotals.own[c.stat] = c.value;
        lobby->inLobby = true;
        // Allowed again for each case, since a case that reached its limit has switched it off.
        lobby->dropInAllowed = true;
        lobby->rejoinDelay = -1.0f;
        Frames(1);
        EXPECT_EQ(lobby->IsDropInAllowed(), !c.ends);
    }
}

TEST_F(LobbyControllerTest, APartnerJoinsADropInGameAndItsLossReopensTheGame60SecondsLater) {
    Start(1, true);
    MatchType = MATCH_SINGLE;
    lobby->inLobby = true;
    // This player and one more: the second member is the partner the waiting game finds in the
    // next frame.
    lobby->members = 2;
    lobby->ready = true;
    lobby->isServer = true;
    lobby->dropInAllowed = true;
    lobby->waitingForPlayer = true;
    OpponentName = "Brin";
    // Left over from an earlier partner. The join has to clear it, or the new partner would start
    // with someone else's totals.
    MatchTotals.opponent[2] = 7.0f;
    Frames(1);
    EXPECT_TRUE(Logged("Found new players."));
    ASSERT_TRUE(lobby->HasSession());
    // The fake begins as playing, so the 1 can only come from the controller.
    EXPECT_EQ(lobby->Fake()->state, 1) << "the server session started";
    EXPECT_EQ(MatchType, MATCH_COOPERATIVE);
    EXPECT_FALSE(lobby->IsWaitingForPlayer());
    EXPECT_EQ(MatchTotals.opponent[2], 0.0f);
    const std::vector<std::string> shown = Banners();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "message_skin/message/" + Named("AddPlayer", "Brin"));

    // While the partner plays nobody else may join.
    lobby->calls.clear();
    Frames(120);
    EXPECT_FALSE(lobby->Called("joinable"));

    // The partner goes: this side plays on alone and waits.
    lobby->Fake()->state = Lobby::NET_STATE_PLAYING;
    lobby->Fake()->active = false;
    Frames(1);
    EXPECT_FALSE(lobby->HasSession());
    EXPECT_TRUE(lobby->IsWaitingForPlayer());
    EXPECT_TRUE(lobby->IsServer());
    EXPECT_EQ(MatchType, MATCH_SINGLE);
    // The whole log is compared, not just searched: losing the partner closes the lobby once and
    // brings neither a defeat nor a loss of reputation.
    EXPECT_EQ(lobby->calls, std::vector<std::string>{"closed"});
    // The partner no longer counts as a member, so the frames that follow do not look like another
    // join.
    lobby->members = 1;
    Frames(59 * 60);
    EXPECT_FALSE(lobby->Called("joinable")) << "not before 60 s";
    // 3540 and 61 frames make 3601, one more than 60 s, which leaves a frame for rounding in the
    // summed time.
    Frames(61);
    EXPECT_TRUE(lobby->Called("joinable"));
}

TEST_F(LobbyControllerTest, APartnerLostInAFoundMatchEndsItFiveMinutesLater) {
    Start(1, true);
    MatchType = MATCH_COOPERATIVE;
    lobby->network.reset(new FakeSession());
    // A frame with the connection still up comes first, to show that the session is dropped for
    // its loss and not for being there.
    Frames(1);
    EXPECT_TRUE(lobby->HasSession());
    lobby->Fake()->active = false;
    Frames(1);
    EXPECT_FALSE(lobby->HasSession());
    EXPECT_FLOAT_EQ(lobby->returnCountdown, 300.0f);
    EXPECT_FLOAT_EQ(lobby->countdownLength, 300.0f);
    EXPECT_TRUE(Logged("Reset network."));
    Frames(1);
    // One frame takes the 300 s to about 299.98, and the display rounds down to whole seconds.
    EXPECT_FLOAT_EQ(lobby->lastShownSeconds, 299.0f) << "4:59 on the HUD";
    SpineScreenMessage::ClearInstance();
    // Less than one frame is left, so the end comes at once instead of after five minutes of
    // frames.
    lobby->returnCountdown = 0.01f;
    Frames(2);
    EXPECT_EQ(MatchType, MATCH_NONE);
    EXPECT_EQ(MatchResult, MATCH_RESULT_UNDECIDED);
    EXPECT_EQ(Banners().back(), "message_skin/message/" + LocalizeUtf8("ReturnToHome"));
}

// The host tells the client once that the time is up, not in every frame
// until the home game is back.
TEST_F(LobbyControllerTest, TheHostSendsTheEndOfTheMatchTimeOnce) {
    Start(1, true);
    game->multiplayer = 1;
    MatchType = MATCH_COMPETITIVE;
    lobby->isServer = true;
    lobby->network.reset(new FakeSession());
    // Runs out after about three frames. The rest of the 60 frames below would show a message sent
    // again and again.
    lobby->returnCountdown = 0.05f;
    lobby->countdownLength = 300.0f;
    NetworkHelper::Instance()->outgoing.clear();
    Frames(60);
    size_t events = 0;
    // A message is recognized by its first byte, so empty ones are passed over before that byte is
    // read.
    for (const auto& message : NetworkHelper::Instance()->outgoing)
        events += !message.data.empty() && message.data[0] == 39;
    EXPECT_EQ(events, 1u);
}

TEST_F(LobbyControllerTest, TheResultShowsOnceByItsOutcome) {
    Start(1, false);
    const struct {
        int mode;
        int result;
        // What MatchResult holds once the time is up. A competitive match keeps its outcome; the
        // other modes go back to undecided and show the plain return message, even after a
        // victory.
        int timeUpResult;
        const char* banner;
    } cases[] = {{MATCH_COMPETITIVE, MATCH_RESULT_VICTORY, MATCH_RESULT_VICTORY, "green_skin/victory/YouWin"},
                 {MATCH_COMPETITIVE, MATCH_RESULT_DEFEAT, MATCH_RESULT_DEFEAT, "lose_skin/lose/YouDefeat"},
                 {MATCH_COOPERATIVE, MATCH_RESULT_VICTORY, MATCH_RESULT_UNDECIDED, "message_skin/message/ReturnToHome"},
                 {MATCH_SINGLE, MATCH_RESULT_DEFEAT, MATCH_RESULT_UNDECIDED, "message_skin/message/ReturnToHome"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banner);
        SpineScreenMessage::ClearInstance();
        // Removes the timer of the case before, so the ReturnTimer found below was started by this
        // one.
        TimerManager::ClearInstance();
        MatchType = c.mode;
        MatchResult = c.result;
        // The end of the time already shows the result, so the second call must add nothing.
        // Comparing the complete banner list below would reveal a second banner.
        lobby->OnTimeUp();
        lobby->ShowResult();
        EXPECT_EQ(MatchResult, c.timeUpResult);
        const std::string banner(c.banner);
        EXPECT_EQ(Banners(), std::vector<std::string>{banner.substr(0, banner.rfind('/') + 1) +
                                                      LocalizeUtf8(banner.substr(banner.rfind('/') + 1).c_str())})
            << "one banner for two calls";
        EXPECT_EQ(MatchType, MATCH_NONE);
        engTimer* back = TimerManager::Instance()->FindTimer("ReturnTimer");
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->GetInterval(), 6.0f);
    }
}

TEST_F(LobbyControllerTest, LeavingAMatchEarlyCountsAsALoss) {
    Start(1, true);
    const struct {
        const char* name;
        int mode;
        // Play time in seconds. Leaving at 600 counts as a loss, at 2400 it no longer does; the
        // limit lies somewhere between.
        float played;
        bool over;
        int result;
        bool loss;
    } cases[] = {{"competitive after 10 minutes", MATCH_COMPETITIVE, 600.0f, false, MATCH_RESULT_DEFEAT, true},
                 {"co-operative after 10 minutes", MATCH_COOPERATIVE, 600.0f, false, MATCH_RESULT_DEFEAT, true},
                 {"competitive after 40 minutes", MATCH_COMPETITIVE, 2400.0f, false, MATCH_RESULT_UNDECIDED, false},
                 {"single after 10 minutes", MATCH_SINGLE, 600.0f, false, MATCH_RESULT_UNDECIDED, false},
                 {"the opponent already gone", MATCH_COMPETITIVE, 600.0f, true, MATCH_RESULT_UNDECIDED, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpineScreenMessage::ClearInstance();
        lobby->calls.clear();
        MatchType = c.mode;
        MatchOver = c.over ? 1 : 0;
        game->playTime = c.played;
        lobby->network.reset(new FakeSession());
        lobby->OnSignal("return_to_home");
        // The loop does not reset MatchResult, so the undecided third case, coming after a defeat,
        // also shows that the old result does not stay.
        EXPECT_EQ(MatchResult, c.result);
        // The loss of reputation and the defeat go together: a case has both or neither.
        EXPECT_EQ(lobby->Called("ReputationDown"), c.loss);
        EXPECT_EQ(lobby->Called("AddDefeat"), c.loss);
        EXPECT_FALSE(lobby->HasSession()) << "left";
        EXPECT_EQ(MatchType, MATCH_NONE);
    }
}

TEST_F(LobbyControllerTest, ALoneSearchAsksAfterTwoMinutesAndRetryStartsOver) {
    Start(1, false);
    ClosedLobby = true;
    lobby->searchTime = 0.0f;
    // 119 s of searching, not yet enough for the question. The 61 frames further down bring the
    // total to 7201, one frame past two minutes.
    Frames(119 * 60);
    EXPECT_TRUE(lobby->Called("CreateLobby"));
    EXPECT_EQ(game->mode, GameMode::Play);
    Frames(61);
    EXPECT_EQ(game->mode, GameMode::BiomeEnterConfirm) << "mess_biome_enter";

    // Values a search could have reached, so that the zeros below are the work of the retry.
    lobby->searchPhase = 3;
    lobby->mapPosition = 2;
    lobby->OnSignal("retry");
    EXPECT_EQ(lobby->searchTime, 0.0f);
    EXPECT_EQ(lobby->searchPhase, 0);
    EXPECT_EQ(lobby->mapPosition, 0);
}

}  // namespace

namespace {

// The end of a competitive match: the balance dialog, unless the opponent
// left, when the match simply ends.
TEST_F(LobbyControllerTest, TheResultDialogOpensUnlessTheOpponentLeft) {
    Start(1, true);
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "the opponent left" : "both played on");
        SpineScreenMessage::ClearInstance();
        game->mode = GameMode::Play;
        // A dialog left from the first round would make the second look as if it had opened one.
        game->endNetGameDialog.Reset();
        MatchType = MATCH_COMPETITIVE;
        MatchResult = MATCH_RESULT_DEFEAT;
        MatchOver = left ? 1 : 0;
        game->OpenEndNetGameDialog();
        EXPECT_EQ(game->endNetGameDialog != nullptr, !left);
        EXPECT_EQ(game->mode == GameMode::EndNetGame, !left);
        // While the dialog is open the match keeps its type; with the opponent gone it is ended at
        // once, and one banner takes the dialog's place.
        EXPECT_EQ(MatchType, left ? MATCH_NONE : MATCH_COMPETITIVE);
        EXPECT_EQ(Banners().size(), left ? 1u : 0u);
    }
}

}  // namespace

namespace {

TEST_F(LobbyControllerTest, TheMainPrizeSetsTheCountdownByTheMode) {
    Start(1, true);
    const struct {
        int mode;
        // The seconds left once the main prize is taken; -1 means no countdown.
        float countdown;
    } cases[] = {{MATCH_SINGLE, 600.0f}, {MATCH_COMPETITIVE, 300.0f}, {MATCH_COOPERATIVE, -1.0f}, {MATCH_NONE, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // A value none of the cases expects, so even the -1 must have been written: in those modes
        // taking the prize stops a countdown that is running.
        lobby->returnCountdown = 42.0f;
        MatchType = c.mode;
        game->OnPrizeTaken(vec2<float>(0.0f, 0.0f));
        EXPECT_FLOAT_EQ(lobby->returnCountdown, c.countdown);
        EXPECT_FLOAT_EQ(lobby->countdownLength, c.countdown);
    }
}

// The profile's map order is checked against the map list, so the list
// must be there when the profile loads, even before anything asked for the
// lobby.
TEST_F(PlayingGameTest, TheMapListIsThereWhenTheProfileLoads) {
    // Both the lobby and the list are removed, so the maps counted below can only have been put
    // there during Load(). The test uses the plain game fixture because it must not install a
    // scripted lobby first.
    LobbyInstance::ClearInstance();
    multiplayerMaps.clear();
    // Static, so that the lambda can write to it without a capture. The assignment after it is
    // needed because a static is initialized only once, even if the test runs again in the same
    // process.
    static size_t mapsAtLoad = 0;
    mapsAtLoad = 0;
    // The count is taken inside the load hook, since a list filled only after the profile was read
    // would be too late for the check of the map order.
    g_ProfileAccess.load = [] { mapsAtLoad = multiplayerMaps.size(); };
    Load();
    EXPECT_EQ(mapsAtLoad, 3u);
}

}  // namespace
