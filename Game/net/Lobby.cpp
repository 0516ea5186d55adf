#include "net/Lobby.h"

#include "net/LobbyInstance.h"
#include "net/MultiplayerMaps.h"
#include "net/NetworkBase.h"

Lobby::Lobby() {
    // The list is rebuilt, the order set: a second lobby of the run must
    // not leave the order with two entries per map.
    multiplayerMaps.clear();
    multiplayerMaps.push_back({"biome", "levels/biome_pvp.xml", "levels/biome_coop.xml", 1, 1});
    multiplayerMaps.push_back({"l1", "levels/l1_pvp.xml", "levels/l1_coop.xml", 0, 1});
    multiplayerMaps.push_back({"l4", "levels/l4_pvp.xml", "levels/l4_coop.xml", 2, 1});
    multiplayerMapOrder = {0, 1, 2};
}

Lobby::~Lobby() {
    if (network) network->Leave();
    network.reset();
}

NetworkBase* Lobby::Session() const { return dynamic_cast<NetworkBase*>(network.get()); }

bool Lobby::IsOwnPlayer(int playerIndex) const { return network && playerIndex == GetOwnPlayerIndex(); }

int Lobby::GetOwnPlayerIndex() const {
    const NetworkBase* session = Session();
    return session ? session->playerIndex : 0;
}

TBaseColor3<int> Lobby::GetPlayerColor() const {
    const NetworkBase* session = Session();
    return session ? session->playerColor : TBaseColor3<int>(255, 255, 255);
}

float Lobby::GetLatency() const {
    const NetworkBase* session = Session();
    return session ? session->latency : 0.0f;
}

void Lobby::Update(float) {}

void Lobby::Begin() {}

void Lobby::Leave() {
    if (network) {
        network->Leave();
        network.reset();
    }
    dropInAllowed = false;
    waitingForPlayer = false;
    searchTime = -1.0f;
    isServer = false;
    ready = false;
}

void Lobby::OnTimeUp() {}
void Lobby::ShowResult() {}
void Lobby::OnSignal(const std::string&) {}

int Lobby::FirstEnabledMapPosition(int start) {
    const int count = static_cast<int>(multiplayerMapOrder.size());
    for (int p = start < 0 ? 0 : start; p < count; ++p) {
        const int index = multiplayerMapOrder[static_cast<size_t>(p)];
        if (IsValidMapIndex(index) && multiplayerMaps[static_cast<size_t>(index)].enabled) return p;
    }
    return count;
}

bool IsCoopChoice() {
    LobbyInstance* holder = LobbyInstance::PeekInstance();
    const Lobby* lobby = holder ? holder->GetLobby() : nullptr;
    return lobby && (lobby->gameModeChoice & LOBBY_CHOICE_COOP) != 0;
}
