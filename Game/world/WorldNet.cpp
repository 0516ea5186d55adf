// What the World puts into the network messages of block changes and of
// the start of a block fall, and its queue of cell-flag changes.
#include <cstring>

#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetMessage.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"

namespace {

constexpr uint8_t MSG_DESTROY_BLOCK = 21;
constexpr uint8_t MSG_WORLD_AREA = 47;

}  // namespace

void World::SendBlockChange(const vec2<int>& cell, int typeIndex, uint8_t foreground, uint8_t instance,
                            uint8_t fall) {
    int32_t player = -1;
    if (!fall) {
        Lobby* lobby = LobbyInstance::Instance()->GetLobby();
        player = lobby ? lobby->GetOwnPlayerIndex() : 0;
        SetCellOwner(player, CellIndex(cell.x, cell.y));
    }
    std::vector<uint8_t> data(24, 0);
    data[0] = MSG_SET_BLOCK;
    PutNetInt32(data, 4, cell.x);
    PutNetInt32(data, 8, cell.y);
    PutNetInt32(data, 12, typeIndex);
    data[16] = foreground;
    data[17] = instance;
    data[18] = fall;
    PutNetInt32(data, 20, player);
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

void World::SendBlockDestroyed(const vec2<int>& cell, int typeIndex, int actorId, int objectId, bool byColony,
                               bool withDrops) {
    std::vector<uint8_t> data(28, 0);
    data[0] = MSG_DESTROY_BLOCK;
    PutNetInt32(data, 4, cell.x);
    PutNetInt32(data, 8, cell.y);
    PutNetInt32(data, 12, typeIndex);
    PutNetInt32(data, 16, actorId);
    PutNetInt32(data, 20, objectId);
    data[24] = byColony ? 1 : 0;
    data[25] = withDrops ? 1 : 0;
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

void World::SendFallStart(const FallingBlockRecord& record) {
    Game* game = Game::PeekInstance();
    if (!game || !game->IsNetworkServer()) return;
    std::vector<uint8_t> data(28, 0);
    PutNetInt32(data, 0, MSG_WORLD_AREA);
    PutNetInt32(data, 4, record.fromX);
    PutNetInt32(data, 8, record.fromY);
    PutNetInt32(data, 12, record.toX);
    PutNetInt32(data, 16, record.toY);
    PutNetFloat(data, 20, record.timer);
    PutNetInt32(data, 24, record.typeIndex);
    NetworkHelper::Instance()->Queue(true, std::move(data));
}

void World::QueueCellFlagsChange(const vec2<int>& cell, uint16_t flags) {
    for (CellFlagChange& change : cellFlagChanges) {
        if (change.x != cell.x || change.y != cell.y) continue;
        if (change.flags != flags) {
            change.flags = flags;
            change.sent = 0;
        }
        return;
    }
    cellFlagChanges.push_back({cell.x, cell.y, flags, 0});
}
