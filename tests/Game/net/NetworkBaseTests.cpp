// The session core between two players of one TestHub, host and client:
// the state changes and their hand-shake timer, the log lines, the sync
// sender's order and packet forms, what waits for play, refused sends and
// the receive loop's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "HubPlayers.h"
#include "EnemyStub.h"
#include "OnePeerSession.h"
#include "WorldFixtures.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkBase.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "online/TestHub.h"
#include "session/Sounds.h"
#include "ui/SpineScreenMessage.h"
#include "world/nature/BlocksManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A side with one peer: what it sends goes to that peer; what the side's
// own handler is given is recorded.
class RecordingSession : public OnePeerSession {
public:
    using OnePeerSession::OnePeerSession;

    // Sends what has piled up first and then runs the hand-shake timer. Running out is only noted
    // in gaveUp, which stays set until a test clears it.
    void Update(float dt) override {
        SendWorldSync();
        if (StepHandshake(dt)) gaveUp = true;
    }
    // Only takes a note and removes nothing, so a test can let the same peer leave several times
    // in a row.
    void RemovePeer(PeerId p) override { removed.push_back(p); }

    bool gaveUp = false;
    std::vector<PeerId> removed;
    std::vector<std::pair<NetMessageKind, PeerId>> sideMessages;

protected:
    // Sees just the messages that got through the session's own checks, so the length of
    // sideMessages tells how many were accepted.
    bool OnSideMessage(NetMessageKind kind, const NetPacket&, PeerId sender) override {
        sideMessages.push_back({kind, sender});
        return true;
    }
};

// Host and client are both signed in to one hub, and the session under test is the host's, with
// the client as its peer. Tests queue work in the shared managers, call Update and read what
// arrived at the client, or send from the client, run the host's ProcessFrame and call ReceiveAll.
class SessionTest : public worldtest::WorldTest {
protected:
    SessionTest()
        : host(Player()), client(Player()),
          session(host.get(), NetSide::Host, PeerId(client->GetUserId())) {
        LoadFixtureBlocks();
        Map({"..........", "..........", "##########"});
        OnlineAchievements::ClearState();
        // Brings the session from NET_STATE_NONE to NET_STATE_STARTED, the state each test begins
        // in.
        session.Reset();
    }
    // The managers and match variables outlive the fixture, so whatever a test left in them is
    // cleared here for the next one.
    ~SessionTest() override {
        EnemyManager::ClearInstance();
        Sounds::ClearInstance();
        SpineScreenMessage::ClearInstance();
        MatchType = MATCH_NONE;
        MatchResult = MATCH_RESULT_UNDECIDED;
        MatchOver = 0;
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }

    // Every packet that reached the client since the last call.
    std::vector<Bytes> Arrived() { return testsupport::ArrivedPackets(*client); }
    static std::vector<int> Kinds(const std::vector<Bytes>& packets) { return testsupport::PacketKinds(packets); }
    // The change of state itself sends a packet. It is read and thrown away here, so that a test
    // sees only the packets it causes afterwards.
    void Play() {
        session.ChangeNetState(NET_STATE_PLAYING);
        Arrived();
    }
    // The coordinates are derived from the id, so a record can be checked by its id alone: id 8
    // stands at (80, 16).
    static PendingPosition Position(int id) { return {id, 10.0f * id, 2.0f * id}; }
    // A creature record of 28 bytes with only the id filled in, at its start; the rest stays zero.
    static std::array<uint8_t, 28> State(int id) {
        std::array<uint8_t, 28> s{};
        PutNetInt32(s.data(), 0, id);
        return s;
    }
    // Sends straight through a service, past any session, so a test can also send malformed
    // packets or send as a stranger. The receiver must run ProcessFrame before it can read them.
    void SendRaw(online::Service& from, const Bytes& b, PeerId to, online::SendKind kind = online::SendKind::Reliable) {
        ASSERT_TRUE(from.SendPacket(to.value, b.data(), static_cast<uint32_t>(b.size()), kind));
    }

