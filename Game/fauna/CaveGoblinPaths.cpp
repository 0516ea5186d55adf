/*
 * Decides which cells the goblins' nested searches may enter and, for exploring, which cell ends
 * the search. The patrol and digging searches run their own tests first, then pass the cell on to
 * the shared home and fence test. Two limits apply at once: one measured from the goblin itself,
 * the other from the fixed centre.
 */
#include "fauna/CaveGoblinPaths.h"

#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "data/PropertyKeywords.h"
#include "world/World.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

PathCaveGoblin::PathCaveGoblin(AI* owner, PathContainer* container, const vec2<int>& centre_, int radius)
    : PathMonster(owner, container), centre(centre_), radiusSq(radius * radius) {
    nodesPerCell = 1;
    nodesPerCellOnRetry = 1;
}

bool PathCaveGoblin::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    (void)from;
    if (!centre.IsZero() && DistanceSq(centre, cell) > radiusSq) return false;
    // A fenced goblin keeps to its farm.
    if (ownerCreature && ownerCreature->farmAnimal)
        return world && world->CellHasPropertyAt(cell, PROPERTY_FARM_FENCE);
    return true;
}

PathCaveGoblinPatrol::PathCaveGoblinPatrol(AI* owner, PathContainer* container, const vec2<int>& centre_, int radius)
    : PathCaveGoblin(owner, container, centre_, radius) {}

int PathCaveGoblinPatrol::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    // Closer cells score higher: 6 cells away gives 100 - 36 = 64, 9 cells away gives 19, so the
    // search is drawn outwards.
    return patrolRangeSq - owner->CellDistanceSq(node->Cell());
}

// Never a goal: the search runs dry and the fallback, the smallest estimate
// above 0, is the farthest cell reached.
PathPoint* PathCaveGoblinPatrol::CheckGoal(PathPoint*, PathPoint*) { return nullptr; }

bool PathCaveGoblinPatrol::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (owner->CellDistanceSq(cell) > patrolRangeSq) return false;
    return PathCaveGoblin::IsPassable(cell, from);
}

PathCaveGoblinDig::PathCaveGoblinDig(AI* owner, PathContainer* container, const vec2<int>& centre_, int radius,
                                     int direction_)
    : PathCaveGoblinPatrol(owner, container, centre_, radius), direction(direction_) {}

int PathCaveGoblinDig::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    // Distance from the centre lowers the estimate: 3 cells off gives -9, 7 cells off gives -49.
    return -DistanceSq(node->Cell(), centre);
}

// A goal is a walkable cell holding no block type, with solid cells overhead and on the side away
// from the centre. With centre.x 50 and a node at x 57, the side cell is x 58.
PathPoint* PathCaveGoblinDig::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node || !world) return nullptr;
    const int x = node->x;
    const int y = node->y;
    if (!owner->IsWalkableCell(x, y, false, true)) return nullptr;
    if (direction == 0) return nullptr;
    const bool inside = x >= 0 && y >= 0 && x < world->width && y < world->height;
    if (inside && world->GetBlockTypeAt(x, y)) return nullptr;
    // In the home column the side cell is the node's own open cell.
    const vec2<int> here(x, y);
    if (!world->IsBlocked(x + Sign(x - centre.x), y, false, false, here)) return nullptr;
    if (!world->IsBlocked(x, y - 1, false, false, here)) return nullptr;
    return node;
}

bool PathCaveGoblinDig::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    // Refuses a step against the direction: with direction 1, going from x 5 to 4 gives -1 + 1 =
    // 0. A vertical step gives 0 + 1 and passes this test.
    if (Sign(cell.x - from.x) + direction == 0) return false;
    if (owner->CellDistanceSq(cell) > patrolRangeSq) return false;
    return PathCaveGoblin::IsPassable(cell, from);
}
