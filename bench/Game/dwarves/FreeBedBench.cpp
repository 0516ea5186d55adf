// The free-bed search on the generated 500 × 500 level with 50 dwarves made
// by the board: ten valid houses of ten beds each, the first 50 beds held
// and 49 more slept on (each dwarf sleeping on another bed than its own), so
// that only the last of the 100 beds is free and the search looks at every
// bed and every dwarf. Printed: microseconds per search beside the budget
// (0.1 ms).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "../ThreadClock.h"
#include "ColonyLevel.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/houses/Houses.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kHouses = 10;
constexpr int kBedsPerHouse = 10;
constexpr double kBudgetMs = 0.1;

void BM_FindFreeBed(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    AIManager* board = AIManager::Instance();
    if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves)) return;
    if (!world.houses) world.houses = new Houses(&world);
    std::vector<HouseItem*> beds;
    for (int h = 0; h < kHouses; ++h) {
        Ref<House> house(new House());
        house->valid = 1;
        for (int b = 0; b < kBedsPerHouse; ++b) {
            house->bedItems.push_back(Ref<HouseItem>(new HouseItem(vec2<int>(10 + b, 10 + h * 4), house.Get())));
            beds.push_back(house->bedItems.back().Get());
        }
        world.houses->houses.push_back(house);
    }
    for (int i = 0; i < kDwarves; ++i) {
        Worker& w = *board->workers[i];
        w.bed = AIManager::ReserveBed(beds[static_cast<size_t>(i)]);
        if (i + kDwarves < kHouses * kBedsPerHouse - 1) {
            w.state = AIAction::Sleep;
            w.cell = beds[static_cast<size_t>(i + kDwarves)]->cell;
        }
    }

    long long searches = 0;
    double seconds = 0.0;
    bool lastBed = true;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        Ref<BedReservation> found = board->FindFreeBed();
        seconds += ThreadSeconds() - begin;
        ++searches;
        lastBed = lastBed && found && found->bed.Get() == beds.back();
        benchmark::DoNotOptimize(found);
    }
    const double ms = searches ? seconds * 1e3 / static_cast<double>(searches) : 0.0;
    state.counters["ms_per_search"] = ms;
    state.counters["budget_ms"] = kBudgetMs;
    std::printf(
        "free-bed search, %d beds in %d valid houses, %d dwarves (50 holding, 49 sleeping elsewhere): "
        "%.4f ms per search (budget %.1f ms)%s\n",
        kHouses * kBedsPerHouse, kHouses, kDwarves, ms, kBudgetMs,
        lastBed ? "" : "; the search did not answer the last bed");
    if (!lastBed) state.SkipWithError("the search did not answer the only free bed");
    board->workers.clear();
    world.houses->houses.clear();
    AIManager::ClearInstance();
}
BENCHMARK(BM_FindFreeBed)->Unit(benchmark::kMicrosecond);

}  // namespace
