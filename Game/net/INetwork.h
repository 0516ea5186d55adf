// The network object of a match, as the lobby drives it: the host's server
// or the joining member's client. The operations shared by both sides come
// first; NetworkBase and the client add theirs after them.
#pragma once

#include "net/PeerId.h"

class INetwork {
public:
    virtual ~INetwork() = default;
    // Per-frame work of the side.
    virtual void Update(float dt) = 0;
    // Client: connected to its server; server: at least one client listed.
    virtual bool IsActive() const = 0;
    // Tells the peers that this side leaves.
    virtual void Leave() = 0;
    virtual void ChangeNetState(int state) = 0;
    virtual int GetNetState() const = 0;
    // The session starts: state 1.
    virtual void Reset() = 0;
    virtual void BeginSession() = 0;
    virtual void EndSession() = 0;
    // The lobby lost the connection to that member.
    virtual void OnPeerFailed(PeerId peer) = 0;
    // Drops a peer that left or said it leaves.
    virtual void RemovePeer(PeerId peer) = 0;
};
