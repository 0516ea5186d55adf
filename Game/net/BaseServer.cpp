#include "net/BaseServer.h"

#include "framework/core/engLog.h"

BaseServer::BaseServer() {}

BaseServer::~BaseServer() = default;

void BaseServer::Update(float dt) { (void)dt; SendWorldSync(); }

void BaseServer::Leave() { clients.clear(); }

void BaseServer::RemovePeer(GalaxyID peer) { RemoveClient(peer); }

void BaseServer::SendUnreliable(const void* data, int size, bool flag) {
    for (const ClientRecord& c : clients)
        if (c.identity != excludedPeer)
            SendP2PData(data, static_cast<uint32_t>(size), c.identity, flag ? 1 : NET_SEND_UNRELIABLE);
}

void BaseServer::SendReliable(const void* data, int size, bool flag) {
    (void)flag;
    for (const ClientRecord& c : clients)
        if (c.identity != excludedPeer) SendP2PData(data, static_cast<uint32_t>(size), c.identity, NET_SEND_RELIABLE);
}

void BaseServer::OnGameEvent(const NetMessage* message) { (void)message; }

void BaseServer::WelcomeClients() {}

void BaseServer::SendWorldToClient(ClientRecord& client) { client.transferPending = false; }

void BaseServer::RemoveClient(GalaxyID peer) {
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (it->identity == peer) {
            clients.erase(it);
            return;
        }
}

BaseServer::ClientRecord* BaseServer::FindClient(GalaxyID peer) {
    for (ClientRecord& c : clients)
        if (c.identity == peer) return &c;
    return nullptr;
}

void BaseServer::DescribeSender(GalaxyID sender, NetPacket& packet) const {
    for (const ClientRecord& c : clients)
        if (c.identity == sender) {
            packet.fromPeer = true;
            packet.sender = c.playerIndex;
            packet.senderPlayer = c.playerIndex;
            return;
        }
    packet.fromPeer = false;
}

bool BaseServer::OnSideMessage(NetMessageKind kind, const NetPacket& packet, GalaxyID sender) {
    (void)kind;
    (void)packet;
    (void)sender;
    return false;
}
