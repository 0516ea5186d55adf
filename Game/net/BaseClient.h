// The network object of a member who joins a host's match: it binds the
// server, receives the whole world, measures its latency and keeps its
// clock in step, negotiates the game speed, reports its view, asks the
// server for thunder and applies what the server sends or relays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/PeerId.h"
#include "net/NetworkBase.h"

class Game;

class BaseClient : public NetworkBase {
public:
    // Seconds between latency measurements, and the pings of one.
    static constexpr float LATENCY_PERIOD = 5.0f;
    static constexpr int PINGS = 5;
    // Seconds before the first ping of a measurement.
    static constexpr float PING_DELAY = 0.02f;
    // The latency taken when a measurement found no answer.
    static constexpr float LATENCY_LOST = 1.0f;
    static constexpr const char* LATENCY_TIMER = "latencyTimer";
    // The most falling blocks the server may start at once.
    static constexpr size_t MAX_FALLING_BLOCKS = 10000;

    BaseClient();
    ~BaseClient() override;
    BaseClient(const BaseClient&) = delete;
    BaseClient& operator=(const BaseClient&) = delete;

    void Update(float dt) override;
    void HandleMessage(int kind, const uint8_t* data, uint32_t size, PeerId sender) override;
    bool IsActive() const override { return active; }
    void Leave() override {}
    void RemovePeer(PeerId peer) override;
    void SendUnreliable(const void* data, int size, bool flag) override;
    void SendReliable(const void* data, int size, bool flag) override;
    void OnGameEvent(const NetMessage* message) override;
    // Binds the server (from its kind 2).
    virtual void SetServer(PeerId server);

    // The latency timer's callback: a measurement that found too few
    // answers counts as lost, then the next one begins.
    void OnLatencyTimer();
    // Half of each round trip, sorted; those beyond one standard deviation
    // (over the sample count) of the mean are dropped and the rest
    // averaged; previous when none remains.
    static float FilteredLatency(const std::vector<float>& sendTimes, const std::vector<float>& replyTimes,
                                 float previous);

    bool active = true;
    int32_t serverState = NET_STATE_STARTED;
    PeerId ownIdentity;
    PeerId serverIdentity;
    bool measuring = false;
    float pingAccumulator = 0.0f;
    std::vector<float> pingSendTimes;
    std::vector<float> pingReplyTimes;
    float serverSpeed = 1.0f;
    float ownSpeed = 1.0f;
    // The lobby owner: the only user whose kind 2 binds the server.
    PeerId expectedServer;

protected:
    NetSide Side() const override { return NetSide::Client; }
    void DescribeSender(PeerId sender, NetPacket& packet) const override;
    bool OnSideMessage(NetMessageKind kind, const NetPacket& packet, PeerId sender) override;

private:
    void InstallClientHandlers();
    void StepLatency(float dt);
    void FinishLatency();
    void StepPlaying(float dt);
    bool OnHello(const NetPacket& packet);
    bool OnPlayerColor(const NetPacket& packet);
    bool OnServerLeaving(const NetPacket& packet);
    bool OnWorldArea(const NetPacket& packet);
    bool OnWorldSlice(const NetPacket& packet);
    bool OnWorldRecords(const NetPacket& packet);
    bool OnSpawnPoint(const NetPacket& packet);
    bool OnTriggerPoint(const NetPacket& packet);
    bool OnWorldHeader(const NetPacket& packet);
    bool OnLevelValues(const NetPacket& packet);
    bool OnWorldComplete(const NetPacket& packet);
    bool OnGameEventMessage(const NetPacket& packet);
    // What a level gets after loading, for the world that arrived.
    void SetUpReceivedLevel(Game* game);

    // The timer this client started; stopped only while it is still the
    // registered one.
    void* latencyTimer = nullptr;
    // The sender of the packet being handled, as the transport names it.
    PeerId transportSender;
};