    // The order of these members matters. The players sign in to the hub, and the session is built
    // from the host's pointer and the client's id, so each must exist before the next; destruction
    // runs the other way round.
    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::unique_ptr<online::Service> client;
    RecordingSession session;
};

// The low word 0x89ABCDEF goes first and each word is written with its lowest byte first, which
// gives EF CD AB 89 and then 67 45 23 01.
TEST(PeerIdTest, GoesOnTheWireAsTwoWordsLowFirst) {
    const PeerId id(0x0123456789ABCDEFull);
    uint8_t b[8] = {};
    id.Put(b, 0);
    const uint8_t expected[8] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
    EXPECT_EQ(0, std::memcmp(b, expected, 8));
    EXPECT_EQ(PeerId::Get(b, 0), id);
    EXPECT_EQ(id.Low(), 0x89ABCDEFu);
    EXPECT_EQ(id.High(), 0x01234567u);
}

// The rows build on each other, as each starts in the state the row before it left. Only a real
// change sends a packet and sets the timer, to 30 s for READY_SYNC and to 20 s for the other two
// states; asking for the current state again does nothing.
TEST_F(SessionTest, AStateChangeSendsItsStateAndSetsTheHandshakeTimer) {
    const struct {
        int to;
        bool sends;
        float timer;
    } cases[] = {
        {NET_STATE_STARTED, false, 7.5f},  // unchanged: nothing sent, timer kept
        {NET_STATE_READY_SYNC, true, 30.0f},
        {NET_STATE_READY_SYNC, false, 7.5f},
        {NET_STATE_PLAYING, true, 20.0f},
        {NET_STATE_PLAYING, false, 7.5f},
        {NET_STATE_STARTED, true, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // A value that no state change sets, so a timer left alone can be told from one that was
        // set anew.
        session.handshakeTimer = 7.5f;
        session.ChangeNetState(c.to);
        EXPECT_EQ(session.GetNetState(), c.to);
        EXPECT_FLOAT_EQ(session.handshakeTimer, c.timer);
        const std::vector<Bytes> got = Arrived();
        if (!c.sends) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].size(), NetMsgNetState::SIZE);
        EXPECT_EQ(got[0][0], NetMsgNetState::KIND);
        EXPECT_EQ(GetNetInt32(got[0].data(), 4), c.to);
    }
}

TEST_F(SessionTest, AFreshObjectHoldsNoStateUntilReset) {
    RecordingSession fresh(host.get(), NetSide::Host, PeerId(client->GetUserId()));
    EXPECT_EQ(fresh.GetNetState(), NET_STATE_NONE);
    EXPECT_FALSE(fresh.started);
    EXPECT_FLOAT_EQ(fresh.handshakeTimer, 30.0f);
    fresh.Reset();
    EXPECT_EQ(fresh.GetNetState(), NET_STATE_STARTED);
    EXPECT_TRUE(fresh.started);
}

// The second change to PLAYING finds the state unchanged, so neither log line is repeated and the
// achievement is not unlocked again.
TEST_F(SessionTest, TheStatesAreLoggedAndPlayingUnlocksTheAchievementOnce) {
    session.ChangeNetState(NET_STATE_READY_SYNC);
    EXPECT_TRUE(log->Has(L"change state to READY_SYNC", engLog::LEVEL_PLAIN));
    EXPECT_EQ(log->CountContaining(L"PLAYING"), 0u);
    session.ChangeNetState(NET_STATE_PLAYING);
    session.ChangeNetState(NET_STATE_PLAYING);
    EXPECT_TRUE(log->Has(L"change state to PLAYING", engLog::LEVEL_PLAIN));
    EXPECT_TRUE(log->Has(L"Begin multiplayer session.", engLog::LEVEL_PLAIN));
    EXPECT_EQ(log->CountContaining(L"change state to PLAYING"), 1u);
    EXPECT_EQ(log->CountContaining(L"Begin multiplayer session."), 1u);
    EXPECT_EQ(OnlineAchievements::unlocked[NetworkBase::ACHIEVEMENT_SLIDERS], 1u);
}

