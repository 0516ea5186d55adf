// Polled path requests: a queue of requests, each making its own maker of a
// fixed kind on its first advance. The owner polls the front request every
// frame and takes over the result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;

class PathStruct {
public:
    PathStruct(const vec2<int>& start, const vec2<int>& goal);
    virtual ~PathStruct();
    PathStruct(const PathStruct&) = delete;
    PathStruct& operator=(const PathStruct&) = delete;

    // Expansions of the maker's search; 0 without a maker.
    virtual int GetIterations() const { return 0; }
    virtual bool IsSearching() const { return false; }
    virtual void SetGoal(const vec2<int>& cell, uint8_t flags);
    // One advance; found when the search ended with a path.
    virtual bool Calculate() = 0;

    vec2<int> start;
    vec2<int> goal;
    int32_t distanceSq = 0;
    uint8_t finished = 0;
    Ref<PathContainer> container;
};

// The maker a queued request makes for itself.
template <class T>
T* NewQueuedMaker(AI* owner, PathContainer* container) {
    return new T(owner, container);
}
template <>
inline PathWalk* NewQueuedMaker<PathWalk>(AI* owner, PathContainer* container) {
    return new PathWalk(owner, container, 5);
}
// A dwarf's search toward its work.
template <>
inline PathWorker* NewQueuedMaker<PathWorker>(AI* owner, PathContainer* container) {
    return new PathWorker(owner, container, 5.0f);
}

// Sets the owner's current maker and path; defined beside PathMan, so that
// this header needs no agent.
void AdoptPathSearch(AI* owner, PathMaker* maker, PathContainer* container, bool finished, bool found);
int PathIterationsPerStep();

template <class T>
class PathStructTyped : public PathStruct {
public:
    PathStructTyped(AI* owner_, const vec2<int>& start_, const vec2<int>& goal_)
        : PathStruct(start_, goal_), owner(owner_) {}

    int GetIterations() const override { return maker ? maker->iterationCount : 0; }
    bool IsSearching() const override { return maker && maker->IsSearching(); }
    bool Calculate() override {
        if (!maker) {
            maker = NewQueuedMaker<T>(owner, container.Get());
            AdoptPathSearch(owner, maker.Get(), nullptr, false, false);
        }
        bool done = finished != 0;
        const bool found = maker->Calculate(done, PathIterationsPerStep(), start);
        finished = done ? 1 : 0;
        if (done) AdoptPathSearch(owner, maker.Get(), container.Get(), true, found);
        return found;
    }

    Ref<T> maker;
    AI* owner = nullptr;
};

class PathMan : public ReferenceCount {
public:
    explicit PathMan(AI* owner_) : owner(owner_) {}
    ~PathMan() override;
    PathMan(const PathMan&) = delete;
    PathMan& operator=(const PathMan&) = delete;

    // Appended to the queue, which keeps it.
    PathStructTyped<PathMaker>* RequestPath(const vec2<int>& start, const vec2<int>& goal);
    // Around an existing walk, whose container becomes the request's own.
    PathStructTyped<PathWalk>* RequestWalk(PathWalk* walk, const vec2<int>& start);
    // Smallest distance first; equal ones keep their order.
    void SortByDistance();
    // Advances the front request; a finished one leaves the queue, handed
    // over when it found a path. done: the queue is empty or a path came.
    std::unique_ptr<PathStruct> PollFront(bool& done);
    // Advances every unfinished request once; true when all were finished
    // before this pass.
    bool RunAll();
    PathStruct* Front() const { return requests.empty() ? nullptr : requests.front(); }
    int TotalPoints() const;
    void Clear();

    AI* owner = nullptr;
    std::vector<PathStruct*> requests;
};
