/*
 * Supplies cost and passability rules to the path search for flyers. FlyPath keeps the base search
 * and adds to its diagonal cost. PathFlyFree replaces the rules: its heuristic pulls the search
 * outwards from the flyer along a random direction, IsPassable bounds it, and since CheckGoal
 * accepts no node, PickFallback chooses where the hop ends.
 */
#include "fauna/FlyPaths.h"

#include <cmath>
#include <cstdlib>

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

bool IsDiagonalStep(const PathPoint* from, const PathPoint* to) {
    return from && to && from->x != to->x && from->y != to->y;
}

}  // namespace

FlyPath::FlyPath(AI* owner, PathContainer* container) : PathMaker(owner, container) { nodesPerCellOnRetry = 1; }

int FlyPath::StepCost(PathPoint* from, PathPoint* to) {
    return PathMaker::StepCost(from, to) + (IsDiagonalStep(from, to) ? 2 : 0);
}

PathFlyFree::PathFlyFree(AI* owner, PathContainer* container, int32_t centreRadius_, int32_t spare_,
                         int32_t nearRadius_, int32_t centreX, int32_t centreY)
    : PathMaker(owner, container),
      spare(spare_),
      nearRadius(nearRadius_),
      centre(centreX, centreY),
      centreRadius(centreRadius_) {
    nodesPerCellOnRetry = 1;
    // Gives -180 to 180 degrees, the same span as the angle worked out in Heuristic.
    preferredAngle = 180.0f - static_cast<float>(RandomRange(0, 360));
}

int PathFlyFree::StepCost(PathPoint* from, PathPoint* to) {
    if (!to) return 0;
    // The total cost up to the node, not the step alone: from a node with g 3 a straight step
    // gives 4, a diagonal one 5.
    return (from ? from->g : 0) + 1 + (IsDiagonalStep(from, to) ? 1 : 0);
}

int PathFlyFree::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    const vec2<int> here = owner->GetCell();
    const int dx = node->x - here.x;
    const int dy = node->y - here.y;
    const int s = dx * dx + dy * dy;
    float angle = 0.0f;
    // The flyer's own cell has no direction; skipping it avoids a division by zero.
    if (s != 0) {
        angle = static_cast<float>(std::acos(static_cast<double>(dx) / std::sqrt(static_cast<double>(s))) * 180.0 /
                                   3.14159265358979323846);
        if (dy < 0) angle = -angle;
    }
    // Lower is better, so far cells near the drawn direction win. With nearRadius 8 and a
    // preferred angle of 30, the cell 3 to the right gives 55 + 60 = 115, the one 8 to the right 0
    // + 60 = 60.
    return static_cast<int>(static_cast<float>(nearRadius * nearRadius - s) + 2.0f * std::fabs(preferredAngle - angle));
}

PathPoint* PathFlyFree::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    return nullptr;
}

bool PathFlyFree::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    (void)from;
    // A farm animal stays on cells whose block type carries the fence property; a cell without a
    // type is refused.
    if (ownerCreature && ownerCreature->farmAnimal) {
        const BlockType* type = world ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
        if (!type || !type->HasPropertyOrParent(PROPERTY_FARM_FENCE)) return false;
    }
    // The rim counts as inside: with radius 5 an offset of (3, 4) passes and (4, 4) does not.
    if (!centre.IsZero() && (cell - centre).LengthSquared() > centreRadius * centreRadius) return false;
    if (const Water* water = Water::PeekInstance())
        if (water->IsWaterBlockAt(cell)) return false;
    return (cell - owner->GetCell()).LengthSquared() <= nearRadius * nearRadius;
}

PathPoint* PathFlyFree::PickFallback() { return PickNearestByCost(); }
