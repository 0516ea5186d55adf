// Suspended orders on the generated 500 × 500 level (world/GeneratedLevel.h).
//
// The wake-up around a changed cell: a 20 × 20 drag of 400 touching dig
// orders, suspended, in the rock below a surface run; one
// `AIManager::OnCellChanged` at the drag's corner per iteration (the first
// wakes the drag, the later ones redo the same regrouping). Printed: its
// time beside the budget (0.5 ms) and its ratio to the literal scan
// (tests/support/LiteralOrderGroups.h: every neighbour search walks the whole
// list) over the same drag, timed in the same run.
//
// The check pass with 300 build orders on the surface runs and 10
// warehouses: `AIManager::CheckOrders` per iteration, the orders active and
// their searches dropped again between iterations. Printed, no budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../ThreadClock.h"
#include "ColonyLevel.h"
#include "LiteralOrderGroups.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "objects/ItemEntity.h"

namespace {

constexpr int kSide = 20;
constexpr int kBuildOrders = 300;
constexpr int kWarehouses = 10;

// The top left cell of a kSide square below a run whose every cell waits
// (action code 5); false when the level has none.
bool FindDrag(const World& world, const colonybench::Runs& runs, vec2<int>& origin) {
    for (const std::vector<vec2<int>>& run : runs)
        for (int down = 2; down < 60; down += 3) {
            const vec2<int> at(run.front().x, run.front().y + down);
            // The changed cell at the corner lies inside the grid too.
            if (at.x < 1 || at.y < 1) continue;
            bool all = true;
            for (int y = 0; y < kSide && all; ++y)
                for (int x = 0; x < kSide && all; ++x)
                    all = world.IsInGrid(at.x + x, at.y + y) &&
                          world.GetCellActionCode(vec2<int>(at.x + x, at.y + y), 3) == 5;
            if (all) {
                origin = at;
                return true;
            }
        }
    return false;
}

void BM_OnCellChangedBesideADrag(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    AIManager* board = AIManager::Instance();
    board->world = &world;
    vec2<int> origin;
    if (!FindDrag(world, runs, origin)) {
        state.SkipWithError("no 20 x 20 square of rock below the runs");
        return;
    }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            Ref<CharTask> order(new CharTask(origin.x + x, origin.y + y, CharTaskKind::Dig));
            order->param2 = world.GetBlockIndexAt(origin.x + x, origin.y + y);
            order->layer = 1;
            order->active = 0;
            order->keepWhenSuspended = 0;
            board->AddTask(order);
        }
    const vec2<int> changed(origin.x - 1, origin.y - 1);

    constexpr int kLiteralRuns = 3;
    const double literalBegin = ThreadSeconds();
    for (int i = 0; i < kLiteralRuns; ++i) literalorders::OnCellChanged(*board, changed);
    const double literalMs = (ThreadSeconds() - literalBegin) * 1e3 / kLiteralRuns;
    for (const Ref<CharTask>& order : board->orders) {
        order->active = 0;
        order->keepWhenSuspended = 0;
    }

    double seconds = 0.0;
    long long calls = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        board->OnCellChanged(changed);
        seconds += ThreadSeconds() - begin;
        ++calls;
    }
    int kept = 0;
    for (const Ref<CharTask>& order : board->orders) kept += order->keepWhenSuspended;
    const double ms = calls ? seconds * 1e3 / static_cast<double>(calls) : 0.0;
    state.counters["ms_per_call"] = ms;
    state.counters["budget_ms"] = 0.5;
    state.counters["literal_ms"] = literalMs;
    std::printf(
        "wake-up beside a %d x %d drag of suspended dig orders at (%d, %d): %.4f ms per call (budget 0.5 ms); "
        "the literal scan %.3f ms, ratio %.1f; %d orders kept\n",
        kSide, kSide, origin.x, origin.y, ms, literalMs, ms > 0.0 ? literalMs / ms : 0.0, kept);
    board->orders.clear();
    AIManager::ClearInstance();
}
BENCHMARK(BM_OnCellChangedBesideADrag)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_CheckPassWithBuildOrders(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    AIManager* board = AIManager::Instance();
    board->world = &world;
    const int wall = world.FindResourceIndex(HashStringBase<32>("plank_wall"));
    if (wall < 0 || world.items.empty()) {
        state.SkipWithError("the shipped data has no plank wall or no item types");
        return;
    }
    world.resources[static_cast<size_t>(wall)].stock = kBuildOrders;
    std::vector<Ref<ItemEntity>> stores;
    for (int i = 0; i < kWarehouses; ++i) {
        Ref<ItemEntity> store(new ItemEntity(world.items.front().Get()));
        store->cell = runwalkers::StartOf(runs, i * 37);
        stores.push_back(store);
        world.warehouses.push_back(store.Get());
    }
    // On the runs and in the air above them, run by run.
    for (int up = 0; up < 8 && board->orders.Size() < kBuildOrders; ++up)
        for (const std::vector<vec2<int>>& run : runs)
            for (const vec2<int>& cell : run) {
                const vec2<int> at(cell.x, cell.y - up);
                if (board->orders.Size() >= kBuildOrders || !world.IsInGrid(at.x, at.y)) continue;
                board->AddTask(Ref<CharTask>(new CharTask(at.x, at.y, CharTaskKind::Build, wall, -1, nullptr)));
            }

    double seconds = 0.0;
    long long passes = 0;
    for (auto _ : state) {
        for (const Ref<CharTask>& order : board->orders) {
            board->CancelPathsOfOwner(order.Get());
            order->warehousePaths.clear();
            order->active = 1;
            order->waitingForResources = 0;
            order->timer = 0.0f;
        }
        const double begin = ThreadSeconds();
        board->CheckOrders();
        seconds += ThreadSeconds() - begin;
        ++passes;
    }
    int active = 0;
    for (const Ref<CharTask>& order : board->orders) active += order->active;
    const double ms = passes ? seconds * 1e3 / static_cast<double>(passes) : 0.0;
    state.counters["ms_per_pass"] = ms;
    std::printf("check pass with %d build orders and %d warehouses: %.3f ms per pass (no budget); %d active after\n",
                board->orders.Size(), kWarehouses, ms, active);
    for (const Ref<CharTask>& order : board->orders) board->CancelPathsOfOwner(order.Get());
    board->orders.clear();
    world.warehouses.clear();
    AIManager::ClearInstance();
}
BENCHMARK(BM_CheckPassWithBuildOrders)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