TEST_F(SessionTest, TheHandshakeRunsDownOnlyWhileNotPlaying) {
    session.ChangeNetState(NET_STATE_READY_SYNC);
    session.Update(29.0f);
    EXPECT_FALSE(session.gaveUp);
    // READY_SYNC gave 30 s and 29 are used up, so 1.5 s more runs past the end.
    session.Update(1.5f);
    EXPECT_TRUE(session.gaveUp);
    session.gaveUp = false;
    session.ChangeNetState(NET_STATE_PLAYING);
    // Longer than the 20 s that the change to PLAYING set, yet the timer does not move during
    // play.
    session.Update(25.0f);
    EXPECT_FALSE(session.gaveUp);
    EXPECT_FLOAT_EQ(session.handshakeTimer, 20.0f);
}

TEST_F(SessionTest, QueuedAndListedMessagesWaitForPlayButDirectOnesDoNot) {
    session.ChangeNetState(NET_STATE_READY_SYNC);
    // Throws away the packet announcing READY_SYNC, so that only the ping can show up below.
    Arrived();
    NetworkHelper::Instance()->Queue(true, GameEventBytes(3, 0.0f, 0.0f));
    EnemyManager::Instance()->PendingPositions.push_back(Position(1));
    world->cellFlagChanges.push_back({2, 1, 0x2, 0});
    session.Update(0.1f);
    const Bytes ping = NetMsgPing().Write();
    session.SendReliable(ping.data(), static_cast<int>(ping.size()), true);
    // Just the direct ping (16) arrives. The queued event, the creature position and the cell
    // change stay in their lists until play begins.
    EXPECT_EQ(Kinds(Arrived()), (std::vector<int>{16}));
    EXPECT_EQ(NetworkHelper::Instance()->outgoing.size(), 1u);

    session.ChangeNetState(NET_STATE_PLAYING);
    session.Update(0.1f);
    // The change of state (6) goes out first, then what had waited: the creature position (27),
    // the cell flags (25) and the queued event (39).
    EXPECT_EQ(Kinds(Arrived()), (std::vector<int>{6, 27, 25, 39}));
    EXPECT_TRUE(NetworkHelper::Instance()->outgoing.empty());
    EXPECT_TRUE(world->cellFlagChanges.empty());
    session.Update(0.1f);
    EXPECT_TRUE(Arrived().empty());
}

