// One frame of the in-game panel over its shipped layout (from the shipped
// archives) through the recording engine: Update and Draw with 18 filled
// quick slots, 20 marks and the fireflies' nine draws (when the effect
// ships). `frame_ms` (the time column) beside `budget_ms` (0.5, 3 % of a
// 16.7 ms frame), and the engine calls one frame's draw makes.
#include <benchmark/benchmark.h>


#include <memory>
#include <string>
#include <vector>

#include "PakEntry.h"
#include "RecordingEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "objects/SignEntity.h"
#include "ui/FastPanelDialog.h"
#include "ui/SpineLayoutManager.h"

namespace {

constexpr double kBudgetMs = 0.5;
constexpr float kFrame = 1.0f / 60.0f;

void BM_HudFrame(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    IEngine* previous = SetEngineInterface(&engine);
    engLog::ClearInstance();
    engLog::Instance()->mask = 0;
    const std::string layout = FromPak(TOLVANE_MAIN_PAK, "layouts/ui_game.xml");
    if (layout.empty()) {
        state.SkipWithError("layouts/ui_game.xml is not in main.pak");
        SetEngineInterface(previous);
        return;
    }
    engine.PutFile(L"layouts/ui_game.xml", layout);
    const std::string firefly = FromPak(TOLVANE_MAIN_PAK, "gfx/particles/ui_firefly.xml");
    if (!firefly.empty()) engine.PutFile(L"gfx/particles/ui_firefly.xml", firefly);
    {
        Ref<FastPanelDialog> panel(new FastPanelDialog());
        panel->Open();
        for (int i = 0; i < FastPanelDialog::SLOT_COUNT; ++i) panel->slots[i] = i;
        std::vector<Ref<SignEntity>> signs;
        for (int i = 0; i < 20; ++i) {
            signs.emplace_back(new SignEntity(nullptr));
            signs.back()->SetText(L"Mark " + std::to_wstring(i));
            panel->marks.push_back(signs.back().Get());
        }
        panel->Refresh();
        size_t calls = 0;
        for (auto _ : state) {
            panel->Update(kFrame);
            panel->Draw();
        }
        // One more frame, recorded, for its engine calls.
        engine.recording = true;
        engine.ClearCalls();
        panel->Update(kFrame);
        panel->Draw();
        calls = engine.Calls().size();
        engine.recording = false;
        state.counters["draw_calls"] = static_cast<double>(calls);
        state.counters["firefly_draws"] = panel->fireflies ? 9.0 : 0.0;
        panel->marks.clear();
        panel->Hide();
    }
    state.counters["budget_ms"] = kBudgetMs;
    SpineLayoutManager::ClearInstance();
    DialogManager::ClearInstance();
    SetEngineInterface(previous);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);

}  // namespace
