#include "fauna/CaveGoblinPaths.h"

PathCaveGoblin::PathCaveGoblin(AI* owner, PathContainer* container, const vec2<int>& centre_, int radius)
    : PathMonster(owner, container), centre(centre_), radiusSq(radius * radius) {}

bool PathCaveGoblin::IsPassable(const vec2<int>& cell, const vec2<int>& from) { return PathMonster::IsPassable(cell, from); }

PathCaveGoblinPatrol::PathCaveGoblinPatrol(AI* owner, PathContainer* container, const vec2<int>& centre_, int radius)
    : PathCaveGoblin(owner, container, centre_, radius) {}

int PathCaveGoblinPatrol::Heuristic(PathPoint* node, PathPoint* goal) { return PathCaveGoblin::Heuristic(node, goal); }
PathPoint* PathCaveGoblinPatrol::CheckGoal(PathPoint*, PathPoint*) { return nullptr; }
bool PathCaveGoblinPatrol::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    return PathCaveGoblin::IsPassable(cell, from);
}

PathCaveGoblinDig::PathCaveGoblinDig(AI* owner, PathContainer* container, const vec2<int>& centre_, int radius,
                                     int direction_)
    : PathCaveGoblinPatrol(owner, container, centre_, radius), direction(direction_) {}

int PathCaveGoblinDig::Heuristic(PathPoint* node, PathPoint* goal) { return PathCaveGoblinPatrol::Heuristic(node, goal); }
PathPoint* PathCaveGoblinDig::CheckGoal(PathPoint*, PathPoint*) { return nullptr; }
bool PathCaveGoblinDig::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    return PathCaveGoblinPatrol::IsPassable(cell, from);
}
