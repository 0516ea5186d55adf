// The fauna's share of a frame on the generated 500 × 500 level with the
// shipped data and 50 dwarves: 150 animals (chickens, sheep and yaks)
// spread over its surface and 60 fish in 20 ponds cut below it, the animal
// and fish spawners stepping with them (the other spawners and the waves
// off), the view on the first dwarf. After a second of settling, the mean
// and the worst registry frame over ten seconds of play; budget 1.0 ms a
// frame (6 % of the 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "PondScene.h"
#include "creatures/Creature.h"
#include "fauna/AnimalSpawner.h"
#include "fauna/FishSpawner.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "world/World.h"

namespace {


constexpr double kFrameBudgetMs = 1.0;
constexpr int kAnimals = 150;
constexpr int kPonds = 20;
constexpr int kFishPerPond = 3;
constexpr int kPondWidth = 8;
constexpr int kPondHeight = 3;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSettleFrames = 60;
constexpr int kFrames = 600;

void BM_FaunaFrame(benchmark::State& state) {
    double meanMs = 0.0, worstMs = 0.0;
    size_t animals = 0, fish = 0;
    for (auto _ : state) {
        monsterbench::ColonyScene scene;
        if (!scene.Make(state, monsterbench::kHeaderDifficulty)) return;
        World& world = *scene.level.world;
        CurrentWorld = &world;
        MonstersManager& manager = *scene.manager;
        manager.spawnerSwitch = false;
        manager.waveSwitch = false;
        if (AnimalSpawner::entries.empty() || FishSpawner::kinds.empty()) {
            state.SkipWithError("the shipped data has no \"animal\" or \"fish\" spawn element");
            return;
        }
        SeedRandom(43);
        scene.ViewOnFirstDwarf();
        // The wild population is there already: the spawner tops it up.
        AnimalSpawner::populated = 1;

        std::vector<vec2<int>> surface;
        for (int x = 3; x < world.width - 3; ++x) {
            const int row = world.SurfaceRowAt(x, true);
            if (row < world.height && row - 1 <= world.horizonRow) surface.emplace_back(x, row - 1);
        }
        if (surface.empty()) {
            state.SkipWithError("the level has no surface");
            return;
        }
        static const char* const kinds[] = {"chicken", "sheep", "yak"};
        for (int i = 0; i < kAnimals; ++i) {
            const vec2<int> cell = surface[static_cast<size_t>(i) * surface.size() / kAnimals];
            if (!manager.CreateCreature(HashStringBase<32>(kinds[i % 3]), &cell, 0)) {
                state.SkipWithError("the factory makes no chicken, sheep or yak from the shipped creatures");
                return;
            }
        }
        faunabench::PondLayout layout;
        layout.count = kPonds;
        layout.width = kPondWidth;
        layout.height = kPondHeight;
        layout.depth = 6;
        layout.gap = 15;
        layout.rowStep = 6;
        layout.rowCycle = 4;
        for (const vec2<int>& corner : faunabench::CutPonds(world, layout))
            for (int k = 0; k < kFishPerPond; ++k) {
                const vec2<int> at(corner.x + 1 + k * 2, corner.y + 1);
                const std::string& kind = FishSpawner::kinds[static_cast<size_t>(k) % FishSpawner::kinds.size()].name;
                if (!manager.CreateCreature(HashStringBase<32>(kind.c_str()), &at, 0)) {
                    state.SkipWithError("the factory makes no fish from the shipped creatures");
                    return;
                }
            }

        const monsterbench::FrameTimes times = monsterbench::TimeSettledFrames(kSettleFrames, kFrames, [&] {
            PathMaker::StartFrame();
            manager.Update(kStep);
        });
        meanMs = times.meanMs;
        worstMs = times.worstMs;
        animals = static_cast<size_t>(AnimalSpawner::TakeCensus().liveCount);
        fish = static_cast<size_t>(manager.CountByKind(0x2000));
        CreatureSpawners::ResetAll();
    }
    state.counters["frame_ms"] = meanMs;
    state.counters["worst_ms"] = worstMs;
    state.counters["budget_frame_ms"] = kFrameBudgetMs;
    std::printf("fauna frame, %zu wild animals and %zu fish with both spawners stepping: %.3f ms a frame "
                "(worst %.3f ms, budget %.1f ms)\n",
                animals, fish, meanMs, worstMs, kFrameBudgetMs);
}
BENCHMARK(BM_FaunaFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
