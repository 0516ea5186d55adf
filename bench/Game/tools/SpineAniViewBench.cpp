// The skeleton viewer over the shipped skeletal animations (main.pak beside
// the program) on the null device: one frame of its drawing with the dwarf
// shown (its 96 animations, events, slots and skins listed, read from the
// skeleton every frame), beside a budget of 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>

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
    double drawMs = 0.0;
    for (auto _ : state) {
        view->Update(0.016f);
        const auto start = std::chrono::steady_clock::now();
        view->Draw();
        drawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["animations"] = static_cast<double>(shown->GetAnimationNames().size());
    state.counters["draw_ms"] = drawMs / static_cast<double>(state.iterations());
    state.counters["budget_draw_ms"] = kDrawBudgetMs;
    view.Reset();
    SpineAnimator::ClearInstance();
    FontRegistry::ClearInstance();
    Scale::ClearInstance();
}
BENCHMARK(BM_SpineAniViewDraw)->Unit(benchmark::kMillisecond);

}  // namespace
