/*
 * Queues path requests for one owner and advances their searches, either the front one alone or
 * all in one pass. The queue holds raw pointers that it owns: a successful poll hands its request
 * to the caller, a failed one is deleted, and clearing deletes the rest. Results reach the owner
 * through AdoptPathSearch, which a request calls when it makes its maker and again when its search
 * finishes.
 */
#include "creatures/PathMan.h"

#include <algorithm>

#include "creatures/AI.h"
#include "creatures/PathCalcContainer.h"
#include "data/Config.h"
#include "session/Messager.h"

PathStruct::PathStruct(const vec2<int>& start_, const vec2<int>& goal_)
    : start(start_), goal(goal_), distanceSq((start_ - goal_).LengthSquared()), container(new PathContainer) {}

PathStruct::~PathStruct() = default;

void PathStruct::SetGoal(const vec2<int>& cell, uint8_t flags) {
    // Only the container changes; distanceSq keeps its constructor value, so the sort order does
    // not follow.
    container->SetRequest(cell, flags);
}

void AdoptPathSearch(AI* owner, PathMaker* maker, PathContainer* container, bool finished, bool found) {
    if (!owner) return;
    owner->pathMaker = maker;
    // Until the search finishes the owner keeps its previous path, and container may be null.
    if (!finished) return;
    owner->path = container;
    if (!found) container->found = 0;
}

int PathIterationsPerStep() {
    return Config::Instance()->pathcalciterations;
}

PathMan::~PathMan() {
    Clear();
}

PathStructTyped<PathMaker>* PathMan::RequestPath(const vec2<int>& start, const vec2<int>& goal) {
    auto* request = new PathStructTyped<PathMaker>(owner, start, goal);
    request->SetGoal(goal, 1);
    requests.push_back(request);
    return request;
}

PathStructTyped<PathWalk>* PathMan::RequestWalk(PathWalk* walk, const vec2<int>& start) {
    auto* request = new PathStructTyped<PathWalk>(owner, start, vec2<int>());
    request->SetGoal(vec2<int>(), 1);
    // Presetting the maker stops Calculate from making its own; a null walk gets the default one,
    // with range 5, on the first advance.
    if (walk) {
        walk->container = request->container;
        request->maker = walk;
    }
    requests.push_back(request);
    return request;
}

void PathMan::SortByDistance() {
    std::stable_sort(requests.begin(), requests.end(),
                     [](const PathStruct* a, const PathStruct* b) { return a->distanceSq < b->distanceSq; });
}

std::unique_ptr<PathStruct> PathMan::PollFront(bool& done) {
    done = false;
    std::unique_ptr<PathStruct> result;
    if (!requests.empty()) {
        PathStruct* front = requests.front();
        const bool found = front->Calculate();
        if (front->finished) {
            requests.erase(requests.begin());
            // A failed request dies at the end of this block. With two queued, the first failing
            // returns null with done false; the second failing returns null with done true.
            std::unique_ptr<PathStruct> owned(front);
            if (found) {
                done = true;
                result = std::move(owned);
            }
        }
    }
    if (requests.empty()) done = true;
    return result;
}

bool PathMan::RunAll() {
    bool all = true;
    for (PathStruct* request : requests) {
        all = all && request->finished;
        if (request->finished) continue;
        request->Calculate();
        // Tested after the advance, so a search exactly at the limit continues. One closed here
        // stays queued, and later passes skip it.
        if (!request->finished && request->GetIterations() > PathCalcContainer::MAX_ITERATIONS) {
            request->finished = 1;
            if (owner && owner->path) owner->path->stopped = 1;
            Messager::Instance()->AddMessage(-1, "The maximum number of iterations in the search path.", 8);
        }
    }
    return all;
}

int PathMan::TotalPoints() const {
    int total = 0;
    for (const PathStruct* request : requests) total += request->container->pointCount;
    return total;
}

void PathMan::Clear() {
    // Pointers returned by the request methods or Front are invalid after this.
    for (PathStruct* request : requests) delete request;
    requests.clear();
}
