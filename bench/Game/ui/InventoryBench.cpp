// The storage over the shipped "ui_inventory" in a Game loaded onto campaign
// level 1 (null device, main.pak beside the program), its page of 20 slots
// full: RefreshGrid with 10 shining items beside its budget of 0.3 ms; one
// frame (Update and Draw) with 20 glowing icons beside its budget of 0.2 ms;
// and 200 stock changes of one frame, counted in grid rebuilds (at most one).
// Times are the thread's processor time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>

#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "session/NotifyManager.h"
#include "session/ShippedGame.h"
#include "ui/InventoryDialog.h"

namespace {

// Every stock emptied and every recipe put away; then a full page of 20
// blocks, the first `shining` of them shining. The storage opened on them.
InventoryDialog* InvBenchOpen(Game& game, int shining) {
    World& world = *game.world;
    for (Recipe& recipe : world.recipes) recipe.enabled = false;
    int picked = 0;
    for (ResourceType& r : world.resources) {
        r.stock = 0;
        r.marked = false;
        if (r.application == APPLICATION_BLOCK) r.application = APPLICATION_NONE;
        const PropertyBits& bits = r.properties.bits;
        // Only the picked ones shine.
        if (picked >= shining && r.properties.bits.Has(PROPERTY_SHINE)) r.application = APPLICATION_NONE;
        if (picked < 20 && r.available && r.mainImage && !bits.Has(PROPERTY_BASE_CLOTH) &&
            !bits.Has(PROPERTY_BASE_WEAPON) && !bits.Has(PROPERTY_NO_INV) && !bits.Has(PROPERTY_MAGIC) &&
            !bits.Has(PROPERTY_INFINITY_COUNT) && (picked < shining || !bits.Has(PROPERTY_SHINE))) {
            r.application = APPLICATION_BLOCK;
            r.stock = 5;
            if (picked < shining) r.properties.bits.Set(PROPERTY_SHINE);
            ++picked;
        }
    }
    if (picked < 20) return nullptr;
    game.mode = GameMode::Play;
    InventoryDialog::currentTab = 2;
    game.ToggleInventoryDialog(false);
    InventoryDialog* storage = game.inventoryDialog.Get();
    if (storage) storage->Update(0.0f);
    return storage;
}

// The thread's own processor time, so that other work on the machine does
// not count against the storage.
double InvBenchThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void BM_StorageRefreshGrid(benchmark::State& state) {
    ShippedGame shipped("tolvane-storage-bench");
    InventoryDialog* storage = shipped.Load() ? InvBenchOpen(*shipped.game, 10) : nullptr;
    if (!storage) {
        state.SkipWithError("the level or the storage did not load (is main.pak beside the program?)");
        return;
    }
    double total = 0.0;
    for (auto _ : state) {
        const double start = InvBenchThreadMs();
        storage->RefreshGrid();
        total += InvBenchThreadMs() - start;
    }
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["refresh_ms"] = ms;
    state.counters["budget_ms"] = 0.3;
    std::printf("RefreshGrid of a full page with 10 shining items: %.4f ms (budget 0.3 ms)\n", ms);
}
BENCHMARK(BM_StorageRefreshGrid)->Unit(benchmark::kMillisecond);

void BM_StorageFrame(benchmark::State& state) {
    ShippedGame shipped("tolvane-storage-bench");
    InventoryDialog* storage = shipped.Load() ? InvBenchOpen(*shipped.game, 20) : nullptr;
    if (!storage) {
        state.SkipWithError("the level or the storage did not load (is main.pak beside the program?)");
        return;
    }
    int glowing = 0;
    for (const ItemIcon& icon : storage->slotIcons)
        if (icon.glow) ++glowing;
    // Past every start delay: all 20 glows step.
    for (int i = 0; i < 200; ++i) storage->Update(1.0f / 60.0f);
    double total = 0.0;
    for (auto _ : state) {
        const double start = InvBenchThreadMs();
        storage->Update(1.0f / 60.0f);
        storage->Draw();
        total += InvBenchThreadMs() - start;
    }
    const double ms = total / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = ms;
    state.counters["budget_ms"] = 0.2;
    state.counters["glowing"] = glowing;
    std::printf("A storage frame with %d glowing icons: %.4f ms (budget 0.2 ms)\n", glowing, ms);
}
BENCHMARK(BM_StorageFrame)->Unit(benchmark::kMillisecond);

void BM_StorageStockChanges(benchmark::State& state) {
    ShippedGame shipped("tolvane-storage-bench");
    InventoryDialog* storage = shipped.Load() ? InvBenchOpen(*shipped.game, 0) : nullptr;
    if (!storage) {
        state.SkipWithError("the level or the storage did not load (is main.pak beside the program?)");
        return;
    }
    Game& game = *shipped.game;
    NotifyManager* notices = NotifyManager::Instance();
    notices->pending.clear();
    int worst = 0;
    for (auto _ : state) {
        const int before = storage->gridRebuilds;
        for (int i = 0; i < 200; ++i) game.NotifyStorageChanged(storage->ItemAt(i % 20));
        notices->Update(10.0f);
        storage->Update(1.0f / 60.0f);
        const int rebuilds = storage->gridRebuilds - before;
        if (rebuilds > worst) worst = rebuilds;
    }
    state.counters["rebuilds"] = worst;
    state.counters["budget_rebuilds"] = 1;
    std::printf("200 stock changes in one frame: %d grid rebuild(s) (budget at most 1)\n", worst);
    if (worst > 1) state.SkipWithError("more than one grid rebuild for one frame's changes");
}
BENCHMARK(BM_StorageStockChanges)->Unit(benchmark::kMillisecond);

}  // namespace
