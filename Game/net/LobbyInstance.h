// Holder of the one lobby of the program.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Lobby;

class LobbyInstance : public ReferenceCount, public IInstance<LobbyInstance> {
public:
    LobbyInstance() = default;
    LobbyInstance(const LobbyInstance&) = delete;
    LobbyInstance& operator=(const LobbyInstance&) = delete;
    ~LobbyInstance() override;

    // Created on first use.
    Lobby* GetLobby();
    // Replaces the lobby: the online one once the service runs (tests: a
    // scripted one).
    void SetLobby(Lobby* lobby);
    // This side's player index in the lobby's match; the host's, 0,
    // without a lobby.
    static int32_t OwnPlayerIndex();

private:
    Ref<Lobby> lobby_;
};
