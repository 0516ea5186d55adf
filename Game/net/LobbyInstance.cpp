#include "net/LobbyInstance.h"

#include "net/Lobby.h"
#include "net/OnlineLobby.h"
#include "net/OnlineAvailability.h"
#include "online/OnlineService.h"

LobbyInstance::~LobbyInstance() = default;

// Chosen once, at first use. OnlineServiceAvailable is also true before any service
// was started, so the online lobby needs a service that is there.
Lobby* LobbyInstance::GetLobby() {
    if (!lobby_) {
        if (OnlineServiceAvailable && online::CurrentService())
            lobby_ = new OnlineLobby();
        else
            lobby_ = new Lobby();
    }
    return lobby_.Get();
}

void LobbyInstance::SetLobby(Lobby* lobby) { lobby_ = lobby; }

int32_t LobbyInstance::OwnPlayerIndex() {
    const Lobby* lobby = Instance()->GetLobby();
    return lobby ? lobby->GetOwnPlayerIndex() : 0;
}
