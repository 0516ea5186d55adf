// The online lobby over a test hub's players, stepped frame by frame: the
// search by map and phase with its filters, creating a lobby with its data,
// joining with the version checks and the game-mode agreement, members
// coming and going, the avoided owners, the statistics, and what a hostile
// lobby or member sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <unistd.h>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "HubPlayers.h"
#include "LogLines.h"
#include "TestSupport.h"
#include "framework/core/StringHelpers.h"
#include "net/MatchClient.h"
#include "net/MatchServer.h"
#include "net/INetwork.h"
#include "net/OnlineLobby.h"
#include "net/LobbyInstance.h"
#include "net/MultiplayerMaps.h"
#include "net/OnlineAvailability.h"
#include "online/Credentials.h"
#include "online/TestHub.h"
#include "session/Game.h"

namespace onlinelobbytest {

// Steps lobbies by hand against a hub held in the test, so the outcome depends only on the order
// of calls. A lobby's call leaves a request with its service, the service's next ProcessFrame
// brings the answer, and the lobby's Update takes the following step. Many tests write the lobby's
// fields directly to reach a state, then read the result from those fields, the hub's records and
// the log. Switches such as GameClock, ClosedLobby and MatchLevelFile belong to the whole process,
// so the fixture puts them back after each test.
constexpr float FRAME = 1.0f / 60.0f;

// Notes the keys the lobby writes, in order.
class RecordingLobby : public OnlineLobby {
public:
    using OnlineLobby::OnlineLobby;
    bool SetLobbyData(const std::string& key, const std::string& value) override {
        // The key is noted before the base call, so it is recorded even if the base refuses the
        // write. Calls the lobby makes itself land here because the method is virtual.
        keys.push_back(key);
        return OnlineLobby::SetLobbyData(key, value);
    }
    // Grows over the life of the object and is not emptied between lobbies, so a test comparing it
    // as a whole must create just one lobby with it.
    std::vector<std::string> keys;
};

// A session that notes which peers the lobby took out of it.
class NotingSession : public INetwork {
public:
    void Update(float) override {}
    // The session counts as running for as long as it is installed; neither Leave nor EndSession
    // changes this answer.
    bool IsActive() const override { return true; }
    void Leave() override {}
    void ChangeNetState(int) override {}
    int GetNetState() const override { return 1; }
    void Reset() override {}
    void BeginSession() override {}
    void EndSession() override {}
    void OnPeerFailed(PeerId peer) override { failed.push_back(peer.value); }
    void RemovePeer(PeerId peer) override { removed.push_back(peer.value); }
    // Two lists keep the two ways out apart: a peer that left goes to removed, a peer whose
    // connection was lost goes to failed.
    std::vector<uint64_t> removed, failed;
};

// Members are destroyed in reverse order, so the lobby reference goes before the service, to which
// the lobby was given only a bare pointer. Keep the service declared first.
struct Player {
    std::unique_ptr<online::Service> service;
    Ref<RecordingLobby> lobby;
};

// Builds the eight bytes of a lobby message: kind, then choice, each as 32 bits with the lowest
// byte first. Message(0, 2) gives 0 0 0 0 2 0 0 0, and a choice of -1 gives four bytes of 0xFF at
// the end.
std::vector<uint8_t> Message(int32_t kind, int32_t choice) {
    std::vector<uint8_t> bytes(8);
    for (int i = 0; i < 4; ++i) {
        // The cast to unsigned comes before the shift so that a negative value is shifted as plain
        // bits, without depending on how signed numbers are shifted.
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(kind) >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(choice) >> (8 * i));
    }
    return bytes;
}

// Each test gets a new fixture, so the hub, the players and the log start empty. The process-wide
// switches do not, which is why the constructor and the destructor both set them. Objects are
// added with AddPlayer or AddBare and then moved on with Frames, or with a single service's
// ProcessFrame when a test needs to stop in between.
class OnlineLobbyTest : public ::testing::Test {
protected:
    OnlineLobbyTest() {
        OnlineServiceAvailable = true;
        GameClock = 0.0f;
        // Names are handed out in order of sign-in: the first player to sign in is Alda and the
        // second is Brun, which the tests on names and log lines rely on.
        hub.personaNames = {"Alda", "Brun", "Cato"};
    }
    ~OnlineLobbyTest() override {
        // The lobbies go before the services they listen to.
        for (Player& p : players) p.lobby = nullptr;
        players.clear();
        bare.clear();
        // Tests set these and code outside the fixture reads them, so a value left behind would
        // change how the next test in this process runs.
        ClosedLobby = false;
        MatchLevelFile.clear();
        GameClock = 0.0f;
        OnlineServiceAvailable = true;
    }

