// What the World puts into the network messages of block changes and of
// the start of a block fall, and its queue of cell-flag changes.
#include <cstring>

#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/NetMessage.h"
#include "net/NetMessages.h"
#include "net/NetworkHelper.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"

// A change that is not part of a fall makes the local player the owner of the cell and names that
// player in the message; with fall set the owner stays as it is and the message carries -1. The
// type index goes out as it was passed in: SetBlock and SetBackBlock call this before they
// translate it through typeRemap.
void World::SendBlockChange(const vec2<int>& cell, int typeIndex, uint8_t foreground, uint8_t instance,
                            uint8_t fall) {
    int32_t player = -1;
    if (!fall) {
        player = LobbyInstance::OwnPlayerIndex();
        SetCellOwner(player, CellIndex(cell.x, cell.y));
    }
    NetMsgSetBlock message;
    message.x = cell.x;
    message.y = cell.y;
    message.typeIndex = typeIndex;
    message.foreground = foreground;
    message.instance = instance;
    message.fall = fall;
    message.player = player;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

void World::SendBlockDestroyed(const vec2<int>& cell, int typeIndex, int actorId, int objectId, bool byColony,
                               bool withDrops) {
    NetMsgDestroyBlock message;
    message.x = cell.x;
    message.y = cell.y;
    message.typeIndex = typeIndex;
    message.actorId = actorId;
    message.objectId = objectId;
    message.byColony = byColony ? 1 : 0;
    message.withDrops = withDrops ? 1 : 0;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

// The network server alone announces a fall; without a Game, or on another peer, nothing is
// queued.
void World::SendFallStart(const FallingBlockRecord& record) {
    Game* game = Game::PeekInstance();
    if (!game || !game->IsNetworkServer()) return;
    NetMsgWorldArea message;
    message.from = vec2<int>(record.fromX, record.fromY);
    message.to = vec2<int>(record.toX, record.toY);
    message.timer = record.timer;
    message.typeIndex = record.typeIndex;
    NetworkHelper::Instance()->Queue(true, message.Write());
}

// Keeps one entry per cell with its latest flags. Flags 1 and then 5 for cell (3, 4) leave a
// single entry with 5 and sent back at 0, while queueing 5 once more changes nothing, so the value
// sent has reached is kept.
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
