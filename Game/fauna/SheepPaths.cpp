/*
 * Provides the sheep's one-way walks: passability limits the side it may move to, and with no
 * estimate the costliest standable node becomes the end. The grass walk adds a goal test that
 * stops where the grass does.
 */
#include "fauna/SheepPaths.h"

#include "creatures/AI.h"
#include "world/World.h"
#include "world/WorldCell.h"

bool IsGrassBelow(const World& world, int x, int y) {
    if (x < 0 || y + 1 < 0 || x >= world.width || y + 1 >= world.height) return false;
    return world.TestCellFlag(x, y + 1, CELL_MARK);
}

PathSheepWalk::PathSheepWalk(AI* owner, PathContainer* container, int32_t direction_)
    : PathMaker(owner, container), direction(direction_) {}

int PathSheepWalk::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    return 0;
}

PathPoint* PathSheepWalk::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    return nullptr;
}

bool PathSheepWalk::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (!PathMaker::IsPassable(cell, from)) return false;
    const int dx = cell.x - from.x;
    // With direction 0 no sideways step matches, so only moves within the column remain.
    return dx == 0 || (dx > 0 ? 1 : -1) == direction;
}

PathPoint* PathSheepWalk::PickFallback() {
    PathPoint* chosen = nullptr;
    ForEachNode([&](PathPoint* p) {
        if (!CanStand(p)) return;
        // The strict comparison keeps the first of several equally costly nodes.
        if (!chosen || p->f > chosen->f) chosen = p;
    });
    return chosen;
}

PathSheepWalkOnGrass::PathSheepWalkOnGrass(AI* owner, PathContainer* container, int32_t direction_)
    : PathSheepWalk(owner, container, direction_) {}

PathPoint* PathSheepWalkOnGrass::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node || !world || !CanStand(node) || IsGrassBelow(*world, node->x, node->y)) return nullptr;
    // The node itself is already off the grass, so its parent is the end; a start node without
    // grass has no parent and is returned itself.
    return node->parent ? node->parent : node;
}
