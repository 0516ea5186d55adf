// The agent step: 50 dwarf-sized and 300 monster-sized agents walking their
// paths back and forth along the flat surface runs of the generated
// 500 × 500 level (world/GeneratedLevel.h), one frame of 1/60 s per
// iteration. Printed: the time per frame beside its budget (0.7 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "RunWalkers.h"
#include "creatures/AI.h"
#include "world/GeneratedLevel.h"

namespace {

constexpr int kAgents = 350;
constexpr int kDwarfSized = 50;
// The step is fixed, so an agent covers the same ground per iteration however long the frame
// really took.
constexpr float kFrame = 1.0f / 60.0f;

class Walker : public runwalkers::RunWalker<AI> {
public:
    // Only the box size differs between the two kinds of agent; speeds, health and fall height are
    // shared, so both do the same sort of walking.
    Walker(World* w, int boxWidth, int boxHeight) : RunWalker<AI>(w, "walker") {
        health = maxHealth = 10.0f;
        walkSpeed = 80;
        climbSpeed = ladderClimbSpeed = 60;
        width = boxWidth;
        height = boxHeight;
        fallHeight = 3;
        // The box is lower than the agent: a height of 46 gives 29.9 and a height of 40 gives 26.
        box.SetSize(static_cast<float>(boxWidth), 0.65f * static_cast<float>(boxHeight));
    }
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
    // Declared after the level, so these references are dropped before the world that the agents
    // were built with.
    std::vector<Ref<Walker>> agents;
    for (int i = 0; i < kAgents; ++i) {
        const bool dwarf = i < kDwarfSized;
        Ref<Walker> agent(dwarf ? new Walker(level.world.Get(), 20, 46) : new Walker(level.world.Get(), 26, 40));
        runwalkers::PlaceOnRun(*agent, runs, i);
        agents.push_back(agent);
    }
    // This comes before TimeWalks, so the settling frames stay out of the measured ones.
    runwalkers::Settle(agents, kFrame);
    // TimeWalks is handed the state and the work of one frame, which is why there is no loop over
    // the state here.
    const runwalkers::Figures figures = runwalkers::TimeWalks(
        state, agents, [&] { for (const Ref<Walker>& agent : agents) agent->Update(kFrame); }, 0.7);
    std::printf("agent step on the generated level: 50 dwarf-sized and 300 monster-sized agents, %.3f ms per "
                "frame (budget 0.7 ms); %lld arrivals in %lld frames\n",
                figures.msPerFrame, figures.arrivals, figures.frames);
}
// 1200 iterations of 1/60 s make 20 s of game time.
BENCHMARK(BM_AgentStep50Dwarves300Monsters)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