    // A signed-in player with an online lobby of the given choice.
    RecordingLobby& AddPlayer(int choice) {
        Player p;
        p.service = testsupport::SignedInPlayer(hub);
        // The lobby keeps working with this pointer after the Player is moved into the vector,
        // because moving a unique_ptr leaves the service itself at the same address.
        p.lobby = new RecordingLobby(p.service.get());
        p.lobby->gameModeChoice = choice;
        players.push_back(std::move(p));
        // The reference is to the lobby object, not to the Player in the vector, so it stays good
        // when a later AddPlayer makes the vector grow.
        return *players.back().lobby;
    }
    // A signed-in player without a lobby of the game.
    online::Service& AddBare() {
        bare.push_back(testsupport::SignedInPlayer(hub));
        // Refers to the service behind the unique_ptr, so adding further players does not
        // invalidate it.
        return *bare.back();
    }
    // Finds the player by the lobby's address. A lobby that AddPlayer did not make ends the test
    // with an exception instead of a null reference.
    online::Service& ServiceOf(const OnlineLobby& lobby) {
        for (Player& p : players)
            if (p.lobby.Get() == &lobby) return *p.service;
        throw std::logic_error("no such player");
    }
    // One frame of the application: every service, then every lobby.
    void Frames(int n) {
        // Services run before lobbies, so an answer is seen by its lobby's Update in the same
        // frame, while a request made in that Update is answered in the next one. Each request and
        // answer pair therefore costs a frame, and tests choose their frame counts by that.
        for (int i = 0; i < n; ++i) {
            for (auto& s : bare) s->ProcessFrame();
            for (Player& p : players) p.service->ProcessFrame();
            for (Player& p : players) p.lobby->Update(FRAME);
        }
    }
    // The data a lobby of this program writes, for the data version and
    // version text of this run.
    online::LobbyData Matching(const std::string& map = "biome") const {
        // Needs a player added beforehand, since the data version is read from the first player's
        // lobby and is empty without one. Options is the sum of the offered modes, 1 for
        // co-operation and 2 for versus, so "3" agrees with pvp and coop both being "1".
        return {{"map", map},          {"md5", DataVersion()}, {"ver", OnlineLobby::VersionText()},
                {"skill", "0"},        {"foul_play", "0"},     {"pvp", "1"},
                {"coop", "1"},         {"options", "3"},       {"lobby_type", "open"}};
    }
    std::string DataVersion() const { return players.empty() ? std::string() : players.front().lobby->dataVersion; }
    // A lobby of the hub with that owner and data, as if its owner had made it.
    online::LobbyId HubLobby(online::UserId owner, online::LobbyData data) {
        // The first id is 0x5000000001. Its upper half is not zero, so the full id differs from
        // its low 32 bits, which are just 1, and a test can tell where the lobby prints or uses
        // only the low half.
        const online::LobbyId id = 0x5000000000ull + ++madeLobbies;
        online::TestHub::Lobby lobby;
        lobby.owner = owner;
        // Owner 0 stands for an owner the service does not know; such a lobby gets no members
        // either.
        if (owner) lobby.members.push_back(owner);
        lobby.data = std::move(data);
        hub.lobbies[id] = lobby;
        return id;
    }
    // One list request of the lobby at its current phase and map, answered.
    std::vector<std::string> ListOnce(OnlineLobby& lobby) {
        // RequestLobbyList does nothing while a request is pending, so the flag is cleared to make
        // sure a list is really asked for.
        lobby.requestPending = false;
        lobby.RequestLobbyList();
        // Only the service runs here, not the lobby's Update, so the search cannot go on to join
        // what it found and foundLobbies can be read as the answer left it.
        ServiceOf(lobby).ProcessFrame();
        std::vector<std::string> names;
        for (const auto& found : lobby.foundLobbies) names.push_back(found.name);
        return names;
    }
    bool Logged(const std::string& line) const { return log.Has(testsupport::Wide(line), engLog::LEVEL_PLAIN); }
    // The plain log lines containing the part, in order.
    std::vector<std::string> LinesWith(const std::string& part) const {
        // Matches a part of the line, so a message with varying numbers or names can be counted by
        // its fixed words.
        std::vector<std::string> out;
        for (const auto& [text, level] : log.lines) {
            const std::string line = testsupport::Narrow(text);
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        return out;
    }
    // Gives the first line that equals the text. A line that was not logged gives the number of
    // lines, which is greater than any real index, so a check that one line comes after another
    // also needs a check that the line is there.
    size_t IndexOf(const std::string& line) const {
        for (size_t i = 0; i < log.lines.size(); ++i)
            if (testsupport::Narrow(log.lines[i].first) == line) return i;
        return log.lines.size();
    }

    // Declared before the players and the bare services, the engine world and the hub are
    // destroyed after them, so a service still has its hub while it goes away.
    coretest::FakeEngineWorld world;
    online::TestHub hub;
    std::vector<Player> players;
    std::vector<std::unique_ptr<online::Service>> bare;
    testsupport::LogLines log;
    uint64_t madeLobbies = 0;
};

// ---- The search -------------------------------------------------------------

TEST_F(OnlineLobbyTest, WithNoLobbyAnywhereEveryMapIsTriedInThreePhasesThenALobbyIsCreated) {
    // Three maps in three phases make nine list requests, each answered with nothing. With one
    // request per frame and one more for the creation, thirty frames leave room to spare.
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    lobby.Begin();
    Frames(30);
    const std::vector<std::string> expected = {
        "Retrieving lobbies (map 'biome')(phase 1)...", "Retrieving lobbies (map 'biome')(phase 2)...",
        "Retrieving lobbies (map 'biome')(phase 3)...", "Retrieving lobbies (map 'l1')(phase 1)...",
        "Retrieving lobbies (map 'l1')(phase 2)...",    "Retrieving lobbies (map 'l1')(phase 3)...",
        "Retrieving lobbies (map 'l4')(phase 1)...",    "Retrieving lobbies (map 'l4')(phase 2)...",
        "Retrieving lobbies (map 'l4')(phase 3)...",
    };
    EXPECT_EQ(LinesWith("Retrieving lobbies"), expected);
    EXPECT_EQ(LinesWith("No lobbies found.").size(), 9u);
    ASSERT_EQ(LinesWith("Creating new lobby...").size(), 1u);
    // The count above has already shown that the creation was logged, so this comparison cannot
    // pass merely because the line is absent.
    EXPECT_GT(IndexOf("Creating new lobby..."), IndexOf(expected.back()));
    EXPECT_TRUE(lobby.IsInLobby());
    EXPECT_TRUE(lobby.IsServer());
}

TEST_F(OnlineLobbyTest, ADisabledMapIsNotSearched) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    // Entry 1 of the table is the map l1. Leaving it out makes two maps in three phases, six
    // requests instead of nine.
    multiplayerMaps[1].enabled = 0;
    lobby.Begin();
    Frames(30);
    EXPECT_EQ(LinesWith("'l1'").size(), 0u);
    EXPECT_EQ(LinesWith("Retrieving lobbies").size(), 6u);
}

TEST_F(OnlineLobbyTest, TheFairPlayWindowNarrowsBySearchPhase) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS);
    online::Service& own = ServiceOf(lobby);
    own.SetStatInt("stat_mcomplain", 7);
    own.SetStatInt("stat_mreputation", 3);
    // The value is complaints less reputation, 7 - 3 = 4, and it is the centre of the windows
    // below.
    ASSERT_EQ(lobby.FoulPlayValue(), 4);
    // The values lie in pairs on both sides of each window's edge, such as -7 and -6 or 14 and 15,
    // so a bound that is off by one shows up.
    for (int value : {-30, -27, -26, -7, -6, 14, 15, 34, 35, 90}) {
        online::LobbyData data = Matching();
        data["foul_play"] = std::to_string(value);
        data["name"] = std::to_string(value);
        HubLobby(0, data);
    }
    struct Case {
        int phase;
        std::vector<std::string> listed;
    };
    // Around the own value 4, phase 0 takes 4 - 10 = -6 up to 4 + 10 = 14, and phase 1 takes 4 -
    // 30 = -26 up to 4 + 30 = 34, ends included. Phase 2 takes all ten values, including -30 and
    // 90.
    const Case cases[] = {
        {0, {"-6", "14"}},
        {1, {"-26", "-7", "-6", "14", "15", "34"}},
        {2, {"-30", "-27", "-26", "-7", "-6", "14", "15", "34", "35", "90"}},
    };
    for (const Case& c : cases) {
        lobby.searchPhase = c.phase;
        std::vector<std::string> listed = ListOnce(lobby);
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = c.listed;
        // The names are compared as text, where "-26" comes before "-6", so the table's numeric
        // order has to be sorted the same way as the result.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected) << "phase " << c.phase;
    }
}

TEST_F(OnlineLobbyTest, TheFoulPlayValueIsNeverBelowZero) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    ServiceOf(lobby).SetStatInt("stat_mcomplain", 1);
    ServiceOf(lobby).SetStatInt("stat_mreputation", 6);
    // 1 complaint less 6 reputation would be -5; the result is held at 0, so a good reputation
    // does not give a value below that of a new player.
    EXPECT_EQ(lobby.FoulPlayValue(), 0);
}

