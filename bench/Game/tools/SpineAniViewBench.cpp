// The skeleton viewer over the shipped skeletal animations (main.pak beside
// the program) on the null device: one frame of its drawing with the dwarf
// shown (its 96 animations, events, slots and skins listed, read from the
// skeleton every frame), beside a budget of 1 ms.
#include <benchmark/benchmark.h>

#include "ShippedEngine.h"
#include "data/Scale.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "tools/SpineAniView.h"

namespace {

constexpr double kDrawBudgetMs = 1.0;

void BM_SpineAniViewDraw(benchmark::State& state) {
    ShippedEngine shipped;
    shipped.StartScreen();
    FontRegistry::Instance()->Load();
    Ref<SpineAniView> view(new SpineAniView());
    SpineAnimationEntity* shown = view->GetCurrentEntity();
    if (!shown || shown->GetAnimationNames().empty()) {
        state.SkipWithError("no shipped skeleton to show (is main.pak beside the program?)");
        return;
    }
    for (auto _ : state) {
        view->Update(0.016f);
        view->Draw();
    }
    state.counters["animations"] = static_cast<double>(shown->GetAnimationNames().size());
    // Milliseconds per frame.
    state.counters["draw_ms"] =
        benchmark::Counter(0.001, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["budget_draw_ms"] = kDrawBudgetMs;
    view.Reset();
    SpineAnimator::ClearInstance();
    FontRegistry::ClearInstance();
    Scale::ClearInstance();
}
BENCHMARK(BM_SpineAniViewDraw)->Unit(benchmark::kMillisecond);

}  // namespace
