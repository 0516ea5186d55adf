// The lobby over the online service's matchmaking: it searches for an open
// two-player lobby that fits the player's choice (game mode, map, data and
// program version, fair-play standing) or creates one and waits, agrees on
// the game mode and the map with the other member, knows when the other
// member's player data has arrived, invites a friend through the service's
// overlay and keeps the win, defeat and reputation statistics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/Lobby.h"
#include "online/OnlineService.h"

class OnlineLobby : public Lobby,
                 public online::LobbyMessageListener,
                 public online::LobbyEnteredListener,
                 public online::LobbyLeftListener,
                 public online::LobbyCreatedListener,
                 public online::LobbyMemberStateListener,
                 public online::LobbyListListener,
                 public online::PersonaDataChangedListener {
public:
    // The lobby message kind of the game-mode agreement, and its size.
    static constexpr int32_t MESSAGE_AGREEMENT = 0;
    static constexpr uint32_t MESSAGE_SIZE = 8;
    // Owners of failed open lobbies are avoided this long, seconds.
    static constexpr float AVOID_TIME = 180.0f;
    // Wins and defeats are kept within this window.
    static constexpr int RESULT_WINDOW = 30;
    // The version of the statistics scheme.
    static constexpr int STATS_VERSION = 5;

    // Registers the listeners with the service, the current one when none
    // is given (tests give one of several players).
    explicit OnlineLobby(online::Service* service = nullptr);
    // Unregisters them, unless their service is gone already.
    ~OnlineLobby() override;

    void RequestLobbyList() override;
    void CreateLobby() override;
    void JoinLobby(uint64_t lobbyId) override;
    void JoinFirstFound() override;
    void Update(float dt) override;
    INetwork* CreateServer() override;
    INetwork* CreateClient() override;
    std::string GetOwnName() const override;
    std::string GetOpponentName() const override;
    void RememberFailedLobby() override;
    void Begin() override;
    bool IsSearching() const override;
    void Leave() override;
    void InviteFriend() override;
    void SetJoinable(bool joinable) override;
    bool IsInLobby() const override;
    bool SetLobbyData(const std::string& key, const std::string& value) override;
    void AddWin() override;
    void AddDefeat() override;
    void ReputationDown() override;
    void GetOtherMembers(std::vector<LobbyMember>& members) const override;
    int GetMemberCount() const override;

    void OnLobbyMessageReceived(online::LobbyId lobby, online::UserId sender, uint32_t messageId,
                                uint32_t length) override;
    void OnLobbyEntered(online::LobbyId lobby, online::LobbyEnterResult result) override;
    void OnLobbyLeft(online::LobbyId lobby, online::LobbyLeaveReason reason) override;
    void OnLobbyCreated(online::LobbyId lobby, online::LobbyCreateResult result) override;
    void OnLobbyMemberStateChanged(online::LobbyId lobby, online::UserId member,
                                   online::MemberChange change) override;
    void OnLobbyList(uint32_t count, bool failed) override;
    void OnPersonaDataChanged(online::UserId user) override;

    // "1.2.005", built once; written to "version.txt" when "main.pak" is
    // missing at that moment.
    static const std::string& VersionText();
    // The same, built now, and written out as above.
    static std::string BuildVersionText();
    // max(0, "stat_mcomplain" - "stat_mreputation") of the signed-in user.
    int FoulPlayValue() const;

    // The game-mode agreement of the current lobby has arrived.
    bool agreed = false;
    // Users whose player data (persona) has arrived.
    std::vector<uint64_t> knownMembers;

    // The service of this lobby; null once the current one it followed has
    // gone.
    online::Service* Service() const;

private:
    online::Service* service_ = nullptr;
    // Made with the current service: valid only while it stays current.
    bool followsCurrent_ = true;
};
