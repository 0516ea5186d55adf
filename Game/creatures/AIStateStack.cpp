/*
 * Saves and puts back the owner's job and state through two vectors used in step, while paths
 * holds walks for the owner to resume.
 */
#include "creatures/AIStateStack.h"

#include "creatures/AI.h"

void AIStateStack::Store() {
    jobs.push_back(owner->GetJob());
    states.push_back(owner->GetState());
}

void AIStateStack::Restore() {
    if (jobs.empty() || states.empty()) return;
    owner->SetJob(jobs.back());
    owner->SetState(states.back());
    jobs.pop_back();
    states.pop_back();
}

void AIStateStack::RestorePath() {
    if (paths.empty()) return;
    // An existing container is refilled in place, so its other holders see the restored walk.
    if (!owner->path) owner->path = new PathContainer;
    PathContainer& path = *owner->path;
    const PathContainer& top = paths.back();
    path.index = top.index;
    path.goal = top.goal;
    path.start = top.start;
    path.found = top.found;
    path.flags = top.flags;
    path.pointCount = top.pointCount;
    path.points = top.points;
    paths.pop_back();
}