TEST_F(OnlineLobbyTest, TheListKeepsLobbiesOfTheChosenModeMapAndVersionsOnly) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    struct Listed {
        const char* name;
        const char* key;
        const char* value;
    };
    // Each entry changes a single key of an otherwise matching lobby, so a missing one can be put
    // down to that key. "both" sets options to the value it already has and is the unchanged
    // control.
    const Listed lobbies[] = {
        {"coop only", "pvp", "0"},  {"pvp only", "coop", "0"},     {"both", "options", "3"},
        {"other map", "map", "l4"}, {"old data", "md5", "0badc0de"}, {"old program", "ver", "1.2.004"},
    };
    for (const Listed& l : lobbies) {
        online::LobbyData data = Matching();
        data[l.key] = l.value;
        data["name"] = l.name;
        HubLobby(0, data);
    }
    struct Case {
        int choice;
        std::vector<std::string> listed;
    };
    // A lobby is listed when it offers at least one of the chosen modes. The other map, the other
    // data version and the other program version stay out for every choice. These lists are
    // already in text order, so only the result needs sorting.
    const Case cases[] = {
        {LOBBY_CHOICE_COOP, {"both", "coop only"}},
        {LOBBY_CHOICE_VERSUS, {"both", "pvp only"}},
        {LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS, {"both", "coop only", "pvp only"}},
    };
    for (const Case& c : cases) {
        lobby.gameModeChoice = c.choice;
        lobby.searchPhase = 0;
        std::vector<std::string> listed = ListOnce(lobby);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << "choice " << c.choice;
    }
    // One line is logged for each listed lobby over the three lists: 2 + 2 + 3 = 7.
    EXPECT_EQ(LinesWith("lobby: ").size(), 7u);
    EXPECT_TRUE(Logged("2 lobbies retrieved."));
}

TEST_F(OnlineLobbyTest, ListedLobbiesAreSkippedWhenUnjoinableOrOwnAndUnnamedOnesAreNamedByTheirId) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    online::LobbyData closedData = Matching();
    closedData["joinable"] = "false";
    closedData["name"] = "closed";
    HubLobby(0, closedData);
    online::LobbyData longName = Matching();
    // A name of 300 characters is treated as no name at all: it is neither shown nor cut short.
    longName["name"] = std::string(300, 'n');
    const online::LobbyId unnamed = HubLobby(0, longName);
    online::LobbyData open = Matching();
    open["joinable"] = "true";
    open["name"] = "open";
    HubLobby(0, open);
    const online::LobbyId own = HubLobby(0, Matching());
    // With this id the lobby counts itself as being in the last record, which otherwise matches
    // and would be listed.
    lobby.lobbyId = PeerId(own);

    std::vector<std::string> listed = ListOnce(lobby);
    std::sort(listed.begin(), listed.end());
    // The overlong name belongs to the second record, id 0x5000000002, so its low 32 bits give
    // "Lobby 2". The closed lobby and the player's own one are missing.
    const std::vector<std::string> expected = {"Lobby " + std::to_string(static_cast<uint32_t>(unnamed)), "open"};
    EXPECT_EQ(listed, expected);
}

TEST_F(OnlineLobbyTest, AListThatFailsOrFindsNothingAdvancesThePhaseAndThenTheMap) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    struct Case {
        int phase;
        bool failed;
        int phaseAfter;
        int positionAfter;
    };
    // An empty answer moves to the next phase, and after the last phase, 2, back to phase 0 of the
    // next map. A failed request skips the remaining phases: from phase 0 it goes straight to the
    // next map.
    const Case cases[] = {
        {0, false, 1, 0},
        {1, false, 2, 0},
        {2, false, 0, 1},
        {0, true, 0, 1},
    };
    for (const Case& c : cases) {
        lobby.searchPhase = c.phase;
        lobby.mapPosition = 0;
        // An answer only moves the search on while a request is pending, so the flag is raised
        // again for each case.
        lobby.requestPending = true;
        lobby.OnLobbyList(0, c.failed);
        EXPECT_EQ(lobby.searchPhase, c.phaseAfter) << c.phase << " " << c.failed;
        EXPECT_EQ(lobby.mapPosition, c.positionAfter) << c.phase << " " << c.failed;
    }
    // An answer nobody asked for changes nothing but empties the list.
    lobby.foundLobbies.push_back({PeerId(9), "x"});
    lobby.requestPending = false;
    lobby.OnLobbyList(0, true);
    EXPECT_TRUE(lobby.foundLobbies.empty());
    EXPECT_EQ(lobby.searchPhase, 0);
    // This is the position the last case left. Had the unasked answer counted as a failure, it
    // would be 2.
    EXPECT_EQ(lobby.mapPosition, 1);
}

TEST_F(OnlineLobbyTest, AnOwnerRememberedByTheServiceIsAvoidedFor180Seconds) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    const online::UserId avoided = 4242;
    struct Case {
        const char* what;
        online::UserId owner;  // as the service knows it; 0 unknown
        const char* userId;    // what the lobby's data claims
        float rememberedAgo;
        bool listed;
    };
    // The owner known to the service decides, and the data's user_id is used only when that owner
    // is 0. So user_id 4242 does not exclude a lobby owned by 77, but does exclude one with an
    // unknown owner. The text must be a number to its end: "4242x" names nobody.
    const Case cases[] = {
        {"owner remembered 100 s ago", avoided, "1", 100.0f, false},
        {"owner remembered 200 s ago", avoided, "1", 200.0f, true},
        {"data claims the avoided owner", 77, "4242", 100.0f, true},
        {"unknown owner, data names the avoided one", 0, "4242", 100.0f, false},
        {"unknown owner, data is no number", 0, "4242x", 100.0f, true},
    };
    for (const Case& c : cases) {
        // Each case leaves exactly one lobby in the hub, so whether the list is empty answers the
        // whole question.
        hub.lobbies.clear();
        online::LobbyData data = Matching();
        data["user_id"] = c.userId;
        data["name"] = c.what;
        HubLobby(c.owner, data);
        GameClock = 1000.0f;
        // With the clock at 1000, 100 seconds ago is a time of 900 and still within the 180
        // seconds; 200 seconds ago is 800 and past them.
        lobby.avoidedOwners = {{PeerId(avoided), GameClock - c.rememberedAgo}};
        const std::vector<std::string> listed = ListOnce(lobby);
        EXPECT_EQ(!listed.empty(), c.listed) << c.what;
    }
    // Entries past their time are dropped on the way.
    EXPECT_TRUE(lobby.avoidedOwners.size() <= 1);
}

TEST_F(OnlineLobbyTest, AFailedOpenLobbyPutsItsOwnerOnTheAvoidedListAndAClosedOneDoesNot) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    for (const char* type : {"open", "closed"}) {
        lobby.avoidedOwners.clear();
        online::LobbyData data = Matching();
        data["lobby_type"] = type;
        // The lobby type is read from the record of the lobby the player is in, so the id has to
        // point at a real record of the hub although no join took place.
        lobby.lobbyId = PeerId(HubLobby(88, data));
        lobby.lobbyOwner = PeerId(88);
        GameClock = 12.5f;
        lobby.RememberFailedLobby();
        if (std::string(type) == "open") {
            ASSERT_EQ(lobby.avoidedOwners.size(), 1u);
            EXPECT_EQ(lobby.avoidedOwners[0].owner.value, 88u);
            EXPECT_FLOAT_EQ(lobby.avoidedOwners[0].time, 12.5f);
        } else {
            EXPECT_TRUE(lobby.avoidedOwners.empty());
        }
    }
    // The id was written by hand, so it is taken back before the fixture drops the lobby.
    lobby.lobbyId = PeerId();
}

// ---- Creating ---------------------------------------------------------------

