// A match session with one peer over a test service: what it sends goes to
// that peer, and only that peer's packets count as the peer's, the host
// being player 1. The session tests, the session's fuzz target and the sync
// benchmark drive the session core through it.
#pragma once

#include "net/NetCodec.h"
#include "net/NetworkBase.h"
#include "online/OnlineService.h"

class OnePeerSession : public NetworkBase {
public:
    OnePeerSession(online::Service* s, NetSide side_, PeerId peer_) : side(side_), peer(peer_) { SetService(s); }

    void Update(float) override { SendWorldSync(); }
    bool IsActive() const override { return true; }
    void Leave() override {}
    void RemovePeer(PeerId) override {}
    void SendUnreliable(const void* data, int size, bool) override {
        SendP2PData(data, static_cast<uint32_t>(size), peer, NET_SEND_UNRELIABLE);
    }
    void SendReliable(const void* data, int size, bool) override {
        SendP2PData(data, static_cast<uint32_t>(size), peer, NET_SEND_RELIABLE);
    }

    NetSide side;
    PeerId peer;

protected:
    NetSide Side() const override { return side; }
    void DescribeSender(PeerId sender, NetPacket& packet) const override {
        packet.fromPeer = sender == peer;
        packet.sender = 1;
        packet.senderPlayer = side == NetSide::Host ? 1 : 0;
    }
};
