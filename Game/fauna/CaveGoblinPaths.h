// The cave goblins' searches: a walk that stays within reach of home (and
// on the farm's fence cells for a fenced goblin), a patrol that drifts to
// the far edge of ten cells, and an exploring search for a fresh rock face
// in one horizontal direction, away from home.
#pragma once

#include <cstdint>

#include "creatures/PathMakers.h"
#include "framework/core/vec2.h"

class PathCaveGoblin : public PathMonster {
public:
    // A centre of (0, 0) switches the home radius off.
    PathCaveGoblin(AI* owner, PathContainer* container, const vec2<int>& centre, int radius);

    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    vec2<int> centre;
    int32_t radiusSq = 0;
};

class PathCaveGoblinPatrol : public PathCaveGoblin {
public:
    static constexpr int32_t PATROL_RANGE_SQ = 100;

    PathCaveGoblinPatrol(AI* owner, PathContainer* container, const vec2<int>& centre, int radius);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t patrolRangeSq = PATROL_RANGE_SQ;
};

class PathCaveGoblinDig : public PathCaveGoblinPatrol {
public:
    PathCaveGoblinDig(AI* owner, PathContainer* container, const vec2<int>& centre, int radius, int direction);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t direction = 1;
};
