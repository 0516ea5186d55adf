// The World's update on the objects' scene (ObjectsScene.h): the generated
// 500 × 500 level carrying 2,000 world objects of the shipped types (200
// "can_fall", 50 with an effect, 20 with a looping sound, the rest plain) and
// 1,000 dynamic objects (200 moving, 800 resting). After a first frame, one
// pass is 6 s of game time in frames of 1/60 s; printed: the mean time of a frame (frame_ms,
// budget_frame_ms 0.5), a bare walk over the same objects' positions
// (walk_ms) and their ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "ObjectsScene.h"
#include "ThreadClock.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 360;

void BM_ObjectsUpdate2000And1000Dynamic(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    const std::vector<Ref<ItemEntity>>& placed = scene.placed;

    // The first frame builds the objects' graphics, as a played level's first
    // frame does: the figure is the steady frame.
    world.Update(kFrame);

    double updateSeconds = 0.0;
    double walkSeconds = 0.0;
    int64_t frames = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame) world.Update(kFrame);
        const double middle = ThreadSeconds();
        for (int frame = 0; frame < kFrames; ++frame)
            for (const Ref<ItemEntity>& object : placed) sink += object->position.x + object->position.y;
        const double end = ThreadSeconds();
        updateSeconds += middle - start;
        walkSeconds += end - middle;
        frames += kFrames;
    }
    benchmark::DoNotOptimize(sink);
    const double frameMs = frames ? updateSeconds * 1000.0 / static_cast<double>(frames) : 0.0;
    const double walkMs = frames ? walkSeconds * 1000.0 / static_cast<double>(frames) : 0.0;
    state.counters["frame_ms"] = frameMs;
    state.counters["budget_frame_ms"] = 0.5;
    state.counters["walk_ms"] = walkMs;
    state.counters["ratio"] = walkMs > 0.0 ? frameMs / walkMs : 0.0;
    objectsscene::Leave(world);
}

}  // namespace

BENCHMARK(BM_ObjectsUpdate2000And1000Dynamic)->Unit(benchmark::kMillisecond)->Iterations(3);
