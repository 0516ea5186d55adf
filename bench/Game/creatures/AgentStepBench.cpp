// The agent step: 50 dwarf-sized and 300 monster-sized agents walking their
// paths back and forth along the flat surface runs of the generated
// 500 × 500 level (world/GeneratedLevel.h), one frame of 1/60 s per
// iteration. Printed: the time per frame beside its budget (0.7 ms).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <vector>

#include "creatures/AI.h"
#include "creatures/PathContainer.h"
#include "world/GeneratedLevel.h"

namespace {

// The time this thread ran: the machine is shared, and wall time would count
// the other programs' turns.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kAgents = 350;
constexpr int kDwarfSized = 50;
constexpr float kFrame = 1.0f / 60.0f;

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

    // Walks along its run to the other end.
    void WalkTo(const vec2<int>& goal) {
        const int step = goal.x > cell.x ? 1 : -1;
        path->points.clear();
        for (int x = cell.x; x != goal.x + step; x += step) path->points.push_back(new PathPoint(x, goal.y));
        path->goal = goal;
        path->flags = 1;
        path->found = 1;
        path->index = 0;
        SetJob(AIAction::Walk);
        SetState(AIAction::Walk);
    }

    vec2<int> ends[2];
};

void BM_AgentStep50Dwarves300Monsters(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    if (!level.Generate()) {
        state.SkipWithError(level.error.c_str());
        return;
    }
    std::vector<std::vector<vec2<int>>> runs;
    level.world->FindFlatSurfaceRuns(-1, 8, runs);
    if (runs.empty()) {
        state.SkipWithError("the level has no flat surface runs");
        return;
    }
    std::vector<Ref<Walker>> agents;
    for (int i = 0; i < kAgents; ++i) {
        const bool dwarf = i < kDwarfSized;
        Ref<Walker> agent(dwarf ? new Walker(level.world.Get(), 20, 46) : new Walker(level.world.Get(), 26, 40));
        const std::vector<vec2<int>>& run = runs[static_cast<size_t>(i) % runs.size()];
        const vec2<int> at = run[static_cast<size_t>(i / static_cast<int>(runs.size())) % run.size()];
        agent->SetCell(at.x, at.y);
        agent->PlaceBox();
        agent->ends[0] = run.front();
        agent->ends[1] = run.back();
        agents.push_back(agent);
    }
    // Settle on the ground before timing.
    for (int frame = 0; frame < 120; ++frame)
        for (const Ref<Walker>& agent : agents) agent->Update(kFrame);
    for (const Ref<Walker>& agent : agents) agent->WalkTo(agent->ends[1]);
    double total = 0.0;
    long long frames = 0;
    long long arrivals = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        for (const Ref<Walker>& agent : agents) agent->Update(kFrame);
        total += ThreadSeconds() - begin;
        ++frames;
        state.PauseTiming();
        for (const Ref<Walker>& agent : agents)
            if (agent->GetState() == AIAction::Stopped || agent->GetState() == AIAction::None) {
                ++arrivals;
                agent->WalkTo(agent->ends[agent->cell.x >= agent->ends[1].x ? 0 : 1]);
            }
        state.ResumeTiming();
    }
    const double perFrame = total / static_cast<double>(frames > 0 ? frames : 1);
    std::printf("agent step on the generated level: 50 dwarf-sized and 300 monster-sized agents, %.3f ms per "
                "frame (budget 0.7 ms); %lld arrivals in %lld frames\n",
                perFrame * 1e3, arrivals, frames);
    state.counters["ms_per_frame"] = perFrame * 1e3;
    state.counters["budget_ms"] = 0.7;
    state.counters["arrivals"] = static_cast<double>(arrivals);
}
BENCHMARK(BM_AgentStep50Dwarves300Monsters)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
