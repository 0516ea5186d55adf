// The host's server over a level the real Game loaded: a client that reports
// READY_SYNC gets every cell of that level, and once it plays the match
// starts: the home's surroundings open, the session plays and what the host
// holds (its creatures, its dwarves) is announced to the client.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "HubPlayers.h"
#include "PlayingGameFixture.h"
#include "creatures/Battle.h"
#include "creatures/Creature.h"
#include "net/MatchServer.h"
#include "net/Lobby.h"
#include "net/MatchStatistics.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "objects/ItemEntity.h"
#include "objects/SignEntity.h"
#include "world/nature/BlockMessages.h"
#include "online/TestHub.h"

namespace {

using gametest::PlayingGameTest;
using Bytes = std::vector<uint8_t>;

constexpr online::LobbyId kLobby = 0x51;

// The lobby of the host: it holds the server and answers its state.
class HostLobby : public Lobby {
public:
    bool IsServer() const override { return true; }
};

class ServerMatchStartGameTest : public PlayingGameTest {
protected:
    ~ServerMatchStartGameTest() override {
        LobbyInstance::ClearInstance();
        NetworkHelper::ClearInstance();
        MatchStatsActive = false;
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }

    // The played level with a dwarf on it, hosted for one client.
    void Host() {
        Load();
        Play();
        ASSERT_NE(WaitForFirstDwarf(), nullptr);
        host = Player();
        client = Player();
        online::TestHub::Lobby& lobby = hub.lobbies[kLobby];
        lobby.owner = host->GetUserId();
        lobby.members = {host->GetUserId(), client->GetUserId()};
        game->multiplayer = 1;
        auto* holder = new HostLobby();
        LobbyInstance::Instance()->SetLobby(holder);
        auto made = std::make_unique<MatchServer>();
        server = made.get();
        server->SetService(host.get());
        server->ownIdentity = PeerId(host->GetUserId());
        server->SetupClients(PeerId(kLobby));
        server->WelcomeClients();
        server->Reset();
        holder->network = std::move(made);
        Arrived();
    }
    // One frame: the service, the server (as the lobby drives it), the game.
    void Frame() {
        host->ProcessFrame();
        server->Update(FRAME);
        game->Update(FRAME);
    }
    void Report(int state) {
        NetMsgNetState m;
        m.state = state;
        const Bytes b = m.Write();
        ASSERT_TRUE(client->SendPacket(host->GetUserId(), b.data(), static_cast<uint32_t>(b.size()),
                                       online::SendKind::Reliable));
        Frame();
    }
    std::vector<Bytes> Arrived() { return testsupport::ArrivedPackets(*client); }
    static size_t Count(const std::vector<Bytes>& packets, int kind) {
        size_t n = 0;
        for (const Bytes& b : packets) n += !b.empty() && b[0] == kind;
        return n;
    }

    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::unique_ptr<online::Service> client;
    MatchServer* server = nullptr;
};

TEST_F(ServerMatchStartGameTest, AReadyClientGetsEveryCellOfTheLoadedLevel) {
    Host();
    World& world = *game->world;
    Report(NET_STATE_READY_SYNC);
    const std::vector<Bytes> got = Arrived();
    const size_t cells = static_cast<size_t>(world.width) * static_cast<size_t>(world.height);
    EXPECT_EQ(Count(got, 7), (cells + 99) / 100);
    EXPECT_EQ(Count(got, 8), (cells / 4 + 99) / 100);
    EXPECT_EQ(Count(got, 9), (world.boxes.size() + 99) / 100);
    EXPECT_EQ(Count(got, 10), world.zombieSpawnPoints.size());
    EXPECT_EQ(Count(got, 11), world.areaPoints.size());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), NetMsgWorldComplete().Write());
    // The cells arrive as the host holds them, slice by slice.
    size_t at = 0;
    for (const Bytes& b : got) {
        if (b[0] != 7) continue;
        NetMsgWorldSlice slice;
        ASSERT_TRUE(slice.Read(NetMessage{b.data(), b.size(), 0}));
        ASSERT_EQ(static_cast<size_t>(slice.first), at);
        ASSERT_EQ(0, std::memcmp(slice.slots.data(), &world.cells[at], static_cast<size_t>(slice.count) * 12));
        at += static_cast<size_t>(slice.count);
    }
    EXPECT_EQ(at, cells);
}

