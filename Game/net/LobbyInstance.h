// Holder of the one lobby of the program.
#pragma once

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

private:
    Ref<Lobby> lobby_;
};
