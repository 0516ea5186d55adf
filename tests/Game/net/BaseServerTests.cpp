// The host's server between players of one TestHub: the colours and player
// indices of the welcome, the world sent to a ready client in its packets,
// what is relayed and in which order against applying it, leaving and
// losing a client, the latency watch and the levels the transfer cannot
// carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "HubPlayers.h"
#include "EnemyStub.h"
#include "WorldFixtures.h"
#include "creatures/BattleMessages.h"
#include "creatures/EnemyMessages.h"
#include "creatures/IEnemyBase.h"
#include "data/LevelConfig.h"
#include "net/Lobby.h"
#include "net/MatchServer.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "online/TestHub.h"
#include "session/Game.h"
#include "ui/SpineScreenMessage.h"
#include "world/nature/BlockMessages.h"
#include "world/nature/Weather.h"

namespace {

using Bytes = std::vector<uint8_t>;

// MakeServer files the lobby in the hub under this number and passes the same number to
// SetupClients as a PeerId, so the two uses must stay equal for the server to find its members.
constexpr online::LobbyId kLobby = 0x4C0B;

// What the server sends is looked at as it goes: the cell the packet names
// (kinds 21, 22, 25) as the World holds it at that moment.
class WatchedServer : public MatchServer {
public:
    // A null cell is recorded as fg -2 with flags 0. An empty cell has fg -1, so a packet that
    // names a position outside the grid cannot pass for one that names an empty cell.
    struct Seen {
        int kind;
        int16_t fg;
        uint16_t flags;
    };
    // The snapshot is taken before the base class sends, so it shows whether the world had already
    // changed when the packet went out. The size check comes first because the position is read as
    // two 32-bit integers at bytes 4 and 8, which needs 12 bytes.
    void SendReliable(const void* data, int size, bool flag) override {
        const auto* b = static_cast<const uint8_t*>(data);
        if (size >= 12 && (b[0] == 21 || b[0] == 22 || b[0] == 25)) {
            const WorldCell* cell = CurrentWorld->CellAt(GetNetInt32(b, 4), GetNetInt32(b, 8));
            seen.push_back({b[0], cell ? cell->fg : int16_t(-2), cell ? cell->flags : uint16_t(0)});
        }
        MatchServer::SendReliable(data, size, flag);
    }
    std::vector<Seen> seen;
};

// Host and clients are separate services on one hub, and only the host has a server on top. A test
// calls MakeServer, usually StartMatch, then puts a client's message through FromClient and looks
// at what Arrived returns for the clients. Arrived also empties what it returns, so a count covers
// only the packets since the last look or DrainAll.
class ServerTest : public worldtest::WorldTest {
protected:
    // The names are set before the first Player call and the host is signed in first, so it is
    // "Host" and the first two clients are "Ann" and "Bob". The map is 10 by 3 cells with solid
    // ground in row y = 2, which is where the tests look up a block type that exists.
    ServerTest() {
        hub.personaNames = {"Host", "Ann", "Bob", "Cid"};
        host = Player();
        LoadFixtureBlocks();
        Map({"..........", "..........", "##########"});
    }
    // The server goes first, while the host's service it was given a pointer to and the singletons
    // are still there. The rest are globals that outlive a test, so a value left set here would be
    // the starting state of the next one.
    ~ServerTest() override {
        server.reset();
        EnemyManager::ClearInstance();
        SpineScreenMessage::ClearInstance();
        LevelConfig::ClearInstance();
        MatchType = MATCH_NONE;
        MatchOver = 0;
        MatchResult = MATCH_RESULT_UNDECIDED;
        MatchStatsActive = false;
        MatchRandom = 0;
        OpponentName.clear();
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }
    PeerId Id(const online::Service& s) const { return PeerId(s.GetUserId()); }

    // A lobby of the host and n clients (extra member identities after
    // them), then the server made as the lobby makes it.
    void MakeServer(int n, const std::vector<online::UserId>& extra = {}) {
        // The entry is made on the first call and reused by later ones, so the member list is
        // assigned afresh and not added to. The clients vector is not emptied here: a test that
        // calls MakeServer again after making clients must clear it first, or clients[0] would be
        // a player who is no longer in the lobby.
        online::TestHub::Lobby& lobby = hub.lobbies[kLobby];
        lobby.owner = host->GetUserId();
        lobby.maxMembers = 8;
        lobby.members = {host->GetUserId()};
        for (int i = 0; i < n; ++i) {
            clients.push_back(Player());
            lobby.members.push_back(clients.back()->GetUserId());
        }
        // Members are numbered in lobby order, so the extra ones come last and leave clients[i] of
        // the fixture as player i + 1.
        for (online::UserId id : extra) lobby.members.push_back(id);
        server = std::make_unique<WatchedServer>();
        // The order matters: the service, the own identity and the lobby are in place before
        // SetupClients makes the list of clients, and WelcomeClients needs that list. The tests
        // start from the state after Reset, with the server in NET_STATE_STARTED.
        server->SetService(host.get());
        server->ownIdentity = Id(*host);
        server->SetupClients(PeerId(kLobby));
        server->WelcomeClients();
        server->Reset();
    }

    // Every packet that reached that client since the last call.
    std::vector<Bytes> Arrived(online::Service& s) { return testsupport::ArrivedPackets(s); }
    // Used to throw away the welcome or the world transfer, so that packet positions and counts in
    // a test start at the message it is about.
    void DrainAll() {
        for (auto& c : clients) Arrived(*c);
    }
    static std::vector<int> Kinds(const std::vector<Bytes>& packets) { return testsupport::PacketKinds(packets); }
    // Counts by kind and leaves out the rest, because periodic packets may arrive between the ones
    // a test asks about.
    static size_t CountKind(const std::vector<Bytes>& packets, int kind) {
        const std::vector<int> kinds = Kinds(packets);
        return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
    }
    // The client sends, the host's frame delivers, the server updates.
    void FromClient(online::Service& from, const Bytes& b, float dt = 0.0f) {
        // A failed ASSERT leaves only this helper, not the test that called it, so later
        // expectations still run and may fail as well.
        ASSERT_TRUE(from.SendPacket(host->GetUserId(), b.data(), static_cast<uint32_t>(b.size()),
                                    online::SendKind::Reliable));
        host->ProcessFrame();
        server->Update(dt);
    }
    static Bytes State(int state) {
        NetMsgNetState m;
        m.state = state;
        return m.Write();
    }
    // Every client reports PLAYING: the match starts.
    void StartMatch() {
        // All clients report ready before the first reports playing, so the world has been asked
        // for by each of them by then. The server's state is checked only after the last report,
        // and DrainAll removes the transfers. At least one client is needed, since a server
        // without one stays in NET_STATE_STARTED and the check would fail.
        for (auto& c : clients) FromClient(*c, State(NET_STATE_READY_SYNC));
        for (auto& c : clients) FromClient(*c, State(NET_STATE_PLAYING));
        ASSERT_EQ(server->GetNetState(), NET_STATE_PLAYING);
        DrainAll();
    }

