// One frame of digging offered to the quests: 100 dug blocks, each offered to
// 20 active quests that hold a dig_tunnel requirement with 300 recorded
// cells. Two ways in one run: the search over a copy of the list with list
// lookups (the reference), and the requirement as the game runs it, with its
// connected groups kept as cells arrive (union by size over a hash of the
// cells; when the list is trimmed the groups that lost a cell are joined
// again from the neighbours each cell met). Every event must give both the
// same count. Printed: both times per frame, their ratio, and the kept
// groups' time beside its budget of 0.5 ms a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../ThreadClock.h"
#include "data/BlockType.h"
#include "framework/core/Random.h"
#include "quests/QuestRequire.h"
#include "session/Messager.h"
#include "world/World.h"
#include "QuestBenchWorld.h"

namespace {

constexpr int kQuests = 20;
constexpr int kBlocksPerFrame = 100;
constexpr int kRecorded = 300;
// Never reached: every event searches in full.
constexpr int kSeries = 100000;

using Cell = std::pair<int32_t, int32_t>;

// Dwarves digging corridors: a walk that mostly goes on sideways or down,
// now and then starting a new corridor elsewhere; cells already dug come up
// again, as when a dwarf digs the back wall of a cell.
class DigWalk {
public:
    Cell Next() {
        const int roll = RandomBelow(100);
        if (roll < 3) {
            at = {RandomBelow(400), RandomBelow(400)};
        } else if (roll < 60) {
            at.first += direction;
        } else if (roll < 85) {
            at.second += 1;
        } else if (roll < 90) {
            direction = -direction;
        } else {
            at.second -= 1;
        }
        return at;
    }

private:
    Cell at{200, 200};
    int direction = 1;
};

// The reference: the recorded cells kept as the requirement keeps them, and
// the count found by the search over a copy of the list.
struct ListedTunnel {
    int Offer(const Cell& cell) {
        if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
        if (cells.size() > QuestRequireDigTunnel::MAX_CELLS) cells.erase(cells.begin() + 1, cells.begin() + 11);
        return QuestRequireDigTunnel::LongestSeries(cells, kSeries);
    }
    std::vector<Cell> cells;
};

void BM_DigTunnel100BlocksTo20Quests(benchmark::State& state) {
    QuestBenchWorld bench;
    BlockType* dirt = bench.dirt;
    SeedRandom(61u);

    std::vector<Ref<QuestRequireDigTunnel>> kept;
    std::vector<ListedTunnel> listed(kQuests);
    for (int q = 0; q < kQuests; ++q) {
        kept.emplace_back(new QuestRequireDigTunnel());
        kept.back()->blocks.push_back(dirt);
        kept.back()->seriesLength = kSeries;
    }
    DigWalk walk;
    auto offer = [&](const Cell& cell, int* keptOut, int* listedOut) {
        const std::vector<TaggedValue> arguments{TaggedValue(0), TaggedValue::FromIntPair(cell)};
        for (int q = 0; q < kQuests; ++q) {
            kept[static_cast<size_t>(q)]->OnEvent(0, arguments);
            if (keptOut) keptOut[q] = kept[static_cast<size_t>(q)]->currentCount;
            if (listedOut) listedOut[q] = listed[static_cast<size_t>(q)].Offer(cell);
        }
    };
    while (kept[0]->cells.size() < static_cast<size_t>(kRecorded)) offer(walk.Next(), nullptr, nullptr);
    for (ListedTunnel& tunnel : listed) tunnel.cells = kept[0]->cells;

    std::vector<Cell> frame(kBlocksPerFrame);
    std::vector<std::vector<TaggedValue>> events(kBlocksPerFrame);
    std::vector<int> keptCounts(kBlocksPerFrame * kQuests), listedCounts(kBlocksPerFrame * kQuests);
    double keptSeconds = 0.0, listedSeconds = 0.0;
    long frames = 0;
    bool same = true;
    for (auto _ : state) {
        // The senders build each event's arguments once, whatever the quests.
        for (size_t e = 0; e < frame.size(); ++e) {
            frame[e] = walk.Next();
            events[e] = {TaggedValue(0), TaggedValue::FromIntPair(frame[e])};
        }
        double begin = ThreadSeconds();
        for (int e = 0; e < kBlocksPerFrame; ++e) {
            const std::vector<TaggedValue>& arguments = events[static_cast<size_t>(e)];
            for (int q = 0; q < kQuests; ++q) {
                kept[static_cast<size_t>(q)]->OnEvent(0, arguments);
                keptCounts[static_cast<size_t>(e * kQuests + q)] = kept[static_cast<size_t>(q)]->currentCount;
            }
        }
        const double keptTime = ThreadSeconds() - begin;
        begin = ThreadSeconds();
        for (int e = 0; e < kBlocksPerFrame; ++e)
            for (int q = 0; q < kQuests; ++q)
                listedCounts[static_cast<size_t>(e * kQuests + q)] = listed[static_cast<size_t>(q)].Offer(frame[e]);
        listedSeconds += ThreadSeconds() - begin;
        keptSeconds += keptTime;
        ++frames;
        same = same && keptCounts == listedCounts && kept[0]->cells == listed[0].cells;
        state.SetIterationTime(keptTime);
    }
    if (Messager* messager = Messager::PeekInstance()) messager->lines.clear();
    if (!same) state.SkipWithError("the kept groups and the search disagree");
    const double keptMs = keptSeconds / static_cast<double>(frames) * 1e3;
    const double listedMs = listedSeconds / static_cast<double>(frames) * 1e3;
    std::printf(
        "dig_tunnel: %d dug blocks to %d quests of %d cells: search over the list %.3f ms a frame, "
        "kept groups %.3f ms a frame (budget 0.5 ms), ratio x%.1f; same answer on every event: %s\n",
        kBlocksPerFrame, kQuests, kRecorded, listedMs, keptMs, keptMs > 0 ? listedMs / keptMs : 0.0,
        same ? "yes" : "no");
    state.counters["kept_ms_per_frame"] = keptMs;
    state.counters["search_ms_per_frame"] = listedMs;
    state.counters["ratio"] = keptMs > 0 ? listedMs / keptMs : 0.0;
    state.counters["budget_ms"] = 0.5;
}
BENCHMARK(BM_DigTunnel100BlocksTo20Quests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
