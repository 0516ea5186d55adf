// The options dialog's opening over its shipped layout (from the shipped archives) with
// 60 display modes listed by the engine, through the recording engine: the
// volumes and the language file read, the controls set, the modes filtered
// and labelled, and the base dialog's opening. Only Open is timed; the
// dialog is made and released outside the clock. Printed beside its budget.
#include <benchmark/benchmark.h>


#include <string>

#include "PakEntry.h"
#include "RecordingEngine.h"
#include "data/GameSettings.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/RatePromptSettings.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutFactory.h"
#include "session/Sounds.h"
#include "ui/OptionsDialog.h"

namespace {

constexpr double kBudgetMs = 1.0;

void BM_OptionsDialogOpen60Modes(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
    engine.strings[IEngine::STRING_LANGUAGE] = L"english";
    IEngine* previous = SetEngineInterface(&engine);
    const std::string layout = FromPak(TOLVANE_MAIN_PAK, "layouts/dialog_options.xml");
    if (layout.empty()) {
        state.SkipWithError("layouts/dialog_options.xml is not in main.pak");
        SetEngineInterface(previous);
        return;
    }
    engine.PutFile(L"layouts/dialog_options.xml", layout);
    engine.PutFile(L"lang/strings.csv", FromPak(TOLVANE_LANG_PAK, "lang/strings.csv"));
    engine.PutFile(L"/user/lang.txt", "german");
    // Sixty modes as a desktop lists them: three depths of twenty sizes,
    // half of them below 1024 x 768; the settings' size among them.
    for (int depth : {16, 24, 32})
        for (int i = 0; i < 20; ++i) engine.videoModes.push_back({640 + 64 * i, 480 + 36 * i, depth});
    GameSettings* settings = GameSettings::Instance();
    settings->deviceClass = 0;
    settings->width = 640 + 64 * 15;
    settings->height = 480 + 36 * 15;
    size_t offered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<OptionsDialog> dialog(new OptionsDialog());
        state.ResumeTiming();
        dialog->Open();
        state.PauseTiming();
        offered = dialog->displayModes.size();
        dialog.Reset();
        state.ResumeTiming();
    }
    state.counters["modes"] = static_cast<double>(engine.videoModes.size());
    state.counters["offered"] = static_cast<double>(offered);
    state.counters["budget_ms"] = kBudgetMs;
    DialogManager::ClearInstance();
    GameSettings::ClearInstance();
    Sounds::ClearInstance();
    RatePromptSettings::ClearInstance();
    FontRegistry::ClearInstance();
    StringTable::ClearInstance();
    engLocal::ClearInstance();
    LayoutFactoryRegistry::ClearInstance();
    SetEngineInterface(previous);
}
BENCHMARK(BM_OptionsDialogOpen60Modes)->Unit(benchmark::kMillisecond);

}  // namespace
