// The host's server bound to the online service's lobby: its clients are
// the lobby's other members, and a member whose connection was lost is
// dropped with the "Disconnect" banner.
#pragma once

#include "net/BaseServer.h"

class MatchServer : public BaseServer {
public:
    // Lists every member of the lobby but this user.
    void SetupClients(PeerId lobby);
    void OnPeerFailed(PeerId peer) override;
};
