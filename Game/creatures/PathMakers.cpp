/*
 * Supplies the rules of three searches, while the base class keeps the search itself and asks them
 * for costs, estimates, arrival and passability. The passability overrides let the base decide
 * first and can only refuse more cells, and the cost override only adds to the base cost. The goal
 * tests ignore the goal they are given.
 */
#include "creatures/PathMakers.h"

#include <cstdlib>

#include "creatures/AI.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "world/World.h"

PathWalk::PathWalk(AI* owner, PathContainer* container, int32_t range) : PathMaker(owner, container), walkRange(range) {}

bool PathWalk::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (!PathMaker::IsPassable(cell, from)) return false;
    const vec2<int> here = owner->GetCell();
    // Measured from the owner's present cell, not the search's start: with a range of -5, 3
    // columns and 4 rows away gives 25 and still passes.
    if ((cell - here).LengthSquared() > walkRange * walkRange) return false;
    if (cell.x == here.x) return true;
    return walkRange > 0 ? cell.x > here.x : cell.x < here.x;
}

int PathWalk::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    return walkRange > 0 ? std::abs(node->x - world->width) : std::abs(node->x);
}

PathPoint* PathWalk::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    return nullptr;
}

PathMonster::PathMonster(AI* owner, PathContainer* container) : PathMaker(owner, container) {
    nodesPerCell = 1;
    nodesPerCellOnRetry = 1;
}

int PathMonster::StepCost(PathPoint* from, PathPoint* to) {
    int cost = PathMaker::StepCost(from, to);
    // The flag lookup below needs a cell inside the map, so other targets keep the base cost.
    if (!to || to->x < 0 || to->y < 0 || to->x >= world->width || to->y >= world->height) return cost;
    if (!(world->GetCellFlags(world->CellIndex(to->x, to->y)) & 0x8)) return cost;
    const BlockType* type = world->GetBlockTypeAt(to->x, to->y);
    // A blocked door is charged once: 10 becomes 210, not 410.
    if ((type && type->HasPropertyOrParent(PROPERTY_DOOR)) || world->IsBlocked(to->x, to->y, false, true, from->Cell()))
        cost += 200;
    return cost;
}

PathSheepGoGrass::PathSheepGoGrass(AI* owner, PathContainer* container) : PathMaker(owner, container) {}

PathPoint* PathSheepGoGrass::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return nullptr;
    const int x = node->x;
    // The block tested is at y + 1 but the node itself is returned, so the path ends next to the
    // block.
    const int y = node->y + 1;
    if (x < 0 || y < 0 || x >= world->width || y >= world->height) return nullptr;
    const BlockType* type = world->GetBlockTypeAt(x, y);
    if (!type || !type->HasPropertyOrParent(PROPERTY_DIRT)) return nullptr;
    return (world->GetCellFlags(world->CellIndex(x, y)) & 0x10) ? node : nullptr;
}

bool PathSheepGoGrass::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    // Exactly 20 cells away is refused: 12 columns and 16 rows give 400.
    return PathMaker::IsPassable(cell, from) && owner->CellDistanceSq(cell) < 400;
}
