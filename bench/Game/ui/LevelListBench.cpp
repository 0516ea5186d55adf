// The editor's level list over 50 map files of 60 x 40 cells each, through
// the recording engine's files: the folder searched, every map's header read
// through the preview world, and the first page shown on the shipped layout.
// Only the listing and the page are timed. Printed beside its budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "PakEntry.h"
#include "RecordingEngine.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutFactory.h"
#include "ui/SelectLevelDialog.h"
#include "world/World.h"

namespace {

constexpr double kBudgetMs = 50.0;
constexpr int kMaps = 50;

// Saves the maps through a local recording engine installed as the global one, lets the dialog
// list them once per iteration, then checks the resulting entries before anything is torn down.
// Both ways out put the previous engine back, because this one dies with the function and the
// global pointer would otherwise dangle.
void BM_LevelList50Maps(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
    engine.strings[IEngine::STRING_LANGUAGE] = L"english";
    IEngine* previous = SetEngineInterface(&engine);
    const std::string layout = FromPak(TOLVANE_MAIN_PAK, "layouts/ui_levels_list.xml");
    if (layout.empty()) {
        state.SkipWithError("layouts/ui_levels_list.xml is not in main.pak");
        SetEngineInterface(previous);
        return;
    }
    engine.PutFile(L"layouts/ui_levels_list.xml", layout);
    engine.PutFile(L"lang/strings.csv", FromPak(TOLVANE_LANG_PAK, "lang/strings.csv"));
    for (int i = 0; i < kMaps; ++i) {
        // Each map is held by its Ref for one pass only, so the dialog has just the saved files to
        // work from. The path must stay under the folder given to SetFolder below.
        Ref<World> map(new World());
        map->InitGrid(60, 40);
        // Even numbers are marked ready: 0, 2, ... 48, which makes 25 of the 50 maps.
        map->levelProperties.Set(HashStringBase<32>("ready").hash, EntityMessage::FromBool(i % 2 == 0));
        map->levelProperties.Set(HashStringBase<32>("required").hash, EntityMessage::FromBool(i % 3 == 0));
        map->SaveMapFile(L"/user/levels/level" + std::to_wstring(i) + L".map");
    }
    Ref<SelectLevelDialog> dialog(new SelectLevelDialog());
    dialog->SetFolder(L"/user/levels");
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dialog->FillList();
        dialog->ShowPage();
        spent += std::chrono::steady_clock::now() - start;
    }
    // Keeps the division below defined when no iteration ran.
    const double iterations = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    size_t ready = 0;
    for (const LevelListEntry& entry : dialog->entries) ready += entry.ready;
    // Rounding up matches the even-number marking: (50 + 1) / 2 is 25, and 51 maps would give 26.
    // The size check also catches entries piling up when FillList runs repeatedly.
    if (dialog->entries.size() != static_cast<size_t>(kMaps) || ready != static_cast<size_t>(kMaps + 1) / 2)
        state.SkipWithError("the list does not hold every map with its marks");
    state.counters["maps"] = static_cast<double>(dialog->entries.size());
    state.counters["ms"] = std::chrono::duration<double, std::milli>(spent).count() / iterations;
    state.counters["budget_ms"] = kBudgetMs;
    // The dialog's reference goes first, while the managers and the engine it was used with still
    // exist.
    dialog.Reset();
    DialogManager::ClearInstance();
    FontRegistry::ClearInstance();
    StringTable::ClearInstance();
    engLocal::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    SetEngineInterface(previous);
}
BENCHMARK(BM_LevelList50Maps)->Unit(benchmark::kMillisecond);

}  // namespace
