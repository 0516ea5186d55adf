// The imp's flight out of a cell: the nearest cell, driest first, that no
// creature of the same kinds stands on and that no other one fleeing already
// heads for.
#pragma once

#include <cstdint>

#include "creatures/PathMaker.h"

class Creature;

class PathImpEscapeCell : public PathMaker {
public:
    // kindMask: the creatures whose places the flight avoids.
    PathImpEscapeCell(Creature* owner, PathContainer* container, int32_t kindMask);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;

    Creature* fleeing = nullptr;
    int32_t kindMask = 0;
};
