// A small world from the host's server to a joined client over the
// in-process hub, through the whole hand-shake: every cell, quarter-grid
// entry, record, point, header field and level value arrives as the host
// had it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "HubPlayers.h"
#include "LobbyFixtures.h"
#include "LogLines.h"
#include "WorldFixtures.h"
#include "data/LevelConfig.h"
#include "framework/core/TimerManager.h"
#include "net/MatchClient.h"
#include "net/MatchServer.h"
#include "net/MatchStatistics.h"
#include "online/TestHub.h"
#include "session/BBox.h"
#include "ui/SpineScreenMessage.h"
#include "world/nature/Weather.h"

namespace {

// The received world as it stood when the transfer's end came, before the
// level set-up that end starts.
struct ReceivedWorld {
    // The members are filled in this order by the brace list in WatchedClient::HandleMessage, so a
    // member added or moved here has to be added or moved there as well. The level values come
    // last because they start empty there and are appended one by one.
    int width = 0, height = 0;
    std::vector<WorldCell> cells;
    std::vector<CoarseCell> quarters;
    std::vector<BBox> boxes;
    std::vector<SpawnPointRecord> spawns;
    std::vector<AreaPointRecord> triggers;
    int32_t dayPhase = -1, horizonRow = -1;
    float phaseTimer = -1.0f;
    vec2<int> shopCell, trackedCell;
    std::vector<vec2<int>> homes;
    std::vector<int32_t> values;
};

// A client that copies the shared World and the level values when WorldComplete comes, then lets
// MatchClient handle the message as usual. The test compares that copy, because handling the
// message can change the World itself.
class WatchedClient : public MatchClient {
public:
    void HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender) override {
        // Only the first WorldComplete is copied, so a repeated one could not replace the snapshot
        // with a World that has already been set up.
        if (kind == static_cast<int>(NetMessageKind::WorldComplete) && !taken) {
            taken = true;
            const World& w = *CurrentWorld;
            got = {w.width, w.height, w.cells, w.coarseCells, w.boxes, w.zombieSpawnPoints, w.areaPoints, w.dayPhase,
                   w.horizonRow, w.phaseTimer, w.shopCell, w.trackedCell, w.spawnCells, {}};
            for (const LevelValue& v : LevelConfig::Instance()->values) got.values.push_back(v.value);
        }
        // Every message goes on to the base class, the copied one included; without this the
        // client would never reach the playing state the test waits for.
        MatchClient::HandleMessage(kind, data, size, sender);
    }
    bool taken = false;
    ReceivedWorld got;
};

class WorldRoundTripTest : public worldtest::WorldTest {
protected:
    WorldRoundTripTest() : hostService(Player()), clientService(Player()) { LoadFixtureBlocks(); }
    ~WorldRoundTripTest() override {
        // Members are destroyed only after this body has run, so the client and server are
        // released by hand here, while the singletons cleared below still exist.
        client.reset();
        server.reset();
        TimerManager::ClearInstance();
        Weather::ClearInstance();
        SpineScreenMessage::ClearInstance();
        // These are globals of the whole process, and a later test in it would otherwise start
        // with the values this match left.
        MatchType = MATCH_NONE;
        MatchOver = 0;
        MatchStatsActive = 0;
    }

    std::unique_ptr<online::Service> Player() { return testsupport::SignedInPlayer(hub); }

