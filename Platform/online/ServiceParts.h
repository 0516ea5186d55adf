// What the LAN back end and the test hub's services have in common: the
// signed-in user, the calls to the listeners, the lobby list with its
// filters, the lobby messages kept for GetLobbyMessage, the packets waiting
// to be read and this run's statistics and achievements.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "online/LobbyFilters.h"
#include "online/OnlineService.h"
#include "online/StatsFile.h"

namespace online {

class ServiceParts : public Service {
public:
    bool IsSignedIn() const override { return signedIn_; }
    UserId GetUserId() const override { return signedIn_ ? id_ : 0; }

    bool NextPacketSize(uint32_t* size) override;
    uint32_t PendingPacketCount() const override { return static_cast<uint32_t>(readable_.size()); }
    bool ReadPacket(void* buffer, uint32_t capacity, uint32_t* size, UserId* sender) override;

    void AddLobbyListStringFilter(const std::string& key, const std::string& value) override;
    void AddLobbyListNumericalFilter(const std::string& key, int32_t value,
                                     Comparison comparison) override;
    void AddLobbyListNearValueFilter(const std::string& key, int32_t value) override;
    LobbyId GetLobbyByIndex(uint32_t index) const override;
    uint32_t GetLobbyMessage(LobbyId lobby, uint32_t messageId, UserId* sender, void* buffer,
                             uint32_t capacity) override;

    int32_t GetStatInt(const std::string& name) const override;
    bool SetStatInt(const std::string& name, int32_t value) override;
    bool GetAchievement(const std::string& name) const override;
    bool SetAchievement(const std::string& name) override;

protected:
    // Statistic and achievement names longer than the bound are refused.
    explicit ServiceParts(size_t statNameBound = std::numeric_limits<size_t>::max())
        : statNameBound_(statNameBound) {}

    struct Packet {
        UserId sender = 0;
        std::vector<uint8_t> bytes;
    };

    // True when the user can be served; otherwise the last error says why.
    bool Running();
    virtual bool Serving() const { return signedIn_; }

    // Queues a packet for ReadPacket. The count and bytes waiting are what a
    // back end bounds against a flooding peer.
    void Receive(Packet packet);
    size_t WaitingPackets() const { return readable_.size(); }
    size_t WaitingBytes() const { return readableBytes_; }
    void DropPackets();

    // The filters of the next list request; none are left afterwards.
    std::vector<LobbyFilter> TakeFilters() { return filters_.Take(); }

    // The connection state of a signed-in user.
    static constexpr uint32_t kSignedInState =
        ConnectionStateListener::kSignedIn | ConnectionStateListener::kOnline;
    void TellSignedIn();
    void TellList(uint32_t count, bool failed);
    void TellCreated(LobbyId id, LobbyCreateResult result);
    void TellEntered(LobbyId id, LobbyEnterResult result);
    void TellLeft(LobbyId id, LobbyLeaveReason reason);
    void TellMember(LobbyId id, UserId member, MemberChange change);
    // A lobby this user made: created, then entered.
    void TellOwnLobby(LobbyId id);
    // A lobby this user joined: the persona of each member already in it,
    // then the entry.
    void TellJoined(LobbyId id, const std::vector<UserId>& others);
    // Another user entered this user's lobby: its persona, then its entry.
    void TellMemberEntered(LobbyId id, UserId user);
    // Keeps the message for GetLobbyMessage (the latest ones only), then
    // tells the listeners its number.
    void TellMessage(LobbyId id, UserId sender, const std::vector<uint8_t>& bytes);
    void TellStatsRetrieved(UserId user);
    // Fails a statistics request now and answers it in a later frame.
    void RefuseStats(UserId user, std::string message);

    UserId id_ = 0;
    bool signedIn_ = false;
    std::vector<LobbyId> list_;  // the last list's lobbies, in order
    StatsRecord stats_;

private:
    void TellPersona(UserId user);

    struct Message {
        uint32_t id = 0;
        LobbyId lobby = 0;
        UserId sender = 0;
        std::vector<uint8_t> bytes;
    };

    size_t statNameBound_;
    LobbyFilterSet filters_;
    std::deque<Packet> readable_;
    size_t readableBytes_ = 0;
    std::deque<Message> messages_;
    uint32_t messagesSeen_ = 0;
};

}  // namespace online