// One entry goes into each list and a single Update must send them all in a fixed order: creations
// before changes, creature states before positions, and pair messages last. The lists are not
// filled in quite the order they are sent, so the order comes from the sender and not from the
// test.
TEST_F(SessionTest, TheSyncSenderEmptiesItsListsInItsOrder) {
    Play();
    Ref<DynamicEntity> object(new DynamicEntity(-1, -1));
    world->netCreations.push_back(object.Get());
    // The test keeps its own reference, because the object's motion is read again after sending to
    // compare it with the packet.
    Ref<DynamicEntity> moved(new DynamicEntity(-1, -1));
    moved->position = vec2<float>(70.0f, 30.0f);
    moved->velocity = vec2<float>(-5.0f, 2.5f);
    moved->resting = true;
    world->netChanges.push_back(moved.Get());
    EnemyManager* enemies = EnemyManager::Instance();
    enemies->PendingStates.push_back(State(7));
    enemies->PendingPositions.push_back(Position(8));
    NetMsgEnemyAction action;
    action.identifier = 8;
    enemies->OutgoingMessages.push_back({true, action.Write()});
    world->cellFlagChanges.push_back({1, 1, 0x4, 0});
    world->cellFlagChanges.push_back({3, 1, 0x4, 1});  // sent before: not again
    BlocksManager::Instance()->pendingAttacks.push_back({5, 0, 4, 2, {0, 0}});
    world->quakes.push_back({6, 2, 3});
    Sounds::Instance()->outgoingSounds.push_back({0x1234u, 40.0f, 80.0f});
    // Twenty bytes that all hold 34. Only the first matters here, as it is the kind looked for
    // below.
    NetworkHelper::Instance()->QueuePosition(false, Bytes(20, 34));
    NetworkHelper::Instance()->Queue(true, GameEventBytes(3, 0.0f, 0.0f));
    session.QueuePairMessage(11, 12);
    session.Update(0.1f);

    const std::vector<Bytes> got = Arrived();
    // Twelve packets for thirteen entries, since the cell change marked as already sent is left
    // out.
    EXPECT_EQ(Kinds(got), (std::vector<int>{24, 23, 26, 27, 36, 25, 31, 32, 37, 34, 39, 53}));
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[0].size(), NetMsgEntityFull::SIZE);
    EXPECT_EQ(GetNetInt32(got[0].data(), 96), session.playerIndex);
    // The motion record, as the object's own record lays it out.
    ASSERT_EQ(got[1].size(), NetMsgEntityState::SIZE);
    const auto motion = moved->GetNetMotion();
    // Compares only the motion record inside the packet, starting at RECORD_AT, and not the bytes
    // before it.
    EXPECT_TRUE(std::equal(motion.begin(), motion.end(), got[1].begin() + NetMsgEntityState::RECORD_AT));
    EXPECT_EQ(GetNetInt32(got[5].data(), 4), 1);
    EXPECT_EQ(GetNetUint16(got[5].data(), 12), 0x4);
    EXPECT_EQ(got[5][14], 1);
    EXPECT_EQ(GetNetInt32(got[7].data(), 4), 6);
    EXPECT_EQ(got[7][12], 3);
    EXPECT_EQ(GetNetInt32(got[8].data(), 4), 0x1234);
    EXPECT_FLOAT_EQ(GetNetFloat(got[8].data(), 12), 80.0f);
    EXPECT_EQ(GetNetInt32(got[11].data(), 8), 11);
    EXPECT_EQ(GetNetInt32(got[11].data(), 12), 12);
    // Every list must be empty after one pass, or the same entries would be sent again with the
    // next Update.
    EXPECT_TRUE(world->netCreations.empty());
    EXPECT_TRUE(world->netChanges.empty());
    EXPECT_TRUE(enemies->PendingStates.empty() && enemies->PendingPositions.empty() && enemies->OutgoingMessages.empty());
    EXPECT_TRUE(BlocksManager::Instance()->pendingAttacks.empty() && world->quakes.empty());
    EXPECT_TRUE(Sounds::Instance()->outgoingSounds.empty() && NetworkHelper::Instance()->positions.empty());
}

