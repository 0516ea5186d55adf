// A joining member's client over a TestHub, the host played by raw packets
// of the message records: binding the server from the transport, the
// latency measurement and its timer, the clock, speed and thunder requests,
// leaving and losing the server, and the world the host sends taken into a
// client World, with its bounds refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "HubPlayers.h"
#include "EnemyStub.h"
#include "LobbyFixtures.h"
#include "LogLines.h"
#include "WorldFixtures.h"
#include "creatures/IEnemyBase.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "net/Lobby.h"
#include "net/MatchClient.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "online/TestHub.h"
#include "session/BBox.h"
#include "session/Game.h"
#include "ui/SpineScreenMessage.h"
#include "world/LevelPrism.h"
#include "world/nature/Weather.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The fixture puts a host, a member and a stranger on one TestHub and gives the member a
// MatchClient over a small block world. Send queues a raw packet for the member, Frame lets the
// member's service and then its client take it, and AtHost drains what the client sent back. Bind
// brings the client to the welcomed state, and PlayBound forces it on to playing without a world
// transfer. The clock, the random value and the match variables are globals, so the constructor
// and destructor put them back around each test.
class ClientTest : public worldtest::WorldTest {
protected:
    // The services sign in at the hub in the initialiser list, so the hub must be declared before
    // them. The map is 10 cells wide and 3 high; the falling block cases rely on that size.
    // MakeClient comes last because it reads the ids of both services.
    ClientTest() : host(Player()), self(Player()), stranger(Player()) {
        LoadFixtureBlocks();
        Map({"..........", "..........", "##########"});
        GameClock = 0.0f;
        MatchRandom = 0;
        OpponentName.clear();
        MakeClient();
    }
    // The client goes first, while the timer manager still exists, because its destruction stops
    // the latency timer it has there. The remaining lines undo globals and singletons that would
    // otherwise carry over into the next test.
    ~ClientTest() override {
        client.reset();
        TimerManager::ClearInstance();
        Weather::ClearInstance();
        SpineScreenMessage::ClearInstance();
        MatchType = MATCH_NONE;
        MatchOver = 0;
        MatchStatsActive = 0;
        GameClock = 0.0f;
        MatchRandom = 0;
        OpponentName.clear();
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }
    // Also used in the middle of a test to start over with an unbound client. make_unique runs
    // before the assignment, so the new client is constructed before the old one is destroyed. The
    // host is set as the expected server here, but serverIdentity stays empty until its welcome
    // arrives.
    void MakeClient() {
        client = std::make_unique<MatchClient>();
        client->SetService(self.get());
        client->ownIdentity = PeerId(self->GetUserId());
        client->expectedServer = HostId();
        client->Reset();
    }
    PeerId HostId() const { return PeerId(host->GetUserId()); }

    // Sends to the member, from the host unless another sender is given. The client sees nothing
    // of it until the next Frame. A failed ASSERT here leaves only this helper, and the test goes
    // on.
    void Send(const Bytes& b, online::Service* from = nullptr) {
        ASSERT_TRUE(
            (from ? from : host.get())
                ->SendPacket(self->GetUserId(), b.data(), static_cast<uint32_t>(b.size()), online::SendKind::Reliable));
    }
    // The service runs before the client, so a packet sent just before the call is handled in this
    // same frame. Pass 0 where elapsed time would disturb the expected values.
    void Frame(float dt = 1.0f / 60.0f) {
        self->ProcessFrame();
        client->Update(dt);
    }
    // What reached the host since the last call.
    std::vector<Bytes> AtHost() { return testsupport::ArrivedPackets(*host); }
    static std::vector<int> Kinds(const std::vector<Bytes>& packets) { return testsupport::PacketKinds(packets); }
    // The frame that takes the welcome also makes the client report its ready state, so the
    // closing AtHost drains that report. Callers can then compare the host's inbox with an exact
    // list.
    void Bind() {
        Send(NetMsgServerHello().Write());
        Frame();
        ASSERT_EQ(client->serverIdentity, HostId());
        AtHost();
    }
    // Sets the state directly, so there is no transferred level behind it. The state change may
    // send packets of its own, and these are drained as in Bind.
    void PlayBound() {
        Bind();
        client->ChangeNetState(NET_STATE_PLAYING);
        AtHost();
    }
    // The latency timer's tick, through the timer manager.
    static void TimerTick() { TimerManager::Instance()->Update(BaseClient::LATENCY_PERIOD + 0.01f); }
    // Steps frames until the measurement sent its five pings; their count.
    int SendPings() {
        int pings = 0;
        // Ten frames of 0.015 s: the second one passes the first delay of 0.02 s, and from there
        // one ping goes out a frame. Five would be enough to send them; the frames left over would
        // show a sixth ping if one were sent.
        for (int i = 0; i < 10; ++i) {
            Frame(0.015f);
            for (int kind : Kinds(AtHost())) pings += kind == 16 ? 1 : 0;
        }
        return pings;
    }
    // The client takes the reply's arrival time from GameClock, so the clock is set before the
    // frame that delivers it. The packet carries no time: a ping sent at 20 and answered with
    // Reply(20.25f) gives a round trip of 0.25 s.
    void Reply(float atClock) {
        GameClock = atClock;
        Send(NetMsgPing().Write());
        Frame(0.0f);
    }
    // Looks for the text anywhere in the lines gathered so far, so a test that checks several
    // cases must clear log.lines between them or it finds the line of an earlier case.
    bool Logged(const std::string& text) const {
        for (const auto& [line, level] : log.lines)
            if (testsupport::Narrow(line).find(text) != std::string::npos) return true;
        return false;
    }

