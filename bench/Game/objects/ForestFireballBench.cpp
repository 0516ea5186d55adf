// The forest and the fireball in the objects' scene (ObjectsScene.h: the
// generated 500 × 500 level with 2,000 world objects and 1,000 dynamic
// objects, seen through the 1920 × 1080 view at its top left).
// BM_ForestCastFullHdView: one forest cast in the middle of the view, moved
// over the surface beside the home: its search over every column on screen
// and its planting (budget_ms 1); the
// trees it planted are taken away again between rounds, untimed; beside it
// the places it found and the trees planted. BM_FireballBurnRadius5: one
// impact of a fireball that burns blocks in radius 5 on a square of built
// blocks under the view (budget_ms 0.5), rebuilt between rounds, untimed;
// beside it the cells burnt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "ObjectsScene.h"
#include "data/PropertyKeywords.h"
#include "framework/core/engXml.h"
#include "objects/MFireball.h"
#include "objects/MForest.h"
#include "world/nature/Trees.h"

namespace {

constexpr double kForestBudgetMs = 1.0;
constexpr double kFireballBudgetMs = 0.5;

// A spell type read from one item element.
Ref<Item> MakeType(const char* element) {
    engXml document;
    if (!document.Parse(element)) return Ref<Item>();
    Ref<Item> type(new Item());
    type->ParseDefinition(document.root);
    return type;
}

void BM_ForestCastFullHdView(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    const Ref<Item> type = MakeType("<item name='forest' properties='magic_forest,count=5'/>");
    // The view over the surface beside the home, the cast in its middle.
    const int b = world.blockSize;
    const vec2<int> corner(world.trackedCell.x + 10, world.horizonRow - 20);
    world.scroll = vec2<float>(static_cast<float>(-corner.x * b), static_cast<float>(-corner.y * b));
    // The camera's test looks through this World's view.
    Frustum::Instance()->world = &world;
    const vec2<int> cell(corner.x + world.viewportSize.x / b / 2, corner.y + world.viewportSize.y / b / 2);
    const size_t records = world.trees ? world.trees->records.size() : 0;
    const size_t places = MForest::FindPlaces(cell).size();
    size_t planted = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MForest::Cast(type.Get(), cell, true));
        state.PauseTiming();
        // The forest made last, and its trees, go again.
        auto* forest = world.objects.empty() ? nullptr : dynamic_cast<MForest*>(world.objects.back().Get());
        if (forest) {
            planted = forest->trees.size();
            for (const TreeRecord& tree : forest->trees) world.SetBlock(tree.x, tree.y, -1, false);
            world.objects.erase(world.objects.end() - 1);
        }
        if (world.trees && world.trees->records.size() > records) world.trees->records.resize(records);
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = kForestBudgetMs;
    state.counters["places"] = static_cast<double>(places);
    state.counters["trees_planted"] = static_cast<double>(planted);
    objectsscene::ClearObjects(world);
}
BENCHMARK(BM_ForestCastFullHdView)->Unit(benchmark::kMillisecond);

void BM_FireballBurnRadius5(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    const Ref<Item> type = MakeType("<item name='burner' properties='magic_fireball,crash_blocks,radius=5'/>");
    int stone = -1;
    for (const BlockType* block : world.blockTypes)
        if (block && block->parentIndex < 0 && !block->properties.bits.Has(PROPERTY_TREE)) {
            stone = block->index;
            break;
        }
    // Under the view, among the world objects' band.
    const vec2<int> centre(250, 60);
    const auto build = [&world, stone, centre]() {
        for (int y = centre.y - 6; y <= centre.y + 6; ++y)
            for (int x = centre.x - 6; x <= centre.x + 6; ++x) {
                world.SetBlock(x, y, stone, false);
                world.SetCellFlags(x, y, CELL_BUILT);
            }
    };
    const auto standing = [&world, centre]() {
        int n = 0;
        for (int y = centre.y - 6; y <= centre.y + 6; ++y)
            for (int x = centre.x - 6; x <= centre.x + 6; ++x) n += world.GetBlockTypeAt(x, y) ? 1 : 0;
        return n;
    };
    Ref<MFireball> ball(new MFireball(type.Get()));
    ball->SetCell(centre.x, centre.y);
    std::vector<IEnemyBase*> none;
    build();
    int burnt = 0;
    for (auto _ : state) {
        ball->OnHit(none);
        state.PauseTiming();
        burnt = 13 * 13 - standing();
        build();
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = kFireballBudgetMs;
    state.counters["cells_burnt"] = burnt;
    objectsscene::ClearObjects(world);
}
BENCHMARK(BM_FireballBurnRadius5)->Unit(benchmark::kMillisecond);

}  // namespace
