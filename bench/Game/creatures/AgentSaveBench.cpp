// The agent sections of 350 creatures (50 dwarf-sized, 300 monster-sized),
// each with a 100-point path, a short movement history and one slot
// decoration of each kind, written to and read from one memory buffer.
// The whole creature record must stay under 5 ms each way; the agent
// section is printed beside that budget.
#include <benchmark/benchmark.h>

#include <vector>

#include "creatures/AI.h"
#include "creatures/PathContainer.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

// Load reads the sections back to back from one buffer, so it has to build exactly as many agents
// as Save wrote.
constexpr int kAgents = 350;

std::vector<Ref<AI>> MakeAgents() {
    std::vector<Ref<AI>> agents;
    for (int i = 0; i < kAgents; ++i) {
        Ref<AI> agent(new AI(nullptr, i < 50 ? "worker" : "skeleton"));
        // The x values run from 10 to 109 while y cycles through 40 to 46, so p = 8 gives the
        // point (18, 41).
        for (int p = 0; p < 100; ++p) agent->path->points.push_back(new PathPoint(10 + p, 40 + (p % 7)));
        agent->history = {{1, 2}, {2, 2}, {3, 2}, {4, 3}};
        for (std::vector<AISlotRecord>& list : agent->animationSlots) {
            AISlotRecord record;
            record.name.AssignString("decoration");
            list.push_back(record);
        }
        agents.push_back(agent);
    }
    return agents;
}

void BM_AgentSections350Save(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const std::vector<Ref<AI>> agents = MakeAgents();
    size_t bytes = 0;
    for (auto _ : state) {
        engMemoryFile out;
        // The file is new in each iteration, so setting aside its 2 << 20 = 2,097,152 units counts
        // towards the save time.
        out.Reserve(2 << 20);
        for (const Ref<AI>& agent : agents) agent->Save(out);
        bytes = out.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["budget_ms"] = 5.0;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AgentSections350Save)->Unit(benchmark::kMillisecond);

void BM_AgentSections350Load(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    engMemoryFile out;
    // The agents live only as long as this loop; afterwards the text in the buffer is all that is
    // left of them.
    for (const Ref<AI>& agent : MakeAgents()) agent->Save(out);
    const std::string bytes = out.Bytes();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Ref<AI>> fresh;
        for (int i = 0; i < kAgents; ++i) {
            Ref<AI> agent(new AI(nullptr, "skeleton"));
            // Each list gets the same single named record as in MakeAgents, so the reading agent
            // has the slots that the written one had.
            for (std::vector<AISlotRecord>& list : agent->animationSlots) {
                AISlotRecord record;
                record.name.AssignString("decoration");
                list.push_back(record);
            }
            fresh.push_back(agent);
        }
        // A new file for each iteration makes every pass read the same bytes from their beginning.
        engMemoryFile in(bytes);
        state.ResumeTiming();
        bool ok = true;
        // Load stands before && so that it runs even after an earlier failure; the other way
        // round, the rest of the sections would be skipped and the time would come out too short.
        for (const Ref<AI>& agent : fresh) ok = agent->Load(in) && ok;
        if (!ok) state.SkipWithError("a section failed to load");
        // Releasing 350 agents is kept out of the load time, and the timer runs again before the
        // iteration ends.
        state.PauseTiming();
        fresh.clear();
        state.ResumeTiming();
    }
    state.counters["budget_ms"] = 5.0;
}
BENCHMARK(BM_AgentSections350Load)->Unit(benchmark::kMillisecond);

}  // namespace