    // Declared before the services, so it is built before they sign in and destroyed after them.
    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::unique_ptr<online::Service> self;
    std::unique_ptr<online::Service> stranger;
    std::unique_ptr<MatchClient> client;
    testsupport::LogLines log;
};

// --- binding ---

TEST_F(ClientTest, TheServerIsTheLobbyOwnerWhoseWelcomeTheTransportBrings) {
    struct Case {
        const char* what;
        bool fromOwner;
        bool bound;
    };
    for (const Case& c : {Case{"the lobby owner", true, true}, Case{"another member", false, false}}) {
        SCOPED_TRACE(c.what);
        // The first case leaves 42 here. Without the reset the second case, whose welcome must
        // change nothing, would read 42 where it expects 0.
        MatchRandom = 0;
        MakeClient();
        NetMsgServerHello hello;
        // The payload names the other one; only the connection counts.
        hello.server = c.fromOwner ? stranger->GetUserId() : host->GetUserId();
        hello.playerIndex = 2;
        hello.randomValue = 42;
        Send(hello.Write(), c.fromOwner ? host.get() : stranger.get());
        Frame();
        EXPECT_EQ(client->serverIdentity, c.bound ? HostId() : PeerId());
        EXPECT_EQ(client->playerIndex, c.bound ? 2 : 0);
        EXPECT_EQ(MatchRandom, c.bound ? 42 : 0);
        EXPECT_EQ(client->GetNetState(), c.bound ? NET_STATE_READY_SYNC : NET_STATE_STARTED);
        AtHost();
    }
}

TEST_F(ClientTest, BeforeTheBindingOnlyTheWelcomeCountsAndAfterItOnlyTheServer) {
    // The same packet goes out three times; only the sender and the binding differ, so a change of
    // serverState can come from nothing else.
    NetMsgNetState state;
    state.state = NET_STATE_PLAYING;
    Send(state.Write());
    Frame();
    EXPECT_EQ(client->serverState, NET_STATE_STARTED) << "the owner's state before its welcome";
    Bind();
    Send(state.Write(), stranger.get());
    Frame();
    EXPECT_EQ(client->serverState, NET_STATE_STARTED) << "a stranger's state";
    Send(state.Write());
    Frame();
    EXPECT_EQ(client->serverState, NET_STATE_PLAYING);
}

TEST_F(ClientTest, TheUpdateAfterTheWelcomeReportsReadyToTheServer) {
    // A frame without a welcome must send nothing, which shows that the report further down is
    // caused by the welcome and not by the first update.
    Frame();
    EXPECT_EQ(client->GetNetState(), NET_STATE_STARTED);
    EXPECT_TRUE(AtHost().empty());
    Send(NetMsgServerHello().Write());
    Frame();
    EXPECT_EQ(client->GetNetState(), NET_STATE_READY_SYNC);
    const std::vector<Bytes> sent = AtHost();
    ASSERT_EQ(Kinds(sent), std::vector<int>{6});
    NetMsgNetState reported;
    ASSERT_TRUE(reported.Read(NetMessage{sent[0].data(), sent[0].size(), 0}));
    EXPECT_EQ(reported.state, NET_STATE_READY_SYNC);
    // The timer counts down from the ready state's limit. One frame of 1/60 s has passed at most,
    // so the 0.1 s margin tells a freshly started timer from one still running from the state
    // before.
    EXPECT_GT(client->handshakeTimer, NetworkBase::HANDSHAKE_READY_SYNC - 0.1f) << "the ready state's 30 s";
}

TEST_F(ClientTest, AHandShakeThatRunsOutGivesTheConnectionUp) {
    Bind();
    // 29 s stays below the 30 s limit and 29 + 1.5 = 30.5 s passes it, so the two frames enclose
    // the moment of giving up.
    Frame(29.0f);
    EXPECT_TRUE(client->IsActive());
    Frame(1.5f);
    EXPECT_FALSE(client->IsActive());
}

// --- latency ---

