// The world transfer as a joining member's client receives it: the client
// binds the host from its welcome, then records of a little-endian uint16
// length and that many bytes come from the host, each one packet read by
// the client's receive loop and handed through the codec table to the
// world receivers (cells, quarter grid, records, points, header, level
// values, the transfer's end). The client World starts without a grid on
// every input.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "HubPlayers.h"
#include "FuzzLevel.h"
#include "LobbyFixtures.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/TimerManager.h"
#include "net/MatchClient.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "online/TestHub.h"
#include "session/Game.h"
#include "world/LevelPrism.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewStoneLevel();
    static LevelConfig* config = [] {
        auto* c = new LevelConfig();
        c->values.resize(8);
        return c;
    }();
    (void)config;
    level->Clear(true);
    online::TestHub hub;
    std::unique_ptr<online::Service> self = testsupport::SignedInPlayer(hub);
    std::unique_ptr<online::Service> server = testsupport::SignedInPlayer(hub);
    Game* game = new Game();
    game->multiplayer = 1;
    nettest::InstallPlayingLobby(false, 1);
    // The Game made a World of its own current.
    CurrentWorld = level;
    {
        MatchClient client;
        client.SetService(self.get());
        client.ownIdentity = PeerId(self->GetUserId());
        client.expectedServer = PeerId(server->GetUserId());
        client.Reset();
        NetMsgServerHello hello;
        const std::vector<uint8_t> welcome = hello.Write();
        server->SendPacket(self->GetUserId(), welcome.data(), static_cast<uint32_t>(welcome.size()),
                           online::SendKind::Reliable);
        size_t record = 0;
        for (size_t at = 0; at + 2 <= size; ++record) {
            const size_t length = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
            if (length > 0)
                server->SendPacket(self->GetUserId(), data + at + 2, static_cast<uint32_t>(length),
                                   online::SendKind::Reliable);
            at += 2 + length;
            if (record % 8 == 7) {
                self->ProcessFrame();
                client.Update(1.0f / 60.0f);
            }
        }
        self->ProcessFrame();
        client.Update(1.0f / 60.0f);
        const size_t cells = static_cast<size_t>(level->width) * static_cast<size_t>(level->height);
        if (!NetSendEnabled || level->cells.size() != cells || level->coarseCells.size() != cells / 4 ||
            level->width > NET_MAX_WORLD_SIDE || level->height > NET_MAX_WORLD_SIDE ||
            level->zombieSpawnPoints.size() > NET_MAX_SPAWN_POINTS ||
            level->areaPoints.size() > NET_MAX_TRIGGER_POINTS ||
            level->boxes.size() > static_cast<size_t>(NET_MAX_WORLD_RECORDS) || level->spawnCells.size() > 4)
            __builtin_trap();
    }
    TimerManager::Instance()->Update(0.0f);
    NetworkHelper::Instance()->outgoing.clear();
    NetworkHelper::Instance()->positions.clear();
    NetworkHelper::Instance()->peerViews.clear();
    LevelPrism::Reset();
    // The colony board the transfer's end asked for dwarves holds the level.
    AIManager::ClearInstance();
    Game::ClearInstance();
    LobbyInstance::ClearInstance();
    return 0;
}