TEST_F(ServerMatchStartGameTest, WhenTheClientPlaysTheMatchStartsAndTheHostsThingsAreAnnounced) {
    Host();
    World& world = *game->world;
    const vec2<int> near(world.trackedCell.x + 2, world.trackedCell.y);
    world.SetCellFlags(near.x, near.y, CELL_UNREVEALED);
    // A second home: the client's, its sign to name the client.
    const vec2<int> second(world.trackedCell.x + 6, world.trackedCell.y);
    world.spawnCells = {world.trackedCell, second};
    Report(NET_STATE_READY_SYNC);
    Arrived();
    EXPECT_EQ(server->GetNetState(), NET_STATE_READY_SYNC);
    Report(NET_STATE_PLAYING);
    EXPECT_EQ(server->GetNetState(), NET_STATE_PLAYING);
    EXPECT_TRUE(MatchStatsActive);
    EXPECT_TRUE(game->IsNetworkServer());
    EXPECT_FALSE(world.TestCellFlag(near.x, near.y, CELL_UNREVEALED)) << "the home's surroundings open";
    std::vector<std::wstring> signs;
    for (const Ref<ItemEntity>& object : world.objects)
        if (auto* sign = dynamic_cast<SignEntity*>(object.Get());
            sign && !sign->removed && sign->GetCell() == vec2<int>(second.x, second.y - 1))
            signs.push_back(sign->GetText());
    EXPECT_EQ(signs, std::vector<std::wstring>{testsupport::Wide(OpponentName)});
    EXPECT_FALSE(OpponentName.empty());

    size_t creatures = 0;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (auto* b = dynamic_cast<Battle*>(c.Get()); b && !b->remote) ++creatures;
    ASSERT_GE(creatures, 1u) << "the level holds creatures of its own";
    const size_t dwarves = AIManager::Instance()->workers.Size();
    ASSERT_GE(dwarves, 1u);
    // Every world object but signs, the player's own things, warehouses and
    // the opponent's home becomes a building for the client to copy.
    std::vector<int32_t> buildings;
    for (const Ref<ItemEntity>& object : world.objects)
        if (object && object->item && !object->item->bits.Has(PROPERTY_SIGN) &&
            !object->item->bits.Has(PROPERTY_USER_ENTITY) && !object->item->bits.Has(PROPERTY_WAREHOUSE) &&
            !(object->item->name == HashStringBase<32>("home_enemy")))
            buildings.push_back(static_cast<int32_t>(object->id));
    ASSERT_GE(buildings.size(), 1u);
    EXPECT_EQ(world.enemyBuildings.size(), buildings.size());
    // The announcements leave with the next frame's sync.
    Frame();
    const std::vector<Bytes> got = Arrived();
    EXPECT_GE(Count(got, 6), 1u);
    EXPECT_EQ(Count(got, 42), creatures);
    // A creature that changes its animation in that frame sends the change too.
    EXPECT_GE(Count(got, 28), creatures) << "each with its current animation";
    EXPECT_EQ(Count(got, 30), dwarves);
    for (const Bytes& b : got)
        if (b[0] == 30) {
            EXPECT_EQ(b[8], 1) << "a dwarf is announced as made";
        }
    std::vector<int32_t> sent;
    for (const Bytes& b : got)
        if (b[0] == 33) {
            NetMsgEnemyBuilding m;
            ASSERT_TRUE(m.Read(NetMessage{b.data(), b.size(), 0}));
            EXPECT_EQ(m.mode, 0);
            const ItemEntity* object = world.FindEntityById(m.identifier);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(static_cast<int>(m.position.x) / world.blockSize, object->GetCell().x);
            EXPECT_EQ(static_cast<int>(m.position.y) / world.blockSize, object->GetCell().y);
            sent.push_back(m.identifier);
        }
    EXPECT_EQ(sent, buildings);
    EXPECT_TRUE(world.enemyBuildings.empty());
}

}  // namespace
