// The objects' scene (ObjectsScene.h) drawn through its 1920 × 1080 view into
// the engine's null device, as a play frame draws the world: World::Draw,
// which queues every world object's pictures on the Render layers beside the
// visible cells, then the layers drawn, in which the objects' layouts and
// images and the dynamic objects (on their layer's hook) reach the engine.
// Printed: this thread's processor time of a frame (the time column,
// budget_ms 1)
// and what a frame drew: the world objects' layouts and images, their
// effects, and the dynamic objects.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "ObjectsScene.h"
#include "ThreadClock.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "session/Render.h"

namespace {

size_t QueuedEntries() {
    size_t n = 0;
    for (const auto& layer : Render::Instance()->layers) n += layer.size();
    return n;
}

// What one frame draws, counted on a frame of its own.
struct Drawn {
    int layouts = 0;
    int images = 0;
    int effects = 0;
    int dynamic = 0;
};

Drawn CountDrawn(World& world) {
    Drawn drawn;
    Render* render = Render::Instance();
    render->Clear();
    for (const Ref<ItemEntity>& object : world.objects) {
        const size_t before = QueuedEntries();
        if (!object || !object->QueueImages(world.scroll)) continue;
        if (object->item->drawToChunks)
            drawn.images += static_cast<int>(QueuedEntries() - before);
        else if (object->layout.Get())
            ++drawn.layouts;
        else
            ++drawn.images;
        if (object->effect) ++drawn.effects;
    }
    render->Clear();
    Frustum* frustum = Frustum::Instance();
    const int b = world.blockSize;
    for (const Ref<DynamicEntity>& object : world.dynamicObjects) {
        const float point[2] = {object->position.x, object->position.y};
        if (object && frustum->IsPointVisible(point) &&
            !world.TestCellFlag(static_cast<int>(point[0]) / b, static_cast<int>(point[1]) / b, CELL_UNREVEALED))
            ++drawn.dynamic;
    }
    return drawn;
}

void BM_ObjectsDraw2000And1000Dynamic(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    level.shipped.StartScreen();
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) {
        if (level.world) objectsscene::Leave(*level.world);
        return;
    }
    World& world = *level.world;
    Render* render = Render::Instance();
    // The first frame builds the objects' graphics, as a played level's first
    // frames do.
    world.Draw();
    render->DrawLayers();

    for (auto _ : state) {
        const double start = ThreadSeconds();
        world.Draw();
        render->DrawLayers();
        state.SetIterationTime(ThreadSeconds() - start);
    }
    const Drawn drawn = CountDrawn(world);
    state.counters["budget_ms"] = 1.0;
    state.counters["layouts"] = drawn.layouts;
    state.counters["images"] = drawn.images;
    state.counters["effects"] = drawn.effects;
    state.counters["dynamic_drawn"] = drawn.dynamic;
    if (drawn.layouts == 0 || drawn.images == 0 || drawn.dynamic == 0)
        state.SkipWithError("the view drew no layouts, images or dynamic objects");
    render->Clear();
    objectsscene::Leave(world);
}
BENCHMARK(BM_ObjectsDraw2000And1000Dynamic)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