// Positions travel in two sizes, both with a header of 8 bytes and 12 bytes a record: 8 + 5 x 12 =
// 68 for up to five, and 8 + 10 x 12 = 128 for six to ten. Twelve positions therefore make a full
// large packet and a small one with two, while sixteen make two large ones because six are left
// over.
TEST_F(SessionTest, CreaturePositionsAndStatesLeaveInTheirPacketForms) {
    Play();
    const struct {
        int positions;
        std::vector<size_t> sizes;
        std::vector<int> counts;
    } positionCases[] = {
        {12, {128, 68}, {10, 2}},
        {5, {68}, {5}},
        {6, {128}, {6}},
        {10, {128}, {10}},
        {16, {128, 128}, {10, 6}},
    };
    EnemyManager* enemies = EnemyManager::Instance();
    for (const auto& c : positionCases) {
        SCOPED_TRACE(c.positions);
        for (int i = 0; i < c.positions; ++i) enemies->PendingPositions.push_back(Position(i + 1));
        GameClock = 12.5f;
        session.Update(0.1f);
        const std::vector<Bytes> got = Arrived();
        ASSERT_EQ(got.size(), c.sizes.size());
        // With twelve positions the first packet carries ids 12 down to 3 and the second 2 and 1.
        // The next index keeps counting down across packets.
        int next = c.positions;  // taken from the end of the list
        for (size_t p = 0; p < got.size(); ++p) {
            EXPECT_EQ(got[p][0], NetMsgCreaturePositions::KIND);
            EXPECT_EQ(got[p].size(), c.sizes[p]);
            EXPECT_EQ(got[p][1], c.counts[p]);
            // Each packet carries the clock of the moment it was sent, with its records starting
            // at offset 8.
            EXPECT_FLOAT_EQ(GetNetFloat(got[p].data(), 4), 12.5f);
            for (int r = 0; r < c.counts[p]; ++r, --next) {
                EXPECT_EQ(GetNetInt32(got[p].data(), 8 + 12 * r), next);
                EXPECT_FLOAT_EQ(GetNetFloat(got[p].data(), 12 + 12 * r), 10.0f * next);
            }
        }
        EXPECT_TRUE(enemies->PendingPositions.empty());
    }
    GameClock = 0.0f;

    const struct {
        int states;
        std::vector<int> counts;
    } stateCases[] = {{7, {5, 2}}, {5, {5}}, {1, {1}}, {11, {5, 5, 1}}};
    // States go five to a packet from the front of the list, so ids count up from 100, unlike the
    // positions. The packet has the same size however few it holds, and the count byte says how
    // many records are valid: eleven states give 5, 5 and 1.
    for (const auto& c : stateCases) {
        SCOPED_TRACE(c.states);
        for (int i = 0; i < c.states; ++i) enemies->PendingStates.push_back(State(100 + i));
        session.Update(0.1f);
        const std::vector<Bytes> got = Arrived();
        ASSERT_EQ(got.size(), c.counts.size());
        int next = 100;
        for (size_t p = 0; p < got.size(); ++p) {
            EXPECT_EQ(got[p][0], NetMsgCreatureBatch::KIND);
            EXPECT_EQ(got[p].size(), NetMsgCreatureBatch::SIZE);
            EXPECT_EQ(got[p][NetMsgCreatureBatch::COUNT_AT], c.counts[p]);
            for (int r = 0; r < c.counts[p]; ++r) EXPECT_EQ(GetNetInt32(got[p].data(), 4 + 28 * r), next++);
        }
    }
}

// What counts is whether the object is still visible. The fading one has been told to go but still
// is, so the peer hears of it.
TEST_F(SessionTest, ObjectsAlreadyGoneAreNeitherAnnouncedNorCorrectedButFadingOnesAre) {
    Play();
    Ref<DynamicEntity> kept(new DynamicEntity(-1, -1));
    Ref<DynamicEntity> fading(new DynamicEntity(-1, -1));
    Ref<DynamicEntity> gone(new DynamicEntity(-1, -1));
    kept->id = 41;
    fading->id = 42;
    fading->FadeOutAndRemove(0.0f, 1.0f);
    gone->id = 43;
    gone->visible = 0;
    // The object that is gone comes first in both lists, which shows that skipping it does not
    // hold up those behind it. It is taken off the lists like the others.
    for (const Ref<DynamicEntity>& o : {gone, kept, fading}) {
        world->netCreations.push_back(o.Get());
        world->netChanges.push_back(o.Get());
    }
    session.Update(0.1f);
    std::vector<std::pair<int, int32_t>> sent;
    for (const Bytes& b : Arrived()) sent.push_back({b[0], GetNetInt32(b.data(), 4)});
    EXPECT_EQ(sent, (std::vector<std::pair<int, int32_t>>{{24, 41}, {24, 42}, {23, 41}, {23, 42}}));
    EXPECT_TRUE(world->netCreations.empty() && world->netChanges.empty());
}

TEST_F(SessionTest, ARefusedSendIsLoggedAndDropped) {
    Play();
    // Nobody on the hub has this id, so the service refuses every send to it.
    RecordingSession lost(host.get(), NetSide::Host, PeerId(987654321));
    lost.Reset();
    lost.ChangeNetState(NET_STATE_PLAYING);
    EXPECT_TRUE(log->Has(L"Failed sending data to a client.", engLog::LEVEL_PLAIN));
    NetworkHelper::Instance()->Queue(true, GameEventBytes(3, 0.0f, 0.0f));
    lost.Update(0.1f);
    // One line for the failed change of state and one for the failed event.
    EXPECT_EQ(log->CountContaining(L"Failed sending data to a client."), 2u);
    EXPECT_TRUE(NetworkHelper::Instance()->outgoing.empty());
    // Nothing is tried again.
    lost.Update(0.1f);
    EXPECT_EQ(log->CountContaining(L"Failed sending data to a client."), 2u);
    EXPECT_FALSE(lost.SendP2PData("x", 1, PeerId(987654321), NET_SEND_RELIABLE));
}