    // Members are destroyed in reverse order of declaration: the server, then the clients, the
    // host and last the hub they all meet on. Keep the hub first and the server last.
    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::vector<std::unique_ptr<online::Service>> clients;
    std::unique_ptr<WatchedServer> server;
};

bool SameColor(const TBaseColor3<int>& a, const TBaseColor3<int>& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST_F(ServerTest, TheHostTakesOneColourOfTheFourAndEachClientADifferentOne) {
    const std::vector<TBaseColor3<int>> four = {{63, 233, 0}, {60, 0, 0}, {233, 0, 0}, {200, 255, 0}};
    // The host's colour is drawn at random in the constructor, so several seeds are tried, each
    // set just before a new server is made.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        BaseServer fresh;
        ASSERT_EQ(fresh.colorPool.size(), 3u);
        for (const auto& c : fresh.colorPool) EXPECT_FALSE(SameColor(c, fresh.playerColor));
        std::vector<TBaseColor3<int>> all = fresh.colorPool;
        all.push_back(fresh.playerColor);
        // The pool and the host's colour together must hold each of the four exactly once. That
        // catches a colour lost in the draw as well as one that stays in the pool after the host
        // took it.
        for (const auto& want : four)
            EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& c) { return SameColor(c, want); }), 1);
    }
    MakeServer(3);
    // The set starts with the host's colour and drops duplicates, so it reaches four entries only
    // when the three clients' colours differ from the host's and from one another.
    std::set<std::tuple<int, int, int>> given{{server->playerColor.r, server->playerColor.g, server->playerColor.b}};
    for (auto& c : clients) {
        const std::vector<Bytes> got = Arrived(*c);
        ASSERT_EQ(Kinds(got), (std::vector<int>{2, 44}));
        NetMsgPlayerColor color;
        ASSERT_TRUE(color.Read(NetMessage{got[1].data(), got[1].size(), 0}));
        given.insert({color.red, color.green, color.blue});
    }
    EXPECT_EQ(given.size(), 4u) << "the host and the three clients each have their own";
    // Four colours less the host's leaves three, and three clients use them up.
    EXPECT_TRUE(server->colorPool.empty());
}

TEST_F(ServerTest, AFourthClientIsWelcomedWithoutAColourWhenThePoolIsEmpty) {
    // Three colours remain after the host's, so clients 0 to 2 get kinds 2 and 44 and client 3
    // gets kind 2 alone. Running out costs a client its colour and one log line, but not its
    // place.
    MakeServer(4);
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(Kinds(Arrived(*clients[i])), i < 3 ? (std::vector<int>{2, 44}) : (std::vector<int>{2})) << i;
    EXPECT_EQ(log->CountContaining(L"No colour is left for "), 1u);
}

