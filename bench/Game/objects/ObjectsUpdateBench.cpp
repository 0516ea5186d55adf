// The World's update on the generated 500 × 500 level (world/GeneratedLevel.h)
// carrying 2,000 world objects (200 "can_fall", 50 with an effect, 20 with a
// looping sound, the rest plain) and 1,000 dynamic objects (200 moving, 800
// resting). One pass is 6 s of game time in frames of 1/60 s; printed: the
// mean time of a frame (frame_ms, budget 0.5), a bare walk over the same
// objects' positions (walk_ms) and their ratio.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ThreadClock.h"
#include "data/Item.h"
#include "framework/core/engXml.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "../world/GeneratedLevel.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kFallers = 200;
constexpr int kEffects = 50;
constexpr int kSounds = 20;
constexpr int kDynamic = 1000;
constexpr int kMoving = 200;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 360;

Ref<Item> BenchType(const std::string& xml) {
    Ref<Item> type(new Item());
    engXml document;
    if (document.Parse(xml)) type->ParseDefinition(document.root);
    return type;
}

void BM_ObjectsUpdate2000And1000Dynamic(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    World& world = *level.world;
    const Ref<Item> plain = BenchType("<item name='bench_plain' size='40'/>");
    const Ref<Item> faller = BenchType("<item name='bench_crate' size='40' properties='can_fall'/>");
    const Ref<Item> smoky = BenchType("<item name='bench_smoke' size='40' effect='fog'/>");
    const Ref<Item> noisy = BenchType("<item name='bench_noise' size='40' properties='sound=wind'/>");

    // The objects fill a band of the level around the view's centre, a
    // third of them within sight.
    std::vector<Ref<ItemEntity>> placed;
    for (int i = 0; i < kObjects; ++i) {
        const Item* type = i < kFallers                        ? faller.Get()
                           : i < kFallers + kEffects           ? smoky.Get()
                           : i < kFallers + kEffects + kSounds ? noisy.Get()
                                                               : plain.Get();
        Ref<ItemEntity> object(new ItemEntity(type));
        object->SetCell(10 + (i * 7) % (world.width - 20), 20 + (i * 13) % (world.height / 2));
        world.objects.push_back(object);
        placed.push_back(object);
    }
    const int resource = world.resources.empty() ? -1 : 0;
    for (int i = 0; i < kDynamic; ++i) {
        DynamicEntity* item = world.CreateDroppedResource(resource, -1);
        if (!item) continue;
        item->SetPosition(static_cast<float>(400 + (i * 37) % 1600), static_cast<float>(200 + (i * 53) % 900));
        if (i < kMoving)
            item->velocity = vec2<float>(static_cast<float>(i % 60 - 30), -40.0f);
        else
            item->resting = true;
    }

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
    state.counters["budget_ms"] = 0.5;
    state.counters["walk_ms"] = walkMs;
    state.counters["ratio"] = walkMs > 0.0 ? frameMs / walkMs : 0.0;
    world.objects.clear();
    world.dynamicObjects.clear();
}

}  // namespace

BENCHMARK(BM_ObjectsUpdate2000And1000Dynamic)->Unit(benchmark::kMillisecond)->Iterations(3);
