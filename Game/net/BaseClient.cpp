#include "net/BaseClient.h"

#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/core/engTimer.h"
#include "net/NetMessages.h"

namespace {

void ClientLog(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, text)); }

}  // namespace

BaseClient::BaseClient() {
    auto* timer = new engCallMethodTimer<BaseClient>(LATENCY_TIMER, this, &BaseClient::OnLatencyTimer);
    timer->Start(LATENCY_PERIOD, 0, false);
    TimerManager::Instance()->AddTimer(timer);
    latencyTimer = timer;
    InstallClientHandlers();
}

BaseClient::~BaseClient() {
    // The timer holds a plain pointer to this client.
    if (TimerManager* timers = TimerManager::PeekInstance())
        if (engTimer* timer = timers->FindTimer(LATENCY_TIMER); timer && timer == latencyTimer) timer->Stop(true);
}

void BaseClient::InstallClientHandlers() {}

void BaseClient::Update(float dt) { (void)dt; }

void BaseClient::RemovePeer(GalaxyID peer) {
    (void)peer;
    ClientLog("Quiting server.");
}

void BaseClient::SendUnreliable(const void* data, int size, bool flag) {
    SendP2PData(data, static_cast<uint32_t>(size), serverIdentity, flag ? 1 : 0);
}

void BaseClient::SendReliable(const void* data, int size, bool flag) {
    SendP2PData(data, static_cast<uint32_t>(size), serverIdentity, flag ? 2 : 3);
}

void BaseClient::OnGameEvent(const NetMessage* message) { (void)message; }

void BaseClient::SetServer(GalaxyID server) {
    serverIdentity = server;
    OnPeerAdded(server);
    opponentName = GetPersonaName(server);
}

void BaseClient::OnLatencyTimer() {}

void BaseClient::DescribeSender(GalaxyID sender, NetPacket& packet) const {
    packet.sender = 0;
    packet.senderPlayer = 0;
    packet.fromPeer = serverIdentity.IsValid() && sender == serverIdentity;
}

bool BaseClient::OnSideMessage(NetMessageKind kind, const NetPacket& packet, GalaxyID sender) {
    (void)kind;
    (void)packet;
    (void)sender;
    return false;
}