TEST_F(ClientTest, TheLatencyKeepsTheSamplesWithinOneDeviationOverTheirCount) {
    struct Case {
        const char* what;
        std::vector<float> roundTrips;
        float latency;
    };
    // Worked through for the late reply: the mean is 0.56 and the deviation 0.72, so 2.0 lies 1.44
    // away and is dropped, while the 0.2 samples lie 0.36 away and stay. Half of their mean 0.2 is
    // 0.1. In the third case the mean is 0.036 and the deviation about 0.01497; 0.02 is 0.016 away
    // and goes, 0.06 goes too, and the two samples of 0.04 give 0.02.
    const std::vector<Case> cases = {
        {"equal samples", {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 0.1f},
        {"one late reply", {0.2f, 0.2f, 0.2f, 0.2f, 2.0f}, 0.1f},
        // Over one less than the count the two early samples would stay (0.015).
        {"the deviation over the count", {0.02f, 0.02f, 0.04f, 0.04f, 0.06f}, 0.02f},
        {"in any order", {0.06f, 0.04f, 0.02f, 0.04f, 0.02f}, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> sent, replies;
        // The send times lie a second apart, so a reply paired with the wrong ping would give a
        // round trip far from the expected one.
        for (size_t i = 0; i < c.roundTrips.size(); ++i) {
            sent.push_back(10.0f + static_cast<float>(i));
            replies.push_back(sent.back() + c.roundTrips[i]);
        }
        EXPECT_NEAR(BaseClient::FilteredLatency(sent, replies, 7.0f), c.latency, 1e-4f);
    }
    // Without samples there is no mean to take, and the third argument, the latency so far, comes
    // back unchanged.
    EXPECT_EQ(BaseClient::FilteredLatency({}, {}, 7.0f), 7.0f);
}

TEST_F(ClientTest, AMeasurementPingsOnceAFrameAfterItsFirstDelayThenReportsAndAsksForTheClock) {
    Bind();
    // A whole second of client time starts no measurement, because the timer advances through the
    // TimerManager and not through the client's Update.
    Frame(1.0f);
    EXPECT_TRUE(Kinds(AtHost()).empty()) << "no ping before the timer's first tick";
    TimerTick();
    EXPECT_TRUE(client->measuring);
    Frame(0.015f);
    EXPECT_TRUE(Kinds(AtHost()).empty()) << "within the first 0.02 s";
    // The frame before left 0.015 s on the delay, so the first 0.01 s here brings it to 0.025 and
    // past 0.02. The clock is set before each frame because it becomes that ping's send time.
    for (int i = 0; i < 5; ++i) {
        GameClock = 20.0f + static_cast<float>(i);
        Frame(0.01f);
        EXPECT_EQ(Kinds(AtHost()), std::vector<int>{16}) << "frame " << i;
    }
    Frame(0.01f);
    EXPECT_TRUE(AtHost().empty()) << "five pings only";
    // Each round trip is 0.25 s and the latency is half of it, 0.125. These values are exact in
    // binary, which is why the checks below can compare floats for equality.
    for (int i = 0; i < 5; ++i) Reply(20.0f + static_cast<float>(i) + 0.25f);
    EXPECT_FALSE(client->measuring);
    EXPECT_EQ(client->latency, 0.125f);
    EXPECT_TRUE(Logged("network latency : 125 ms"));
    const std::vector<Bytes> sent = AtHost();
    // The order counts: the latency report goes first, then the request for the clock. Both are
    // sent by the update that takes the fifth reply or soon after, with no further tick of the
    // timer.
    ASSERT_EQ(Kinds(sent), (std::vector<int>{60, 17}));
    NetMsgLatency report;
    ASSERT_TRUE(report.Read(NetMessage{sent[0].data(), sent[0].size(), 0}));
    EXPECT_EQ(report.latency, 0.125f);
    EXPECT_EQ(sent[1].size(), NetMsgTimeSync::SIZE);
    EXPECT_TRUE(client->pingSendTimes.empty());
    EXPECT_TRUE(client->pingReplyTimes.empty());
}

TEST_F(ClientTest, AnUnfinishedMeasurementCountsAsLostOnlyOnceItsLastReplyIsOld) {
    struct Case {
        const char* what;
        int replies;
        // Seconds from the last reply to the next tick.
        float lastReplyAge;
        float latency;
    };
    // The pings go out at 100 and the replies arrive at 100.2. The next tick then comes at 105.7,
    // where the measurement counts as lost, or at 104.7, where the old latency stays. With no
    // reply at all it is lost however soon the tick comes.
    const std::vector<Case> cases = {
        {"three replies, the last 5.5 s old", 3, 5.5f, BaseClient::LATENCY_LOST},
        {"three replies, the last 4.5 s old", 3, 4.5f, 0.25f},
        {"no reply", 0, 0.0f, BaseClient::LATENCY_LOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeClient();
        Bind();
        // Differs from the 0.1 that the three replies would give, so the check also shows that an
        // incomplete measurement is not averaged into the latency.
        client->latency = 0.25f;
        GameClock = 100.0f;
        TimerTick();
        EXPECT_EQ(SendPings(), 5);
        for (int i = 0; i < c.replies; ++i) Reply(100.2f);
        // These 1.5 s of frames pass without a timer tick. The verdict on an unfinished
        // measurement falls at the tick, so the latency must not move here.
        for (int i = 0; i < 30; ++i) Frame(0.05f);
        EXPECT_EQ(client->latency, 0.25f) << "kept until the tick";
        GameClock = 100.2f + c.lastReplyAge;
        TimerTick();
        EXPECT_EQ(client->latency, c.latency);
        EXPECT_TRUE(client->measuring) << "the next measurement begins";
        // The old send times are cleared when the new measurement begins; kept, they would be
        // paired with the replies to the new pings.
        EXPECT_TRUE(client->pingSendTimes.empty());
    }
}

TEST_F(ClientTest, ARepliedPingWithoutAPingIsRefused) {
    // No timer tick has come since the binding, so no ping is outstanding and the reply has no
    // send time to be paired with.
    Bind();
    Reply(3.0f);
    EXPECT_TRUE(client->pingReplyTimes.empty());
    EXPECT_TRUE(Logged("NetMsgPing refused"));
}

TEST_F(ClientTest, TheServerClockArrivesWithTheLatencyAdded) {
    Bind();
    // The server's values are as old as the packet's journey, so the client adds its latency to
    // both: 100 + 0.25 for the clock and 3 + 0.25 for the phase. The day phase is an index and is
    // taken as it stands.
    client->latency = 0.25f;
    NetMsgTimeSync sync;
    sync.clock = 100.0f;
    sync.phaseTime = 3.0f;
    sync.dayPhase = 2;
    Send(sync.Write());
    Frame(0.0f);
    EXPECT_FLOAT_EQ(GameClock, 100.25f);
    EXPECT_FLOAT_EQ(world->phaseTimer, 3.25f);
    EXPECT_EQ(world->dayPhase, 2);
}

// --- playing ---

TEST_F(ClientTest, TheSpeedInEffectIsTheSmallerOfTheServersAndOurs) {
    Game* game = StartPlaying();
    PlayBound();
    struct Case {
        float server, own, effect;
    };
    // The smaller value wins from either side: 2 from the server is held to our 1, and our 3 is
    // held to the server's 0.5. peerSpeed keeps the server's value even where it is not the one in
    // effect.
    for (const Case& c : {Case{1.0f, 1.0f, 1.0f}, Case{2.0f, 1.0f, 1.0f}, Case{0.5f, 3.0f, 0.5f}}) {
        NetMsgGameSpeed speed;
        speed.speed = c.server;
        Send(speed.Write());
        game->selectedSpeed = c.own;
        Frame(0.0f);
        Frame(0.0f);
        EXPECT_EQ(game->gameSpeed, c.effect) << c.server << " and " << c.own;
        EXPECT_EQ(game->peerSpeed, c.server);
    }
    // The fixture's own destructor does not clear the AIManager, so the tests that start playing
    // do it at their end.
    AIManager::ClearInstance();
}

TEST_F(ClientTest, EachChangeOfTheRequestedSpeedSendsOneSpeedMessage) {
    Game* game = StartPlaying();
    PlayBound();
    // These frames let the client settle on the speed requested at the start. Their packets are
    // drained, so a speed message found later must come from the change to 2.
    Frame(0.0f);
    Frame(0.0f);
    const std::vector<int> before = Kinds(AtHost());
    EXPECT_EQ(std::count(before.begin(), before.end(), 38), 0) << "the requested speed is the one sent";
    game->selectedSpeed = 2.0f;
    for (int i = 0; i < 3; ++i) Frame(0.0f);
    std::vector<Bytes> sent = AtHost();
    // View messages (43) go out on a schedule of their own and may share the inbox; they are
    // removed so that the rest can be compared with an exact list.
    sent.erase(std::remove_if(sent.begin(), sent.end(), [](const Bytes& b) { return b[0] == 43; }), sent.end());
    ASSERT_EQ(Kinds(sent), std::vector<int>{38});
    NetMsgGameSpeed speed;
    ASSERT_TRUE(speed.Read(NetMessage{sent[0].data(), sent[0].size(), 0}));
    EXPECT_EQ(speed.speed, 2.0f);
    EXPECT_EQ(client->ownSpeed, 2.0f);
    AIManager::ClearInstance();
}

TEST_F(ClientTest, APendingThunderPointGoesToTheServerOnce) {
    StartPlaying();
    PlayBound();
    // Nothing hands this object to the client, which finds the weather by itself. The fixture's
    // destructor clears the instance.
    Weather* weather = new Weather();
    struct Case {
        const char* what;
        vec2<int> point;
        size_t sent;
    };
    for (const Case& c : {Case{"a point", vec2<int>(40, 31), 1}, Case{"none", vec2<int>(), 0},
                          Case{"the invalid cell", NetInvalidCell(), 0}}) {
        SCOPED_TRACE(c.what);
        weather->thunderRequest = c.point;
        // The first frame sends the request and the second would repeat it if the point were still
        // pending.
        Frame(0.0f);
        Frame(0.0f);
        std::vector<Bytes> sent = AtHost();
        sent.erase(std::remove_if(sent.begin(), sent.end(), [](const Bytes& b) { return b[0] != 20; }), sent.end());
        ASSERT_EQ(sent.size(), c.sent);
        if (c.sent) {
            EXPECT_EQ(GetNetInt32(sent[0].data(), 4), 40);
            EXPECT_EQ(GetNetInt32(sent[0].data(), 8), 31);
        }
        // A sent point is put back to the default one, which is what keeps it from going out
        // again. A point that is not sent is left as it was, the invalid cell included.
        EXPECT_EQ(weather->thunderRequest, c.sent ? vec2<int>() : c.point);
    }
    AIManager::ClearInstance();
}

TEST_F(ClientTest, TheViewGoesToTheServerOnceASecond) {
    StartPlaying();
    PlayBound();
    int views = 0;
    // 120 frames of 1/60 s make 2 s, hence two views. The inbox is drained in each frame and the
    // count added up.
    for (int i = 0; i < 120; ++i) {
        Frame(1.0f / 60.0f);
        for (int kind : Kinds(AtHost())) views += kind == 43 ? 1 : 0;
    }
    EXPECT_EQ(views, 2);
    AIManager::ClearInstance();
}

TEST_F(ClientTest, TheServersViewsReplaceThePeerViewList) {
    Bind();
    // A view with first set starts a new list and one without it is added to the list. The first
    // two sends thus belong to one list, and the third replaces both, leaving a single view at x
    // 30.
    const auto view = [](uint8_t first, float x) {
        NetMsgViewRect v;
        v.first = first;
        v.centre = vec2<float>(x, 5.0f);
        v.size = vec2<float>(100.0f, 80.0f);
        return v.Write();
    };
    Send(view(1, 10.0f));
    Send(view(0, 20.0f));
    Frame(0.0f);
    Send(view(1, 30.0f));
    Frame(0.0f);
    const std::vector<PeerView>& views = NetworkHelper::Instance()->peerViews;
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].centre.x, 30.0f);
}

TEST_F(ClientTest, TheServerGivesTheColourAndTheFallingBlocks) {
    Bind();
    NetMsgPlayerColor colour;
    colour.red = 233;
    colour.green = 0;
    colour.blue = 7;
    Send(colour.Write());
    Frame(0.0f);
    EXPECT_EQ(client->playerColor.r, 233);
    EXPECT_EQ(client->playerColor.b, 7);

    const auto fall = [](vec2<int> from, vec2<int> to, int32_t type) {
        NetMsgWorldArea m;
        m.from = from;
        m.to = to;
        m.timer = 1.5f;
        m.typeIndex = type;
        return m.Write();
    };
    const int stone = TypeIndex("stone");
    struct Case {
        const char* what;
        Bytes packet;
        bool taken;
    };
    // The grid is 10 by 3, so x 10 and y 3 are the nearest values outside it. In the same way -1
    // and the size of the type table lie just past either end of the valid types.
    const std::vector<Case> cases = {
        {"a fall inside the grid", fall({3, 0}, {3, 1}, stone), true},
        {"a start outside the grid", fall({10, 0}, {3, 1}, stone), false},
        {"an end outside the grid", fall({3, 0}, {3, 3}, stone), false},
        {"no block type", fall({3, 0}, {3, 1}, -1), false},
        {"a type past the table", fall({3, 0}, {3, 1}, static_cast<int32_t>(world->blockTypes.size())), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->fallingBlocks.clear();
        log.lines.clear();
        Send(c.packet);
        Frame(0.0f);
        ASSERT_EQ(world->fallingBlocks.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(Logged("NetMsgWorldArea refused"), !c.taken);
        // After a refusal the list is empty, so there is no record 0 to look at.
        if (!c.taken) continue;
        const FallingBlockRecord& record = world->fallingBlocks[0];
        // The start is turned into pixels, 3 times the block size, while the end stays a cell row.
        EXPECT_EQ(record.pixelX, 3.0f * world->blockSize);
        EXPECT_EQ(record.toY, 1);
        EXPECT_EQ(record.timer, 1.5f);
        EXPECT_EQ(record.typeIndex, stone);
        EXPECT_EQ(record.effectSlot, -1);
    }
}

TEST_F(ClientTest, AClientTheServerDropsLosesItsCreaturesHere) {
    StartPlaying();
    Bind();
    Ref<EnemyStub> leaving(new EnemyStub());
    // Only ownerKey differs between the two stubs; the departure names player 2, so the creature
    // of player 3 must survive.
    leaving->ownerKey = 2;
    leaving->remote = true;
    Ref<EnemyStub> staying(new EnemyStub());
    staying->ownerKey = 3;
    staying->remote = true;
    NetMsgServerLeaving m;
    m.player = 2;
    Send(m.Write());
    Frame(0.0f);
    EXPECT_TRUE(leaving->removed);
    EXPECT_FALSE(staying->removed);
    EnemyManager::ClearInstance();
    AIManager::ClearInstance();
}

TEST_F(ClientTest, TheHostsTimeUpReachesTheLobby) {
    struct TimedLobby : nettest::TestLobby {
        void OnTimeUp() override { ++timeUps; }
        int timeUps = 0;
    };
    auto* lobby = new TimedLobby();
    LobbyInstance::Instance()->SetLobby(lobby);
    Bind();
    NetMsgGameEvent event;
    event.event = 1;
    Send(event.Write());
    Frame(0.0f);
    EXPECT_EQ(lobby->timeUps, 1);
    // Event 0 arrives by the same way but is logged and dropped, so the lobby's count stays at 1.
    event.event = 0;
    Send(event.Write());
    Frame(0.0f);
    EXPECT_EQ(lobby->timeUps, 1);
    EXPECT_TRUE(Logged("event 0 is not taken by a client"));
}

// --- leaving ---

TEST_F(ClientTest, LeavingTellsTheServerAndForgetsIt) {
    Bind();
    client->Leave();
    EXPECT_EQ(Kinds(AtHost()), std::vector<int>{5});
    EXPECT_EQ(client->serverIdentity, PeerId());
    // The first call has already reset serverIdentity, so the second has no server to tell.
    client->Leave();
    EXPECT_TRUE(AtHost().empty()) << "nothing more once unbound";
}

TEST_F(ClientTest, TheServersDepartureEndsTheConnection) {
    Bind();
    Send(NetMsgDisconnect().Write());
    Frame(0.0f);
    EXPECT_FALSE(client->IsActive());
    EXPECT_EQ(client->serverIdentity, PeerId());
    EXPECT_TRUE(Logged("Quiting server."));
    // The identity is empty again, as it was before the first welcome, but the connection is given
    // up for good: the expected host itself cannot bind this client a second time.
    Send(NetMsgServerHello().Write());
    Frame(0.0f);
    EXPECT_EQ(client->serverIdentity, PeerId()) << "a later welcome binds nothing";
}

TEST_F(ClientTest, LosingTheServerAnnouncesTheDisconnectionAndEndsACompetitiveMatch) {
    struct Case {
        const char* what;
        bool server;
        int32_t matchType;
        uint8_t over;
    };
    for (const Case& c : {Case{"the server, competitive", true, MATCH_COMPETITIVE, 1},
                          Case{"the server, co-operative", true, MATCH_COOPERATIVE, 0},
                          Case{"another member", false, MATCH_COMPETITIVE, 0}}) {
        SCOPED_TRACE(c.what);
        MakeClient();
        Bind();
        MatchType = c.matchType;
        MatchOver = 0;
        log.lines.clear();
        // Clears the banner of the case before. Otherwise the last case, where another member
        // fails and nothing may be announced, would still find it showing.
        SpineScreenMessage::ClearInstance();
        client->OnPeerFailed(c.server ? HostId() : PeerId(stranger->GetUserId()));
        EXPECT_EQ(client->IsActive(), !c.server);
        EXPECT_EQ(MatchOver, c.over);
        EXPECT_EQ(Logged("Failed to make P2P connection, quiting server."), c.server);
        const SpineScreenMessage* banner = SpineScreenMessage::PeekInstance();
        EXPECT_EQ(banner != nullptr && banner->showing, c.server);
    }
}

TEST_F(ClientTest, TheLatencyTimerStopsWithItsClient) {
    engTimer* timer = TimerManager::Instance()->FindTimer(BaseClient::LATENCY_TIMER);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), BaseClient::LATENCY_PERIOD);
    // Destroying the client only stops the timer; the object stays with the manager, so it can
    // still be asked whether it runs. The manager's next Update removes it, and the pointer must
    // not be used after that.
    client.reset();
    EXPECT_FALSE(timer->IsRunning());
    TimerManager::Instance()->Update(10.0f);
    EXPECT_EQ(TimerManager::Instance()->FindTimer(BaseClient::LATENCY_TIMER), nullptr);
}

// --- the world ---

// The host's packets of a world of w x h cells: cell i holds type i % 2 in
// front and flags i; quarter entry i the background i; records, points,
// the header with the homes given and the level values.
struct Transfer {
    // 30 by 20 gives 600 cells and 150 quarter entries. The checks in the tests use these numbers
    // directly, so a change here has to be carried over to them.
    int w = 30, h = 20;
    std::vector<Bytes> Cells() const {
        std::vector<Bytes> out;
        const int n = w * h;
        for (int first = 0; first < n; first += NetMsgWorldSlice::SLOTS) {
            NetMsgWorldSlice slice;
            slice.kind = 7;
            slice.width = w;
            slice.height = h;
            slice.first = first;
            slice.count = std::min(NetMsgWorldSlice::SLOTS, n - first);
            for (int i = 0; i < slice.count; ++i) {
                WorldCell cell;
                cell.fg = static_cast<int16_t>((first + i) % 2);
                // The flags hold the cell's own index, up to 599, so a slice written at the wrong
                // offset shows at once. The block type alternates between 0 and 1, so the world's
                // table needs at least two types.
                cell.flags = static_cast<uint16_t>(first + i);
                cell.shape = 3;
                NetPutWorldCell(&slice.slots[static_cast<size_t>(i) * NetMsgWorldSlice::SLOT_BYTES], cell);
            }
            out.push_back(slice.Write());
        }
        return out;
    }
    std::vector<Bytes> Quarters() const {
        std::vector<Bytes> out;
        const int n = w * h / 4;
        for (int first = 0; first < n; first += NetMsgWorldSlice::SLOTS) {
            NetMsgWorldSlice slice;
            slice.kind = 8;
            slice.width = w;
            slice.height = h;
            slice.first = first;
            slice.count = std::min(NetMsgWorldSlice::SLOTS, n - first);
            for (int i = 0; i < slice.count; ++i) {
                CoarseCell entry;
                entry.background = static_cast<int16_t>(first + i);
                entry.lightColor = 0xff112233u;
                entry.open = 0;
                NetPutCoarseCell(&slice.slots[static_cast<size_t>(i) * NetMsgWorldSlice::SLOT_BYTES], entry);
            }
            out.push_back(slice.Write());
        }
        return out;
    }
    static Bytes Records(int first, int count) {
        NetMsgWorldRecords m;
        m.first = first;
        m.count = count;
        for (int i = 0; i < count; ++i) {
            BBox box;
            // Box i reaches from x = i to 50 + i and from y = 1 to 9, so box 119 must arrive with
            // 119 and 169 and a centre at y 5.
            box.SetMinMax(vec2<float>(static_cast<float>(first + i), 1.0f), vec2<float>(50.0f + (first + i), 9.0f));
            NetPutBox(&m.records[static_cast<size_t>(i) * NetMsgWorldRecords::RECORD_BYTES], box);
        }
        return m.Write();
    }
    static Bytes Header(vec2<int> own, vec2<int> other) {
        NetMsgWorldHeader m;
        m.dayPhase = 2;
        m.phaseTime = 12.5f;
        m.horizonRow = 7;
        m.shopCell = vec2<int>(4, 6);
        m.homes[0] = own;
        m.homes[1] = other;
        return m.Write();
    }
};

// Starts from a bound client over a World that has its block types but no grid, the state in which
// a transfer finds it. SendWorld then brings the whole level except the message that ends the
// transfer, so a test can look at the World before play starts or add the end itself.
class WorldReceptionTest : public ClientTest {
protected:
    WorldReceptionTest() {
        // The member's World before the transfer: its types, no grid.
        world->Clear(true);
        config = new LevelConfig();
        // Three places against the four values that SendWorld sends, so the last one has nowhere
        // to go and must be dropped.
        config->values.resize(3);
        Bind();
    }

    // The packets are queued together and taken in the order of sending within one frame of no
    // length, so no time is added to the phase timer or the handshake.
    void SendAll(const std::vector<Bytes>& packets) {
        for (const Bytes& p : packets) Send(p);
        Frame(0.0f);
    }
    // Every packet of the transfer but its end.
    void SendWorld() {
        // The cells go first because they give the World its size, and the homes in the header are
        // checked against that grid.
        SendAll(transfer.Cells());
        SendAll(transfer.Quarters());
        SendAll({Transfer::Records(0, 100), Transfer::Records(100, 20)});
        NetMsgZombieSpawnPoint spawn;
        spawn.x = 3;
        spawn.y = 12;
        spawn.value = 5;
        // An arbitrary slot of the host's, set so that the test can tell a copied value from the
        // -1 the member must keep.
        spawn.effectSlot = 17;
        spawn.active = 1;
        NetMsgTriggerPoint trigger;
        trigger.x = 8;
        trigger.y = 14;
        trigger.active = 1;
        trigger.flag = 2;
        NetMsgLevelValues values;
        values.values = {11, 22, 33, 44};
        SendAll({spawn.Write(), trigger.Write(), Transfer::Header({5, 6}, {25, 6}), values.Write()});
    }

    Transfer transfer;
    LevelConfig* config = nullptr;
};

TEST_F(WorldReceptionTest, TheTransferFillsTheWorld) {
    SendWorld();
    ASSERT_EQ(world->width, 30);
    ASSERT_EQ(world->height, 20);
    for (int i = 0; i < 600; ++i) {
        const WorldCell& cell = world->cells[static_cast<size_t>(i)];
        ASSERT_EQ(cell.fg, i % 2) << "cell " << i;
        ASSERT_EQ(cell.flags, i) << "cell " << i;
        ASSERT_EQ(cell.shape, 3) << "cell " << i;
    }
    ASSERT_EQ(world->coarseCells.size(), 150u);
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(world->coarseCells[static_cast<size_t>(i)].background, i);
        ASSERT_EQ(world->coarseCells[static_cast<size_t>(i)].lightColor, 0xff112233u);
        ASSERT_EQ(world->coarseCells[static_cast<size_t>(i)].open, 0);
    }
    ASSERT_EQ(world->boxes.size(), 120u);
    EXPECT_EQ(world->boxes[119].min.x, 119.0f);
    EXPECT_EQ(world->boxes[119].max.x, 169.0f);
    EXPECT_EQ(world->boxes[119].centre.y, 5.0f);
    ASSERT_EQ(world->zombieSpawnPoints.size(), 1u);
    EXPECT_EQ(world->zombieSpawnPoints[0].value, 5);
    EXPECT_EQ(world->zombieSpawnPoints[0].effectSlot, -1) << "the host's effect slot means nothing here";
    ASSERT_EQ(world->areaPoints.size(), 1u);
    EXPECT_EQ(world->areaPoints[0].x, 8);
    EXPECT_EQ(world->areaPoints[0].value, 2);
    EXPECT_EQ(world->dayPhase, 2);
    EXPECT_EQ(world->phaseTimer, 12.5f);
    EXPECT_EQ(world->horizonRow, 7);
    EXPECT_EQ(world->shopCell, vec2<int>(4, 6));
    // The first home in the header is the member's own and becomes the tracked cell; spawnCells
    // takes both, in the order of the header.
    EXPECT_EQ(world->trackedCell, vec2<int>(5, 6));
    EXPECT_EQ(world->spawnCells, (std::vector<vec2<int>>{{5, 6}, {25, 6}}));
    ASSERT_EQ(config->values.size(), 3u) << "surplus values are dropped";
    EXPECT_EQ(config->values[2].value, 33);
    // Even a complete level leaves the client waiting: play starts with the message that ends the
    // transfer.
    EXPECT_EQ(client->GetNetState(), NET_STATE_READY_SYNC);
}

