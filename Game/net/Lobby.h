// A multiplayer lobby: where players meet and the session between peers runs.
// This base is the offline lobby, used when the online service is absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/ReferenceCount.h"
#include "net/INetwork.h"

// The player chose to invite a friend in the multiplayer settings: the lobby
// is created closed, without searching. The options show it.
inline bool ClosedLobby = false;

// Another member of the current lobby: the online service's user identifier
// and persona name.
struct LobbyMember {
    uint64_t id = 0;
    std::string name;
};

// A dwarf that travels with the player to a biome level: the value it
// keeps, its name index and its skills (a skill name hash, its value and
// its last rise).
struct TravellingWorker {
    struct Skill {
        uint32_t typeHash = 0;
        float value = 0.0f;
        float increment = 0.0f;
    };
    int32_t value = 0;
    int32_t nameIndex = -1;
    std::vector<Skill> skills;
};

class Lobby : public ReferenceCount {
public:
    Lobby() = default;
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    virtual void Update(float dt);
    // Ends the current session and closes its network peer.
    virtual void Leave();
    // The local player's index in the network game; 0 without a session.
    virtual int GetOwnPlayerIndex() const { return 0; }
    // The option bits of the session, as the host set them.
    virtual int GetOptions() const { return 0; }
    // The session's state; NET_STATE_PLAYING while a match runs. The offline
    // lobby makes no network object, so it never plays.
    static constexpr int NET_STATE_PLAYING = 4;
    virtual int GetNetState() const { return network ? network->GetNetState() : 0; }
    // Asks the online service to invite a friend into the session.
    virtual void InviteFriend() {}
    // A named signal to the session (for example "return_to_home").
    virtual void SendSignal(const char* name) { (void)name; }

    // A session with a peer exists.
    virtual bool HasSession() const { return false; }
    // Starts looking for a match.
    virtual void Begin() {}
    // Matchmaking is looking for players.
    virtual bool IsSearching() const { return false; }
    // A match abandoned: the player's standing drops and a defeat counts.
    virtual void ReputationDown() {}
    virtual void AddDefeat() {}
    // Shows the result of the match that ended.
    virtual void ShowResult() {}
    // The choices made before matchmaking: bit 1 fights between players,
    // bit 0 co-operation; whether a friend is invited.
    virtual void SetMatchChoice(int options, bool inviteFriend) {
        (void)options;
        (void)inviteFriend;
    }
    // The match ended on the network: the lobby ends the game itself.
    virtual bool IsGameEnded() const { return false; }
    virtual void EndGame() {}
    // What the end-of-match dialog shows.
    virtual int GetMatchResult() const { return 0; }
    // This side hosts the session.
    virtual bool IsServer() const { return false; }
    // Players may join a match already running; the online lobby decides.
    virtual bool IsDropInAllowed() const { return false; }
    // Appends every member of the current lobby but this player; offline
    // there is none.
    virtual void GetOtherMembers(std::vector<LobbyMember>& members) const { (void)members; }
    // A complaint about another player. No lobby sends one.
    virtual void ComplainAbout(uint64_t playerId) { (void)playerId; }

    // The match's mode bits: bit 0 a game of allies.
    virtual int GetGameModeFlags() const { return 0; }

    // A session exists and the index is the local player's.
    virtual bool IsOwnPlayer(int playerIndex) const {
        (void)playerIndex;
        return false;
    }

    // The colour the local player's dwarves wear; white offline.
    virtual TBaseColor3<int> GetLocalPlayerColor() const { return TBaseColor3<int>(255, 255, 255); }

    // The dwarves waiting to arrive on the next biome level; each is taken
    // out when a dwarf is made from it.
    std::vector<TravellingWorker> travellingWorkers;

    // The match's return countdown and its length, seconds; -1 stopped.
    float returnCountdown = -1.0f;
    float countdownLength = -1.0f;

    // The match's network object while a session exists.
    std::unique_ptr<INetwork> network;

    // The match's time ran out (the host's game event 1); nothing offline.
    virtual void OnTimeUp() {}

    // The measured round trip to the peers, seconds; 0 without a session.
    virtual float GetLatency() const { return 0.0f; }
};
