// The in-game panel over the shipped "ui_game" in a Game loaded onto campaign
// level 1 (null device, main.pak beside the program), its 18 quick slots
// filled: a full Refresh, printed beside its budget of 0.15 ms; and 200 stock
// changes of one frame, which reach the panel as one merged OnStorageChanged
// list, timed in the same run against 200 direct refreshes (both printed,
// with their ratio).
#include <benchmark/benchmark.h>

#include <chrono>

#include "session/NotifyManager.h"
#include "session/ShippedGame.h"
#include "ui/FastPanelDialog.h"

namespace {

// The first 18 resources of the level in the slots, each with some stock.
bool FillSlots(Game& game) {
    World& world = *game.world;
    if (world.resources.size() < FastPanelDialog::SLOT_COUNT || !game.hud) return false;
    for (int i = 0; i < FastPanelDialog::SLOT_COUNT; ++i) {
        game.hud->slots[i] = i;
        world.resources[static_cast<size_t>(i)].stock = 100 * (i + 1);
    }
    return true;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_HudRefresh(benchmark::State& state) {
    ShippedGame shipped("tolvane-hud-bench");
    if (!shipped.Load() || !FillSlots(*shipped.game)) {
        state.SkipWithError("the level did not load (is main.pak beside the program?)");
        return;
    }
    FastPanelDialog& hud = *shipped.game->hud;
    hud.Open();
    for (auto _ : state) hud.Refresh();
    state.counters["budget_ms"] = 0.15;
}
BENCHMARK(BM_HudRefresh)->Unit(benchmark::kMillisecond);

void BM_HudStorageChangesMerged(benchmark::State& state) {
    ShippedGame shipped("tolvane-hud-bench");
    if (!shipped.Load() || !FillSlots(*shipped.game)) {
        state.SkipWithError("the level did not load (is main.pak beside the program?)");
        return;
    }
    Game& game = *shipped.game;
    FastPanelDialog& hud = *game.hud;
    hud.Open();
    NotifyManager* notices = NotifyManager::Instance();
    notices->pending.clear();
    double merged = 0.0;
    double direct = 0.0;
    size_t calls = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) game.NotifyStorageChanged(i % FastPanelDialog::SLOT_COUNT);
        calls += notices->pending.size();
        notices->Update(0.0f);
        const auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) hud.Refresh();
        const auto end = std::chrono::steady_clock::now();
        merged += Milliseconds(middle - start);
        direct += Milliseconds(end - middle);
    }
    const double runs = static_cast<double>(state.iterations());
    if (calls != static_cast<size_t>(state.iterations())) state.SkipWithError("the changes were not merged into one");
    state.counters["merged_ms"] = merged / runs;
    state.counters["direct_ms"] = direct / runs;
    state.counters["ratio"] = merged > 0.0 ? direct / merged : 0.0;
}
BENCHMARK(BM_HudStorageChangesMerged)->Unit(benchmark::kMillisecond);

}  // namespace
