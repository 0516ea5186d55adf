// The network game's outgoing queue: messages that game code builds during
// a frame, sent by the session's sync in the order they were queued.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
// The match totals, flags and mode, for the callers that reach them here.
#include "net/MatchStatistics.h"

// The online service's lobby this game was asked to join; 0 none.
extern uint64_t JoinedLobbyId;

struct NetMessage;
// The message kind of a game event: +4 the event, +8 and +12 two floats
// (a cell).
constexpr uint8_t NET_MSG_GAME_EVENT = 39;
constexpr size_t NET_MSG_GAME_EVENT_SIZE = 16;
// The 16-byte game event record (kind 39): the event and its two values.
std::vector<uint8_t> GameEventBytes(int32_t event, float a, float b);
// The host's side of a client's game event. A water dig (event 0) forms a
// pond only at finite coordinates naming a cell inside the grid; anything
// else is logged and refused (false).
bool ApplyClientGameEvent(const NetMessage& message);
// The host's event of the biome crystal's death: +8, +12 its cell.
constexpr int32_t GAME_EVENT_CRYSTAL_DEATH = 2;
// Told to the peer when this side hired mercenaries; no values.
constexpr int32_t GAME_EVENT_MERCENARIES_HIRED = 3;
// A client's side of the host's game events: the crystal's death centres
// the camera on its cell. Only from the host (fromHost comes from the
// transport) and only a cell inside the grid; anything else is logged and
// refused (false).
bool ApplyHostGameEvent(const NetMessage& message, bool fromHost);
// A cell the colony revealed, for the peer's list of its opponent's cells:
// +4 int32 x, +8 int32 y.
constexpr uint8_t NET_MSG_MARK_CELL = 59;
constexpr size_t NET_MSG_MARK_CELL_SIZE = 12;
// The peer's revealed cell joins the task board's opponent-cell list. A
// short message or a cell outside the grid is logged and refused (false).
bool ApplyMarkCellMessage(const NetMessage& message);

// An ambush point of a biome level fired on the sender's side: kind 54 a
// zombie point, kind 55 an elf point; +4 int32 x, +8 int32 y.
constexpr uint8_t NET_MSG_SPAWN_POINT_USED = 54;
constexpr uint8_t NET_MSG_TRIGGER_POINT_USED = 55;
constexpr size_t NET_MSG_AMBUSH_POINT_SIZE = 12;
// The peer's fired point deactivates our copy of it: only an existing point
// of that list at a cell of the grid. Anything else is logged and refused
// (false).
bool ApplySpawnPointUsedMessage(const NetMessage& message);
bool ApplyTriggerPointUsedMessage(const NetMessage& message);

struct OutgoingMessage {
    bool reliable = true;
    // The first byte is the message kind.
    std::vector<uint8_t> data;
};

// What a peer sees, as it reports it: the centre and the full width and
// height of its view in world pixels.
struct PeerView {
    vec2<float> centre;
    vec2<float> size;
};

class NetworkHelper : public ReferenceCount, public IInstance<NetworkHelper> {
public:
    NetworkHelper() = default;
    NetworkHelper(const NetworkHelper&) = delete;
    NetworkHelper& operator=(const NetworkHelper&) = delete;

    // The queue owns the bytes from here on.
    void Queue(bool reliable, std::vector<uint8_t> data) { outgoing.push_back({reliable, std::move(data)}); }
    // A game event for the peer (kind 39), only while a network game runs.
    void QueueGameEvent(int event, float a, float b);
    void QueuePosition(bool reliable, std::vector<uint8_t> data) { positions.push_back({reliable, std::move(data)}); }

    std::vector<OutgoingMessage> outgoing;
    // Frequent small updates (positions, damage), sent after the messages.
    std::vector<OutgoingMessage> positions;

    // Peer views: a point is in one when |dx| <= f x width and
    // |dy| <= f x height of its centre.
    bool IsInPeerView(const vec2<float>& point, float factor) const;
    std::vector<PeerView> peerViews;
};
