// The kinds of path search of the creature core: each changes what a step
// costs, where the search heads, what counts as arrival, where it may not go
// or which node it ends at without a goal.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathMaker.h"

// Walks a few cells in one direction: no goal cell; the walk ends at the
// standable node nearest the world's edge on its side.
class PathWalk : public PathMaker {
public:
    // range: cells, its sign the direction (positive right).
    PathWalk(AI* owner, PathContainer* container, int32_t range);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t walkRange = 0;
};

// Monsters: one node per cell, and a detour is preferred to any door or
// blocked cell the player built.
class PathMonster : public PathMaker {
public:
    PathMonster(AI* owner, PathContainer* container);

    int StepCost(PathPoint* from, PathPoint* to) override;
};

// A grazing animal looks for grass within 20 cells.
class PathSheepGoGrass : public PathMaker {
public:
    PathSheepGoGrass(AI* owner, PathContainer* container);

    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
};
