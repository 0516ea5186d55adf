// A lobby whose session state, role and local player the test sets, made
// the program's lobby.
#pragma once

#include "net/Lobby.h"
#include "net/LobbyInstance.h"

namespace nettest {

class TestLobby : public Lobby {
public:
    int GetNetState() const override { return state; }
    bool IsServer() const override { return server; }
    bool IsOwnPlayer(int playerIndex) const override { return playerIndex == ownIndex; }
    int GetOwnPlayerIndex() const override { return ownIndex; }

    int state = Lobby::NET_STATE_PLAYING;
    bool server = false;
    int ownIndex = 0;
};

// A playing session installed as the lobby; the holder keeps it.
inline TestLobby* InstallPlayingLobby(bool server, int ownIndex = 0) {
    auto* lobby = new TestLobby();
    lobby->server = server;
    lobby->ownIndex = ownIndex;
    LobbyInstance::Instance()->SetLobby(lobby);
    return lobby;
}

}  // namespace nettest
