// What the host's server and a joining member's client share: the session
// states and their hand-shake, the receive loop through the codec table's
// dispatcher, the send primitive over the online service, and the sync
// sender that empties the game's outgoing queues and change lists once a
// frame while the session plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "net/INetwork.h"
#include "net/NetCodec.h"

namespace online {
class Service;
}
class World;

// The session states; 3 is never entered.
enum NetState : int32_t {
    NET_STATE_NONE = 0,
    NET_STATE_STARTED = 1,
    NET_STATE_READY_SYNC = 2,
    NET_STATE_PLAYING = 4,
};

// The random value of the match's welcome (kind 2), alike on both sides.
inline int32_t MatchRandom = 0;

// Send types of SendP2PData: 0 and 1 go unreliable, 2 and 3 reliable.
constexpr int NET_SEND_UNRELIABLE = 0;
constexpr int NET_SEND_RELIABLE = 2;

class NetworkBase : public INetwork {
public:
    // The seconds a side waits for its peer while not playing.
    static constexpr float HANDSHAKE_READY_SYNC = 30.0f;
    static constexpr float HANDSHAKE_OTHER = 20.0f;
    // The achievement of entering a match.
    static constexpr int ACHIEVEMENT_SLIDERS = 45;

    NetworkBase();

    void ChangeNetState(int state) override;
    int GetNetState() const override { return netState; }
    void Reset() override;
    void BeginSession() override;
    void EndSession() override {}
    void OnPeerFailed(PeerId) override {}

    // Reads the packets that waited when it began (never more, so a peer
    // that keeps sending cannot hold up the frame) and hands each on.
    virtual void ReceiveAll();
    // The common handler first, then the side's own, through the table.
    virtual void HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender);
    // flag: the last message of its batch; it changes nothing of delivery.
    virtual void SendUnreliable(const void* data, int size, bool flag) = 0;
    virtual void SendReliable(const void* data, int size, bool flag) = 0;
    // The side's part of a game event (kind 39) after the table's.
    virtual void OnGameEvent(const NetMessage* message) { (void)message; }
    virtual bool IsSessionOpen() const { return false; }
    virtual void SetSessionOpen(bool) {}
    // Kind 53 {a, b} joins the outgoing queue.
    virtual void QueuePairMessage(int a, int b);
    virtual void OnPeerRemoved(PeerId) {}
    virtual void OnPeerAdded(PeerId) {}

    // Sends through the online service on channel 0; a refused packet is
    // logged and dropped (false), never retried.
    bool SendP2PData(const void* data, uint32_t size, PeerId peer, int sendType);
    // The online service's persona name of a user.
    std::string GetPersonaName(PeerId user) const;
    // Receives, then, while playing, sends what the game queued and listed.
    void SendWorldSync();
    // A peer left or failed: of the creatures that player owns (every
    // creature for -1), the goblin folk and the yetis go, the others are
    // no longer held as the peer's.
    static void RemovePlayerCreatures(int player);

    // The service the session talks through; the current one unless set.
    void SetService(online::Service* service_) { service = service_; }
    online::Service* Service() const;

    TBaseColor3<int> playerColor{255, 255, 255};
    int32_t playerIndex = 0;
    // Seconds, one way.
    float latency = 0.0f;
    int32_t netState = NET_STATE_NONE;
    bool started = false;
    float viewTimer = 0.0f;
    float handshakeTimer = HANDSHAKE_READY_SYNC;

protected:
    // The side the table's handlers run as.
    virtual NetSide Side() const = 0;
    // What the transport says of a sender: its key, its player and whether
    // it is this side's peer (the bound server, or a listed client).
    virtual void DescribeSender(PeerId sender, NetPacket& packet) const = 0;
    // The side's handler of the session's kinds that only a side acts on
    // (6, 16, 17, 38, 43); false when it refused the message.
    virtual bool OnSideMessage(NetMessageKind kind, const NetPacket& packet, PeerId sender) {
        (void)kind;
        (void)packet;
        (void)sender;
        return false;
    }
    // After the common part of a peer's departure (kinds 5 and 52): the
    // client quits, the server drops the sender.
    virtual void OnPeerLeaving(PeerId sender) { RemovePeer(sender); }
    // A message of the sender's broke the rules (logged): the host drops
    // it from the match; a client keeps its server.
    virtual void OnRuleBroken(PeerId sender) { (void)sender; }
    // Stores the state; the log lines and the start of play.
    void SetNetState(int state);
    // Counts the hand-shake down while not playing; true once it ran out.
    bool StepHandshake(float dt);

    NetDispatcher dispatcher;

private:
    void InstallHandlers();
    bool OnDeparture(const NetPacket& packet, bool defeated);
    bool OnPlaySound(const NetPacket& packet);
    void SendCreatures();
    void SendEnemyBuildings(World& world);

    online::Service* service = nullptr;
    // The sender of the message being handled, from the transport.
    PeerId handling;
    std::vector<uint8_t> receiveBuffer;
};