TEST_F(OnlineLobbyTest, ACreatedLobbyCarriesItsDataInOrderAndOpensAPendingInvitation) {
    RecordingLobby& lobby = AddPlayer(LOBBY_CHOICE_VERSUS);
    online::Service& own = ServiceOf(lobby);
    own.SetStatInt("stat_mcomplain", 9);
    own.SetStatInt("stat_mreputation", 2);
    // With the first map switched off, the new lobby takes the next one in order, l1, which is why
    // the data and the log line below name it.
    multiplayerMaps[0].enabled = 0;
    ClosedLobby = true;
    lobby.invitePending = true;
    lobby.CreateLobby();
    // No Update is run: the data is written and the invitation opened while the service delivers
    // the answer to the creation.
    own.ProcessFrame();

    ASSERT_TRUE(lobby.IsInLobby());
    EXPECT_TRUE(lobby.IsServer());
    const std::vector<std::string> order = {"user_id", "lobby_type", "options", "foul_play", "skill",
                                            "md5",     "ver",        "pvp",     "coop",      "map"};
    // Comparing the recorded keys checks their order and that none is written twice, which the map
    // in the hub's record cannot show.
    EXPECT_EQ(lobby.keys, order);
    const online::LobbyData& data = hub.lobbies.at(lobby.lobbyId.value).data;
    // Versus alone gives options "2", pvp "1" and coop "0", and foul_play is 9 - 2 = 7. The whole
    // map is compared, so a key added to the lobby's data has to be added here as well.
    const online::LobbyData expected = {
        {"user_id", std::to_string(own.GetUserId())},
        {"lobby_type", "closed"},
        {"options", "2"},
        {"foul_play", "7"},
        {"skill", "0"},
        {"md5", lobby.dataVersion},
        {"ver", "1.2.005"},
        {"pvp", "1"},
        {"coop", "0"},
        {"map", "l1"},
    };
    EXPECT_EQ(data, expected);
    std::string done = "Done. Lobby: %1. Map 'l1'";
    // The log shows the low half of the id, while the overlay text below carries the full one,
    // since another player needs it to join.
    FormatArg(done, std::to_string(lobby.lobbyId.Low()));
    EXPECT_TRUE(Logged(done));
    EXPECT_FALSE(lobby.invitePending);
    EXPECT_EQ(hub.overlayTexts, std::vector<std::string>{"+connect_lobby " + std::to_string(lobby.lobbyId.value)});
    EXPECT_EQ(LinesWith("Creating new lobby...").size(), 1u);
}

TEST_F(OnlineLobbyTest, AFailedCreationIsLoggedAndTheNextUpdateTriesAgain) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    lobby.Begin();
    // A position past the last map means that every map has been tried, which is the state in
    // which Update creates a lobby instead of searching.
    lobby.mapPosition = static_cast<int>(multiplayerMapOrder.size());
    lobby.requestPending = true;
    lobby.OnLobbyCreated(0, online::LobbyCreateResult::Failure);
    EXPECT_TRUE(Logged("Failure to create lobby."));
    EXPECT_FALSE(lobby.IsInLobby());
    // The first frame's Update asks for the lobby again and the second frame's service answers, so
    // one frame would not be enough.
    Frames(2);
    EXPECT_EQ(LinesWith("Creating new lobby...").size(), 1u);
    EXPECT_TRUE(lobby.IsInLobby());
}

TEST_F(OnlineLobbyTest, AnInvitationInALobbyOpensTheOverlayAtOnceAndOtherwiseWaitsForTheLobby) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    lobby.InviteFriend();
    EXPECT_TRUE(lobby.invitePending);
    EXPECT_FLOAT_EQ(lobby.searchTime, 10.0f);
    EXPECT_TRUE(hub.overlayTexts.empty());

    // The wish is withdrawn so that the creation does not open the overlay by itself; the text
    // found at the end can then only come from the second InviteFriend.
    lobby.invitePending = false;
    lobby.CreateLobby();
    ServiceOf(lobby).ProcessFrame();
    ASSERT_TRUE(lobby.IsInLobby());
    EXPECT_TRUE(hub.overlayTexts.empty());
    lobby.InviteFriend();
    EXPECT_EQ(hub.overlayTexts, std::vector<std::string>{online::ConnectLobbyText(lobby.lobbyId.value)});
}

// ---- Joining ----------------------------------------------------------------

TEST_F(OnlineLobbyTest, TheJoinerResolvesItsChoiceAgainstTheLobbysOptions) {
    struct Case {
        int choice;
        const char* options;
        int resolved;
        const char* level;
    };
    // Choice and options are sums of 1 for co-operation and 2 for versus. Where both modes are
    // common, 3 with 3, versus wins. A single common mode is taken, 3 with 1 giving co-operation.
    // Where nothing is common, 2 with 1, the result is co-operation, even against the joiner's own
    // choice.
    const Case cases[] = {
        {3, "3", LOBBY_CHOICE_VERSUS, "levels/l1_pvp.xml"},
        {3, "1", LOBBY_CHOICE_COOP, "levels/l1_coop.xml"},
        {3, "2", LOBBY_CHOICE_VERSUS, "levels/l1_pvp.xml"},
        {2, "1", LOBBY_CHOICE_COOP, "levels/l1_coop.xml"},
        // What is no number offers nothing: co-operative.
        {3, "3x", LOBBY_CHOICE_COOP, "levels/l1_coop.xml"},
        {3, "", LOBBY_CHOICE_COOP, "levels/l1_coop.xml"},
    };
    // The owner has a service but no lobby object, so it sends no agreement of its own. The joiner
    // can only have agreed through the message it sent itself.
    online::Service& owner = AddBare();
    OnlineLobby& joiner = AddPlayer(0);
    for (const Case& c : cases) {
        online::LobbyData data = Matching("l1");
        data["options"] = c.options;
        const online::LobbyId id = HubLobby(owner.GetUserId(), data);
        joiner.gameModeChoice = c.choice;
        MatchLevelFile.clear();
        joiner.JoinLobby(id);
        // Allows one frame for the entry into the lobby and one for the joiner's own message to
        // come back.
        Frames(2);
        ASSERT_EQ(joiner.lobbyId.value, id) << c.options;
        EXPECT_EQ(joiner.lobbyOwner.value, owner.GetUserId());
        EXPECT_FALSE(joiner.IsServer());
        EXPECT_EQ(joiner.gameModeChoice, c.resolved) << c.choice << " " << c.options;
        EXPECT_TRUE(joiner.agreed) << "its own message reaches it too";
        EXPECT_EQ(MatchLevelFile, c.level) << c.options;
        joiner.Leave();
        hub.lobbies.erase(id);
    }
}

TEST_F(OnlineLobbyTest, AJoinerOfAnotherVersionLeavesThatLobbyAndTheSearchGoesOn) {
    struct Case {
        const char* key;
        const char* value;
    };
    // Lives outside the table because the table keeps only a pointer to its characters.
    const std::string tooLong(300, 'f');
    // A different data version, an older program, an empty version and an overlong value all count
    // as another version and are refused the same way.
    const Case cases[] = {{"md5", "0123456789abcdef0123456789abcdef"},
                          {"ver", "1.2.004"},
                          {"ver", ""},
                          {"md5", tooLong.c_str()}};
    online::Service& owner = AddBare();
    for (const Case& c : cases) {
        OnlineLobby& joiner = AddPlayer(LOBBY_CHOICE_COOP);
        // IndexOf finds the first matching line, so lines of an earlier case would spoil the order
        // checks below.
        log.lines.clear();
        online::LobbyData data = Matching();
        data[c.key] = c.value;
        const online::LobbyId id = HubLobby(owner.GetUserId(), data);
        joiner.Begin();
        // A join is refused while a request is pending, so this works only because Begin sends no
        // list request itself; the first one comes with an Update.
        joiner.JoinLobby(id);
        Frames(3);
        EXPECT_TRUE(Logged("Failure to join lobby. Incorrect version of the game, or data file.")) << c.key;
        EXPECT_FALSE(joiner.IsInLobby());
        const auto& members = hub.lobbies.at(id).members;
        // Refusing on the player's side is not enough: the hub must no longer count the joiner as
        // a member, or the owner would go on seeing it.
        EXPECT_EQ(std::count(members.begin(), members.end(), ServiceOf(joiner).GetUserId()), 0) << c.key;
        EXPECT_GT(IndexOf("Retrieving lobbies (map 'biome')(phase 1)..."),
                  IndexOf("Failure to join lobby. Incorrect version of the game, or data file."))
            << c.key;
        // Completes the check above, which an absent line would also pass.
        EXPECT_LT(IndexOf("Retrieving lobbies (map 'biome')(phase 1)..."), log.lines.size()) << c.key;
        joiner.Leave();
        hub.lobbies.erase(id);
    }
}

