// The block-instance manager on the generated 500 × 500 level with 5,000
// instances of mixed kinds: a frame without a processing step (budget
// 0.3 ms), the processing frame, and GetOrCreate with RemoveAt among the
// instances (an erase shifts the stored indices above it). Each prints its
// figure beside its budget (budget_ms, 0 for printed only).
#include <benchmark/benchmark.h>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr int kInstances = 5000;

// The generated level with instances of every shipped type the factory
// makes one for, and of one added type per factory row the shipped data
// lacks, spread over random cells.
struct InstancedLevel {
    InstancedLevel() {
        if (!level.Generate()) return;
        manager = new BlocksManager();
        const int rows[] = {PROPERTY_SPAWN_WATER, PROPERTY_SPINE_BLOCK, PROPERTY_ROOTS_GROWTH, PROPERTY_AFFECT_BLOCK,
                            PROPERTY_PYRAMID_TRAP, PROPERTY_BED, PROPERTY_HEDGEHOG, PROPERTY_KITCHEN, PROPERTY_PLANT,
                            PROPERTY_TREE, PROPERTY_SEED, PROPERTY_DROP_RAIN, PROPERTY_CREEP_PLANT,
                            PROPERTY_PREDATOR_PLANT, PROPERTY_RAIL, PROPERTY_GRAVE, PROPERTY_WEB, PROPERTY_SMITHY,
                            PROPERTY_TABLE, PROPERTY_CRYST_MUSH_OBJ};
        for (int bit : rows) {
            auto* type = new BlockType();
            type->index = static_cast<int32_t>(level.world->blockTypes.size());
            type->properties.bits.Set(bit);
            level.world->blockTypes.push_back(type);
        }
        std::vector<int> kinds;
        for (const BlockType* type : level.world->blockTypes)
            if (type) {
                Ref<BlockInstance> probe(manager->CreateInstance(*type, vec2<int>(1, 1)));
                if (probe) kinds.push_back(type->index);
            }
        if (kinds.empty()) return;
        SeedRandom(7);
        const World& world = *level.world;
        for (int i = 0; manager->instances.size() < static_cast<size_t>(kInstances) && i < kInstances * 10; ++i)
            manager->GetOrCreate(vec2<int>(RandomRange(1, world.width - 2), RandomRange(1, world.height - 2)),
                                 kinds[static_cast<size_t>(i) % kinds.size()], true);
        kindCount = static_cast<int>(kinds.size());
        firstKind = kinds.front();
    }
    bool Ready(benchmark::State& state) {
        if (!level.error.empty()) {
            state.SkipWithError(level.error.c_str());
            return false;
        }
        if (!manager || manager->instances.size() < static_cast<size_t>(kInstances)) {
            state.SkipWithError("too few instances");
            return false;
        }
        return true;
    }

    benchlevel::GeneratedLevel level;
    BlocksManager* manager = nullptr;
    int kindCount = 0;
    int firstKind = -1;
};

void BM_BlocksManagerFrame(benchmark::State& state) {
    InstancedLevel level;
    if (!level.Ready(state)) return;
    for (auto _ : state) {
        level.manager->processTimer = 0.0f;
        level.manager->Update(1.0f / 60.0f);
    }
    state.counters["instances"] = static_cast<double>(level.manager->instances.size());
    state.counters["kinds"] = level.kindCount;
    state.counters["budget_ms"] = 0.3;
}
BENCHMARK(BM_BlocksManagerFrame)->Unit(benchmark::kMillisecond);

void BM_BlocksManagerProcessingFrame(benchmark::State& state) {
    InstancedLevel level;
    if (!level.Ready(state)) return;
    for (auto _ : state) {
        level.manager->processTimer = 1.0f;
        level.manager->Update(1.0f / 60.0f);
    }
    state.counters["instances"] = static_cast<double>(level.manager->instances.size());
    state.counters["budget_ms"] = 0.0;
}
BENCHMARK(BM_BlocksManagerProcessingFrame)->Unit(benchmark::kMillisecond);

// The first instance removed and made again (at the end) per iteration:
// each erase shifts every stored index.
void BM_BlocksManagerCreateAndRemove(benchmark::State& state) {
    InstancedLevel level;
    if (!level.Ready(state)) return;
    BlocksManager& manager = *level.manager;
    for (auto _ : state) {
        const vec2<int> cell = manager.instances.front()->Cell();
        manager.RemoveAt(cell);
        manager.GetOrCreate(cell, level.firstKind, true);
    }
    state.counters["instances"] = static_cast<double>(manager.instances.size());
    state.counters["budget_ms"] = 0.0;
}
BENCHMARK(BM_BlocksManagerCreateAndRemove)->Unit(benchmark::kMicrosecond);

}  // namespace
