// The pending path requests of one requester. For now what the agent asks
// of it each frame; the requests come with the path search.
#pragma once

class PathCalcContainer {
public:
    PathCalcContainer() = default;
    virtual ~PathCalcContainer() = default;
    PathCalcContainer(const PathCalcContainer&) = delete;
    PathCalcContainer& operator=(const PathCalcContainer&) = delete;

    // Advances each pending request by one budgeted step.
    void ProcessRequests() {}
    bool HasPendingRequests() const { return false; }
};