TEST_F(OnlineLobbyTest, ARequestPendingHoldsBackListsAndJoinsAndTheFirstFoundLobbyIsJoined) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& owner = AddBare();
    const online::LobbyId first = HubLobby(owner.GetUserId(), Matching());
    // Raised by hand in place of an unanswered request; both the list and the join have to leave
    // everything as it is until the flag is down.
    lobby.requestPending = true;
    lobby.RequestLobbyList();
    EXPECT_EQ(LinesWith("Retrieving lobbies").size(), 0u);
    // The second id is not in the hub. It only has to be in the list to show what happens to the
    // entries that were not tried.
    lobby.foundLobbies = {{PeerId(first), "first"}, {PeerId(first + 1), "second"}};
    lobby.JoinFirstFound();
    EXPECT_EQ(LinesWith("Join to lobby").size(), 0u);
    EXPECT_EQ(lobby.foundLobbies.size(), 2u);

    lobby.requestPending = false;
    lobby.JoinFirstFound();
    EXPECT_TRUE(Logged("Join to lobby " + std::to_string(static_cast<uint32_t>(first))));
    EXPECT_EQ(lobby.foundLobbies.size(), 1u) << "the second waits in case the first does not answer";
    Frames(1);
    EXPECT_EQ(lobby.lobbyId.value, first);
    EXPECT_TRUE(lobby.foundLobbies.empty()) << "once in, the rest are forgotten";
    // Outside the map order there is nothing to search.
    lobby.mapPosition = static_cast<int>(multiplayerMapOrder.size());
    lobby.RequestLobbyList();
    EXPECT_FALSE(lobby.requestPending);
    EXPECT_EQ(LinesWith("Retrieving lobbies").size(), 0u);
}

TEST_F(OnlineLobbyTest, AJoinThatFailsIsLoggedAndAnotherIsNotStartedWhileOneIsPending) {
    OnlineLobby& joiner = AddPlayer(LOBBY_CHOICE_COOP);
    // The hub has no lobby with this id, so the service answers the join with a failure on its
    // next frame.
    joiner.JoinLobby(0x777);
    EXPECT_TRUE(joiner.requestPending);
    joiner.JoinLobby(0x778);
    // The second call came while the first was unanswered. It returns without a log line and is
    // not kept for later.
    EXPECT_EQ(LinesWith("Join to lobby").size(), 1u);
    Frames(1);
    EXPECT_TRUE(Logged("Failure to join lobby."));
    EXPECT_FALSE(joiner.requestPending);
    EXPECT_FALSE(joiner.IsInLobby());
}

// A found lobby that does not take the player is dropped and the next one
// found is joined, without a search in between.
TEST_F(OnlineLobbyTest, AFoundLobbyThatFailsTheJoinIsDroppedAndTheNextTried) {
    OnlineLobby& joiner = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& owner = AddBare();
    const online::LobbyId good = HubLobby(owner.GetUserId(), Matching());
    joiner.foundLobbies = {{PeerId(0x777), "dead"}, {PeerId(good), "good"}};
    joiner.JoinFirstFound();
    Frames(1);
    EXPECT_TRUE(Logged("Failure to join lobby."));
    // JoinFirstFound takes the entry off the list when it asks for the join, so after the failure
    // only the good lobby is left at the front.
    ASSERT_EQ(joiner.foundLobbies.size(), 1u);
    EXPECT_EQ(joiner.foundLobbies[0].id.value, good);
    joiner.JoinFirstFound();
    Frames(1);
    EXPECT_EQ(joiner.lobbyId.value, good);
    EXPECT_EQ(LinesWith("Retrieving lobbies").size(), 0u);
}

TEST_F(OnlineLobbyTest, TwoSearchersMeetAgreeOnOneModeAndMapAndStartTheMatch) {
    OnlineLobby& host = AddPlayer(LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS);
    OnlineLobby& guest = AddPlayer(LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS);
    online::Service& hostService = ServiceOf(host);
    online::Service& guestService = ServiceOf(guest);
    host.Begin();
    // The host has tried every map and made its lobby when the guest begins.
    for (int i = 0; i < 40 && !host.IsInLobby(); ++i) Frames(1);
    ASSERT_TRUE(host.IsInLobby());
    guest.Begin();

    // Each side takes the message in its own frame; the level file is the
    // program's one, so it is looked at after each side.
    std::vector<std::string> levelFiles;
    // Does by hand what Frames does, services before lobbies, but looks at each service's turn
    // separately. The limit of 20 keeps a failed agreement from looping forever.
    for (int i = 0; i < 20 && !(host.agreed && guest.agreed); ++i) {
        for (auto* side : {&hostService, &guestService}) {
            const bool before = (side == &hostService ? host : guest).agreed;
            // Emptied before each side's turn so that the value read afterwards was written by
            // that side and not left by the other.
            MatchLevelFile.clear();
            side->ProcessFrame();
            if (!before && (side == &hostService ? host : guest).agreed) levelFiles.push_back(MatchLevelFile);
        }
        host.Update(FRAME);
        guest.Update(FRAME);
    }
    ASSERT_TRUE(host.agreed && guest.agreed);
    EXPECT_EQ(guest.lobbyId, host.lobbyId);
    EXPECT_EQ(guest.lobbyOwner.value, hostService.GetUserId());
    EXPECT_EQ(host.gameModeChoice, LOBBY_CHOICE_VERSUS);
    EXPECT_EQ(guest.gameModeChoice, LOBBY_CHOICE_VERSUS);
    EXPECT_EQ(levelFiles, (std::vector<std::string>{"levels/biome_pvp.xml", "levels/biome_pvp.xml"}));

    EXPECT_EQ(host.GetOwnName(), "Alda");
    EXPECT_EQ(host.GetOpponentName(), "Brun");
    EXPECT_EQ(guest.GetOpponentName(), "Alda");
    std::vector<LobbyMember> others;
    host.GetOtherMembers(others);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].id, guestService.GetUserId());
    EXPECT_EQ(others[0].name, "Brun");
    EXPECT_EQ(host.GetMemberCount(), 2);
    EXPECT_TRUE(Logged("Brun join."));
    EXPECT_TRUE(Logged("info received for Brun"));
    EXPECT_TRUE(Logged("info received for Alda"));

    // Ready once agreed with the other's data known; then the next frame
    // starts the match (headless, without a colony, it ends at once and the
    // side leaves, so one side is shown here).
    EXPECT_TRUE(host.ready);
    EXPECT_TRUE(guest.ready);
    // Becoming ready and starting take two Updates: the loop ended with the Update that set ready,
    // so nothing has started yet.
    EXPECT_EQ(LinesWith("Found players, start game.").size(), 0u);
    guest.Update(FRAME);
    EXPECT_TRUE(Logged("Found players, start game."));
    EXPECT_TRUE(Logged("I am client."));
}

