// One frame of the match result while its balance moves, over its shipped
// layout and banner skeleton (from the shipped archives) through the
// recording engine: both counters counting a row, the row texts, the bar,
// its knob and both percentages. A new row starts whenever a move has run
// out, so every frame moves. `frame_ms` (the time column) beside
// `budget_ms` (0.05).
#include <benchmark/benchmark.h>

#include <string>

#include "PakEntry.h"
#include "RecordingEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "net/MatchStatistics.h"
#include "ui/EndNetGameDialog.h"

namespace {

constexpr double kBudgetMs = 0.05;
constexpr float kFrame = 1.0f / 60.0f;

void BM_MatchResultBalanceFrame(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    IEngine* previous = SetEngineInterface(&engine);
    engLog::ClearInstance();
    engLog::Instance()->mask = 0;
    const std::string layout = FromPak(TOLVANE_MAIN_PAK, "layouts/ui_pvpstats.xml");
    if (layout.empty()) {
        state.SkipWithError("layouts/ui_pvpstats.xml is not in main.pak");
        SetEngineInterface(previous);
        return;
    }
    engine.PutFile(L"layouts/ui_pvpstats.xml", layout);
    engine.PutFile(L"lang/strings.csv", FromPak(TOLVANE_LANG_PAK, "lang/strings.csv"));
    for (const char* file : {"anim/match_result/match_result.json", "anim/match_result/match_result.atlas"}) {
        const std::string text = FromPak(TOLVANE_MAIN_PAK, file);
        const std::string name(file);
        if (!text.empty()) engine.PutFile(std::wstring(name.begin(), name.end()), text);
    }
    ResetMatchStats();
    for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) {
        MatchTotals.own[i] = 120.0f + static_cast<float>(i) * 35.0f;
        MatchTotals.opponent[i] = 300.0f - static_cast<float>(i) * 20.0f;
    }
    MatchType = MATCH_SINGLE;
    long moves = 0;
    {
        Ref<EndNetGameDialog> dialog(new EndNetGameDialog());
        dialog->Open();
        dialog->OnStatsTimer();
        for (auto _ : state) {
            if (dialog->moveTime >= EndNetGameDialog::MOVE_TIME || dialog->share == dialog->targetShare) {
                // The rows go round again, never to the final step.
                if (dialog->step >= EndNetGameDialog::ROW_COUNT - 2) dialog->step = -1;
                dialog->OnStatsTimer();
                ++moves;
            }
            dialog->Update(kFrame);
        }
        state.counters["moves"] = static_cast<double>(moves);
        // 1 when the bar and both row groups were found: the frame did its work.
        state.counters["laid_out"] = dialog->bar && dialog->ownRows && dialog->opponentRows ? 1.0 : 0.0;
    }
    state.counters["budget_ms"] = kBudgetMs;
    MatchType = MATCH_NONE;
    ResetMatchStats();
    TimerManager::ClearInstance();
    DialogManager::ClearInstance();
    SetEngineInterface(previous);
}
BENCHMARK(BM_MatchResultBalanceFrame)->Unit(benchmark::kMillisecond);

}  // namespace
