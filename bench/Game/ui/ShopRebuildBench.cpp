// The shop's rebuild of its six categories over a table of 500 resources of
// every kind, some of them excluded from the shop, over its shipped layout
// (from the shipped archives) through the recording engine, the category
// buttons marked each time. `rebuild_ms` (the time column) beside
// `budget_ms` (0.5).
#include <benchmark/benchmark.h>

#include <string>

#include "PakEntry.h"
#include "RecordingEngine.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "ui/ShopDialog.h"
#include "world/World.h"

namespace {

constexpr double kBudgetMs = 0.5;
constexpr int kResources = 500;

void BM_ShopRebuild(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    IEngine* previous = SetEngineInterface(&engine);
    engLog::ClearInstance();
    engLog::Instance()->mask = 0;
    const std::string layout = FromPak(TOLVANE_MAIN_PAK, "layouts/ui_shop.xml");
    if (layout.empty()) {
        state.SkipWithError("layouts/ui_shop.xml is not in main.pak");
        SetEngineInterface(previous);
        return;
    }
    engine.PutFile(L"layouts/ui_shop.xml", layout);
    engine.PutFile(L"lang/strings.csv", FromPak(TOLVANE_LANG_PAK, "lang/strings.csv"));
    Ref<World> world(new World());
    for (int i = 0; i < kResources; ++i) {
        ResourceType r;
        r.index = i;
        r.name = HashStringBase<32>("good" + std::to_string(i));
        // Kinds 0..7, so some are never sold; every 13th is kept off the shop.
        r.application = i % 8;
        if (i % 13 == 0) r.properties.bits.Set(PROPERTY_NO_SHOP);
        world->resources.push_back(r);
    }
    CurrentWorld = world.Get();
    size_t sold = 0;
    {
        Ref<ShopDialog> dialog(new ShopDialog());
        dialog->Open();
        for (auto _ : state) {
            dialog->RebuildCategories();
            benchmark::DoNotOptimize(dialog->categories[0].items.data());
        }
        for (const ShopDialog::Category& category : dialog->categories) sold += category.items.size();
    }
    state.counters["goods"] = static_cast<double>(sold);
    state.counters["budget_ms"] = kBudgetMs;
    DialogManager::ClearInstance();
    CurrentWorld = nullptr;
    SetEngineInterface(previous);
}
BENCHMARK(BM_ShopRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
