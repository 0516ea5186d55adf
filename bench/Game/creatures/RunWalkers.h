// Walkers pacing the flat surface runs of a generated level, shared by the
// agent and creature step benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "ThreadClock.h"
#include "creatures/AI.h"
#include "creatures/PathContainer.h"

namespace runwalkers {

// An agent with a straight path to either end of its run.
template <class Agent>
class RunWalker : public Agent {
public:
    template <class... Args>
    explicit RunWalker(Args&&... args) : Agent(std::forward<Args>(args)...) {}

    void WalkTo(const vec2<int>& goal) {
        const int step = goal.x > this->cell.x ? 1 : -1;
        this->path->points.clear();
        for (int x = this->cell.x; x != goal.x + step; x += step) this->path->points.push_back(new PathPoint(x, goal.y));
        this->path->goal = goal;
        this->path->flags = 1;
        this->path->found = 1;
        this->path->index = 0;
        this->SetJob(AIAction::Walk);
        this->SetState(AIAction::Walk);
    }

    vec2<int> ends[2];
};

// Walkers spread over the runs first, then along each run.
inline const std::vector<vec2<int>>& RunOf(const std::vector<std::vector<vec2<int>>>& runs, int i) {
    return runs[static_cast<size_t>(i) % runs.size()];
}
inline vec2<int> StartOf(const std::vector<std::vector<vec2<int>>>& runs, int i) {
    const std::vector<vec2<int>>& run = RunOf(runs, i);
    return run[static_cast<size_t>(i / static_cast<int>(runs.size())) % run.size()];
}

// Stands the walker at its place on run i (RunOf, StartOf) with the run's
// two ends as its goals.
template <class Walker>
void PlaceOnRun(Walker& walker, const std::vector<std::vector<vec2<int>>>& runs, int i) {
    const std::vector<vec2<int>>& run = RunOf(runs, i);
    const vec2<int> at = StartOf(runs, i);
    walker.SetCell(at.x, at.y);
    walker.PlaceBox();
    walker.ends[0] = run.front();
    walker.ends[1] = run.back();
}

// Frames before timing, so the walkers stand on the ground.
template <class Walker>
void Settle(const std::vector<Ref<Walker>>& walkers, float frame) {
    for (int i = 0; i < 120; ++i)
        for (const Ref<Walker>& walker : walkers) walker->Update(frame);
}

struct Figures {
    double msPerFrame = 0.0;
    long long frames = 0;
    long long arrivals = 0;
};

// Sends every walker to its far end, times `frame` once per iteration, and
// between frames (untimed) turns each walker that stopped back.
template <class Walker, class Frame>
Figures TimeWalks(benchmark::State& state, const std::vector<Ref<Walker>>& walkers, Frame frame, double budgetMs) {
    for (const Ref<Walker>& walker : walkers) walker->WalkTo(walker->ends[1]);
    double total = 0.0;
    Figures figures;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        frame();
        total += ThreadSeconds() - begin;
        ++figures.frames;
        state.PauseTiming();
        for (const Ref<Walker>& walker : walkers)
            if (walker->GetState() == AIAction::Stopped || walker->GetState() == AIAction::None) {
                ++figures.arrivals;
                walker->WalkTo(walker->ends[walker->cell.x >= walker->ends[1].x ? 0 : 1]);
            }
        state.ResumeTiming();
    }
    figures.msPerFrame = total * 1e3 / static_cast<double>(figures.frames > 0 ? figures.frames : 1);
    state.counters["ms_per_frame"] = figures.msPerFrame;
    state.counters["budget_ms_per_frame"] = budgetMs;
    state.counters["arrivals"] = static_cast<double>(figures.arrivals);
    return figures;
}

}  // namespace runwalkers
