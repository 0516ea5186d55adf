// The goblin raid on the generated 500 × 500 level with the shipped data and
// 50 dwarves of the board on its flat surface runs:
// - BM_GoblinRaidStep: 20 goblins made by the factory beside the dwarves,
//   the raid attacking and counting its defenders every frame, stepped with
//   the registry's frame (`MonstersManager::Update`, which runs the goblins
//   and the raid); printed: the mean frame over 6 s of game time (frame_ms,
//   budget 1 ms) and the defenders count alone on the last frame's state
//   (count_us).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "framework/core/Random.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"

namespace {

constexpr int kRaidDwarves = monsterbench::kDwarves;
constexpr int kGoblins = 20;
constexpr float kRaidFrame = 1.0f / 60.0f;
constexpr int kRaidFrames = 360;

// The colony by day with 20 goblins of the raid beside the dwarves and the
// raid's camp along the first dwarf's run.
class RaidScene : public monsterbench::ColonyScene {
public:
    bool Make(benchmark::State& state) {
        const auto clanLevel = [] {
            SeedRandom(21);
            CharLevels::Instance()->level = 20;
        };
        if (!ColonyScene::Make(state, monsterbench::kHeaderDifficulty, clanLevel)) return false;
        World& world = *level.world;
        world.dayPhase = 0;
        world.phaseTimer = 10.0f;
        GoblinCommander* raid = GoblinCommander::Instance();
        for (int k = 0; k < kGoblins; ++k) {
            const vec2<int> cell = colonybench::AlongDwarfRun(runs, (k * 5) % kRaidDwarves, 3);
            auto* goblin = dynamic_cast<Goblin*>(manager->CreateCreature(HashStringBase<32>("goblin"), &cell, 0));
            if (!goblin) {
                state.SkipWithError("the factory makes no \"goblin\" from the shipped creatures");
                return false;
            }
            raid->goblins.push_back(Ref<Goblin>(goblin));
        }
        raid->campCell = colonybench::AlongDwarfRun(runs, 0, 10);
        EnemyManager::Instance()->SortTargets();
        return true;
    }
    ~RaidScene() { GoblinCommander::ClearInstance(); }
};

void BM_GoblinRaidStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double frameMs = 0.0, countUs = 0.0;
    int defenders = 0;
    size_t band = 0;
    for (auto _ : state) {
        RaidScene scene;
        if (!scene.Make(state)) return;
        GoblinCommander* raid = GoblinCommander::Instance();
        raid->raidState = GoblinCommander::Attack;
        raid->raidTimer = 1.0e6f;
        const Clock::time_point begin = Clock::now();
        for (int frame = 0; frame < kRaidFrames; ++frame) {
            // The count runs every frame instead of every 5 s.
            raid->recheckTimer = 0.0f;
            if (raid->raidState == GoblinCommander::Hold) raid->raidState = GoblinCommander::Attack;
            scene.manager->Update(kRaidFrame);
        }
        frameMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count() / kRaidFrames;
        const Clock::time_point countBegin = Clock::now();
        for (int k = 0; k < 100; ++k) defenders = raid->CountDefenders();
        countUs = std::chrono::duration<double, std::micro>(Clock::now() - countBegin).count() / 100.0;
        band = raid->goblins.size();
    }
    state.counters["frame_ms"] = frameMs;
    state.counters["budget_frame_ms"] = 1.0;
    state.counters["count_us"] = countUs;
    std::printf(
        "goblin raid: %d goblins among 50 dwarves, %.3f ms per registry frame over 6 s with the defenders counted "
        "every frame (budget 1 ms); the count alone %.1f us (%d defenders, %zu goblins left)\n",
        kGoblins, frameMs, countUs, defenders, band);
}
BENCHMARK(BM_GoblinRaidStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
