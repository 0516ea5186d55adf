// Position sync of 350 creatures in one tick between two players of the
// in-process hub: the host's session packs the creature position list into
// kind 27 packets and sends them; the client's session reads them and the
// codec table hands each record to its creature. Printed beside the
// budgets, with the packet count and the payload bytes the transport
// carried.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "HubPlayers.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/engLog.h"
#include "OnePeerSession.h"
#include "net/NetworkBase.h"
#include "online/TestHub.h"

namespace {

// Measures what one tick of creature position updates costs, sending and receiving timed apart.
// Each benchmark builds a Match, which joins two sessions through one hub and fills the
// process-wide EnemyManager with creatures. QueueTick puts one record per creature on its
// PendingPositions, and the sender's SendWorldSync has to run after that. The client service's
// ProcessFrame then has to run before its packets are read, either raw by Measure or by the
// receiver's ReceiveAll, which ends in the creatures' OnMessage.
constexpr int kCreatures = 350;

class SyncedCreature : public IEnemyBase {
public:
    // BaseIdentifierItem can be initialised here because it is a virtual base, which the most
    // derived class constructs. The identifier ends up in the records as c->id.
    explicit SyncedCreature(uint32_t identifier) : BaseIdentifierItem(identifier) {}
    int GetKind() override { return 0x8C03; }
    int GetThreatClass() override { return 2; }
    int GetSide() override { return 2; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return vec2<int>(); }
    int GetState() override { return 0; }
    int GetJob() override { return 0; }
    vec2<int> GetSize() override { return vec2<int>(40, 40); }
    int8_t GetDirection() override { return 1; }
    bool IsAlive() override { return !removed; }
    float GetHealth() override { return 10.0f; }
    float GetMaxHealth() override { return 10.0f; }
    float GetAttack() override { return 1.0f; }
    BBox GetBoundingBox() override { return BBox(position, vec2<float>(40.0f, 40.0f)); }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}
    void OnMessage(int kind, const NetMessage* message) override {
        // The two floats start at bytes 12 and 16 and take 4 bytes each, so the last one ends at
        // 16 + 4 = 20. A shorter message is ignored and not counted.
        if (kind == 27 && message && message->size >= 20) {
            position = vec2<float>(GetNetFloat(message->data, 12), GetNetFloat(message->data, 16));
            ++received;
        }
    }
    vec2<float> position;
    int received = 0;
};

// Both sessions share this process and its one EnemyManager, so the creatures whose positions are
// sent are also the ones that receive them.
struct Match {
    Match() : host(testsupport::SignedInPlayer(hub)), client(testsupport::SignedInPlayer(hub)) {
        engLog::Instance();
        EnemyManager::ClearInstance();
        for (int i = 0; i < kCreatures; ++i) creatures.emplace_back(new SyncedCreature(BaseIdentifierItem::GenerateId()));
        EnemyManager::Instance()->SortTargets();
        sender = std::make_unique<OnePeerSession>(host.get(), NetSide::Host, PeerId(client->GetUserId()));
        receiver = std::make_unique<OnePeerSession>(client.get(), NetSide::Client, PeerId(host->GetUserId()));
        sender->Reset();
        receiver->Reset();
        sender->netState = NET_STATE_PLAYING;
    }
    // The sessions go first, then the creatures, and the registry is cleared last, so the next
    // Match does not inherit this one's entries.
    ~Match() {
        sender.reset();
        receiver.reset();
        creatures.clear();
        EnemyManager::ClearInstance();
    }
    // Appends 350 records without clearing the list, so anything still unsent would be sent along
    // with them. The position is fixed and not read from the creatures.
    void QueueTick() {
        std::vector<PendingPosition>& list = EnemyManager::Instance()->PendingPositions;
        for (const auto& c : creatures) list.push_back({static_cast<int32_t>(c->id), 100.0f, 200.0f});
    }
    // The packets waiting at the client: their count and payload bytes.
    void Measure(int& packets, int& bytes) {
        packets = 0;
        bytes = 0;
        uint32_t size = 0;
        std::vector<uint8_t> buffer(online::kMaxPacket);
        uint32_t got = 0;
        online::UserId from = 0;
        // Reading takes the packets off the client's queue, so each tick's count starts from an
        // empty one. The size is asked first because it is the limit passed to ReadPacket.
        while (client->NextPacketSize(&size) && client->ReadPacket(buffer.data(), size, &got, &from)) {
            ++packets;
            bytes += static_cast<int>(got);
        }
    }

    // Declared before the two services because members are constructed in this order and both are
    // made from the hub; it is also destroyed after them.
    online::TestHub hub;
    std::unique_ptr<online::Service> host;
    std::unique_ptr<online::Service> client;
    std::vector<std::unique_ptr<SyncedCreature>> creatures;
    std::unique_ptr<OnePeerSession> sender;
    std::unique_ptr<OnePeerSession> receiver;
};

// The timed part's mean, milliseconds per tick.
double Milliseconds(std::chrono::steady_clock::duration spent, const benchmark::State& state) {
    // With no iterations the divisor is 1, which avoids dividing by zero. For example, 2 ms spent
    // over 40 iterations gives 0.05 ms per tick.
    const double iterations = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    return std::chrono::duration<double, std::milli>(spent).count() / iterations;
}

void BM_PositionSyncPackAndSend350(benchmark::State& state) {
    Match match;
    int packets = 0;
    int bytes = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        match.QueueTick();
        state.ResumeTiming();
        // A separate clock around the send alone keeps the cost of pausing and resuming the
        // library's timer out of the ms counter.
        const auto begin = std::chrono::steady_clock::now();
        match.sender->SendWorldSync();
        spent += std::chrono::steady_clock::now() - begin;
        state.PauseTiming();
        match.client->ProcessFrame();
        // Overwrites both values, so the counters report the last tick and not a sum.
        match.Measure(packets, bytes);
        state.ResumeTiming();
    }
    state.counters["packets"] = packets;
    state.counters["payload_bytes"] = bytes;
    state.counters["transport_bytes"] = bytes;
    state.counters["ms"] = Milliseconds(spent, state);
    // Spread over 350 creatures, 0.05 ms is about 143 ns each. The budget is only printed; nothing
    // here compares it with the result.
    state.counters["budget_ms"] = 0.05;
}
BENCHMARK(BM_PositionSyncPackAndSend350)->Unit(benchmark::kMicrosecond);

void BM_PositionSyncReceive350(benchmark::State& state) {
    Match match;
    int handed = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        match.QueueTick();
        match.sender->SendWorldSync();
        match.client->ProcessFrame();
        // Zeroed before every read, so the sum below counts this tick's deliveries only: 350 when
        // each creature is handed one record.
        for (const auto& c : match.creatures) c->received = 0;
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        match.receiver->ReceiveAll();
        spent += std::chrono::steady_clock::now() - begin;
        state.PauseTiming();
        handed = 0;
        for (const auto& c : match.creatures) handed += c->received;
        state.ResumeTiming();
    }
    state.counters["creatures_handed"] = handed;
    state.counters["ms"] = Milliseconds(spent, state);
    state.counters["budget_ms"] = 0.1;
}
BENCHMARK(BM_PositionSyncReceive350)->Unit(benchmark::kMicrosecond);

}  // namespace
