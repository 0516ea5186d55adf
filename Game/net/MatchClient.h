// The client the lobby makes for a match over the online service.
#pragma once

#include "net/BaseClient.h"

class MatchClient : public BaseClient {
public:
    // Tells the bound server that this member leaves.
    void Leave() override;
    // The lobby lost the connection to a member.
    void OnPeerFailed(PeerId peer) override;
};
