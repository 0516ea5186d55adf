// A multiplayer lobby: where players meet, and the controller of a biome
// match from its start to the return home. This base is the offline lobby,
// used when the online service is absent; matchmaking lives in the online
// one, which fills the empty operations below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/MsgExchange.h"
#include "framework/core/ReferenceCount.h"
#include "net/PeerId.h"
#include "net/INetwork.h"

class NetworkBase;
struct MultiplayerMap;

// The player chose to invite a friend in the multiplayer settings: the lobby
// is created closed, without searching. The options show it.
inline bool ClosedLobby = false;
// The level file of the current match's map.
inline std::string MatchLevelFile;
// This player's name on the online service (empty offline), and the other
// player's ("Player" when the service gave none; empty in a single game).
inline std::string OwnPlayerName;
inline std::string OpponentName;
// A dwarf of ours fought one of the opponent's in this match.
inline bool FoughtOpponent = false;

// Another member of the current lobby: the online service's user identifier
// and persona name.
struct LobbyMember {
    uint64_t id = 0;
    std::string name;
};

// A dwarf that travels with the player to a biome level: its identifier in
// the home world (the match copy keeps it, so its death there reaches home),
// its name index and its skills (a skill name hash, its value and its last
// rise).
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

// The lobby's game-mode choice bits.
constexpr int LOBBY_CHOICE_COOP = 1;
constexpr int LOBBY_CHOICE_VERSUS = 2;

class Lobby : public ReferenceCount, public virtual MsgExchange {
public:
    // The session's state while a match runs.
    static constexpr int NET_STATE_PLAYING = 4;
    // A match needs at least this many active dwarves.
    static constexpr int MIN_TAKEN_DWARVES = 5;
    static constexpr float START_DELAY = 6.0f;
    static constexpr float RETURN_DELAY = 6.0f;
    // A lone search asks the player whether to play alone after this long.
    static constexpr float LONE_SEARCH_LIMIT = 120.0f;

    Lobby();
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    ~Lobby() override;
    virtual void RequestLobbyList() {}
    virtual void CreateLobby() {}
    virtual void JoinLobby(uint64_t lobbyId) { (void)lobbyId; }
    virtual void JoinFirstFound() {}
    // The match controller, every frame.
    virtual void Update(float dt);
    virtual INetwork* CreateServer() { return nullptr; }
    virtual INetwork* CreateClient() { return nullptr; }
    virtual std::string GetOwnName() const { return std::string(); }
    virtual std::string GetOpponentName() const { return std::string(); }
    // The lobby's connection failed before play: its owner is avoided.
    virtual void RememberFailedLobby() {}
    // Starts matchmaking; nothing without the online service. An invitation
    // taken from JoinedLobbyId is joined first.
    virtual void Begin();
    virtual bool IsSearching() const { return false; }
    // A session exists and the index is the local player's.
    virtual bool IsOwnPlayer(int playerIndex) const;
    // The local player's index in the network game; 0 without a session.
    virtual int GetOwnPlayerIndex() const;
    // Ends the current session and closes its network peer.
    virtual void Leave();
    virtual bool IsServer() const { return isServer; }
    virtual bool IsWaitingForPlayer() const { return waitingForPlayer; }
    // The match began as a single game; a partner may join it later.
    virtual bool IsDropInAllowed() const { return dropInAllowed; }
    virtual void InviteFriend() {}
    // The colour the local player's dwarves wear; white without a session.
    virtual TBaseColor3<int> GetPlayerColor() const;
    // The session's state; 0 without a session.
    virtual int GetNetState() const { return network ? network->GetNetState() : 0; }
    virtual bool HasSession() const { return network != nullptr; }
    // The session's measured one-way latency, seconds; 0 without a session.
    virtual float GetLatency() const;
    virtual void SetJoinable(bool joinable) { (void)joinable; }
    virtual bool IsInLobby() const { return false; }
    virtual bool SetLobbyData(const std::string& key, const std::string& value) {
        (void)key;
        (void)value;
        return false;
    }
    virtual void AddWin() {}
    virtual void AddDefeat() {}
    virtual void ReputationDown() {}
    // A complaint about another player. No lobby sends one.
    virtual void ComplainAbout(uint64_t playerId) { (void)playerId; }
    // Appends every member of the current lobby but this player; offline
    // there is none.
    virtual void GetOtherMembers(std::vector<LobbyMember>& members) const { (void)members; }
    // The match's time ran out (the host's game event 1 on the client).
    virtual void OnTimeUp();
    // Shows the result of the match that ended and schedules the return.
    virtual void ShowResult();
    virtual int GetMemberCount() const { return 0; }