TEST_F(ServerTest, TheLobbysOtherMembersBecomeClientsNumberedFromOne) {
    // A member the service cannot name, listed after the two clients.
    MakeServer(2, {0x9999});
    ASSERT_EQ(server->clients.size(), 3u);
    // Numbering starts at 1 because 0 stands for the host. The member without a name still gets a
    // place and a number, with "unknown" as its name.
    const struct {
        const char* name;
        int32_t player;
    } want[] = {{"Ann", 1}, {"Bob", 2}, {"unknown", 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(server->clients[i].name, want[i].name);
        EXPECT_EQ(server->clients[i].playerIndex, want[i].player);
        EXPECT_EQ(server->clients[i].state, NET_STATE_STARTED);
        EXPECT_FALSE(server->clients[i].transferPending);
    }
    EXPECT_EQ(server->clients[0].identity, Id(*clients[0]));
    // With several clients the opponent's name is that of the first in the list.
    EXPECT_EQ(OpponentName, "Ann");
    EXPECT_EQ(server->lobbyIdentity, PeerId(kLobby));
}

TEST_F(ServerTest, EachClientIsWelcomedWithItsPlayerIndexThenItsColour) {
    MakeServer(2);
    for (size_t i = 0; i < clients.size(); ++i) {
        const std::vector<Bytes> got = Arrived(*clients[i]);
        ASSERT_EQ(Kinds(got), (std::vector<int>{2, 44}));
        ASSERT_EQ(got[0].size(), 24u);
        ASSERT_EQ(got[1].size(), 20u);
        NetMsgServerHello hello;
        ASSERT_TRUE(hello.Read(NetMessage{got[0].data(), got[0].size(), 0}));
        EXPECT_EQ(hello.server, host->GetUserId());
        // The list index is one less than the player index: clients[0] is told it is player 1.
        EXPECT_EQ(hello.playerIndex, static_cast<int32_t>(i + 1));
        EXPECT_GE(hello.randomValue, 0);
        EXPECT_LE(hello.randomValue, 99);
    }
}

TEST_F(ServerTest, WithoutAClientTheServerStaysStarted) {
    MakeServer(0);
    // Five seconds pass in ten steps without a change of state. The server made next has one
    // client, and for it a single update with no time in it is enough to move on to
    // NET_STATE_READY_SYNC.
    for (int i = 0; i < 10; ++i) server->Update(0.5f);
    EXPECT_EQ(server->GetNetState(), NET_STATE_STARTED);
    MakeServer(1);
    server->Update(0.0f);
    EXPECT_EQ(server->GetNetState(), NET_STATE_READY_SYNC);
}

TEST_F(ServerTest, AReadyClientGetsTheWorldInSlicesOfAHundred) {
    const struct {
        int w, h;
        // The packet counts are rounded up. 250 x 100 is 25,000 cells, so 250 packets, and 25,000
        // / 4 = 6,250 quarter entries, so 62 full packets and one of 50. 20 x 10 gives 200 cells
        // in 2 packets and 50 quarter entries in 1.
        size_t cellPackets, quarterPackets;
        // What the last packet holds. 7 x 3 is 21 cells, and its quarter entries are 21 / 4
        // rounded down to 5, not a rounded width times a rounded height.
        int32_t lastCells, lastQuarter;
    } cases[] = {
        {250, 100, 250, 63, 100, 50},
        {20, 10, 2, 1, 100, 50},
        {7, 3, 1, 1, 21, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        world->InitGrid(c.w, c.h);
        // 150 boxes need two packets of kind 9, one of 100 and one of 50. The two spawn points and
        // three area points below match the two packets of kind 10 and three of kind 11 in the
        // expected list.
        world->boxes.assign(150, BBox(vec2<float>(5.0f, 6.0f), vec2<float>(2.0f, 4.0f)));
        world->zombieSpawnPoints.assign(2, SpawnPointRecord{});
        world->areaPoints.assign(3, AreaPointRecord{});
        // Each round makes a new client, and clients[0] must be the one in the new lobby.
        clients.clear();
        MakeServer(1);
        DrainAll();
        FromClient(*clients[0], State(NET_STATE_READY_SYNC));
        const std::vector<Bytes> got = Arrived(*clients[0]);
        // One packet of kind 6 leads, so the cell packets sit at positions 1 to cellPackets and
        // the quarter packets follow directly. For 20 x 10 the last cell packet is got[2] and the
        // only quarter packet is got[3]. Kind 12 closes the transfer.
        std::vector<int> want = {6};
        want.insert(want.end(), c.cellPackets, 7);
        want.insert(want.end(), c.quarterPackets, 8);
        want.insert(want.end(), {9, 9, 10, 10, 11, 11, 11, 13, 58, 12});
        ASSERT_EQ(Kinds(got), want);
        NetMsgWorldSlice lastCells, lastQuarter;
        ASSERT_TRUE(lastCells.Read(NetMessage{got[c.cellPackets].data(), got[c.cellPackets].size(), 0}));
        ASSERT_TRUE(lastQuarter.Read(
            NetMessage{got[c.cellPackets + c.quarterPackets].data(), got[c.cellPackets + c.quarterPackets].size(), 0}));
        EXPECT_EQ(lastCells.count, c.lastCells);
        // The last slice starts where the full ones end: 25,000 - 100 = 24,900 for the large
        // world, and 0 for the one of 21 cells that fits in a single packet.
        EXPECT_EQ(lastCells.first, c.w * c.h - c.lastCells);
        EXPECT_EQ(lastQuarter.count, c.lastQuarter);
        EXPECT_EQ(lastCells.width, c.w);
        EXPECT_EQ(lastQuarter.height, c.h);
        // The slot after the last cell is the empty cell; after the last
        // quarter entry, the unused one.
        if (c.lastCells < 100) {
            // A slot takes 12 bytes, so for the world of 21 cells the first unused one starts at
            // byte 252. It is the only case here with a cell packet that is not full.
            const uint8_t* slot = lastCells.slots.data() + c.lastCells * 12;
            EXPECT_EQ(static_cast<int16_t>(GetNetUint16(slot, 0)), -1);
            EXPECT_EQ(static_cast<int16_t>(GetNetUint16(slot, 2)), -1);
            for (int i = 4; i < 12; ++i) EXPECT_EQ(slot[i], 0) << i;
        }
        if (c.lastQuarter < 100) {
            const uint8_t* slot = lastQuarter.slots.data() + c.lastQuarter * 12;
            EXPECT_EQ(static_cast<int16_t>(GetNetUint16(slot, 0)), -1);
            EXPECT_EQ(slot[8], 1);
        }
        // Every full packet holds a hundred.
        NetMsgWorldSlice first;
        ASSERT_TRUE(first.Read(NetMessage{got[1].data(), got[1].size(), 0}));
        EXPECT_EQ(first.count, std::min(100, c.w * c.h));
        NetMsgWorldRecords records;
        // Position of the first packet of kind 9. The one after it must carry on at record 100
        // with the remaining 50.
        const size_t recordsAt = 1 + c.cellPackets + c.quarterPackets;
        ASSERT_TRUE(records.Read(NetMessage{got[recordsAt + 1].data(), got[recordsAt + 1].size(), 0}));
        EXPECT_EQ(records.first, 100);
        EXPECT_EQ(records.count, 50);
        EXPECT_FLOAT_EQ(GetNetFloat(records.records.data(), 4), 5.0f);
        EXPECT_EQ(GetNetUint32(records.records.data(), 0), 0u) << "no pointer goes out";
        // The whole transfer went out in the one update that read the ready report, whatever the
        // size of the world.
        EXPECT_FALSE(server->clients[0].transferPending);
    }
}

TEST_F(ServerTest, TheCellsArriveAsTheHostHoldsThem) {
    // 10 x 10 is exactly one full slice, so got[1] holds the entire grid and nothing is filled in.
    world->InitGrid(10, 10);
    world->SetBlock(3, 4, 0, false);
    world->CellAt(3, 4)->flags = 0x41;
    MakeServer(1);
    DrainAll();
    FromClient(*clients[0], State(NET_STATE_READY_SYNC));
    const std::vector<Bytes> got = Arrived(*clients[0]);
    NetMsgWorldSlice cells;
    ASSERT_TRUE(cells.Read(NetMessage{got[1].data(), got[1].size(), 0}));
    ASSERT_EQ(cells.count, 100);
    // The comparison is byte for byte over 1,200 bytes, so it also pins the layout: a cell on the
    // wire has the same 12 bytes in the same order as a WorldCell in memory. A change to that
    // struct changes the protocol.
    EXPECT_EQ(0, std::memcmp(cells.slots.data(), world->cells.data(), 100 * 12));
}

TEST_F(ServerTest, AClientReportingReadyAgainGetsASecondTransfer) {
    world->InitGrid(20, 10);
    MakeServer(1);
    DrainAll();
    FromClient(*clients[0], State(NET_STATE_READY_SYNC));
    EXPECT_EQ(CountKind(Arrived(*clients[0]), 12), 1u);
    // Nothing more while it does not ask again.
    server->Update(0.1f);
    EXPECT_EQ(CountKind(Arrived(*clients[0]), 7), 0u);
    // The client goes back to NET_STATE_STARTED and then reports ready once more, which asks for
    // the world again. The second transfer is a full one: 200 cells make two packets of kind 7,
    // closed by one of kind 12.
    FromClient(*clients[0], State(NET_STATE_STARTED));
    FromClient(*clients[0], State(NET_STATE_READY_SYNC));
    const std::vector<Bytes> again = Arrived(*clients[0]);
    EXPECT_EQ(CountKind(again, 7), 2u);
    EXPECT_EQ(CountKind(again, 12), 1u);
}

TEST_F(ServerTest, ALevelTheMessagesCannotCarryIsRefusedWithALogLine) {
    // The limits are four homes, 50 level values and 1,000 cells in a row or a column. The first
    // row meets all of them at once and must pass; each of the others exceeds just one, so a
    // refusal can only come from that limit.
    const struct {
        const char* what;
        int w, h;
        size_t homes, values;
        bool sent;
    } cases[] = {
        {"the most it carries", 1000, 2, 4, 50, true},
        {"five homes", 20, 10, 5, 0, false},
        {"fifty-one level values", 20, 10, 1, 51, false},
        {"a row of 1,001 cells", 1001, 2, 1, 0, false},
        {"a column of 1,001 cells", 2, 1001, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world->InitGrid(c.w, c.h);
        world->spawnCells.assign(c.homes, vec2<int>(1, 1));
        LevelConfig::Instance()->values.assign(c.values, LevelValue{7});
        // The log keeps the lines of earlier rounds, and the check below wants exactly one refusal
        // from this one.
        log->lines.clear();
        clients.clear();
        MakeServer(1);
        DrainAll();
        FromClient(*clients[0], State(NET_STATE_READY_SYNC));
        const std::vector<Bytes> got = Arrived(*clients[0]);
        EXPECT_EQ(CountKind(got, 12), c.sent ? 1u : 0u);
        // A refusal comes before any cell is sent, so a refused client gets no part of the world.
        // The level that passes has 1,000 x 2 = 2,000 cells, which is 20 packets.
        EXPECT_EQ(CountKind(got, 7), c.sent ? size_t(c.w * c.h / 100) : 0u);
        EXPECT_EQ(log->CountContaining(L"The match cannot start: "), c.sent ? 0u : 1u);
    }
}

TEST_F(ServerTest, TheHeaderPutsTheClientsOwnHomeFirst) {
    // The position in this list is the player index: the host's home is (1, 1), player 1's is (8,
    // 1) and player 2's is (5, 0).
    world->spawnCells = {vec2<int>(1, 1), vec2<int>(8, 1), vec2<int>(5, 0)};
    LevelConfig::Instance()->values = {LevelValue{3}, LevelValue{-9}};
    world->shopCell = vec2<int>(4, 1);
    MakeServer(2);
    DrainAll();
    // clients[1] is player 2, so its home moves to the front and the others keep their order
    // behind it. The fourth place has no player and is sent as the invalid cell.
    FromClient(*clients[1], State(NET_STATE_READY_SYNC));
    const std::vector<Bytes> got = Arrived(*clients[1]);
    ASSERT_GE(got.size(), 3u);
    NetMsgWorldHeader header;
    // A transfer ends with the header, the level values and the closing packet, so counting from
    // the back finds the header without knowing how many slices came before.
    const Bytes& h = got[got.size() - 3];
    ASSERT_TRUE(header.Read(NetMessage{h.data(), h.size(), 0}, vec2<int>(10, 3)));
    EXPECT_EQ(header.homes[0], vec2<int>(5, 0)) << "player 2's home";
    EXPECT_EQ(header.homes[1], vec2<int>(1, 1));
    EXPECT_EQ(header.homes[2], vec2<int>(8, 1));
    EXPECT_EQ(header.homes[3], NetInvalidCell());
    EXPECT_EQ(header.shopCell, vec2<int>(4, 1));
    NetMsgLevelValues values;
    const Bytes& v = got[got.size() - 2];
    ASSERT_TRUE(values.Read(NetMessage{v.data(), v.size(), 0}));
    EXPECT_EQ(values.values, (std::vector<int32_t>{3, -9}));
}

// This and the two builders below give messages with x at byte 4 and y at byte 8, where
// WatchedServer and the tests read the position back.
Bytes SetBlockAt(int x, int y, int type) {
    NetMsgSetBlock m;
    m.x = x;
    m.y = y;
    m.typeIndex = type;
    m.foreground = 1;
    m.player = -1;
    return m.Write();
}
Bytes DestroyAt(int x, int y, int type) {
    NetMsgDestroyBlock m;
    m.x = x;
    m.y = y;
    m.typeIndex = type;
    return m.Write();
}
Bytes FlagsAt(int x, int y, uint16_t flags) {
    NetMsgCellFlags m;
    m.x = x;
    m.y = y;
    m.flags = flags;
    return m.Write();
}

TEST_F(ServerTest, BlockChangesAreRelayedBeforeTheyApplyAndCellFlagsAfter) {
    MakeServer(2);
    StartMatch();
    // The type index is read from the ground row, so the test does not depend on the order of the
    // fixture's blocks. An empty cell gives -1, which the check below rules out.
    const int stone = world->GetBlockIndexAt(0, 2);
    ASSERT_GE(stone, 0);
    const struct {
        Bytes message;
        // For the dig at (3, 2) the cell still holds the stone while the packet goes out and is -1
        // afterwards; for the placing at (4, 1) it is the other way round. The flags of (5, 1) are
        // already 0x40 when relayed. Moving the relay to the other side of the change fails the
        // matching row.
        int16_t fgWhenRelayed;
        uint16_t flagsWhenRelayed;
        int16_t fgAfter;
    } cases[] = {
        {DestroyAt(3, 2, stone), static_cast<int16_t>(stone), 0, -1},
        {SetBlockAt(4, 1, stone), -1, 0, static_cast<int16_t>(stone)},
        {FlagsAt(5, 1, 0x40), -1, 0x40, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.message[0]));
        // The record grows with each relay, and the check below wants exactly one for this
        // message.
        server->seen.clear();
        FromClient(*clients[0], c.message);
        ASSERT_EQ(server->seen.size(), 1u);
        EXPECT_EQ(server->seen[0].kind, c.message[0]);
        EXPECT_EQ(server->seen[0].fg, c.fgWhenRelayed);
        // Only bit 0x40 is compared, so other flags of the cell do not decide the result.
        EXPECT_EQ(server->seen[0].flags & 0x40, c.flagsWhenRelayed);
        const WorldCell* cell = world->CellAt(GetNetInt32(c.message.data(), 4), GetNetInt32(c.message.data(), 8));
        EXPECT_EQ(cell->fg, c.fgAfter);
    }
}

TEST_F(ServerTest, AClientsChangeReachesEveryOtherClientOnceAndNeverItsAuthor) {
    MakeServer(3);
    StartMatch();
    const int stone = world->GetBlockIndexAt(0, 2);
    // The rows build on each other: client 0 places a block at (2, 1) and client 1 then digs away
    // that same block. Reordering them would make the dig hit an empty cell.
    const struct {
        size_t author;
        Bytes message;
    } cases[] = {
        {0, SetBlockAt(2, 1, stone)},
        {1, DestroyAt(2, 1, stone)},
        {2, FlagsAt(6, 0, 0x40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.message[0]));
        FromClient(*clients[c.author], c.message);
        // One more frame passes before counting, so a second copy sent a frame late would show up
        // too.
        server->Update(1.0f / 60.0f);
        for (size_t i = 0; i < clients.size(); ++i) {
            const std::vector<Bytes> got = Arrived(*clients[i]);
            EXPECT_EQ(CountKind(got, c.message[0]), i == c.author ? 0u : 1u) << "client " << i;
            for (const Bytes& b : got)
                if (b[0] == c.message[0]) {
                    // The relay passes on the author's bytes unchanged.
                    EXPECT_EQ(b, c.message);
                }
        }
    }
}

// What one client says of another peer's creature, or of another player as
// the owner, the other clients would take as the host's word: it is neither
// applied nor relayed, while the same messages of its own go on.
TEST_F(ServerTest, AClientSpeaksOnlyForItselfToTheOtherClients) {
    MakeServer(2);
    StartMatch();
    // One creature for each side: 0x7001 is the host's own, 0x7002 belongs to player 1 and 0x7003
    // to player 2. The ownerKey is the player index, which is what the sender is held against.
    // Everything below is sent by clients[0], so only 0x7002 is its own.
    Ref<EnemyStub> hosts(new IdentifiedEnemyStub(0x7001));
    Ref<EnemyStub> ann(new IdentifiedEnemyStub(0x7002));
    ann->remote = true;
    ann->ownerKey = 1;
    Ref<EnemyStub> bob(new IdentifiedEnemyStub(0x7003));
    bob->remote = true;
    bob->ownerKey = 2;
    const int stone = world->GetBlockIndexAt(0, 2);

    const auto animation = [](uint32_t id) {
        NetMsgCreatureAnimation m;
        m.identifier = static_cast<int32_t>(id);
        return m.Write();
    };
    const auto combat = [](uint32_t id) {
        NetMsgCreatureAction m;
        m.identifier = static_cast<int32_t>(id);
        return m.Write();
    };
    // The identifier is the first field of a record, at byte 0. A batch is accepted or refused as
    // a whole: one creature of another peer among the sender's own is enough to stop all of it.
    const auto batch = [](std::vector<uint32_t> ids) {
        NetMsgCreatureBatch m;
        m.count = static_cast<uint8_t>(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) PutNetInt32(m.records[i].data(), 0, static_cast<int32_t>(ids[i]));
        return m.Write();
    };
    const auto positions = [](std::vector<uint32_t> ids) {
        NetMsgCreaturePositions m;
        m.count = static_cast<uint8_t>(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) m.records[i].identifier = static_cast<int32_t>(ids[i]);
        return m.Write();
    };
    // Place and type stay the same in both digs, so only the acting creature decides whether the
    // message passes.
    const auto dig = [&](uint32_t actor) {
        NetMsgDestroyBlock m;
        m.x = 2;
        m.y = 1;
        m.typeIndex = stone;
        m.actorId = static_cast<int32_t>(actor);
        return m.Write();
    };
    // The creature is the sender's in both cases. What differs is the new owner: player 1 is the
    // sender itself and passes, while 0 would speak for the host.
    const auto owner = [](int32_t player) {
        NetMsgCreatureOwner m;
        m.identifier = 0x7002;
        m.owner = player;
        return m.Write();
    };
    const auto dropped = [](int32_t player) {
        NetMsgEntityFull m;
        m.player = player;
        return m.Write();
    };
    const struct {
        const char* what;
        Bytes message;
        bool relayed;
    } cases[] = {
        {"its creature's animation", animation(0x7002), true},
        {"the host's creature's animation", animation(0x7001), false},
        {"the other client's creature's animation", animation(0x7003), false},
        {"its creature's combat state", combat(0x7002), true},
        {"the host's creature's combat state", combat(0x7001), false},
        {"its creatures' states", batch({0x7002}), true},
        {"its own and the host's creatures' states", batch({0x7002, 0x7001}), false},
        {"its creature's position", positions({0x7002}), true},
        {"the other client's creature's position", positions({0x7002, 0x7003}), false},
        {"a dig by its creature", dig(0x7002), true},
        {"a dig by the host's creature", dig(0x7001), false},
        {"a captive taken for itself", owner(1), true},
        {"a captive taken for the host", owner(0), false},
        {"a dropped object of the other client", dropped(2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log->lines.clear();
        FromClient(*clients[0], c.message);
        server->Update(1.0f / 60.0f);
        EXPECT_EQ(CountKind(Arrived(*clients[1]), c.message[0]), c.relayed ? 1u : 0u);
        if (!c.relayed) {
            // The reason is looked for in the log because the sender gets no answer the test could
            // read.
            EXPECT_TRUE(log->CountContaining(L"refused") >= 1u) << "a line says why";
        }
        // Speaking for another peer costs the message only. Compare the packet that breaks the
        // rules in a later test, which costs the client its place.
        EXPECT_EQ(server->clients.size(), 2u) << "a refusal drops no one";
    }
}

TEST_F(ServerTest, AStrangersMessagesAreNotTheClients) {
    MakeServer(1);
    DrainAll();
    // Signed in on the same hub, so its packets do reach the host, but it is not a member of the
    // lobby.
    std::unique_ptr<online::Service> stranger = Player();
    FromClient(*stranger, State(NET_STATE_READY_SYNC));
    FromClient(*stranger, NetMsgDisconnect().Write());
    EXPECT_EQ(server->clients.size(), 1u);
    // The stranger's ready report must not be credited to the real client, which has not asked for
    // the world yet.
    EXPECT_FALSE(server->clients[0].transferPending);
    EXPECT_EQ(CountKind(Arrived(*clients[0]), 46), 0u);
}

TEST_F(ServerTest, ALeavingClientIsAnnouncedToTheOthersALostOneIsNot) {
    const struct {
        const char* how;
        Bytes message;  // empty: the lobby reports the connection lost
        // The text starts with a space because the client's name is put in front of it.
        const wchar_t* line;
        bool told;
    } cases[] = {
        {"kind 5", NetMsgDisconnect().Write(), L" leave.", true},
        {"kind 52", NetMsgOpponentDefeated().Write(), L" leave.", true},
        {"lost", {}, L" disconnected.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        clients.clear();
        log->lines.clear();
        SpineScreenMessage::ClearInstance();
        MatchType = MATCH_COMPETITIVE;
        MatchOver = 0;
        MakeServer(2);
        StartMatch();
        // Taken before the client goes, since afterwards clients[0] is the other one. It is read
        // from the server because each round signs in new players, so the names are not the same
        // in every round.
        const std::wstring name = testsupport::Wide(server->clients[0].name);
        if (c.message.empty())
            server->OnPeerFailed(Id(*clients[0]));
        else
            FromClient(*clients[0], c.message);
        ASSERT_EQ(server->clients.size(), 1u);
        EXPECT_EQ(server->clients[0].identity, Id(*clients[1]));
        EXPECT_TRUE(log->Has(name + c.line, engLog::LEVEL_PLAIN));
        const std::vector<Bytes> got = Arrived(*clients[1]);
        EXPECT_EQ(CountKind(got, 46), c.told ? 1u : 0u);
        for (const Bytes& b : got)
            if (b[0] == 46) {
                // The announcement carries the player index of the one who left, here 1 for
                // clients[0], and not its place in the list.
                EXPECT_EQ(GetNetInt32(b.data(), 4), 1);
            }
        EXPECT_EQ(CountKind(Arrived(*clients[0]), 46), 0u);
        // The screen and the end of the match are checked for a client that left or was lost. The
        // round of the defeated opponent stops here.
        if (!c.message.empty() && c.message[0] == NetMsgOpponentDefeated::KIND) continue;
        EXPECT_TRUE(SpineScreenMessage::Instance()->showing) << "Disconnect";
        EXPECT_EQ(MatchOver, 1);
    }
}

TEST_F(ServerTest, OnlyTheGoingClientsGoblinsGo) {
    MakeServer(2);
    StartMatch();
    Ref<EnemyStub> first(new EnemyStub());
    first->kind = 0x8C22;
    // A creature goes with the client whose player index equals its ownerKey. Losing clients[1],
    // player 2, removes only the second; the first stays until player 1 leaves, and that index
    // does not shift when the list gets shorter.
    first->ownerKey = 1;
    first->remote = true;
    Ref<EnemyStub> second(new EnemyStub());
    second->kind = 0x8C22;
    second->ownerKey = 2;
    second->remote = true;
    server->OnPeerFailed(Id(*clients[1]));
    EXPECT_FALSE(first->removed);
    EXPECT_TRUE(second->removed);
    FromClient(*clients[0], NetMsgDisconnect().Write());
    EXPECT_TRUE(first->removed);
}

TEST_F(ServerTest, LeavingTellsEveryClientAndEmptiesTheList) {
    MakeServer(2);
    StartMatch();
    FromClient(*clients[1], NetMsgDisconnect().Write());
    EXPECT_EQ(server->clients.size(), 1u);
    server->Leave();
    EXPECT_TRUE(server->clients.empty());
    EXPECT_FALSE(server->IsActive());
    // The whole list is compared: 46 for the client that left before, then 5 from the host's own
    // leaving, and nothing else since the match started.
    EXPECT_EQ(Kinds(Arrived(*clients[0])), (std::vector<int>{46, 5}));
}

TEST_F(ServerTest, WithoutALatencyReportForSevenSecondsTheLatencyIsOneSecond) {
    MakeServer(1);
    StartMatch();
    NetMsgLatency report;
    report.latency = 0.05f;
    // Reported in seconds and logged in milliseconds: 0.05 gives "50 ms". The update inside adds
    // no time, so the seven seconds are counted from here.
    FromClient(*clients[0], report.Write());
    EXPECT_FLOAT_EQ(server->latency, 0.05f);
    EXPECT_TRUE(log->Has(L"network latency : 50 ms", engLog::LEVEL_PLAIN));
    // 69 steps of 0.1 s come to 6.9 s, just under the limit, and the 0.2 s after them to 7.1 s.
    // The values keep clear of exactly 7, where the rounding of added floats would decide.
    for (int i = 0; i < 69; ++i) server->Update(0.1f);
    EXPECT_FLOAT_EQ(server->latency, 0.05f) << "6.9 s";
    server->Update(0.2f);
    EXPECT_FLOAT_EQ(server->latency, 1.0f) << "7.1 s";
    FromClient(*clients[0], report.Write());
    // Without the restart the watch would stand at 13.1 s and the latency would be 1 second again.
    server->Update(6.0f);
    EXPECT_FLOAT_EQ(server->latency, 0.05f) << "a report restarts the watch";
}

TEST_F(ServerTest, PingsAreEchoedAndTimeRequestsAnsweredToTheAskerOnly) {
    MakeServer(2);
    StartMatch();
    world->dayPhase = 2;
    world->phaseTimer = 12.5f;
    GameClock = 40.0f;
    // Both requests go through updates without time, so the phase timer still reads 12.5 when the
    // answer is written. The answers come in the order of the requests, the echo first.
    FromClient(*clients[0], NetMsgPing().Write());
    FromClient(*clients[0], NetMsgTimeSync().Write());
    const std::vector<Bytes> got = Arrived(*clients[0]);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], NetMsgPing().Write());
    NetMsgTimeSync reply;
    ASSERT_TRUE(reply.Read(NetMessage{got[1].data(), got[1].size(), 0}));
    EXPECT_FLOAT_EQ(reply.clock, 40.0f);
    EXPECT_FLOAT_EQ(reply.phaseTime, 12.5f);
    EXPECT_EQ(reply.dayPhase, 2);
    EXPECT_EQ(CountKind(Arrived(*clients[1]), 16), 0u);
    // The fixture's destructor does not reset the clock, so the test does it itself.
    GameClock = 0.0f;
}

TEST_F(ServerTest, EachClientIsToldTheSlowestSpeedOfTheOthersOncePerChange) {
    Game* game = StartPlaying();
    MakeServer(2);
    StartMatch();
    // Reading empties the client's queue, so each call gives only the limits sent since the one
    // before, and an empty list means that nothing changed for that client.
    auto speeds = [&](size_t i) {
        std::vector<float> out;
        for (const Bytes& b : Arrived(*clients[i]))
            if (b[0] == 38) out.push_back(GetNetFloat(b.data(), 4));
        return out;
    };
    // The host asks for 3.0, so the clients' requests decide the outcome. Client 0 is limited by
    // min(3.0, 2.5) = 2.5 and is told so. Client 1 is limited by client 0, which has asked for
    // nothing yet and counts as 1.0, so it hears nothing.
    game->selectedSpeed = 3.0f;
    NetMsgGameSpeed fast;
    fast.speed = 2.5f;
    FromClient(*clients[1], fast.Write());
    // FromClient has already run one update. After this second one a limit that was repeated each
    // frame would appear twice in the list.
    server->Update(0.0f);
    EXPECT_EQ(speeds(0), std::vector<float>{2.5f});
    EXPECT_EQ(speeds(1), std::vector<float>{}) << "the other client still asks 1.0";
    NetMsgGameSpeed slow;
    slow.speed = 2.0f;
    FromClient(*clients[0], slow.Write());
    server->Update(0.0f);
    // The host runs at the slowest of all three, min(3.0, 2.0, 2.5) = 2.0. Client 0's own limit is
    // still the 2.5 of client 1, so only client 1 gets a packet.
    EXPECT_FLOAT_EQ(game->gameSpeed, 2.0f);
    EXPECT_FLOAT_EQ(game->peerSpeed, 2.0f);
    EXPECT_EQ(speeds(0), std::vector<float>{}) << "its own request is not its limit";
    EXPECT_EQ(speeds(1), std::vector<float>{2.0f});
    // Slower than a client ever asks is taken as the slowest it may ask.
    slow.speed = 0.01f;
    FromClient(*clients[0], slow.Write());
    server->Update(0.0f);
    EXPECT_FLOAT_EQ(game->gameSpeed, NET_MIN_GAME_SPEED);
    EXPECT_EQ(speeds(1), std::vector<float>{NET_MIN_GAME_SPEED});
    // A speed that is too low but above zero is raised to the minimum and the client stays. The
    // next test sends a speed of zero, which gets it dropped.
    EXPECT_EQ(server->clients.size(), 2u);
    // Not among the singletons the fixture's destructor clears, so the tests that call
    // StartPlaying do it at their end.
    AIManager::ClearInstance();
}

// A client that breaks the rules is told to leave and removed as one that
// left; the match goes on with the other, and what the dropped one still
// sends is not read.
TEST_F(ServerTest, AClientBreakingTheRulesIsDroppedAndTheMatchGoesOn) {
    Game* game = StartPlaying();
    MakeServer(2);
    StartMatch();
    log->lines.clear();
    // Read before the drop: afterwards clients[0] is the other client.
    const std::wstring name = testsupport::Wide(server->clients[0].name);
    // Built by hand as a speed packet of kind 38 whose bytes are otherwise zero, so the float at
    // byte 4 is 0.0, a request to stand still.
    Bytes stop(8, 0);
    stop[0] = 38;
    FromClient(*clients[0], stop);
    ASSERT_EQ(server->clients.size(), 1u);
    EXPECT_EQ(server->clients[0].identity, Id(*clients[1]));
    EXPECT_TRUE(log->Has(name + L" broke the rules of the match and is dropped from it.", engLog::LEVEL_PLAIN));
    EXPECT_EQ(CountKind(Arrived(*clients[0]), 5), 1u) << "told to leave";
    EXPECT_EQ(CountKind(Arrived(*clients[1]), 46), 1u);
    EXPECT_EQ(server->GetNetState(), NET_STATE_PLAYING);
    const size_t lines = log->lines.size();
    // The dropped client can still send to the host. Its 50 packets are counted and nothing more,
    // so a peer that keeps sending cannot fill the log.
    for (int i = 0; i < 50; ++i) FromClient(*clients[0], stop);
    EXPECT_EQ(server->packetsOfDropped, 50u);
    EXPECT_EQ(log->lines.size(), lines) << "a dropped client costs no log lines";
    server->Update(1.0f);
    // The speed of zero must not have stuck as a limit after its sender was removed.
    EXPECT_GE(game->gameSpeed, 1.0f) << "the host runs on";
    AIManager::ClearInstance();
}

TEST_F(ServerTest, EverySecondEachClientGetsTheHostsViewFirstThenTheOthers) {
    MakeServer(2);
    StartMatch();
    NetMsgViewRect view;
    view.centre = vec2<float>(100.0f, 50.0f);
    view.size = vec2<float>(640.0f, 480.0f);
    // Sent without time passing, so the view is stored but not yet passed on; the update of one
    // full second below sends it.
    FromClient(*clients[1], view.Write());
    ASSERT_EQ(NetworkHelper::Instance()->peerViews.size(), 2u);
    EXPECT_FLOAT_EQ(NetworkHelper::Instance()->peerViews[1].centre.x, 100.0f);
    server->Update(1.0f);
    std::vector<NetMsgViewRect> got;
    for (const Bytes& b : Arrived(*clients[0]))
        if (b[0] == 43) {
            got.emplace_back();
            ASSERT_TRUE(got.back().Read(NetMessage{b.data(), b.size(), 0}));
        }
    ASSERT_EQ(got.size(), 2u);
    // The field first is 1 on the host's own view and 0 on those that follow. In the second packet
    // client 0 finds the centre and size that client 1 sent.
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[1].first, 0);
    EXPECT_FLOAT_EQ(got[1].centre.y, 50.0f);
    EXPECT_FLOAT_EQ(got[1].size.x, 640.0f);
    // Client 1 also gets two, although client 0 never sent a view of its own.
    EXPECT_EQ(CountKind(Arrived(*clients[1]), 43), 2u);
}

TEST_F(ServerTest, TheHandshakeRunningOutDropsEveryClient) {
    MakeServer(1);
    server->Update(0.0f);
    ASSERT_EQ(server->GetNetState(), NET_STATE_READY_SYNC);
    // The client never reports ready. 29.9 s after entering NET_STATE_READY_SYNC it is still
    // listed, and the next step makes 30.1 s, past the limit.
    server->Update(29.9f);
    EXPECT_EQ(server->clients.size(), 1u);
    server->Update(0.2f);
    EXPECT_TRUE(server->clients.empty());
    EXPECT_FALSE(server->IsActive());
}

}  // namespace

namespace {

TEST_F(ServerTest, ListedBuildingsWaitForPlayThenGoToEveryClientOnce) {
    MakeServer(2);
    EnemyBuildingRecord record;
    record.identifier = 4242;
    record.typeHash = 77;
    record.x = 60.0f;
    record.y = 20.0f;
    record.value = 3;
    // Values at index 0 and index 49 show that the state bytes arrive from one end to the other
    // and not shifted or cut short.
    record.state[0] = 9;
    record.state[49] = 8;
    world->enemyBuildings.push_back(record);
    server->Update(0.0f);
    EXPECT_EQ(world->enemyBuildings.size(), 1u) << "waits while the session does not play";
    StartMatch();
    // The match started after that frame's sync; the next one sends it.
    EXPECT_EQ(world->enemyBuildings.size(), 1u);
    // Sending empties the list, and that is what keeps a building from going out again in the next
    // frame.
    server->Update(0.0f);
    for (auto& c : clients) {
        const std::vector<Bytes> got = Arrived(*c);
        ASSERT_EQ(CountKind(got, 33), 1u);
        for (const Bytes& b : got) {
            if (b[0] != 33) continue;
            NetMsgEnemyBuilding m;
            ASSERT_TRUE(m.Read(NetMessage{b.data(), b.size(), 0}));
            EXPECT_EQ(m.identifier, 4242);
            EXPECT_EQ(m.typeHash, 77);
            EXPECT_FLOAT_EQ(m.position.x, 60.0f);
            EXPECT_EQ(m.value, 3);
            EXPECT_EQ(m.mode, 0);
            EXPECT_EQ(m.state[0], 9);
            EXPECT_EQ(m.state[49], 8);
        }
    }
    EXPECT_TRUE(world->enemyBuildings.empty());
}

}  // namespace

namespace {

// Kind 20 with the point as two 32-bit integers at bytes 4 and 8; the remaining bytes of the first
// four stay zero.
Bytes ThunderAt(int x, int y) {
    Bytes b(12, 0);
    b[0] = 20;
    PutNetInt32(b.data(), 4, x);
    PutNetInt32(b.data(), 8, y);
    return b;
}

TEST_F(ServerTest, AListedClientsThunderRequestStrikesAtItsPoint) {
    Weather* weather = new Weather();
    MakeServer(1);
    StartMatch();
    std::unique_ptr<online::Service> stranger = Player();
    // The first and the last row carry the same point, so only the sender separates them. The
    // middle one comes from the listed client but names x = 5,000, far beyond the ten cells of the
    // map.
    const struct {
        const char* who;
        online::Service* from;
        Bytes message;
        bool strikes;
    } cases[] = {
        {"a stranger", stranger.get(), ThunderAt(120, 40), false},
        {"outside the world", clients[0].get(), ThunderAt(5000, 40), false},
        {"the client", clients[0].get(), ThunderAt(120, 40), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Both fields are put back before each message, so a strike or its absence is the work of
        // this row alone.
        weather->forced = false;
        weather->bandCentre = 0.0f;
        FromClient(*c.from, c.message);
        EXPECT_EQ(weather->forced, c.strikes);
        // A strike takes its place from the x of the request, 120; a refused one leaves the 0 set
        // above.
        EXPECT_FLOAT_EQ(weather->bandCentre, c.strikes ? 120.0f : 0.0f);
    }
    Weather::ClearInstance();
}

TEST_F(ServerTest, WeatherChangesGoToEveryClientWhilePlaying) {
    Weather* weather = new Weather();
    MakeServer(2);
    weather->fieldRecords.push_back(WeatherFieldRecord{});
    weather->cellRecords.assign(2, WeatherCellRecord{});
    // The match has not started, so the records must wait in their lists and not be dropped
    // unsent.
    server->Update(0.0f);
    EXPECT_EQ(weather->cellRecords.size(), 2u) << "kept until the match plays";
    StartMatch();
    weather->fieldRecords.push_back(WeatherFieldRecord{});
    // Assigning sets the list to two records whatever was left in it from before the start, which
    // gives the two packets of kind 15 counted below.
    weather->cellRecords.assign(2, WeatherCellRecord{});
    server->Update(0.0f);
    EXPECT_TRUE(weather->fieldRecords.empty());
    EXPECT_TRUE(weather->cellRecords.empty());
    for (auto& c : clients) {
        const std::vector<Bytes> got = Arrived(*c);
        EXPECT_EQ(CountKind(got, 14), 1u);
        EXPECT_EQ(CountKind(got, 15), 2u);
    }
    Weather::ClearInstance();
}

}  // namespace
