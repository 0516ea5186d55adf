// The sheep's walks: along its direction until the ground ends (a plain
// walk), and along a strip of grass to its last grass cell. Both keep a
// fenced sheep on its farm through the base passability.
#pragma once

#include <cstdint>

#include "creatures/PathMaker.h"

class World;

// The ground under the cell (the cell below it) shows grass.
bool IsGrassBelow(const World& world, int x, int y);

// A walk without a goal: every move stays in its column or goes the walk
// direction; it ends at the standable node it reached at the highest cost.
class PathSheepWalk : public PathMaker {
public:
    // direction: -1 left, +1 right, 0 no sideways move.
    PathSheepWalk(AI* owner, PathContainer* container, int32_t direction);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* PickFallback() override;

    int32_t direction = 1;
};

// The same walk, ending at the last grass cell before a standable node
// without grass under it.
class PathSheepWalkOnGrass : public PathSheepWalk {
public:
    PathSheepWalkOnGrass(AI* owner, PathContainer* container, int32_t direction);

    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
};
