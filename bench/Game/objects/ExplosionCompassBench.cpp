// The explosion and the compass on the objects' scene (ObjectsScene.h: the
// generated 500 × 500 level with 2,000 world objects and 1,000 dynamic
// objects). BM_ExplosionRadius5: one blast of radius 5 centred on a world
// object of the band below the view (each round another, so each blasts
// full ground), explode_ms (budget_explode_ms 2); beside it, in
// the same run, the objects of the blast's cells found by cell (by_cell_ms)
// and by the literal walk over the object list for every cell (walk_ms),
// and whether both find the same (same_objects, floor 1).
// BM_CompassUnexploredArea2000: IsUnexploredArea over a 50 × 40 flagged
// area nine tenths hidden (budget_ms 0.5).
#include <benchmark/benchmark.h>

#include <vector>

#include "ObjectsScene.h"
#include "ThreadClock.h"
#include "objects/MCompas.h"
#include "objects/MExplosion.h"
#include "world/GridAlgorithms.h"
#include "world/WorldCell.h"

namespace {

constexpr int kRounds = 60;

// The objects standing on and shielding the blast's cells, found one way.
template <class Standing, class Shielded>
int LookUp(const std::vector<vec2<int>>& cells, Standing standing, Shielded shielded,
           std::vector<const ItemEntity*>& found) {
    int shields = 0;
    std::vector<Ref<ItemEntity>> on;
    for (const vec2<int>& cell : cells) {
        shields += shielded(cell) ? 1 : 0;
        on.clear();
        standing(cell, on);
        for (const Ref<ItemEntity>& object : on) found.push_back(object.Get());
    }
    return shields;
}

void BM_ExplosionRadius5(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    CurrentWorld = &world;
    // No radius and no attack: the blast's own 5 cells and 10 health.
    const Ref<Item> type(new Item());
    const size_t dynamicCount = world.dynamicObjects.size();

    double explodeSeconds = 0.0, byCellSeconds = 0.0, walkSeconds = 0.0;
    bool same = true;
    int blasts = 0;
    int objectsMet = 0;
    size_t next = objectsscene::kFallers;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A centre below the view, never blasted before.
            vec2<int> centre;
            do {
                centre = scene.placed[next % scene.placed.size()]->GetCell();
                ++next;
            } while (centre.y < 30);
            std::vector<vec2<int>> cells;
            GetDiscCells(centre, MExplosion::DEFAULT_RADIUS, cells);

            std::vector<const ItemEntity*> byCell, walked;
            const int reach = MExplosion::ShieldReach(world);
            double start = ThreadSeconds();
            const int shieldsByCell = LookUp(
                cells,
                [&](const vec2<int>& c, std::vector<Ref<ItemEntity>>& out) {
                    MExplosion::CollectStanding(world, c, out);
                },
                [&](const vec2<int>& c) { return MExplosion::IsShielded(world, c, reach); }, byCell);
            byCellSeconds += ThreadSeconds() - start;
            start = ThreadSeconds();
            const int shieldsWalked = LookUp(
                cells,
                [&](const vec2<int>& c, std::vector<Ref<ItemEntity>>& out) {
                    MExplosion::CollectStandingLinear(world, c, out);
                },
                [&](const vec2<int>& c) { return MExplosion::IsShieldedLinear(world, c); }, walked);
            walkSeconds += ThreadSeconds() - start;
            same = same && byCell == walked && shieldsByCell == shieldsWalked;
            objectsMet += static_cast<int>(byCell.size());

            Ref<MExplosion> blast(new MExplosion(type.Get()));
            blast->SetCell(centre.x, centre.y);
            start = ThreadSeconds();
            blast->Explode();
            explodeSeconds += ThreadSeconds() - start;
            ++blasts;
            // What the blast dropped goes before the next one, and the fall
            // checks it queued are done, as the World's next frame does them.
            world.dynamicObjects.resize(dynamicCount);
            world.fallChecks.clear();
        }
    }
    const double explodeMs = blasts ? explodeSeconds * 1000.0 / blasts : 0.0;
    state.counters["explode_ms"] = explodeMs;
    state.counters["budget_explode_ms"] = 2.0;
    state.counters["by_cell_ms"] = blasts ? byCellSeconds * 1000.0 / blasts : 0.0;
    state.counters["walk_ms"] = blasts ? walkSeconds * 1000.0 / blasts : 0.0;
    state.counters["same_objects"] = same ? 1.0 : 0.0;
    state.counters["floor_same_objects"] = 1.0;
    state.counters["objects_per_blast"] = blasts ? static_cast<double>(objectsMet) / blasts : 0.0;
    objectsscene::Leave(world);
    CurrentWorld = nullptr;
}
BENCHMARK(BM_ExplosionRadius5)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CompassUnexploredArea2000(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    CurrentWorld = &world;
    // 50 × 40 cells, every tenth one explored.
    const vec2<int> corner(200, 300);
    int n = 0;
    for (int y = corner.y; y < corner.y + 40; ++y)
        for (int x = corner.x; x < corner.x + 50; ++x, ++n) {
            world.SetCellFlags(x, y, CELL_GEN_MARK | CELL_UNREVEALED);
            if (n % 10 == 0) world.ClearCellFlags(x, y, CELL_UNREVEALED);
        }
    world.ClearCellFlags(corner.x, corner.y, CELL_UNREVEALED);
    bool unexplored = false;
    for (auto _ : state) {
        unexplored = IsUnexploredArea(world, vec2<int>(corner.x + 25, corner.y + 20));
        benchmark::DoNotOptimize(unexplored);
    }
    state.counters["budget_ms"] = 0.5;
    state.counters["unexplored"] = unexplored ? 1.0 : 0.0;
    objectsscene::Leave(world);
    CurrentWorld = nullptr;
}
BENCHMARK(BM_CompassUnexploredArea2000)->Unit(benchmark::kMillisecond);

}  // namespace