TEST_F(OnlineLobbyTest, ALobbyIsReadyOnlyOnceTheOtherMembersDataHasArrived) {
    OnlineLobby& host = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& guest = AddBare();
    host.CreateLobby();
    Frames(1);
    guest.JoinLobby(host.lobbyId.value);
    Frames(1);
    // A player without a lobby object sends no agreement, so the test builds the message and sends
    // it in the guest's name.
    const std::vector<uint8_t> bytes = Message(0, LOBBY_CHOICE_COOP);
    guest.SendLobbyMessage(host.lobbyId.value, bytes.data(), 8);
    ServiceOf(host).ProcessFrame();
    ASSERT_TRUE(host.agreed);
    host.searchTime = 0.0f;
    // The frame after the join may already have brought the guest's data, so it is forgotten to
    // get the state of an agreement without it.
    host.knownMembers.clear();
    host.Update(FRAME);
    EXPECT_FALSE(host.ready) << "the guest's data is not known";
    host.knownMembers.push_back(guest.GetUserId());
    host.Update(FRAME);
    EXPECT_TRUE(host.ready);
    EXPECT_EQ(LinesWith("Found players, start game.").size(), 0u);
    // Ready, the next frame starts the match as its server.
    host.Update(FRAME);
    EXPECT_TRUE(Logged("Found players, start game."));
    EXPECT_TRUE(Logged("I am server."));
}

TEST_F(OnlineLobbyTest, AnOwnerThatFindsAnotherLobbyLeavesItsOwnForIt) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& other = AddBare();
    lobby.CreateLobby();
    Frames(1);
    const PeerId own = lobby.lobbyId;
    ASSERT_TRUE(own.IsValid());
    const online::LobbyId found = HubLobby(other.GetUserId(), Matching());
    // The own lobby is left during this call and not when the answer arrives, as the log lines and
    // the hub show before the next frame runs.
    lobby.JoinLobby(found);
    EXPECT_TRUE(Logged("Leave lobby " + std::to_string(own.Low())));
    EXPECT_TRUE(Logged("Join to lobby " + std::to_string(static_cast<uint32_t>(found))));
    EXPECT_EQ(hub.lobbies.count(own.value), 0u) << "its own lobby closed with it";
    Frames(1);
    EXPECT_EQ(lobby.lobbyId.value, found);
    EXPECT_FALSE(lobby.IsServer());
}

TEST_F(OnlineLobbyTest, AJoinerWhoseLobbyClosesBeforeTheMatchSearchesOn) {
    for (bool session : {false, true}) {
        log.lines.clear();
        online::Service& owner = AddBare();
        OnlineLobby& joiner = AddPlayer(LOBBY_CHOICE_COOP);
        owner.CreateLobby();
        owner.ProcessFrame();
        online::LobbyId id = 0;
        // The id was given by the service, so the lobby is found through its owner, of whom each
        // round has a new one.
        for (const auto& [made, record] : hub.lobbies)
            if (record.owner == owner.GetUserId()) id = made;
        ASSERT_NE(id, 0u);
        // An owner without a lobby object writes no data, and without matching versions the joiner
        // would leave at once instead of staying.
        hub.lobbies[id].data = Matching();
        joiner.Begin();
        joiner.JoinLobby(id);
        Frames(2);
        ASSERT_EQ(joiner.lobbyId.value, id);
        // Installed after the join and before the owner goes, so the two rounds differ only in
        // whether a session exists when the lobby closes.
        if (session) joiner.network.reset(new NotingSession());
        owner.LeaveLobby(id);
        Frames(3);
        EXPECT_TRUE(Logged("I am leave lobby."));
        if (session) {
            // The session's end decides; the lobby is kept for its owner.
            EXPECT_EQ(joiner.lobbyId.value, id);
            joiner.network.reset();
        } else {
            EXPECT_FALSE(joiner.IsInLobby());
            EXPECT_FALSE(joiner.agreed);
            EXPECT_GT(IndexOf("Retrieving lobbies (map 'biome')(phase 1)..."), IndexOf("I am leave lobby."));
            EXPECT_LT(IndexOf("Retrieving lobbies (map 'biome')(phase 1)..."), log.lines.size());
        }
    }
}

// ---- Members ----------------------------------------------------------------

TEST_F(OnlineLobbyTest, MembersThatComeLeaveOrAreLostAreLoggedAndTakenOutOfTheSession) {
    struct Case {
        const char* how;
        const char* line;
        bool removed;
        bool failed;
    };
    // Going by its own will calls RemovePeer, losing the connection calls OnPeerFailed. Exactly
    // one of the two must be called, so the empty list is checked as well.
    const Case cases[] = {
        {"leaves", "%1 left lobby.", true, false},
        {"is lost", "%1 disconnected.", false, true},
    };
    for (const Case& c : cases) {
        OnlineLobby& host = AddPlayer(LOBBY_CHOICE_COOP);
        host.CreateLobby();
        Frames(1);
        online::Service& guest = AddBare();
        const online::UserId guestId = guest.GetUserId();
        guest.JoinLobby(host.lobbyId.value);
        // The host's network owns the session; this pointer is only for reading the lists and must
        // not be used after the reset at the end of the round.
        auto* session = new NotingSession();
        host.network.reset(session);
        Frames(1);
        const std::string name = guest.GetPersonaName();
        EXPECT_TRUE(Logged(name + " join.")) << c.how;
        if (std::string(c.how) == "leaves")
            guest.LeaveLobby(host.lobbyId.value);
        else
            guest.Stop();
        // The change is reported to the host by its service, so the session's lists are filled
        // only after this frame.
        Frames(1);
        std::string line = c.line;
        FormatArg(line, name);
        EXPECT_TRUE(Logged(line)) << c.how;
        EXPECT_EQ(session->removed, c.removed ? std::vector<uint64_t>{guestId} : std::vector<uint64_t>{}) << c.how;
        EXPECT_EQ(session->failed, c.failed ? std::vector<uint64_t>{guestId} : std::vector<uint64_t>{}) << c.how;
        host.network.reset();
        host.Leave();
    }
}

TEST_F(OnlineLobbyTest, MemberChangesOfAnotherLobbyAreIgnored) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    auto* session = new NotingSession();
    lobby.network.reset(session);
    // The player is in lobby 10 and the changes below name lobby 11, so neither the session nor
    // the log may notice them.
    lobby.lobbyId = PeerId(10);
    lobby.OnLobbyMemberStateChanged(11, 5, online::MemberChange::Left);
    lobby.OnLobbyMemberStateChanged(11, 5, online::MemberChange::Disconnected);
    EXPECT_TRUE(session->removed.empty());
    EXPECT_TRUE(session->failed.empty());
    EXPECT_EQ(LinesWith("left lobby").size() + LinesWith("disconnected").size(), 0u);
    lobby.network.reset();
    lobby.lobbyId = PeerId();
}

