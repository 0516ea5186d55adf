// The flyers' searches of the benchmarks stepped as the flyers' own steps
// step them: once a frame each, in the registry's order, under the shared
// frame quota and over the grid the monsters' step opens, until every
// search has answered; with their expansions against the path budget (a
// search not done after PathCalcContainer::MAX_ITERATIONS is stopped).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../monsters/ColonyScene.h"
#include "creatures/PathCalcContainer.h"
#include "creatures/PathMaker.h"
#include "creatures/TargetSearchGrid.h"

namespace faunabench {

struct SearchesRun {
    // Of the frames with a search still running: the time of the searching.
    monsterbench::FrameTimes times;
    int frames = 0;
    int unanswered = 0;
    double meanExpansions = 0.0;
    int32_t mostExpansions = 0;
};

// The searches of the flyers are those asked just before, one each, in the
// flyers' order; at most maxFrames frames are stepped.
template <class Flyer>
SearchesRun StepSearches(const World* world, const std::vector<Ref<Creature>>& creatures,
                         const std::vector<Flyer*>& flyers, const std::vector<Ref<PathMaker>>& searches,
                         int maxFrames) {
    SearchesRun run;
    double total = 0.0;
    for (int frame = 0; frame < maxFrames; ++frame) {
        bool pending = false;
        for (Flyer* flyer : flyers) pending = pending || flyer->HasPendingRequests();
        if (!pending) break;
        const auto begin = monsterbench::Clock::now();
        PathMaker::StartFrame();
        {
            const TargetSearchGrid::Steps steps(world, creatures);
            for (Flyer* flyer : flyers) flyer->ProcessRequests();
        }
        const double ms = monsterbench::MsSince(begin);
        total += ms;
        run.times.worstMs = std::max(run.times.worstMs, ms);
        ++run.frames;
    }
    run.times.meanMs = run.frames > 0 ? total / run.frames : 0.0;
    long long expansions = 0;
    for (Flyer* flyer : flyers) run.unanswered += flyer->HasPendingRequests() ? 1 : 0;
    for (const Ref<PathMaker>& search : searches) {
        run.mostExpansions = std::max(run.mostExpansions, search->iterationCount);
        expansions += search->iterationCount;
    }
    run.meanExpansions = searches.empty() ? 0.0 : static_cast<double>(expansions) / searches.size();
    return run;
}

}  // namespace faunabench
