#include "net/LobbyInstance.h"

#include "net/Lobby.h"

LobbyInstance::~LobbyInstance() = default;

// Chosen once, at first use. The online lobby, for a run whose online
// service is available (GalaxyAvailable), belongs here once it exists; until
// then every run gets the offline one.
Lobby* LobbyInstance::GetLobby() {
    if (!lobby_) lobby_ = new Lobby();
    return lobby_.Get();
}

void LobbyInstance::SetLobby(Lobby* lobby) { lobby_ = lobby; }
