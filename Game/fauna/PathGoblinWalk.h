// A walk of a few columns in one direction, searched with the monsters'
// step costs: no goal cell, so the search ends at the node farthest along
// the walk that it reached. Goblins tour their camp with it.
#pragma once

#include <cstdint>

#include "creatures/PathMakers.h"

class PathGoblinWalk : public PathMonster {
public:
    // distance: columns, its sign the direction (positive right).
    PathGoblinWalk(AI* owner, PathContainer* container, int32_t distance);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t walkDistance = 0;
};