TEST_F(WorldReceptionTest, ARepeatedTransferRewritesRatherThanDoubles) {
    SendWorld();
    // Records that start at 0 fall on indices already filled and overwrite them, so 100 + 20 stays
    // 120 rather than growing to 240. The header likewise replaces the two homes.
    SendAll({Transfer::Records(0, 100), Transfer::Records(100, 20), Transfer::Header({5, 6}, {25, 6})});
    EXPECT_EQ(world->boxes.size(), 120u);
    EXPECT_EQ(world->spawnCells.size(), 2u);
}

TEST_F(WorldReceptionTest, PacketsBeyondTheirBoundsAreRefusedWithALogLineAndChangeNothing) {
    // A valid grid and ten records come first, so that each bad packet meets a World it could
    // damage and is refused for its own fault, not for want of a grid.
    SendAll(transfer.Cells());
    SendAll({Transfer::Records(0, 10)});
    const std::vector<WorldCell> cells = world->cells;
    const std::vector<CoarseCell> coarse = world->coarseCells;
    const size_t boxes = world->boxes.size();
    const auto slice = [](uint8_t kind, int w, int h, int first, int count) {
        NetMsgWorldSlice s;
        s.kind = kind;
        s.width = w;
        s.height = h;
        s.first = first;
        s.count = count;
        return s.Write();
    };
    const auto badCell = [&](int16_t fg) {
        NetMsgWorldSlice s;
        s.kind = 7;
        s.width = 30;
        s.height = 20;
        s.count = 1;
        WorldCell cell;
        cell.fg = fg;
        NetPutWorldCell(s.slots.data(), cell);
        return s.Write();
    };
    // Starts from a valid packet with one box and overwrites its first and count fields in the
    // written bytes. Passing a count of 101 to Records would make it write past the message's own
    // array.
    const auto records = [](int first, int count) {
        Bytes b = Transfer::Records(0, 1);
        PutNetInt32(b.data(), 4404, first);
        PutNetInt32(b.data(), 4408, count);
        return b;
    };
    // Record 10 is the next free index after the ten already there, so the infinite value is the
    // one thing wrong with this packet.
    Bytes infinite = Transfer::Records(10, 1);
    PutNetFloat(infinite.data(), 4 + 20, std::numeric_limits<float>::infinity());
    Bytes levelValues = NetMsgLevelValues().Write();
    PutNetInt32(levelValues.data(), 4, 51);
    struct Case {
        const char* what;
        Bytes packet;
        const char* line;
    };
    // The bounds are met as closely as possible: 550 + 51 = 601 for 600 cells, 100 + 51 = 151 for
    // 150 quarter entries, index 11 where 10 is the next free one, and column 30 where the last is
    // 29.
    const std::vector<Case> cases = {
        {"a world of 0 columns", slice(7, 0, 20, 0, 1), "NetMsgWorldCells refused"},
        {"a world 1001 rows high", slice(7, 30, 1001, 0, 1), "NetMsgWorldCells refused"},
        {"another size than the grid", slice(7, 31, 20, 0, 1), "NetMsgWorldCells refused"},
        {"count 0", slice(7, 30, 20, 0, 0), "NetMsgWorldCells refused"},
        {"count 101", slice(7, 30, 20, 0, 101), "NetMsgWorldCells refused"},
        {"slots past the last cell", slice(7, 30, 20, 550, 51), "NetMsgWorldCells refused"},
        {"a negative first cell", slice(7, 30, 20, -1, 10), "NetMsgWorldCells refused"},
        {"a block type past the table", badCell(static_cast<int16_t>(world->blockTypes.size())),
         "NetMsgWorldCells refused"},
        {"a block type below none", badCell(-2), "NetMsgWorldCells refused"},
        {"quarter entries past a quarter of the cells", slice(8, 30, 20, 100, 51), "NetMsgWorldQuarterGrid refused"},
        {"records count 0", records(10, 0), "NetMsgWorldRecords refused"},
        {"records count 101", records(10, 101), "NetMsgWorldRecords refused"},
        {"records past the cap", records(NET_MAX_WORLD_RECORDS - 1, 2), "NetMsgWorldRecords refused"},
        {"records after a gap", records(11, 1), "NetMsgWorldRecords refused"},
        {"a record not finite", infinite, "NetMsgWorldRecords refused"},
        {"a home outside the grid", Transfer::Header({30, 6}, NetInvalidCell()), "NetMsgWorldHeader refused"},
        {"a second home at -1, 0", Transfer::Header({5, 6}, {-1, 0}), "NetMsgWorldHeader refused"},
        {"51 level values", levelValues, "NetMsgLevelValues refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        SendAll({c.packet});
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(world->width, 30);
        EXPECT_EQ(world->height, 20);
        // With both end iterators given, std::equal also compares the lengths, so a grid that grew
        // or shrank fails here too.
        EXPECT_TRUE(
            std::equal(cells.begin(), cells.end(), world->cells.begin(), world->cells.end(),
                       [](const WorldCell& a, const WorldCell& b) { return a.fg == b.fg && a.flags == b.flags; }));
        EXPECT_EQ(world->coarseCells.size(), coarse.size());
        EXPECT_EQ(world->boxes.size(), boxes);
        // No valid header has been sent in this test, so a home found here would come from a
        // refused one.
        EXPECT_TRUE(world->spawnCells.empty());
    }
}

TEST_F(WorldReceptionTest, TheListsTakeNoMoreThanTheirCaps) {
    SendAll(transfer.Cells());
    // Filled to the cap directly instead of by sending that many packets; one more of each must
    // then be refused.
    world->zombieSpawnPoints.resize(NET_MAX_SPAWN_POINTS);
    world->areaPoints.resize(NET_MAX_TRIGGER_POINTS);
    SendAll({NetMsgZombieSpawnPoint().Write(), NetMsgTriggerPoint().Write()});
    EXPECT_EQ(world->zombieSpawnPoints.size(), NET_MAX_SPAWN_POINTS);
    EXPECT_EQ(world->areaPoints.size(), NET_MAX_TRIGGER_POINTS);
    EXPECT_TRUE(Logged("NetMsgZombieSpawnPoint refused"));
    EXPECT_TRUE(Logged("NetMsgTriggerPoint refused"));
}

TEST_F(WorldReceptionTest, TheEndOfATransferThatBroughtNoWorldIsRefused) {
    // The cells never came, so the World still has no grid to finish or play on, and the client
    // must keep waiting.
    SendAll({NetMsgWorldComplete().Write()});
    EXPECT_TRUE(Logged("NetMsgWorldComplete refused"));
    EXPECT_EQ(client->GetNetState(), NET_STATE_READY_SYNC);
}

TEST_F(WorldReceptionTest, TheEndOfTheTransferStartsPlay) {
    SendWorld();
    SendAll({NetMsgWorldComplete().Write()});
    EXPECT_EQ(client->GetNetState(), NET_STATE_PLAYING);
    EXPECT_EQ(MatchStatsActive, 1);
    EXPECT_TRUE(NetSendEnabled);
    const LevelPrism* prism = LevelPrism::PeekInstance();
    ASSERT_NE(prism, nullptr);
    EXPECT_EQ(prism->width, 30);
    EXPECT_EQ(prism->height, 20);
    EXPECT_TRUE(Logged("change state to PLAYING"));
    const std::vector<Bytes> sent = AtHost();
    ASSERT_FALSE(sent.empty());
    // The report of the new state is the last packet of the step, after whatever else finishing
    // the level sent.
    EXPECT_EQ(sent.back()[0], 6) << "the server hears of the play";
    SendAll({NetMsgWorldComplete().Write()});
    EXPECT_TRUE(Logged("NetMsgWorldComplete refused")) << "a second end while playing";
}

}  // namespace
