// The network game's outgoing queue: messages that game code builds during
// a frame, sent in the order they were queued. For now the queue itself;
// the sending comes with the multiplayer layer.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

// Per-match statistics of a network game: on from the match start until
// ResetMatchStats; the stock gained per resource while it is on.
extern uint8_t MatchStatsActive;
extern std::map<int, int> MatchResourceCounter;
void ResetMatchStats();
// 1 a friend game, 2 a war game, 3 none (a lobby was left); 0 before any.
extern int32_t MatchType;
// The online service's lobby this game was asked to join; 0 none.
extern uint64_t JoinedLobbyId;
// The running match is over.
extern uint8_t MatchOver;
// Statistics of the game, one per achievement; index 54 counts hired
// mercenaries.
constexpr int MATCH_STAT_COUNT = 56;
constexpr int MATCH_STAT_MERCENARIES = 54;
extern float MatchStats[MATCH_STAT_COUNT];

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
    void QueuePosition(bool reliable, std::vector<uint8_t> data) { positions.push_back({reliable, std::move(data)}); }

    std::vector<OutgoingMessage> outgoing;
    // Frequent small updates (positions, damage), sent after the messages.
    std::vector<OutgoingMessage> positions;

    // Peer views: a point is in one when |dx| <= f x width and
    // |dy| <= f x height of its centre.
    bool IsInPeerView(const vec2<float>& point, float factor) const;
    std::vector<PeerView> peerViews;
};
