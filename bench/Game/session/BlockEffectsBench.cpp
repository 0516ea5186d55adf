// BAEContainer::Update with 500 shaking cells on a 500 × 500 level, printed
// per frame of 1/60 s; cells that run out are shaken again so the count
// stays at 500.
#include <benchmark/benchmark.h>

#include "framework/core/Random.h"
#include "session/BAEContainer.h"
#include "world/World.h"

namespace {

void BM_BlockEffectsUpdate500(benchmark::State& state) {
    Ref<World> world(new World());
    world->InitGrid(500, 500);
    World* previous = CurrentWorld;
    CurrentWorld = world.Get();
    SeedRandom(2024u);
    BAEContainer container;
    auto fill = [&]() {
        for (int i = 0; static_cast<int>(container.CellCount()) < 500; ++i)
            container.Add(vec2<int>(i % 500, i / 500 + 7), Ref<BlocksAniEffect>(new BAEQuake(2)));
    };
    fill();
    size_t cells = 0;
    for (auto _ : state) {
        container.Update(1.0f / 60.0f);
        cells = container.CellCount();
        state.PauseTiming();
        fill();
        state.ResumeTiming();
    }
    state.counters["cells_after_update"] = static_cast<double>(cells);
    CurrentWorld = previous;
}
BENCHMARK(BM_BlockEffectsUpdate500)->Unit(benchmark::kMicrosecond);

}  // namespace
