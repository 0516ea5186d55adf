/*
 * Searches a one-way walk by letting the heuristic fall as columns are covered, while passability
 * bars backward moves and columns beyond the distance.
 */
#include "fauna/PathGoblinWalk.h"

#include <cstdlib>

#include "creatures/AI.h"
#include "creatures/PathContainer.h"

PathGoblinWalk::PathGoblinWalk(AI* owner, PathContainer* container, int32_t distance)
    : PathMonster(owner, container), walkDistance(distance) {}

int PathGoblinWalk::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    // Columns still to go: distance -5 from column 10 gives 5 - 3 = 2 at column 7. IsPassable's
    // limit keeps it from going negative.
    return std::abs(walkDistance) - std::abs(owner->GetCell().x - node->x);
}

PathPoint* PathGoblinWalk::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    return nullptr;
}

bool PathGoblinWalk::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (walkDistance < 0 && cell.x > from.x) return false;
    if (walkDistance > 0 && cell.x < from.x) return false;
    if (std::abs(cell.x - owner->GetCell().x) > std::abs(walkDistance)) return false;
    return PathMaker::IsPassable(cell, from);
}
