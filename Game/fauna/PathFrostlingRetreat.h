// A search for a shooting place: the cell nearest to the searcher (by cost)
// that keeps between 2 and r cells from the target with a free line of fire
// to it. Cells where a dwarf stands cost more.
#pragma once

#include <cstdint>

#include "creatures/IEnemyBase.h"
#include "creatures/PathMaker.h"

class PathFrostlingRetreat : public PathMaker {
public:
    // spare is not read; distance is r, the farthest the place may lie.
    PathFrostlingRetreat(AI* owner, PathContainer* container, IEnemyBase* target, int32_t spare, int32_t distance);
    ~PathFrostlingRetreat() override;

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* PickFallback() override;

    Ref<IEnemyBase> target;
    int32_t minDistanceSq = 4;
    int32_t maxDistanceSq = 0;
};
