// The assignment pass on the generated 500 × 500 level
// (world/GeneratedLevel.h): 50 dwarves with stone daggers on the surface
// runs, 300 dig orders on the blocks below them and 200 dropped items, one
// pass per iteration. Printed: the pass's time beside its budget (2 ms), its
// record count, and its ratio to a brute-force pairing in the same run (every
// dwarf against every order and item at full cost, no list), which must hand
// each dwarf the same work in every pass. Before each pass, outside the
// timing, the dwarves are idle again and nothing is held from the pass
// before, so every pass pairs the same free dwarves with the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "../creatures/RunWalkers.h"
#include "ColonyLevel.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "objects/DynamicEntity.h"

namespace {

constexpr int kDwarves = 50;
constexpr int kOrders = 300;
constexpr int kItems = 200;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int ResourceNamed(const World& world, const char* name) {
    for (size_t i = 0; i < world.resources.size(); ++i)
        if (world.resources[i].name == HashStringBase<32>(name)) return static_cast<int>(i);
    return -1;
}

// The dwarves idle again and nothing held from the pass before: the search
// each was handed, the orders and items it claimed or was kept from, and
// the marks that keep items off the next list.
void ClearHandedOut(AIManager& board, World& world, const std::vector<Worker*>& dwarves) {
    for (Worker* w : dwarves) {
        w->taken.Reset();
        w->job = AIAction::None;
        w->state = AIAction::None;
        w->timedActionKind = 0;
        w->jobHistory.clear();
        w->excludedOrders.clear();
    }
    for (const Ref<CharTask>& order : board.orders) {
        order->worker = nullptr;
        order->holders.clear();
        order->excluded.clear();
    }
    for (const Ref<DynamicEntity>& item : world.dynamicObjects) {
        item->worker = nullptr;
        item->creature = nullptr;
        item->holders.clear();
        item->excluded.clear();
        // The long list's wait mark too: every pass sees the first pass's list.
        item->skipped = false;
    }
}

// Each dwarf's cheapest work by the pass's own order, found by trying every
// order and item (an order costs less by the dwarf's skill bonus in its
// work): index into orders, or orders + item index; -1 none.
std::vector<int> BruteForce(AIManager& board, World& world, const std::vector<Worker*>& dwarves) {
    std::vector<int> best(dwarves.size(), -1);
    Pair candidate;
    Pair chosen;
    for (size_t d = 0; d < dwarves.size(); ++d) {
        Worker* w = dwarves[d];
        bool have = false;
        const int orderCount = board.orders.Size();
        for (int o = 0; o < orderCount + static_cast<int>(world.dynamicObjects.size()); ++o) {
            candidate.order = nullptr;
            candidate.item = nullptr;
            if (o < orderCount) {
                // A suspended order waits for the board, not for a dwarf.
                if (board.orders[o]->hold || !board.orders[o]->active) continue;
                candidate.order = board.orders[o];
                candidate.target = candidate.order->cell;
                candidate.cost = w->CellDistanceSq(candidate.target);
                // A dwarf skilled in the order's work is drawn to it.
                const int skill = board.SkillForOrder(candidate.order.Get());
                if (skill > 0)
                    candidate.cost -= AIManager::SkillBonus(w->skills.GetPropertyValue(skill), w->GetEffectiveSkill(skill));
            } else {
                candidate.item = world.dynamicObjects[static_cast<size_t>(o - orderCount)];
                candidate.target = candidate.item->cell;
                const int shop = world.resources.empty() ? 0 : world.resources[static_cast<size_t>(candidate.item->resourceIndex)].shopCost;
                candidate.cost = w->CellDistanceSq(candidate.target) + 5 - std::min(10, std::max(0, 3 * shop));
            }
            if (!have || AIManager::ComesBefore(candidate, chosen)) {
                chosen = candidate;
                best[d] = o;
                have = true;
            }
        }
    }
    return best;
}

void BM_AssignmentPass(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    colonybench::Runs runs;
    if (!colonybench::MakeLevel(state, level, runs)) return;
    World& world = *level.world;
    const int dagger = ResourceNamed(world, "stone_dagger");
    if (dagger < 0) {
        state.SkipWithError("the shipped stock has no \"stone_dagger\"");
        return;
    }
    AIManager* board = AIManager::Instance();
    // Made by the board from the shipped "worker", as the game makes them:
    // a dwarf without its kind's parameters carries nothing and is handed
    // no work.
    std::vector<Worker*> dwarves;
    if (!colonybench::PlaceDwarves(state, *board, world, runs, kDwarves, &dwarves)) return;
    for (Worker* w : dwarves) {
        world.ChangeResourceAmount(dagger, 1, false);
        w->Equip(dagger, -1);
    }
    const int made = colonybench::PlaceDigOrders(*board, world, runs, kOrders);
    colonybench::DropItems(world, runs, kItems);

    double passSeconds = 0.0;
    double bruteSeconds = 0.0;
    long long passes = 0;
    size_t records = 0;
    int mismatches = 0;
    int passesApart = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearHandedOut(*board, world, dwarves);
        state.ResumeTiming();
        const double begin = Seconds();
        board->DispatchCandidates();
        passSeconds += Seconds() - begin;
        records = board->candidates.size();
        const double bruteBegin = Seconds();
        const std::vector<int> best = BruteForce(*board, world, dwarves);
        bruteSeconds += Seconds() - bruteBegin;
        ++passes;
        const int before = mismatches;
        for (size_t d = 0; d < dwarves.size(); ++d) {
            const Pair* got = nullptr;
            for (int32_t r : board->handedOut)
                if (board->candidates[static_cast<size_t>(r)].worker == dwarves[d]) got = &board->candidates[static_cast<size_t>(r)];
            const int expected = best[d];
            int found = -1;
            if (got && got->order) {
                for (int o = 0; o < board->orders.Size(); ++o)
                    if (board->orders[o].Get() == got->order.Get()) found = o;
            } else if (got && got->item) {
                for (size_t i = 0; i < world.dynamicObjects.size(); ++i)
                    if (world.dynamicObjects[i].Get() == got->item.Get()) found = board->orders.Size() + static_cast<int>(i);
            }
            if (found != expected) ++mismatches;
        }
        if (mismatches != before) ++passesApart;
    }
    const double ms = passes ? passSeconds * 1000.0 / static_cast<double>(passes) : 0.0;
    const double bruteMs = passes ? bruteSeconds * 1000.0 / static_cast<double>(passes) : 0.0;
    state.counters["ms_per_pass"] = ms;
    state.counters["budget_ms_per_pass"] = 2.0;
    state.counters["records"] = static_cast<double>(records);
    state.counters["mismatches"] = mismatches;
    std::printf("assignment pass on the generated level: %d dwarves, %d orders, %d items: %.3f ms per pass "
                "(budget 2 ms), %zu records; brute-force pairing %.3f ms, ratio %.2f; %d of %lld passes handed "
                "%d dwarves other work than the brute force gives\n",
                kDwarves, made, kItems, ms, records, bruteMs, bruteMs > 0.0 ? ms / bruteMs : 0.0, passesApart, passes,
                mismatches);
    if (mismatches) state.SkipWithError("the pass and the brute force disagree");
    board->candidates.clear();
    board->orders.clear();
    board->workers.clear();
    world.dynamicObjects.clear();
    AIManager::ClearInstance();
}
BENCHMARK(BM_AssignmentPass)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
