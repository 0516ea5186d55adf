// The agent step: 50 dwarf-sized and 300 monster-sized agents walking their
// paths back and forth over the nine floors of a 600 × 91 level, one frame
// of 1/60 s per iteration. Printed: the time per frame beside its budget
// (0.7 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "creatures/AI.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "world/Water.h"
#include "world/World.h"

namespace {

constexpr int kWidth = 600;
constexpr int kFloors = 9;
constexpr int kFloorGap = 10;
constexpr float kFrame = 1.0f / 60.0f;

struct Level {
    Level() {
        world = new World();
        world->blockSize = 32;
        BlockType* rock = new BlockType();
        rock->index = 0;
        rock->name = HashStringBase<32>("rock");
        world->blockTypes.push_back(rock);
        world->InitGrid(kWidth, kFloors * kFloorGap + 1);
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < kWidth; ++x) {
                WorldCell& cell = *world->CellAt(x, y);
                cell.flags = 0;
                if (y % kFloorGap == kFloorGap - 1 || x == 0 || x == kWidth - 1) cell.fg = 0;
            }
        previous = CurrentWorld;
        CurrentWorld = world.Get();
        new Water();
        Config* config = Config::Instance();
        config->pathcalciterations = 200;
        config->pathcalccount = 10;
    }
    ~Level() {
        Water::ClearInstance();
        Config::ClearInstance();
        CurrentWorld = previous;
    }
    Ref<World> world;
    World* previous = nullptr;
};

class Walker : public AI {
public:
    Walker(World* w, int boxWidth, int boxHeight) : AI(w, "walker") {
        health = maxHealth = 10.0f;
        walkSpeed = 80;
        climbSpeed = ladderClimbSpeed = 60;
        width = boxWidth;
        height = boxHeight;
        fallHeight = 3;
        box.SetSize(static_cast<float>(boxWidth), 0.65f * static_cast<float>(boxHeight));
    }

    // Walks to the cell span cells away along its row, then back.
    void WalkTo(int toX) {
        const vec2<int> from = cell;
        const int step = toX > from.x ? 1 : -1;
        path->points.clear();
        for (int x = from.x; x != toX + step; x += step) path->points.push_back(new PathPoint(x, from.y));
        path->goal = vec2<int>(toX, from.y);
        path->flags = 1;
        path->found = 1;
        path->index = 0;
        SetJob(AIAction::Walk);
        SetState(AIAction::Walk);
    }

    int homeX = 0;
    int span = 0;
};

void BM_AgentStep50Dwarves300Monsters(benchmark::State& state) {
    Level level;
    std::vector<Ref<Walker>> agents;
    for (int i = 0; i < 350; ++i) {
        const bool dwarf = i < 50;
        Ref<Walker> agent(dwarf ? new Walker(level.world.Get(), 20, 46) : new Walker(level.world.Get(), 26, 40));
        const int floor = i % kFloors;
        agent->homeX = 20 + (i * 37) % (kWidth - 80);
        agent->span = 10 + i % 30;
        agent->SetCell(agent->homeX, floor * kFloorGap + kFloorGap - 2);
        agent->PlaceBox();
        agents.push_back(agent);
    }
    // Settle on the floors before timing.
    for (int frame = 0; frame < 120; ++frame)
        for (const Ref<Walker>& agent : agents) agent->Update(kFrame);
    for (const Ref<Walker>& agent : agents) agent->WalkTo(agent->homeX + agent->span);
    double total = 0.0;
    long long frames = 0;
    long long arrivals = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (const Ref<Walker>& agent : agents) agent->Update(kFrame);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++frames;
        state.PauseTiming();
        for (const Ref<Walker>& agent : agents)
            if (agent->GetState() == AIAction::Stopped) {
                ++arrivals;
                agent->WalkTo(agent->cell.x > agent->homeX ? agent->homeX : agent->homeX + agent->span);
            }
        state.ResumeTiming();
    }
    const double perFrame = total / static_cast<double>(frames > 0 ? frames : 1);
    std::printf("agent step: 50 dwarf-sized and 300 monster-sized agents, %.3f ms per frame (budget 0.7 ms); "
                "%lld arrivals in %lld frames\n",
                perFrame * 1e3, arrivals, frames);
    state.counters["ms_per_frame"] = perFrame * 1e3;
    state.counters["budget_ms"] = 0.7;
    state.counters["arrivals"] = static_cast<double>(arrivals);
}
BENCHMARK(BM_AgentStep50Dwarves300Monsters)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