    // A 40 x 24 world whose every field differs from its neighbours'.
    void FillWorld() {
        world->Create(40, 24);
        // With types block types the indices run from -1 to types - 1 and start over: for 3 types
        // the foregrounds go -1, 0, 1, 2, -1. The background steps by 7 through the same range, so
        // both stay valid indices or -1.
        const int types = static_cast<int>(world->blockTypes.size());
        for (size_t i = 0; i < world->cells.size(); ++i) {
            WorldCell& c = world->cells[i];
            c.fg = static_cast<int16_t>(static_cast<int>(i) % (types + 1) - 1);
            c.bg = static_cast<int16_t>(static_cast<int>(i * 7) % (types + 1) - 1);
            c.flags = static_cast<uint16_t>(i * 13);
            // The byte fields wrap at 256 on purpose of the cast: cell 86 gets 258, stored as 2.
            // The flags need no wrapping, as the last cell, 959, gives 12467.
            c.water = static_cast<uint8_t>(i * 3);
            c.extra = static_cast<uint8_t>(i * 5);
            c.shape = static_cast<uint8_t>(i % 46);
            c.variants = static_cast<uint8_t>(i * 11);
            c.owner = static_cast<uint8_t>(i % 4);
        }
        // One coarse entry covers 2 x 2 cells, so 40 x 24 cells make 20 x 12 = 240 entries.
        ASSERT_EQ(world->coarseCells.size(), 240u);
        for (size_t i = 0; i < world->coarseCells.size(); ++i) {
            CoarseCell& c = world->coarseCells[i];
            // The first three entries are negative (-3, -2, -1), which shows whether the sign
            // survives the transfer.
            c.background = static_cast<int16_t>(static_cast<int>(i) - 3);
            c.lightColor = 0x80000000u + static_cast<uint32_t>(i) * 0x010203u;
            c.open = static_cast<uint8_t>(i % 2);
        }
        world->boxes.clear();
        for (int i = 0; i < 130; ++i) {
            BBox box;
            // Box 4, for example, spans (6, -1) to (46, 16). All corners are multiples of a
            // quarter, which floats hold exactly, so the test can compare them with ==.
            box.SetMinMax(vec2<float>(i * 1.5f, -i * 0.25f), vec2<float>(i * 1.5f + 40.0f, i * 2.0f + 8.0f));
            box.valid = i % 3 != 0;
            world->boxes.push_back(box);
        }
        // The records reach for the edges: 1000 does not fit a byte, 255 is the largest that does,
        // and negative values stand beside them. The area point at 39, 23 is the last cell of the
        // world.
        world->zombieSpawnPoints = {{3, 12, 5, -1, 1, 2}, {30, 20, -7, -1, 0, 255}, {0, 0, 1000, -1, 1, 0}};
        world->areaPoints = {{8, 14, 1, 2}, {39, 23, 0, 200}};
        world->dayPhase = 3;
        world->phaseTimer = 12.75f;
        world->horizonRow = 7;
        world->shopCell = vec2<int>(4, 6);
        world->spawnCells = {vec2<int>(5, 6), vec2<int>(33, 6)};
        world->trackedCell = world->spawnCells[0];
        config = new LevelConfig();
        config->values.resize(6);
        // The six values are -9, -8, -5, 0, 7 and 16, so both signs are sent.
        for (size_t i = 0; i < config->values.size(); ++i)
            config->values[i].value = static_cast<int32_t>(i * i) - 9;
    }

    // The hub must stay declared above the services: members are built in this order, and the
    // constructor's calls to Player() already use it.
    online::TestHub hub;
    std::unique_ptr<online::Service> hostService;
    std::unique_ptr<online::Service> clientService;
    std::unique_ptr<MatchServer> server;
    std::unique_ptr<WatchedClient> client;
    LevelConfig* config = nullptr;
    testsupport::LogLines log;
};