// A send that fails must leave the session able to receive: the client's packet, sent afterwards,
// still gets through.
TEST_F(SessionTest, AFailedSendDoesNotStopTheNextReceive) {
    EXPECT_FALSE(session.SendP2PData("x", 1, PeerId(987654321), NET_SEND_RELIABLE));
    SendRaw(*client, NetMsgNetState{2}.Write(), PeerId(host->GetUserId()));
    host->ProcessFrame();
    session.ReceiveAll();
    ASSERT_EQ(session.sideMessages.size(), 1u);
    EXPECT_EQ(session.sideMessages[0].first, NetMessageKind::NetState);
    EXPECT_EQ(session.sideMessages[0].second, PeerId(client->GetUserId()));
}

// A service whose peer keeps sending: every packet read brings another, as
// a service filled by its own thread would.
class FloodedService : public online::Service {
public:
    void Start(const online::Credentials&) override {}
    void RequestSignIn() override {}
    bool IsSignedIn() const override { return true; }
    void ProcessFrame() override {}
    void Stop() override {}
    uint32_t PendingPacketCount() const override { return static_cast<uint32_t>(waiting.size()); }
    bool NextPacketSize(uint32_t* size) override {
        *size = waiting.empty() ? 0 : static_cast<uint32_t>(waiting.front().size());
        return !waiting.empty();
    }
    // Copies no more than the buffer holds but reports the full size. The sender is always 77,
    // which the test names as its session's peer so that the packets are accepted.
    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t* size, online::UserId* sender) override {
        const Bytes b = waiting.front();
        waiting.pop_front();
        std::memcpy(buffer, b.data(), std::min<size_t>(capacity, b.size()));
        *size = static_cast<uint32_t>(b.size());
        *sender = 77;
        // A bound of its own, so a loop that never stops fails instead of hanging.
        if (++read < 1000) waiting.push_back(NetMsgPing().Write());
        return true;
    }
    std::deque<Bytes> waiting;
    int read = 0;
};

// Each read adds a packet, so 40 are waiting again after the first call. A loop that ran until the
// queue was empty would read on to the stub's limit; this one stops at 40 and takes the next 40 in
// the second call.
TEST_F(SessionTest, TheReceiveLoopReadsOnlyWhatWaitedWhenItBegan) {
    FloodedService flood;
    for (int i = 0; i < 40; ++i) flood.waiting.push_back(NetMsgPing().Write());
    RecordingSession side(&flood, NetSide::Client, PeerId(77));
    side.ReceiveAll();
    EXPECT_EQ(flood.read, 40);
    EXPECT_EQ(side.sideMessages.size(), 40u);
    side.ReceiveAll();
    EXPECT_EQ(flood.read, 80);
}

// Three of the four packets arrive, in the order they were sent. The short one is dropped without
// ending the loop, as the game speed message after it shows, and the sender recorded is the one
// the transport reports.
TEST_F(SessionTest, TheReceiveLoopHandsEachPacketToTheTableWithTheTransportsSender) {
    const PeerId clientId(client->GetUserId());
    const PeerId hostId(host->GetUserId());
    SendRaw(*client, NetMsgPing().Write(), hostId);
    SendRaw(*client, NetMsgViewRect{1, {1.0f, 2.0f}, {3.0f, 4.0f}}.Write(), hostId);
    SendRaw(*client, Bytes{6, 2, 0}, hostId);  // short: refused by the table
    SendRaw(*client, NetMsgGameSpeed{}.Write(), hostId);
    host->ProcessFrame();
    session.ReceiveAll();
    ASSERT_EQ(session.sideMessages.size(), 3u);
    EXPECT_EQ(session.sideMessages[0].first, NetMessageKind::Ping);
    EXPECT_EQ(session.sideMessages[1].first, NetMessageKind::ViewRect);
    EXPECT_EQ(session.sideMessages[2].first, NetMessageKind::GameSpeed);
    for (const auto& m : session.sideMessages) EXPECT_EQ(m.second, clientId);

    // A stranger's message is dropped before the side sees it.
    std::unique_ptr<online::Service> stranger = Player();
    SendRaw(*stranger, NetMsgPing().Write(), hostId);
    host->ProcessFrame();
    session.ReceiveAll();
    EXPECT_EQ(session.sideMessages.size(), 3u);
}