TEST_F(OnlineLobbyTest, LeavingLeavesTheServiceLobby) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    lobby.CreateLobby();
    Frames(1);
    const PeerId id = lobby.lobbyId;
    lobby.Leave();
    EXPECT_FALSE(lobby.IsInLobby());
    // The lobby forgets its id at once, and without an id there is nobody to count.
    EXPECT_EQ(lobby.GetMemberCount(), 0);
    EXPECT_TRUE(Logged("Leave lobby " + std::to_string(id.Low())));
    EXPECT_EQ(hub.lobbies.count(id.value), 0u);
    // The service reports the departure a frame later, which is when the second line is logged.
    Frames(1);
    EXPECT_TRUE(Logged("I am leave lobby."));
}

// ---- Hostile lobbies and members ---------------------------------------------

TEST_F(OnlineLobbyTest, OnlyAnEightByteAgreementFromAMemberWithAModeIsTaken) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool stranger;  // the sender left before the message arrived
        bool taken;
    };
    std::vector<uint8_t> seven = Message(0, 2);
    seven.pop_back();
    std::vector<uint8_t> nine = Message(0, 2);
    nine.push_back(0);
    // Only a message of exactly 8 bytes, of kind 0, with a valid choice and from a present member
    // is taken. Choice -1 has the bits of both modes set and is still refused, so the whole number
    // is checked and not just its bits.
    const Case cases[] = {
        {"agreement", Message(0, 2), false, true},
        {"7 bytes", seven, false, false},
        {"9 bytes", nine, false, false},
        {"from a non-member", Message(0, 2), true, false},
        {"kind 1", Message(1, 2), false, false},
        {"choice 0", Message(0, 0), false, false},
        {"choice 4", Message(0, 4), false, false},
        {"choice -1", Message(0, -1), false, false},
    };
    OnlineLobby& host = AddPlayer(LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS);
    host.CreateLobby();
    Frames(1);
    ASSERT_TRUE(host.IsInLobby());
    for (const Case& c : cases) {
        log.lines.clear();
        host.agreed = false;
        // Both modes are open again for each case, so an accepted choice of 2 shows as a change
        // from 3 and a dropped one leaves 3.
        host.gameModeChoice = LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS;
        MatchLevelFile.clear();
        online::Service& sender = AddBare();
        sender.JoinLobby(host.lobbyId.value);
        sender.SendLobbyMessage(host.lobbyId.value, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        // The message is already on its way when the sender leaves, and the host's service
        // delivers it only in the next frame. Membership is thus judged on arrival, not on
        // sending.
        if (c.stranger) sender.LeaveLobby(host.lobbyId.value);
        Frames(1);
        EXPECT_EQ(host.agreed, c.taken) << c.what;
        EXPECT_EQ(host.gameModeChoice, c.taken ? 2 : 3) << c.what;
        EXPECT_EQ(MatchLevelFile, c.taken ? "levels/biome_pvp.xml" : "") << c.what;
        EXPECT_EQ(LinesWith("Lobby message dropped").size(), c.taken ? 0u : 1u) << c.what;
        if (!c.stranger) sender.LeaveLobby(host.lobbyId.value);
        // Lets the sender's departure reach the host now, so that its log line and member change
        // do not fall into the next case.
        Frames(1);
    }
}

TEST_F(OnlineLobbyTest, AnAgreementNamingAnUnknownMapTakesTheFirstMap) {
    online::Service& owner = AddBare();
    OnlineLobby& joiner = AddPlayer(LOBBY_CHOICE_COOP);
    online::LobbyData data = Matching();
    data["map"] = std::string(1000, 'm');
    // The version checks pass; the map is what the owner wrote.
    const online::LobbyId id = HubLobby(owner.GetUserId(), data);
    joiner.JoinLobby(id);
    Frames(2);
    ASSERT_TRUE(joiner.agreed);
    // The path is built from the first map of the program's own table, biome, and not from the
    // 1000 characters the owner wrote.
    EXPECT_EQ(MatchLevelFile, "levels/biome_coop.xml");
}

// ---- Statistics -------------------------------------------------------------

TEST_F(OnlineLobbyTest, WinsAndDefeatsStayWithinAWindowOf30) {
    struct Case {
        bool win;
        int wins, defeats;
        int winsAfter, defeatsAfter;
    };
    // A win at 29 simply counts to 30. At 30 it stays there and takes one off the defeats instead,
    // 30/5 becoming 30/4, so that recent matches keep counting. Defeats already at 0 stay at 0. A
    // defeat works the same way with the roles exchanged.
    const Case cases[] = {
        {true, 30, 5, 30, 4},  {true, 29, 5, 30, 5},  {true, 30, 0, 30, 0},  {true, 0, 0, 1, 0},
        {false, 5, 30, 4, 30}, {false, 5, 29, 5, 30}, {false, 0, 30, 0, 30}, {false, 0, 0, 0, 1},
    };
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& own = ServiceOf(lobby);
    for (const Case& c : cases) {
        own.SetStatInt("stat_mwin", c.wins);
        own.SetStatInt("stat_mdefeat", c.defeats);
        if (c.win)
            lobby.AddWin();
        else
            lobby.AddDefeat();
        EXPECT_EQ(own.GetStatInt("stat_mwin"), c.winsAfter) << c.win << " " << c.wins << "/" << c.defeats;
        EXPECT_EQ(own.GetStatInt("stat_mdefeat"), c.defeatsAfter) << c.win << " " << c.wins << "/" << c.defeats;
    }
}

TEST_F(OnlineLobbyTest, AReputationDecrementTakesTwoAndIsCounted) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& own = ServiceOf(lobby);
    own.SetStatInt("stat_mreputation", 1);
    own.SetStatInt("stat_g_dec_repu", 4);
    lobby.ReputationDown();
    // 1 - 2 = -1: the reputation itself may fall below zero, unlike the foul play value, which is
    // held at 0.
    EXPECT_EQ(own.GetStatInt("stat_mreputation"), -1);
    EXPECT_EQ(own.GetStatInt("stat_g_dec_repu"), 5);
    EXPECT_TRUE(Logged("You reputation decrement(-2) to: -1"));
}

TEST_F(OnlineLobbyTest, StatisticsOfAnOlderSchemeAreResetWhenMatchmakingBegins) {
    struct Case {
        int version;
        bool reset;
    };
    // Versions below 5 are reset and marked as 5. A higher one, such as 6, is left alone with its
    // number, so a newer scheme is not undone.
    const Case cases[] = {{0, true}, {4, true}, {5, false}, {6, false}};
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& own = ServiceOf(lobby);
    const char* const reset[] = {"stat_mcomplain", "stat_mreputation", "stat_mwin", "stat_mdefeat"};
    for (const Case& c : cases) {
        log.lines.clear();
        // 7 is a value the reset would not leave, so a statistic that was skipped is told from one
        // that was cleared.
        for (const char* name : reset) own.SetStatInt(name, 7);
        own.SetStatInt("stat_mversion", c.version);
        lobby.Begin();
        for (const char* name : reset) EXPECT_EQ(own.GetStatInt(name), c.reset ? 0 : 7) << c.version << name;
        EXPECT_EQ(own.GetStatInt("stat_mversion"), c.reset ? 5 : c.version);
        EXPECT_EQ(Logged("Current stat version " + std::to_string(c.version)), c.reset) << c.version;
        EXPECT_EQ(Logged("New stat version 5"), c.reset) << c.version;
        EXPECT_EQ(Logged("Reset stats.."), c.reset) << c.version;
        // Ends this matchmaking so that the next case's Begin starts afresh and checks the version
        // again.
        lobby.Leave();
    }
}

