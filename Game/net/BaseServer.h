// The host's side of a match: the list of clients, their welcome, the
// world sent to each client that is ready for it, the start of the match
// once every client plays, the relay of client changes to the other
// clients, views, game speed, weather and water sent out while playing,
// and the answers to pings, time-sync requests and latency reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "net/PeerId.h"
#include "net/NetMessages.h"
#include "net/NetworkBase.h"

class BaseServer : public NetworkBase {
public:
    struct ClientRecord {
        // The member's persona name, or "unknown".
        std::string name;
        PeerId identity;
        // The client's NetState as it last reported it.
        int32_t state = 1;
        bool transferPending = false;
        float requestedSpeed = 1.0f, speedSent = 1.0f;
        // The host is player 0.
        int32_t playerIndex = 0;
        // Centre x, centre y, width, height in world pixels.
        float view[4] = {};
    };

    // Seconds without a latency report before the latency is taken as
    // LATENCY_FALLBACK.
    static constexpr float LATENCY_WATCH = 7.0f;
    static constexpr float LATENCY_FALLBACK = 1.0f;
    // The speed that stands for no limit when no client is listed.
    static constexpr float NO_SPEED_LIMIT = 999.0f;

    // Draws the server's own colour from the pool.
    BaseServer();
    ~BaseServer() override;
    BaseServer(const BaseServer&) = delete;
    BaseServer& operator=(const BaseServer&) = delete;

    void Update(float dt) override;
    bool IsActive() const override { return !clients.empty(); }
    // Kind 5 to every client; the list is emptied.
    void Leave() override;
    // A client that left: the others are told (kind 46), its creatures go.
    void RemovePeer(PeerId peer) override;
    void HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender) override;
    void SendUnreliable(const void* data, int size, bool flag) override;
    void SendReliable(const void* data, int size, bool flag) override;

    // Kind 2 then kind 44 to every listed client, each its own colour.
    void WelcomeClients();
    // The whole world to a client in READY_SYNC, ending with kind 12. A
    // level the messages cannot carry is refused with a log line.
    void SendWorldToClient(ClientRecord& client);
    // Its creatures go, its record is erased.
    void RemoveClient(PeerId peer);
    // The listed client of that identity, null for none.
    ClientRecord* FindClient(PeerId peer);
    const ClientRecord* FindClient(PeerId peer) const;
    // Whether the current world and level fit the transfer's messages (at
    // most 1,000 cells a side, 4 homes and 50 level values); why not.
    bool CanCarryLevel(std::string* why) const;

    std::vector<ClientRecord> clients;
    PeerId ownIdentity;
    PeerId lobbyIdentity;
    // While set, SendUnreliable and SendReliable skip that client.
    PeerId excludedPeer;
    std::vector<TBaseColor3<int>> colorPool;
    // Seconds since the last latency report.
    float latencyWatch = 0.0f;
    // Clients dropped for breaking the rules; what they still send is
    // counted and not read.
    std::vector<PeerId> droppedPeers;
    uint64_t packetsOfDropped = 0;

protected:
    NetSide Side() const override { return NetSide::Host; }
    // Only a listed client is a peer; its key and player are its record's.
    void DescribeSender(PeerId sender, NetPacket& packet) const override;
    bool OnSideMessage(NetMessageKind kind, const NetPacket& packet, PeerId sender) override;
    // Told to leave (kind 5) and removed as a client that left; the match
    // goes on with the others.
    void OnRuleBroken(PeerId sender) override;

private:
    bool AllClientsPlaying() const;
    // Every client plays: the world opens and everything this side holds
    // is announced to the clients.
    void StartMatch();
    void StepPlaying(float dt);
    NetMsgViewRect OwnView() const;
    void SendViews();

    // The transport's sender of the message being handled.
    PeerId handlingSender;
};