// In a competitive match a disconnect ends the match without deciding it, whereas the opponent's
// defeat decides it as a victory and leaves MatchOver at 0. In a cooperative match neither changes
// these values. The banner and the removal of the peer happen in all four cases.
TEST_F(SessionTest, APeersDepartureShowsItsBannerAndDropsThePeer) {
    const PeerId clientId(client->GetUserId());
    const PeerId hostId(host->GetUserId());
    const struct {
        Bytes message;
        int32_t matchType;
        uint8_t over;
        int32_t result;
        const char* text;
    } cases[] = {
        {NetMsgDisconnect().Write(), MATCH_COMPETITIVE, 1, MATCH_RESULT_UNDECIDED, "Disconnect"},
        {NetMsgDisconnect().Write(), MATCH_COOPERATIVE, 0, MATCH_RESULT_UNDECIDED, "Disconnect"},
        {NetMsgOpponentDefeated().Write(), MATCH_COMPETITIVE, 0, MATCH_RESULT_VICTORY, "OpponentDeath"},
        {NetMsgOpponentDefeated().Write(), MATCH_COOPERATIVE, 0, MATCH_RESULT_UNDECIDED, "OpponentDeath"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MatchType = c.matchType;
        MatchOver = 0;
        MatchResult = MATCH_RESULT_UNDECIDED;
        // A new banner for each case, so that showing can only have been set by the message of
        // this case.
        SpineScreenMessage::ClearInstance();
        session.removed.clear();
        SendRaw(*client, c.message, hostId);
        host->ProcessFrame();
        session.ReceiveAll();
        EXPECT_EQ(MatchOver, c.over);
        EXPECT_EQ(MatchResult, c.result);
        EXPECT_TRUE(SpineScreenMessage::Instance()->showing);
        EXPECT_EQ(session.removed, std::vector<PeerId>{clientId});
    }
    // One line for each of the two defeats, and none for the disconnects.
    EXPECT_EQ(log->CountContaining(L"Opponent death."), 2u);
}

TEST_F(SessionTest, TheOpponentsDefeatRevealsItsCellsAndAMereLeaveDoesNot) {
    AIManager::Instance()->opponentCells = {vec2<int>(2, 0), vec2<int>(5, 1)};
    for (const Bytes& message : {NetMsgDisconnect().Write(), NetMsgOpponentDefeated().Write()}) {
        // Hidden again before each message, so that each pass starts alike. After the disconnect
        // the flags must still be set, after the defeat they must be gone.
        for (const vec2<int>& cell : AIManager::Instance()->opponentCells)
            world->SetCellFlags(cell.x, cell.y, CELL_UNREVEALED);
        SendRaw(*client, message, PeerId(host->GetUserId()));
        host->ProcessFrame();
        session.ReceiveAll();
        const bool defeat = message[0] == NetMsgOpponentDefeated::KIND;
        for (const vec2<int>& cell : AIManager::Instance()->opponentCells)
            EXPECT_EQ(world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED), !defeat) << int(message[0]);
    }
    // The fixture's destructor does not clear this manager, so the test does it itself.
    AIManager::ClearInstance();
}

