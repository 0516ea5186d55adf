/*
 * Turns messages from the peer into changes of the running game, and builds the game events sent
 * the other way. The Apply functions work alike: they check the size before reading fields, then
 * the values against the current world, and change something only once all checks have passed, so
 * a refused message returns false and leaves the game as it was. NetworkHelper itself queues
 * events and answers whether a point lies in a peer's view, which NetPositionSync uses to choose
 * its sending rate.
 */
#include "net/NetworkHelper.h"

#include <algorithm>

#include <cmath>
#include <string>

#include "dwarves/AIManager.h"
#include "net/NetMessage.h"
#include "net/NetMessages.h"
#include "session/Game.h"
#include "world/World.h"
#include "world/water/Water.h"

uint64_t JoinedLobbyId = 0;

std::vector<uint8_t> GameEventBytes(int32_t event, float a, float b) {
    NetMsgGameEvent message;
    message.event = event;
    message.a = a;
    message.b = b;
    return message.Write();
}

// Does nothing outside a network game, so game code can call it without asking first.
void NetworkHelper::QueueGameEvent(int event, float a, float b) {
    Game* game = Game::PeekInstance();
    if (!game || !game->IsNetworkGame()) return;
    Queue(true, GameEventBytes(event, a, b));
}

bool ApplyClientGameEvent(const NetMessage& message) {
    const char* kind = "game event";
    if (!NetMessageHasSize(message, NET_MSG_GAME_EVENT_SIZE, kind)) return false;
    const int32_t event = GetNetInt32(message.data, 4);
    // The only event accepted from a client is 0; the handler for the host's events takes a
    // different one.
    if (event != 0) return RefuseNetMessage(kind, "event " + std::to_string(event) + " is not the host's");
    const float a = GetNetFloat(message.data, 8);
    const float b = GetNetFloat(message.data, 12);
    World* world = CurrentWorld;
    // A peer's coordinates become a grid index: only whole, finite values
    // inside the grid may reach the water.
    if (!std::isfinite(a) || !std::isfinite(b)) return RefuseNetMessage(kind, "coordinates are not finite");
    // Tested as floats before the cast, because converting an out-of-range float to int is
    // undefined. NaN would slip through, as its comparisons are all false, hence the finite check
    // first. Fractions are cut off: with a width of 100, 99.7 becomes cell 99 and 100.0 is
    // refused.
    if (!world || a < 0.0f || b < 0.0f || a >= static_cast<float>(world->width) || b >= static_cast<float>(world->height))
        return RefuseNetMessage(kind, "cell outside the grid");
    const vec2<int> cell(static_cast<int>(a), static_cast<int>(b));
    Water* water = Water::PeekInstance();
    if (!water) return RefuseNetMessage(kind, "no water in this level");
    water->DrainBodyAt(cell);
    water->ActivateCell(cell);
    return true;
}

bool ApplyHostGameEvent(const NetMessage& message, bool fromHost) {
    const char* kind = "game event";
    if (!fromHost) return RefuseNetMessage(kind, "not from the host");
    if (!NetMessageHasSize(message, NET_MSG_GAME_EVENT_SIZE, kind)) return false;
    const int32_t event = GetNetInt32(message.data, 4);
    if (event != GAME_EVENT_CRYSTAL_DEATH)
        return RefuseNetMessage(kind, "event " + std::to_string(event) + " is not handled here");
    const float a = GetNetFloat(message.data, 8);
    const float b = GetNetFloat(message.data, 12);
    const World* world = CurrentWorld;
    if (!std::isfinite(a) || !std::isfinite(b)) return RefuseNetMessage(kind, "coordinates are not finite");
    if (!world || a < 0.0f || b < 0.0f || a >= static_cast<float>(world->width) || b >= static_cast<float>(world->height))
        return RefuseNetMessage(kind, "cell outside the grid");
    Game* game = Game::PeekInstance();
    if (!game) return RefuseNetMessage(kind, "no game");
    // Moves only the camera; the world is read for its bounds and not changed.
    game->CenterCameraOnCell(vec2<int>(static_cast<int>(a), static_cast<int>(b)), false);
    return true;
}

bool ApplyMarkCellMessage(const NetMessage& message) {
    const char* kind = "mark cell";
    if (!NetMessageHasSize(message, NET_MSG_MARK_CELL_SIZE, kind)) return false;
    const vec2<int> cell(GetNetInt32(message.data, 4), GetNetInt32(message.data, 8));
    // The list's cells are revealed later by index: only cells of this grid.
    const World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return RefuseNetMessage(kind, "cell outside the grid");
    std::vector<vec2<int>>& cells = AIManager::Instance()->opponentCells;
    // Comes before the limit, so that repeating a known cell is harmless even when the list is
    // full.
    if (std::find(cells.begin(), cells.end(), cell) != cells.end()) return true;
    // Breaks a rule instead of merely refusing: HandleMessage then calls OnRuleBroken for the
    // sender. The list can hold exactly the maximum; the next new cell is the one that fails.
    if (cells.size() >= NET_MAX_MARKED_CELLS)
        return BreakNetRule(kind, "more than " + std::to_string(NET_MAX_MARKED_CELLS) + " marked cells");
    cells.push_back(cell);
    return true;
}

// The factor applies to the size on either side of the centre, so 0.5 spans exactly one size: with
// size.x 1000, the 0.55 of NetPositionSync accepts points up to 550 from the centre. Both axes
// must fit within the same view, and without views the answer is false.
bool NetworkHelper::IsInPeerView(const vec2<float>& point, float factor) const {
    for (const PeerView& view : peerViews)
        if (std::fabs(point.x - view.centre.x) <= factor * view.size.x &&
            std::fabs(point.y - view.centre.y) <= factor * view.size.y)
            return true;
    return false;
}

namespace {

// The cell of a point-used message, inside the grid; false when refused.
bool ReadPointCell(const NetMessage& message, const char* kind, vec2<int>& cell) {
    if (!NetMessageHasSize(message, NET_MSG_AMBUSH_POINT_SIZE, kind)) return false;
    cell = vec2<int>(GetNetInt32(message.data, 4), GetNetInt32(message.data, 8));
    const World* world = CurrentWorld;
    // Success also tells the callers that the world exists, which is why they use it without a
    // check of their own.
    if (!world || !world->IsInGrid(cell.x, cell.y)) return RefuseNetMessage(kind, "cell outside the grid");
    return true;
}

}  // namespace

bool ApplySpawnPointUsedMessage(const NetMessage& message) {
    const char* kind = "spawn point used";
    vec2<int> cell;
    if (!ReadPointCell(message, kind, cell)) return false;
    for (SpawnPointRecord& point : CurrentWorld->zombieSpawnPoints)
        if (point.x == cell.x && point.y == cell.y) {
            // The point is switched off but stays in the list, so the same message arriving twice
            // succeeds again. Only the first point at the cell is changed.
            point.active = 0;
            return true;
        }
    return RefuseNetMessage(kind, "no zombie point at the cell");
}

// Works as ApplySpawnPointUsedMessage does, on the world's area points.
bool ApplyTriggerPointUsedMessage(const NetMessage& message) {
    const char* kind = "trigger point used";
    vec2<int> cell;
    if (!ReadPointCell(message, kind, cell)) return false;
    for (AreaPointRecord& point : CurrentWorld->areaPoints)
        if (point.x == cell.x && point.y == cell.y) {
            point.active = 0;
            return true;
        }
    return RefuseNetMessage(kind, "no elf point at the cell");
}
