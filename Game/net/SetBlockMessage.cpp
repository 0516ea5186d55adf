/*
 * Switches on a lamp at the cell a peer's message names, refusing it before the world is touched
 * when the size, cell or block does not fit.
 */
#include "net/SetBlockMessage.h"

#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "net/NetMessage.h"
#include "world/World.h"

bool ApplySetBlockLight(const NetMessage& message) {
    const char* kind = "set block";
    if (!NetMessageHasSize(message, NET_MSG_SET_BLOCK_SIZE, kind)) return false;
    const vec2<int> cell(GetNetInt32(message.data, 4), GetNetInt32(message.data, 8));
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return RefuseNetMessage(kind, "cell outside the grid");
    // Two calls, since one call with both properties would accept a block having either.
    if (!world->CellHasAnyProperty(cell.x, cell.y, true, {PROPERTY_LIGHT}) ||
        !world->CellHasAnyProperty(cell.x, cell.y, true, {PROPERTY_SWITCH}))
        return RefuseNetMessage(kind, "no switchable light at the cell");
    // Applied as the peer's change: nothing is sent back, and the light is
    // marked as the peer's.
    const bool sending = NetSendEnabled;
    NetSendEnabled = false;
    AIManager::SwitchLight(cell.x, cell.y, true);
    // The earlier value returns, so nested calls keep sending off.
    NetSendEnabled = sending;
    return true;
}
