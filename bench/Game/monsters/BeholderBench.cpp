// Beholders hovering over the generated 500 x 500 level with the shipped
// data and 50 dwarves of the board on its flat surface: 30 awake beholders
// made by the factory over the dwarves' runs, each following a path of ten
// points along its run. The timed part is what keeps them afloat each frame:
// the ground scan and the skip along the path, for all 30, averaged over
// 10 s of game time of the registry's frames (which move them); the whole
// registry frame is printed beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ColonyScene.h"
#include "creatures/PathContainer.h"
#include "framework/core/Random.h"
#include "monsters/Beholder.h"

namespace {

constexpr int kBeholders = 30;
constexpr float kBeholderFrame = 1.0f / 60.0f;
constexpr int kBeholderFrames = 600;
constexpr double kBeholderBudgetMs = 0.1;

bool MakeBeholders(benchmark::State& state, monsterbench::ColonyScene& scene, std::vector<Beholder*>& out) {
    if (!scene.Make(state)) return false;
    scene.manager->waveSwitch = false;
    scene.ViewOnFirstDwarf();
    for (int k = 0; k < kBeholders; ++k) {
        const int dwarf = (k * 7) % monsterbench::kDwarves;
        vec2<int> cell = colonybench::AlongDwarfRun(scene.runs, dwarf, 3 + k % 5);
        cell.y -= 1;
        auto* made = dynamic_cast<Beholder*>(scene.manager->CreateCreature(HashStringBase<32>("beholder"), &cell, 0));
        if (!made) {
            state.SkipWithError("the factory makes no beholder of \"beholder\" from the shipped creatures");
            return false;
        }
        made->dormant = false;
        made->wakeTimer = 1.0e6f;
        made->SetJob(AIAction::None);
        made->SetState(AIAction::Walk);
        made->path->points.clear();
        for (int i = 0; i < 10; ++i) {
            const vec2<int> at = colonybench::AlongDwarfRun(scene.runs, dwarf, 3 + k % 5 + i);
            made->path->points.push_back(new PathPoint(at.x, at.y - 1));
        }
        made->path->index = 1;
        made->path->found = 1;
        out.push_back(made);
    }
    EnemyManager::Instance()->SortTargets();
    return true;
}

void BM_BeholdersHovering30(benchmark::State& state) {
    double hoverMs = 0.0;
    double frameMs = 0.0;
    int afloat = 0;
    for (auto _ : state) {
        SeedRandom(20261218);
        monsterbench::ColonyScene scene;
        std::vector<Beholder*> beholders;
        if (!MakeBeholders(state, scene, beholders)) return;
        MonstersManager& manager = *scene.manager;
        double hoverTotal = 0.0;
        int sink = 0;
        frameMs = monsterbench::MeanFrameMs(manager, kBeholderFrames, kBeholderFrame, [&] {
            const auto begin = monsterbench::Clock::now();
            for (Beholder* b : beholders) {
                sink += b->GroundDistance();
                b->UpdateTargetPoint();
            }
            hoverTotal += monsterbench::MsSince(begin);
        });
        hoverMs = hoverTotal / kBeholderFrames;
        afloat = 0;
        for (Beholder* b : beholders) {
            const int above = b->GroundDistance();
            afloat += above >= Beholder::HOVER_LOW - 5 && above <= Beholder::HOVER_HIGH + 5;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["ms"] = hoverMs;
    state.counters["budget_ms"] = kBeholderBudgetMs;
    state.counters["frame_ms"] = frameMs;
    std::printf(
        "beholders hovering: %d beholders, 50 dwarves, ground scan and path skip %.4f ms per frame over 10 s "
        "(budget %.1f ms); whole registry frame %.3f ms; %d of them in their hover band\n",
        kBeholders, hoverMs, kBeholderBudgetMs, frameMs, afloat);
}
BENCHMARK(BM_BeholdersHovering30)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
