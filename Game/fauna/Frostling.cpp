#include "fauna/Frostling.h"

#include "creatures/PathContainer.h"
#include "monsters/WallClimbingCreature.h"

bool Frostling::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) { return CanStepUp(*this, cand, cur); }

bool Frostling::CanStepUp(AI& agent, const vec2<int>& cand, const vec2<int>& cur) {
    if (agent.AI::CanMoveTo(cand, cur)) return true;
    if (!dynamic_cast<WallClimbingCreature*>(&agent)) return false;
    const NeighbourContext& n = agent.neighbourContext;
    const bool left = agent.IsCellBlocked(cand.x - 1, cand.y, true, cand);
    const bool right = agent.IsCellBlocked(cand.x + 1, cand.y, true, cand);
    if ((n.currentStandable || n.currentWater >= 3) && (left || right)) return true;
    const int flags = n.node ? n.node->moveFlags : 0;
    if ((left && (flags & 1)) || (right && (flags & 2))) return true;
    const PathPoint* parent = n.node ? n.node->parent : nullptr;
    return parent && parent->x != cur.x && agent.IsWalkableCell(parent->x, parent->y, false, true);
}
