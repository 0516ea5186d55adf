// The dispatcher over 10,000 mixed packets at the host of a 200 x 200
// level: four in ten valid (cell flags and back blocks applied, creature
// states and positions for creatures the host does not know), the rest
// hostile (random bytes, unused kinds, wrong sizes, cells off the level,
// non-finite numbers, server kinds from a client). Printed beside its budget.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "data/BlockType.h"
#include "framework/core/engLog.h"
#include "net/NetCodec.h"
#include "net/NetMessages.h"
#include "world/World.h"
#include "world/nature/BlockMessages.h"

namespace {

constexpr int kSize = 200;
constexpr int kPackets = 10000;

struct Lcg {
    uint32_t state = 12345;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

std::vector<std::vector<uint8_t>> MakePackets() {
    Lcg random;
    std::vector<std::vector<uint8_t>> packets;
    packets.reserve(kPackets);
    for (int i = 0; i < kPackets; ++i) {
        const int pick = random.Below(10);
        if (pick < 4) {
            switch (pick) {
                case 0: {
                    NetMsgCellFlags m;
                    m.x = random.Below(kSize);
                    m.y = random.Below(kSize);
                    m.flags = static_cast<uint16_t>(random.Below(0x100));
                    packets.push_back(m.Write());
                    break;
                }
                case 1: {
                    NetMsgSetBlock m;
                    m.x = random.Below(kSize);
                    m.y = random.Below(kSize);
                    m.typeIndex = 0;
                    m.player = 1;
                    packets.push_back(m.Write());
                    break;
                }
                case 2: {
                    NetMsgCreatureBatch m;
                    m.count = static_cast<uint8_t>(1 + random.Below(5));
                    packets.push_back(m.Write());
                    break;
                }
                default: {
                    NetMsgCreaturePositions m;
                    m.count = static_cast<uint8_t>(1 + random.Below(10));
                    packets.push_back(m.Write());
                    break;
                }
            }
            continue;
        }
        std::vector<uint8_t> bytes;
        switch (pick) {
            case 4: {  // random bytes of a random length
                bytes.resize(static_cast<size_t>(1 + random.Below(300)));
                for (uint8_t& b : bytes) b = static_cast<uint8_t>(random.Next());
                break;
            }
            case 5: {  // a known kind one byte short or long
                NetMsgCellFlags m;
                bytes = m.Write();
                bytes.resize(random.Below(2) ? 15 : 17);
                break;
            }
            case 6: {  // a cell off the level
                NetMsgSetBlock m;
                m.x = kSize + random.Below(1000);
                m.y = -1 - random.Below(5);
                bytes = m.Write();
                break;
            }
            case 7: {  // a count beyond the form
                NetMsgCreaturePositions m;
                m.count = 7;
                bytes = m.Write();
                bytes[1] = static_cast<uint8_t>(11 + random.Below(200));
                break;
            }
            case 8: {  // a speed that is not a number
                NetMsgGameSpeed m;
                m.speed = std::numeric_limits<float>::quiet_NaN();
                bytes = m.Write();
                break;
            }
            default: {  // the world transfer, from a client
                NetMsgWorldSlice m;
                m.width = m.height = 10;
                m.count = 100;
                bytes = m.Write();
                break;
            }
        }
        packets.push_back(std::move(bytes));
    }
    return packets;
}

void BM_DispatchMixedPackets(benchmark::State& state) {
    World* const previous = CurrentWorld;
    Ref<World> world(new World());
    CurrentWorld = world.Get();
    BlockType* back = new BlockType();
    back->index = 0;
    back->name = HashStringBase<32>("back");
    world->blockTypes.push_back(back);
    world->InitGrid(kSize, kSize);
    const std::vector<std::vector<uint8_t>> packets = MakePackets();
    // The refusals' lines cost what they cost in play; the log keeps none.
    engLog::Instance();
    size_t handled = 0;
    for (auto _ : state) {
        handled = 0;
        for (const std::vector<uint8_t>& bytes : packets) {
            NetPacket packet;
            packet.data = bytes.data();
            packet.size = bytes.size();
            packet.sender = 2;
            packet.senderPlayer = 1;
            packet.fromPeer = true;
            handled += DispatchNetPacket(packet, NetSide::Host) == NetDispatchResult::Handled;
        }
        benchmark::DoNotOptimize(handled);
    }
    state.counters["handled"] = static_cast<double>(handled);
    state.counters["packets"] = kPackets;
    state.counters["budget_ms"] = 5.0;
    CurrentWorld = previous;
}
BENCHMARK(BM_DispatchMixedPackets)->Unit(benchmark::kMillisecond);

}  // namespace