TEST_F(OnlineLobbyTest, WithoutTheServiceBeginDoesNothing) {
    OnlineLobby& lobby = AddPlayer(LOBBY_CHOICE_COOP);
    OnlineServiceAvailable = false;
    // Set as a mark: if it is still set afterwards, Begin turned back before it touched the
    // lobby's state.
    lobby.agreed = true;
    lobby.Begin();
    EXPECT_FALSE(lobby.IsSearching());
    EXPECT_TRUE(lobby.agreed);
    // The version is still 0, so not even the reset of old statistics ran, which would have
    // written 5.
    EXPECT_EQ(ServiceOf(lobby).GetStatInt("stat_mversion"), 0);
}

// ---- Sessions, listeners and the program's lobby ---------------------------

TEST_F(OnlineLobbyTest, TheServerWelcomesTheLobbysOtherMemberAndTheClientIsThisUser) {
    OnlineLobby& host = AddPlayer(LOBBY_CHOICE_COOP);
    online::Service& guest = AddBare();
    host.CreateLobby();
    Frames(1);
    guest.JoinLobby(host.lobbyId.value);
    Frames(1);
    // CreateServer hands the session over to its caller. It is held here and not in the lobby's
    // own network, so the lobby does not run it.
    std::unique_ptr<INetwork> server(host.CreateServer());
    auto* matchServer = dynamic_cast<MatchServer*>(server.get());
    ASSERT_NE(matchServer, nullptr);
    EXPECT_EQ(matchServer->ownIdentity.value, ServiceOf(host).GetUserId());
    EXPECT_EQ(matchServer->lobbyIdentity, host.lobbyId);
    ASSERT_EQ(matchServer->clients.size(), 1u);
    EXPECT_EQ(matchServer->clients[0].identity.value, guest.GetUserId());
    // The server was only created and no Update of it was run, so the guest is greeted during
    // creation.
    EXPECT_EQ(testsupport::PacketKinds(testsupport::ArrivedPackets(guest)), (std::vector<int>{2, 44}));

    std::unique_ptr<INetwork> client(host.CreateClient());
    auto* matchClient = dynamic_cast<MatchClient*>(client.get());
    ASSERT_NE(matchClient, nullptr);
    EXPECT_EQ(matchClient->ownIdentity.value, ServiceOf(host).GetUserId());
}

// A hello from anyone but the owner of the joined lobby must not bind the
// joiner's client to a server.
TEST_F(OnlineLobbyTest, TheJoinersClientTakesOnlyTheLobbysOwnerForItsServer) {
    OnlineLobby& host = AddPlayer(LOBBY_CHOICE_COOP);
    OnlineLobby& guest = AddPlayer(LOBBY_CHOICE_COOP);
    host.CreateLobby();
    Frames(1);
    guest.JoinLobby(host.lobbyId.value);
    // The joiner learns the owner when it enters the lobby, so the client must be created after
    // the entry has been answered.
    Frames(2);
    ASSERT_EQ(guest.lobbyId, host.lobbyId);
    std::unique_ptr<INetwork> client(guest.CreateClient());
    auto* matchClient = dynamic_cast<MatchClient*>(client.get());
    ASSERT_NE(matchClient, nullptr);
    EXPECT_EQ(matchClient->expectedServer.value, ServiceOf(host).GetUserId());
}

TEST(OnlineLobbyListeners, AreRegisteredWithTheCurrentServiceAndGoWithTheLobby) {
    online::TestHub hub;
    online::SelectBackend(hub.Factory());
    online::Service* service = online::CreateService();
    service->Start(online::Credentials{});
    const online::ListenerKind kinds[] = {
        online::ListenerKind::LobbyMessage,     online::ListenerKind::LobbyEntered, online::ListenerKind::LobbyLeft,
        online::ListenerKind::LobbyCreated,     online::ListenerKind::LobbyMemberState,
        online::ListenerKind::LobbyList,        online::ListenerKind::PersonaDataChanged,
    };
    {
        // Made without a service argument, the lobby registers with the current one, so the
        // service has to exist before this line. The end of the block drops the only reference and
        // with it the lobby.
        Ref<OnlineLobby> lobby = new OnlineLobby();
        for (online::ListenerKind kind : kinds) EXPECT_EQ(service->Listeners().Count(kind), 1u);
    }
    // A listener left behind would make the service call a lobby that no longer exists.
    for (online::ListenerKind kind : kinds) EXPECT_EQ(service->Listeners().Count(kind), 0u);

    // A lobby that outlives its service neither calls it nor unregisters.
    Ref<OnlineLobby> orphan = new OnlineLobby();
    // The lobby is still alive here. From now on Service() gives null, and the calls below must
    // come back without effect, as must the lobby's own destruction.
    online::DestroyService();
    EXPECT_EQ(orphan->Service(), nullptr);
    EXPECT_EQ(orphan->GetMemberCount(), 0);
    orphan->CreateLobby();
    orphan->AddWin();
    orphan = nullptr;
    online::SelectBackend(nullptr);
}

TEST(OnlineLobbyInstance, TheProgramsLobbyIsTheOnlineOneOnlyWithAServiceThatIsThere) {
    online::TestHub hub;
    online::SelectBackend(hub.Factory());
    struct Case {
        bool available;
        bool service;
        bool online;
    };
    // The online lobby needs both the switch and an existing service; either one alone gives the
    // other kind of lobby.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        OnlineServiceAvailable = c.available;
        // Has to come before the lobby is asked for, because the kind of lobby is chosen by what
        // exists at that time.
        if (c.service) online::CreateService()->Start(online::Credentials{});
        Lobby* lobby = LobbyInstance::Instance()->GetLobby();
        EXPECT_EQ(dynamic_cast<OnlineLobby*>(lobby) != nullptr, c.online) << c.available << c.service;
        // The lobby is kept between calls, so without this the next case would get the same one
        // again. It also goes before the service it may be listening to.
        LobbyInstance::ClearInstance();
        online::DestroyService();
    }
    OnlineServiceAvailable = true;
    online::SelectBackend(nullptr);
}

TEST(OnlineLobbyVersion, IsTheProgramsVersionAndIsWrittenOutOnlyWithoutTheDataFile) {
    EXPECT_EQ(OnlineLobby::VersionText(), "1.2.005");
    // An earlier test of this process may have left it in a folder since gone.
    char* cwd = getcwd(nullptr, 0);
    // getcwd gives null when the current folder has been removed, and then /tmp serves as the
    // place to return to. Otherwise it allocated the text itself, which is why the pointer is
    // freed once copied.
    const std::string was = cwd ? cwd : "/tmp";
    std::free(cwd);
    for (bool pak : {false, true}) {
        testsupport::TempDir dir;
        if (pak) dir.Write("main.pak", "pak");
        // The data file is looked for, and the version file written, in the current folder, so
        // each round moves into an empty one of its own.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        EXPECT_EQ(OnlineLobby::BuildVersionText(), "1.2.005");
        EXPECT_EQ(dir.Exists("version.txt"), !pak);
        if (!pak) {
            EXPECT_EQ(dir.Read("version.txt"), "1.2.005") << "without a line end";
        }
        // Leaves the folder before the end of the round removes it, or the process would be left
        // in a folder that no longer exists.
        ASSERT_EQ(chdir(was.c_str()), 0);
    }
}

}  // namespace onlinelobbytest
