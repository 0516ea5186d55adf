// The night's undead and the goblins on the generated 500 × 500 level with
// the shipped data and 50 dwarves of the board on its flat surface runs:
// - the camp searches of a raid: the flat dry runs on both sides of the start
//   cell (`FindFlatCampRuns`, budget 2 ms) and the levelled site scanned from
//   the camp distance to the level's edge (`FindCampSite` with its
//   levelling, budget 2 ms), each averaged over 20 calls, beside the ground
//   rows of every column, which a scan finding no even ground reads;
// - the registry's frame (`MonstersManager::Update`, dormancy as built) with
//   100 zombies, 50 skeletons, 20 goblins, a goblin shaman at the camp and 3
//   vampire guards made by the factory from their type names, averaged over
//   6 s of game time (budget 1 ms a frame). A type the shipped creatures do
//   not describe yet is named in the output and left out of the figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ColonyScene.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "monsters/CampSites.h"
#include "world/LevelPrism.h"

namespace {

using monsterbench::kDwarves;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 360;
constexpr int kCalls = 20;
// The raid's default distance of its camp from the start cell.
constexpr int kCampDistance = 20;

using monsterbench::Clock;
using monsterbench::MsSince;

// The colony at night, the registry empty.
struct NightScene : monsterbench::ColonyScene {
    bool Make(benchmark::State& state) {
        if (!ColonyScene::Make(state)) return false;
        AtNight();
        return true;
    }
};

void BM_FindFlatCampRuns(benchmark::State& state) {
    NightScene scene;
    if (!scene.Make(state)) return;
    size_t found = 0;
    double ms = 0.0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        for (int i = 0; i < kCalls; ++i) found = FindFlatCampRuns(kCampDistance).size();
        ms = MsSince(begin) / kCalls;
    }
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = 2.0;
    state.counters["runs"] = static_cast<double>(found);
    std::printf("FindFlatCampRuns at distance %d: %.4f ms a search (budget 2 ms), %zu runs found\n", kCampDistance, ms,
                found);
}
BENCHMARK(BM_FindFlatCampRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindCampSite(benchmark::State& state) {
    NightScene scene;
    if (!scene.Make(state)) return;
    World& world = *scene.level.world;
    const LevelPrism* prism = LevelPrism::PeekInstance();
    const int right = prism ? prism->RowBounds(world.horizonRow).y : 0;
    const int start = world.trackedCell.x;
    // As the raid scans: from the camp distance on one side towards the
    // level's edge, alternating the sides.
    double ms = 0.0;
    size_t sites = 0;
    for (auto _ : state) {
        double total = 0.0;
        sites = 0;
        for (int i = 0; i < kCalls; ++i) {
            const int side = i % 2 ? -1 : 1;
            const int from = start - side * kCampDistance;
            const int to = side > 0 ? 0 : right;
            const auto begin = Clock::now();
            sites += FindCampSite(from, to).size();
            total += MsSince(begin);
        }
        ms = total / kCalls;
    }
    // A scan that meets no even ground reads the ground rows of every
    // column it passes: the whole level's width, each column once.
    const auto begin = Clock::now();
    int64_t sum = 0;
    for (int x = 0; x < world.width; ++x) sum += GroundRowAt(x);
    const double fullScanMs = MsSince(begin);
    benchmark::DoNotOptimize(sum);
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = 2.0;
    state.counters["full_width_ms"] = fullScanMs;
    state.counters["sites"] = static_cast<double>(sites);
    std::printf(
        "FindCampSite with its levelling: %.4f ms a search (budget 2 ms), %zu of %d searches levelled a site; "
        "the ground rows of all %d columns, a scan that finds no even ground: %.4f ms (budget 2 ms)\n",
        ms, sites, kCalls, world.width, fullScanMs);
}
BENCHMARK(BM_FindCampSite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UndeadAndGoblinsStep(benchmark::State& state) {
    struct Group {
        const char* type;
        int count;
        int made;
    };
    std::vector<Group> groups;
    double ms = 0.0;
    size_t left = 0;
    for (auto _ : state) {
        SeedRandom(20261218);
        NightScene scene;
        if (!scene.Make(state)) return;
        World& world = *scene.level.world;
        MonstersManager& manager = *scene.manager;
        manager.waveSwitch = false;
        // The camp and its band stand on a flat run away from the dwarves.
        const std::vector<CampRun> campRuns = FindFlatCampRuns(kCampDistance);
        std::vector<vec2<int>> site;
        if (!campRuns.empty())
            site.push_back(campRuns.front()[1]);
        else
            site = FindCampSite(world.trackedCell.x + kCampDistance, world.width - 1);
        const vec2<int> camp = site.empty() ? colonybench::AlongDwarfRun(scene.runs, 0, 3) : site.front();
        if (Item* type = world.FindItemWithProperty(PROPERTY_GOBLINS_CAMP)) world.CreateEntity(type, camp);

        groups = {{"zombie", 100, 0},
                  {"skeleton", 50, 0},
                  {"goblin", 20, 0},
                  {"goblin_shaman", 1, 0},
                  {"vampire_guard", 3, 0}};
        int k = 0;
        for (Group& group : groups) {
            const std::string type = group.type;
            for (int i = 0; i < group.count; ++i, ++k) {
                vec2<int> cell;
                if (type == "goblin_shaman")
                    cell = camp;
                else if (type == "goblin")
                    cell = vec2<int>(camp.x - 2 + i % 5, camp.y);
                else
                    cell = colonybench::AlongDwarfRun(scene.runs, k % kDwarves, 2 + (k / kDwarves) % 6);
                if (manager.CreateCreature(HashStringBase<32>(group.type), &cell, 1)) ++group.made;
            }
        }
        EnemyManager::Instance()->SortTargets();
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        ms = monsterbench::MeanFrameMs(manager, kFrames, kFrame);
        left = manager.creatures.size();
    }
    std::string made;
    std::string missing;
    for (const Group& group : groups) {
        made += (made.empty() ? "" : ", ") + std::to_string(group.made) + " " + group.type;
        if (group.made < group.count) missing += std::string(missing.empty() ? "" : ", ") + group.type;
    }
    state.counters["ms"] = ms;
    state.counters["budget_ms"] = 1.0;
    state.counters["creatures"] = static_cast<double>(left);
    std::printf("undead and goblins step: %s, 50 dwarves, %.3f ms per frame over 6 s (budget 1 ms), %zu left\n",
                made.c_str(), ms, left);
    if (!missing.empty())
        std::printf("  not all made from the shipped creatures: %s (the figure leaves them out)\n", missing.c_str());
}
BENCHMARK(BM_UndeadAndGoblinsStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