// Goblin folk and yetis of the leaving player are removed and keep their remote flag. Its other
// creatures stay and lose the flag, so they no longer count as the peer's. A player number of -1
// matches every owner, while any other number leaves creatures of other owners as they were.
TEST_F(SessionTest, ALeavingPlayersGoblinsAndYetisGoAndItsOtherCreaturesStay) {
    const struct {
        int kind;
        int32_t owner;
        int removedPlayer;
        bool removed;
        bool remote;
    } cases[] = {
        {0x8C22, 1, 1, true, true},    // goblin folk of the leaving player
        {0x29, 1, 1, true, true},      // a yeti
        {0x8C03, 1, 1, false, false},  // another kind: no longer the peer's
        {0x8C22, 2, 1, false, true},   // another player's: untouched
        {0x8C03, 2, -1, false, false}, // every player
        {0x29, 2, -1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Ref<EnemyStub> creature(new EnemyStub());
        creature->kind = c.kind;
        creature->ownerKey = c.owner;
        // Set beforehand, so that a cleared flag can only come from the call below.
        creature->remote = true;
        NetworkBase::RemovePlayerCreatures(c.removedPlayer);
        EXPECT_EQ(creature->removed, c.removed);
        EXPECT_EQ(creature->remote, c.remote);
    }
}

// The sound is dropped where its cell is still unrevealed and plays everywhere else, even off the
// grid, where there is no cell to hide it.
TEST_F(SessionTest, APeersSoundPlaysWhereThisSideHasLookedAndIsNotSentBack) {
    PutFile("data/sounds.xml",
            "<sounds><sound name='boom' file='sfx/boom.ogg' properties='distance=0.5'/></sounds>");
    PutFile("sfx/boom.ogg", "ogg");
    StartNetworkGame(true);
    Sounds* bank = Sounds::Instance();
    bank->startupSilence = 0.0f;
    // The message names a sound by the hash of its name. Changing one bit of it, as a case below
    // does, gives a sound the bank does not have.
    const uint32_t boom = HashStringBase<32>("boom").hash;
    world->SetCellFlags(1, 0, CELL_UNREVEALED);
    // Positions are given in cells: 3.5 lies in the middle of column 3, which is revealed, and 1.5
    // in the middle of column 1, which was just hidden.
    const float cell = static_cast<float>(world->blockSize);
    const struct {
        uint32_t sound;
        vec2<float> at;
        size_t voices;
    } cases[] = {
        {boom, {3.5f * cell, 0.5f * cell}, 1},
        {boom, {1.5f * cell, 0.5f * cell}, 0},  // an unrevealed cell
        {boom ^ 1u, {3.5f * cell, 0.5f * cell}, 0},  // no such sound: refused
        {boom, {-500.0f, -500.0f}, 1},  // off the grid: nothing hides it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.x);
        // Clears the voices of the case before, so that the count below belongs to this case
        // alone.
        bank->StopAll();
        NetMsgPlaySound m;
        m.sound = static_cast<int32_t>(c.sound);
        m.position = c.at;
        SendRaw(*client, m.Write(), PeerId(host->GetUserId()));
        host->ProcessFrame();
        session.ReceiveAll();
        EXPECT_EQ(bank->instances.size(), c.voices);
        // A sound received from the peer must not enter the outgoing list, or the two sides would
        // send it back and forth.
        EXPECT_TRUE(bank->outgoingSounds.empty());
    }
    EXPECT_EQ(log->CountContaining(L"no sound"), 1u);
}

TEST_F(SessionTest, TheLobbysNetworkObjectGivesTheGameItsState) {
    Ref<Lobby> holder(new Lobby());
    Lobby& lobby = *holder;
    // Without a network object the lobby reports 0 instead of reaching through a null pointer.
    EXPECT_EQ(lobby.GetNetState(), 0);
    auto* owned = new RecordingSession(host.get(), NetSide::Host, PeerId(client->GetUserId()));
    // The lobby owns the session from here on. The plain pointer is kept only to drive it and is
    // valid as long as the lobby holds the object.
    lobby.network.reset(owned);
    owned->Reset();
    EXPECT_EQ(lobby.GetNetState(), NET_STATE_STARTED);
    owned->ChangeNetState(NET_STATE_PLAYING);
    // Compared with the lobby's own constant this time, so its value must stay equal to the
    // session's NET_STATE_PLAYING.
    EXPECT_EQ(lobby.GetNetState(), Lobby::NET_STATE_PLAYING);
}

}  // namespace
