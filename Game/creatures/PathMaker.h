// The budgeted path search of one agent. For now what the agent asks of
// it: the node for a move into a cell and one step of the search; the
// search itself comes with the path finder.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathContainer.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;
class World;

class PathMaker : public ReferenceCount {
public:
    PathMaker(AI* owner_, PathContainer* container_);
    ~PathMaker() override = default;

    // The node for a move into the cell, made once per cell.
    PathPoint* GetNode(const vec2<int>& cell, int key, PathPoint* parent);
    // Ends at once without a path until the search exists.
    virtual bool Calculate(bool& finished, int iterations, const vec2<int>& start);

    AI* owner = nullptr;
    World* world = nullptr;
    Ref<PathContainer> container;
    int32_t iterationCount = 0;
    std::vector<PathPoint*> openList;
    std::vector<Ref<PathPoint>> nodes;
};
