// The path searches of the flyers: FlyPath, the plain search with diagonal
// steps dearer, and PathFlyFree, a hop without goal towards a direction
// drawn once, inside a radius around the flyer and, when set, around a
// centre.
#pragma once

#include <cstdint>

#include "creatures/PathMaker.h"

class FlyPath : public PathMaker {
public:
    FlyPath(AI* owner, PathContainer* container);
    int StepCost(PathPoint* from, PathPoint* to) override;
};

class PathFlyFree : public PathMaker {
public:
    // centreRadius is read only with a centre (not (0, 0)); spare is kept.
    PathFlyFree(AI* owner, PathContainer* container, int32_t centreRadius, int32_t spare, int32_t nearRadius,
                int32_t centreX, int32_t centreY);

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* PickFallback() override;

    int32_t spare = 0;
    int32_t nearRadius = 0;
    vec2<int> centre;
    // Degrees.
    float preferredAngle = 0.0f;
    int32_t centreRadius = 0;
};
