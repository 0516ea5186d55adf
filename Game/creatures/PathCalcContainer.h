// Path requests of one requester: each is advanced by one budgeted search
// step per frame, and when its search ends a callback hands over the result.
// Nothing waits for a search.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/Delegates.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/iqArray.h"
#include "framework/core/vec2.h"

class PathContainer;
class PathMaker;

// The pack the result callback is invoked with: found, the maker and the
// computed containers. A callback may take only the leading values.
using PathResultArguments = Arguments3<bool, PathMaker*, iqArray<Ref<PathContainer>>>;

class PathInstance : public ReferenceCount {
public:
    PathInstance();
    ~PathInstance() override;

    // Binds method of object as the result (or cancel) callback.
    template <class T, class Method>
    void SetResultCallback(T* object, Method method) {
        resultCallback.Reset(new Container<T, Method>(object, method));
        resultObject = object;
    }
    template <class T, class Method>
    void SetCancelCallback(T* object, Method method) {
        cancelCallback.Reset(new Container<T, Method>(object, method));
        cancelObject = object;
    }

    Ref<PathMaker> maker;
    OwnedPtr<IContainer> resultCallback;
    const void* resultObject = nullptr;
    OwnedPtr<IContainer> cancelCallback;
    const void* cancelObject = nullptr;
    std::vector<Ref<PathContainer>> results;
    uint8_t finished = 0;
    // Kept by DropUnkeptRequests.
    uint8_t keep = 0;
};

class PathCalcContainer {
public:
    // A search that has not ended after this many expansions is stopped.
    static constexpr int MAX_ITERATIONS = 6000;

    PathCalcContainer() = default;
    // Releases every request without a callback.
    virtual ~PathCalcContainer();
    PathCalcContainer(const PathCalcContainer&) = delete;
    PathCalcContainer& operator=(const PathCalcContainer&) = delete;

    // Null for a null maker. The caller binds the callbacks on the result.
    PathInstance* AddRequest(PathMaker* maker, const vec2<int>& start, const vec2<int>& goal, uint8_t flags);
    // A search without a goal cell, ended through the maker's fallback.
    PathInstance* AddPath(PathMaker* maker, const vec2<int>& start);
    // An unfinished request's result callback is bound to the object.
    bool IsPathPending(const void* object) const;
    // Advances the requests once; called once per frame by the requester.
    void ProcessRequests();
    void CancelRequest(PathInstance* instance);
    // Cancels every request in the list (all unfinished ones).
    void PurgeFinished();
    // Removes every request without the keep mark, finished or not, and
    // calls none of their callbacks.
    void DropUnkeptRequests();
    bool AllFinished() const;
    bool HasPendingRequests() const { return !requests.empty(); }

    std::vector<Ref<PathInstance>> requests;
    int32_t limit = 10;

private:
    // Invokes the cancel callback of the request at i and removes it, the
    // last request moving into its place.
    void CancelAt(size_t i);
};