    // "i_defeat", "return_to_home", "start_game", "retry".
    void OnSignal(const std::string& key) override;

    void SendDefeat();
    void StartGame();
    void OnStartGameTimer();
    void OnReturnTimer();
    void ReturnHomeRequested();
    // Rebuilds the taken dwarves from the colony's active ones.
    void CollectTakenDwarves();

    // The first position at or after start in the map order whose map is
    // enabled; the length of the order when there is none.
    static int FirstEnabledMapPosition(int start);
    // The map at a position of the map order; null outside it.
    static const MultiplayerMap* MapAtPosition(int position);
    // The first enabled map of the order, else the order's first; null for
    // an empty order.
    static const MultiplayerMap* FirstEnabledMap();

    struct AvoidedOwner {
        PeerId owner;
        float time = 0.0f;
    };
    struct FoundLobby {
        PeerId id;
        std::string name;
    };

    // Online: the service lobby this side is in, and the owner of the one
    // it joined.
    PeerId lobbyId;
    PeerId lobbyOwner;
    // LOBBY_CHOICE_COOP | LOBBY_CHOICE_VERSUS, from the settings dialog.
    int gameModeChoice = 0;
    // The dwarves waiting to arrive on the next biome level; each is taken
    // out when a dwarf is made from it.
    std::vector<TravellingWorker> travellingWorkers;
    std::vector<AvoidedOwner> avoidedOwners;
    // The match's return countdown and its full length, seconds; -1 stopped.
    float returnCountdown = -1.0f;
    float countdownLength = -1.0f;
    bool dropInAllowed = false;
    // A partner left a drop-in match; the next one is awaited.
    bool waitingForPlayer = false;
    // Seconds before the lobby is made joinable again; -1 none.
    float rejoinDelay = -1.0f;
    // Online: every other member's player data has arrived.
    bool ready = false;
    bool invitePending = false;
    // The match's network object while a session exists.
    std::unique_ptr<INetwork> network;
    // MD5 of "main.pak", 32 lower-case hexadecimal digits.
    std::string dataVersion;
    int searchPhase = 0;
    int mapPosition = 0;
    // Seconds since matchmaking began; -1 not searching.
    float searchTime = -1.0f;
    bool requestPending = false;
    bool isServer = false;
    std::vector<FoundLobby> foundLobbies;
    // Online: the lobby of an invitation, joined before any search; 0 none.
    uint64_t invitedLobby = 0;
    // The end of the match has been decided on this side.
    bool resultHandled = false;
    // Whole seconds last sent to the HUD countdown; -1 once it was cleared.
    float lastShownSeconds = -1.0f;

protected:
    // The session as the match sides implement it; none for other objects.
    NetworkBase* Session() const;
    void ShowBanner(const char* skin, const char* animation, const std::string& text, bool queued);

private:
    void StepMatchClock(float dt);
    void StepSession(float dt);
    bool StepNewPartner();
    void StepMatchmaking(float dt);
    // Game event 1 went to the peer for this match end.
    bool timeUpSent = false;
};

// The lobby's choice holds co-operation (value 1).
bool IsCoopChoice();
