// Sleeping larvae on the generated level among 80 dwarves (LarvaScene.h):
// - The spawner's one-off placement of 1,000 larvae, run at the map's
//   first monsters frame; budget a frame (16.7 ms), so that it never costs
//   more than one dropped frame.
// - The registry frame of the 1,000 sleepers, each testing every frame
//   whether it is in view and whether a dwarf is within 5 and 3 cells: by
//   the literal scan of the roster per larva and over the cell-bucket index
//   of the dwarves the monsters' step opens, both in one run with their
//   ratio; budget 0.5 ms a frame. Every larva's three answers are compared
//   between the two ways (the benchmark fails when one differs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LarvaScene.h"
#include "creatures/TargetSearchGrid.h"

namespace {

using faunabench::kLarvae;
using faunabench::kStep;
using faunabench::LarvaeOf;
using faunabench::LarvaScene;

constexpr double kSpawnBudgetMs = 16.7;
constexpr double kFrameBudgetMs = 0.5;
constexpr int kSettleFrames = 30;
constexpr int kFrames = 600;
constexpr int kRounds = 20;

void BM_LarvaSpawnerPlacement(benchmark::State& state) {
    double ms = 0.0;
    size_t placed = 0;
    int tries = 0;
    for (auto _ : state) {
        LarvaScene scene;
        if (!scene.Make(state)) return;
        tries = LarvaSpawner::Count(scene.level.world->width, scene.level.world->height);
        const size_t before = LarvaeOf(*scene.manager).size();
        const auto begin = monsterbench::Clock::now();
        LarvaSpawner::Update(kStep);
        ms = monsterbench::MsSince(begin);
        placed = LarvaeOf(*scene.manager).size() - before;
    }
    state.counters["placement_ms"] = ms;
    state.counters["budget_placement_ms"] = kSpawnBudgetMs;
    state.counters["tries"] = tries;
    state.counters["placed"] = static_cast<double>(placed);
    std::printf("larva spawner: %zu larvae placed in the deep dirt in %d tries, %.3f ms (budget %.1f ms)\n", placed,
                tries, ms, kSpawnBudgetMs);
}
BENCHMARK(BM_LarvaSpawnerPlacement)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each larva's three tests, as its asleep step asks them: the time of a
// round of all and the answers (bit 2 in view, bit 1 a dwarf within 5, bit 0
// within 3).
double AskLarvae(LarvaScene& scene, const std::vector<Larva*>& larvae, bool linear, std::vector<int64_t>& answers) {
    TargetSearchGrid::linearScans = linear;
    const double us = monsterbench::TimeSearchRounds(
        scene.level.world.Get(), scene.manager->creatures, larvae, kRounds,
        [](Larva* larva) {
            return (larva->IsInView(0.55f, false) ? 4 : 0) | (larva->IsNearWorker(5) ? 2 : 0) |
                   (larva->IsNearWorker(3) ? 1 : 0);
        },
        [](Larva*, int found, std::vector<int64_t>& out) { out.push_back(found); }, answers);
    TargetSearchGrid::linearScans = false;
    return us;
}

void BM_SleepingLarvaeFrame(benchmark::State& state) {
    monsterbench::FrameTimes linear, byCell;
    std::vector<int64_t> linearAnswers, byCellAnswers;
    double linearUs = 0.0, byCellUs = 0.0;
    size_t larvaeCount = 0, asleep = 0, dwarves = 0, near5 = 0, near3 = 0, inView = 0;
    for (auto _ : state) {
        LarvaScene scene;
        if (!scene.MakeWithLarvae(state)) return;
        dwarves = scene.board->workers.size();
        const std::vector<Larva*> larvae = LarvaeOf(*scene.manager);
        larvaeCount = larvae.size();
        AskLarvae(scene, larvae, true, linearAnswers);
        linearUs = AskLarvae(scene, larvae, true, linearAnswers);
        byCellUs = AskLarvae(scene, larvae, false, byCellAnswers);
        TargetSearchGrid::linearScans = true;
        linear = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] { scene.Frame(); });
        TargetSearchGrid::linearScans = false;
        byCell = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] { scene.Frame(); });
        asleep = 0;
        for (Larva* larva : LarvaeOf(*scene.manager)) asleep += larva->asleep != 0;
    }
    size_t firstDiffering = linearAnswers.size();
    for (size_t i = 0; i < linearAnswers.size() && i < byCellAnswers.size(); ++i)
        if (linearAnswers[i] != byCellAnswers[i]) {
            firstDiffering = i;
            break;
        }
    const bool same = linearAnswers == byCellAnswers;
    for (int64_t answer : byCellAnswers) {
        inView += (answer & 4) != 0;
        near5 += (answer & 2) != 0;
        near3 += (answer & 1) != 0;
    }
    const double speedup = byCell.meanMs > 0.0 ? linear.meanMs / byCell.meanMs : 0.0;
    state.counters["frame_ms"] = byCell.meanMs;
    state.counters["worst_ms"] = byCell.worstMs;
    state.counters["budget_frame_ms"] = kFrameBudgetMs;
    state.counters["linear_frame_ms"] = linear.meanMs;
    state.counters["linear_worst_ms"] = linear.worstMs;
    state.counters["speedup"] = speedup;
    state.counters["tests_us"] = byCellUs;
    state.counters["linear_tests_us"] = linearUs;
    state.counters["same_answers"] = same ? 1.0 : 0.0;
    state.counters["larvae"] = static_cast<double>(larvaeCount);
    state.counters["asleep"] = static_cast<double>(asleep);
    state.counters["dwarves"] = static_cast<double>(dwarves);
    std::printf(
        "sleeping larvae frame: %zu larvae (%zu asleep after the frames) among %zu dwarves, %zu with a dwarf within "
        "5 cells, %zu within 3, %zu in view; by the cell index %.3f ms a frame (worst %.3f ms, budget %.1f ms), by "
        "the roster scan %.3f ms (worst %.3f ms), %.2fx; the three tests of every larva once: %.1f us by the index, "
        "%.1f us by the scan; answers %s\n",
        larvaeCount, asleep, dwarves, near5, near3, inView, byCell.meanMs, byCell.worstMs, kFrameBudgetMs,
        linear.meanMs, linear.worstMs, speedup, byCellUs, linearUs,
        same ? "identical" : ("differ from larva " + std::to_string(firstDiffering + 1)).c_str());
    if (!same) state.SkipWithError("the index of the dwarves answered otherwise than the roster scan");
}
BENCHMARK(BM_SleepingLarvaeFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
