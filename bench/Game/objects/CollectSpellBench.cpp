// The collection spell on the objects' scene (ObjectsScene.h: the generated
// 500 × 500 level with 2,000 world objects and 1,000 dynamic objects). One
// round is MCollect::Collect of radius 5 cast in the middle of the dynamic
// objects: every dynamic object is looked at, those within the radius go
// into the stock and get their flying icons (budget_ms 0.5). Between rounds
// (untimed) the taken objects lie again and the icons are dropped. Printed
// beside it: how many objects one round takes (taken).
#include <benchmark/benchmark.h>

#include <vector>

#include "ObjectsScene.h"
#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "objects/MCollect.h"

namespace {

constexpr double kBudgetMs = 0.5;

void BM_CollectRadius5Over1000Dynamic(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    CurrentWorld = &world;
    const Item* type = world.FindItemWithProperty(PROPERTY_MAGIC_COLLECT);
    if (!type) {
        state.SkipWithError("no shipped collection spell");
        objectsscene::Leave(world);
        return;
    }
    // The scene's dynamic objects lie between (400, 200) and (2000, 1100).
    const vec2<int> cell(1200 / world.blockSize, 650 / world.blockSize);
    Ref<MCollect> spell(new MCollect(type));
    spell->SetCell(cell.x, cell.y);

    size_t taken = 0;
    for (auto _ : state) {
        spell->Collect();
        state.PauseTiming();
        taken = spell->icons.size();
        spell->icons.clear();
        for (const Ref<DynamicEntity>& item : world.dynamicObjects) {
            item->visible = 1;
            item->active = 1;
        }
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = kBudgetMs;
    state.counters["taken"] = static_cast<double>(taken);
    spell.Reset();
    objectsscene::Leave(world);
    CurrentWorld = nullptr;
}

}  // namespace

BENCHMARK(BM_CollectRadius5Over1000Dynamic)->Unit(benchmark::kMillisecond);
