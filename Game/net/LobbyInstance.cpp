#include "net/LobbyInstance.h"

#include "net/Lobby.h"

LobbyInstance::~LobbyInstance() = default;

// The online lobby joins with the multiplayer code; until then every run
// gets the offline one.
Lobby* LobbyInstance::GetLobby() {
    if (!lobby_) lobby_ = new Lobby();
    return lobby_.Get();
}

void LobbyInstance::SetLobby(Lobby* lobby) { lobby_ = lobby; }
