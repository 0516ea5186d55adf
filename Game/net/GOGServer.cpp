/*
 * Empties the client list for a new lobby and removes failed clients.
 */
#include "net/GOGServer.h"

void GOGServer::SetupClients(GalaxyID lobby) {
    clients.clear();
    lobbyIdentity = lobby;
}

void GOGServer::OnPeerFailed(GalaxyID peer) { RemoveClient(peer); }