TEST_F(WorldRoundTripTest, EveryPartOfASmallWorldArrivesAsTheHostHadIt) {
    FillWorld();
    // What the host has; the one World of this process then goes empty for
    // the client to fill.
    const std::vector<WorldCell> cells = world->cells;
    const std::vector<CoarseCell> quarters = world->coarseCells;
    const std::vector<BBox> boxes = world->boxes;
    const std::vector<SpawnPointRecord> spawns = world->zombieSpawnPoints;
    const std::vector<AreaPointRecord> triggers = world->areaPoints;
    const std::vector<LevelValue> values = config->values;

    const online::LobbyId lobby = testsupport::MeetInLobby(hub, *hostService, *clientService);
    ASSERT_NE(lobby, 0u);
    Game* game = new Game();
    // The game and CurrentWorld point at the fixture's one World, which the server reads first and
    // the client fills later.
    game->world = world;
    CurrentWorld = world.Get();
    game->multiplayer = 1;
    nettest::TestLobby* played = nettest::InstallPlayingLobby(true, 0);
    played->state = 0;

    server = std::make_unique<MatchServer>();
    server->SetService(hostService.get());
    server->ownIdentity = PeerId(hostService->GetUserId());
    server->SetupClients(PeerId(lobby));
    server->WelcomeClients();
    server->Reset();
    // The code below uses clients[0], so exactly one client must have come out of the lobby.
    ASSERT_EQ(server->clients.size(), 1u);
    client = std::make_unique<WatchedClient>();
    client->SetService(clientService.get());
    client->ownIdentity = PeerId(clientService->GetUserId());
    client->expectedServer = PeerId(hostService->GetUserId());
    client->Reset();

    // The client binds and reports ready; the host sends its world.
    const float frame = 1.0f / 60.0f;
    // The client runs before the server in each pass, so what the server sends in the last pass is
    // still unread when the loop ends. That leaves time to empty the shared World before the
    // client writes into it. Six passes are the limit, and the assertions below tell which
    // condition was not met.
    for (int i = 0; i < 6 && !(server->clients[0].state == NET_STATE_READY_SYNC && !server->clients[0].transferPending);
         ++i) {
        clientService->ProcessFrame();
        client->Update(frame);
        hostService->ProcessFrame();
        server->Update(frame);
    }
    ASSERT_EQ(client->serverIdentity, PeerId(hostService->GetUserId()));
    ASSERT_FALSE(server->clients[0].transferPending);
    ASSERT_EQ(server->clients[0].state, NET_STATE_READY_SYNC);

    // The member's World before the transfer: its types only. Clear keeps
    // the point lists, which the transfer appends to.
    world->Clear(true);
    world->zombieSpawnPoints.clear();
    world->areaPoints.clear();
    // The values are zeroed but the list keeps its six entries, so the old numbers cannot pass for
    // received ones.
    for (LevelValue& v : config->values) v.value = 0;
    // The one lobby object served the host until here; now it takes the client's side, as player
    // 1.
    played->server = false;
    played->ownIndex = 1;
    // Only the client is run here, so everything it needs to start playing must already have been
    // sent by the host.
    for (int i = 0; i < 4 && client->GetNetState() != NET_STATE_PLAYING; ++i) {
        clientService->ProcessFrame();
        client->Update(frame);
    }
    std::string lines;
    for (const auto& [text, level] : log.lines) lines += testsupport::Narrow(text) + "\n";
    ASSERT_EQ(client->GetNetState(), NET_STATE_PLAYING) << "the transfer ended with its kind 12\n" << lines;

    ASSERT_TRUE(client->taken);
    const ReceivedWorld& got = client->got;
    ASSERT_EQ(got.width, 40);
    ASSERT_EQ(got.height, 24);
    ASSERT_EQ(got.cells.size(), cells.size());
    // The whole record is compared byte by byte, so a difference outside the fields set in
    // FillWorld would show too. The size check above keeps the index within both lists.
    for (size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(0, std::memcmp(&cells[i], &got.cells[i], sizeof(WorldCell))) << "cell " << i;
    ASSERT_EQ(got.quarters.size(), quarters.size());
    for (size_t i = 0; i < quarters.size(); ++i) {
        const CoarseCell &a = quarters[i], &b = got.quarters[i];
        ASSERT_TRUE(a.background == b.background && a.lightColor == b.lightColor && a.open == b.open)
            << "quarter entry " << i;
    }
    ASSERT_EQ(got.boxes.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const BBox &a = boxes[i], &b = got.boxes[i];
        ASSERT_TRUE(a.min == b.min && a.max == b.max && a.centre == b.centre && a.size == b.size && a.valid == b.valid)
            << "record " << i;
    }
    ASSERT_EQ(got.spawns.size(), spawns.size());
    for (size_t i = 0; i < spawns.size(); ++i) {
        const SpawnPointRecord &a = spawns[i], &b = got.spawns[i];
        // EXPECT lets the loop go on and name every wrong point in these short lists, while the
        // long lists above stop at their first mismatch.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.value == b.value && a.effectSlot == b.effectSlot &&
                    a.active == b.active && a.flag == b.flag)
            << "spawn point " << i;
    }
    ASSERT_EQ(got.triggers.size(), triggers.size());
    for (size_t i = 0; i < triggers.size(); ++i) {
        const AreaPointRecord &a = triggers[i], &b = got.triggers[i];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.active == b.active && a.value == b.value) << "trigger point " << i;
    }
    EXPECT_EQ(got.dayPhase, 3);
    EXPECT_EQ(got.phaseTimer, 12.75f);
    EXPECT_EQ(got.horizonRow, 7);
    EXPECT_EQ(got.shopCell, vec2<int>(4, 6));
    // Player 1's home first, then the host's.
    EXPECT_EQ(got.trackedCell, vec2<int>(33, 6));
    // The host held 5, 6 before 33, 6; the client has them the other way round, and its tracked
    // cell is again the first of its list.
    EXPECT_EQ(got.homes, (std::vector<vec2<int>>{{33, 6}, {5, 6}}));
    // The expected numbers come from the copy made before the transfer, since the config's own
    // list was zeroed and filled again.
    std::vector<int32_t> sentValues;
    for (const LevelValue& v : values) sentValues.push_back(v.value);
    EXPECT_EQ(got.values, sentValues);
    Game::ClearInstance();
}

}  // namespace
