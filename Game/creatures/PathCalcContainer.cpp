/*
 * Runs a list of path searches a little at a time. AddRequest writes start, goal and flags into
 * the maker's container and queues the maker; ProcessRequests then calls Calculate on it until the
 * search ends, delivers the container through the result callback and takes the request out.
 * Leaving goes through CancelAt, which fires the cancel callback too, so a delivered request fires
 * both. Callbacks may change the list, so code that runs them holds its request by reference.
 */
#include "creatures/PathCalcContainer.h"

#include <algorithm>

#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/Config.h"
#include "session/Messager.h"

PathInstance::PathInstance() = default;
PathInstance::~PathInstance() = default;

PathCalcContainer::~PathCalcContainer() = default;

PathInstance* PathCalcContainer::AddRequest(PathMaker* maker, const vec2<int>& start, const vec2<int>& goal,
                                            uint8_t flags) {
    if (!maker) return nullptr;
    Ref<PathInstance> instance(new PathInstance);
    instance->maker = maker;
    if (PathContainer* c = maker->container.Get()) {
        // SetRequest empties the container's goals, so a caller with several goal cells has to
        // fill them in after this call.
        c->SetRequest(goal, flags);
        c->start = start;
    }
    requests.push_back(instance);
    return instance.Get();
}

PathInstance* PathCalcContainer::AddPath(PathMaker* maker, const vec2<int>& start) {
    return AddRequest(maker, start, vec2<int>(), 1);
}

bool PathCalcContainer::IsPathPending(const void* object) const {
    if (!object) return false;
    for (const Ref<PathInstance>& r : requests)
        if (!r->finished && r->resultCallback.IsValid() && r->resultObject == object) return true;
    return false;
}

void PathCalcContainer::CancelAt(size_t i) {
    // Held while its callback runs: the callback may change the list.
    Ref<PathInstance> request = requests[i];
    // Removing A from [A, B, C] leaves [C, B], so positions are not stable across a removal. The
    // last entry is simply popped, which avoids moving it onto itself. The callback then sees a
    // list without this request.
    if (i != requests.size() - 1) requests[i] = std::move(requests.back());
    requests.pop_back();
    request->cancelCallback.Fire();
}

void PathCalcContainer::CancelRequest(PathInstance* instance) {
    const auto it = std::find(requests.begin(), requests.end(), instance);
    if (it != requests.end()) CancelAt(static_cast<size_t>(it - requests.begin()));
}

// The loop tests the list again after each callback, so requests that a callback adds are
// cancelled as well.
void PathCalcContainer::PurgeFinished() {
    while (!requests.empty()) CancelAt(0);
}

void PathCalcContainer::DropUnkeptRequests() {
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [](const Ref<PathInstance>& r) { return !r || !r->keep; }),
                   requests.end());
}

bool PathCalcContainer::AllFinished() const {
    for (const Ref<PathInstance>& r : requests)
        if (!r->finished) return false;
    return true;
}

void PathCalcContainer::ProcessRequests() {
    int done = 0;
    const int iterations = Config::Instance()->pathcalciterations;
    for (size_t i = 0; i < requests.size();) {
        if (done > limit) break;
        Ref<PathInstance> request = requests[i];
        PathMaker* maker = request->maker.Get();
        // A request that cannot be searched stays in the list and does not count towards done.
        if (!maker || !maker->container) {
            ++i;
            continue;
        }
        bool finished = false;
        const bool found = maker->Calculate(finished, iterations, maker->container->start);
        ++done;
        if (!finished) {
            // Up to the cap the search keeps its open list and resumes at the next call. Past it,
            // the fallback path is delivered with found still false.
            if (maker->iterationCount <= MAX_ITERATIONS) {
                ++i;
                continue;
            }
            maker->FailWithFallback();
            maker->container->stopped = 1;
            Messager::Instance()->AddMessage(-1, "The maximum number of iterations in the search path.", 8);
        }
        request->results.push_back(maker->container);
        // Set before the callback runs, so that IsPathPending, asked from inside it, no longer
        // reports this request.
        request->finished = 1;
        if (request->resultCallback.IsValid()) {
            PathResultArguments pack(found, maker, iqArray<Ref<PathContainer>>(request->results.begin(),
                                                                                request->results.end()));
            request->resultCallback->Invoke(&pack);
        }
        // The finished request leaves by identity: its callback may have
        // cancelled others and moved it, or removed it already. Position i
        // then holds a request not yet advanced.
        const auto it = std::find(requests.begin(), requests.end(), request);
        if (it != requests.end()) CancelAt(static_cast<size_t>(it - requests.begin()));
    }
}
