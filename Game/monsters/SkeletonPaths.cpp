/*
 * Searches a skeleton's way over the grid and queues such searches. The monster search's step cost
 * gets a surcharge for bone bridges and for step tops that must be dug away, so a clear route wins
 * unless it costs more than that. The zombie search keeps these costs but swaps the goal test for
 * a distance in columns, taken from the skeleton that owns it. The two functions at the end wrap a
 * search in a request and append it to the owner's list.
 */
#include "monsters/SkeletonPaths.h"

#include <cstdlib>

#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "monsters/SkeletonCreature.h"
#include "world/World.h"

PathSkeleton::PathSkeleton(AI* owner_, PathContainer* container_) : PathMonster(owner_, container_) {}

int PathSkeleton::BoneBridgeType() {
    return CurrentWorld ? CurrentWorld->FindBlockTypeIndex(HashStringBase<32>(BONE_BRIDGE)) : -1;
}

int PathSkeleton::StepCost(PathPoint* from, PathPoint* to) {
    static const uint32_t bridge = HashStringBase<32>(BONE_BRIDGE).hash;
    int cost = PathMonster::StepCost(from, to);
    // The grid test has to come before the two block lookups; a target outside keeps the plain
    // monster cost.
    if (!to || to->x < 0 || to->y < 0 || to->x >= world->width || to->y >= world->height) return cost;
    const BlockType* front = world->GetBlockTypeAt(to->x, to->y);
    const BlockType* back = world->GetBackBlockTypeAt(to->x, to->y);
    if ((front && front->name.hash == bridge) || (back && back->name.hash == bridge)) cost += BONE_BRIDGE_COST;
    if (from && IsStepTopToDig(*world, to->Cell(), from->Cell())) cost += STEP_DIG_COST;
    return cost;
}

bool PathSkeleton::IsStepTopToDig(const World& world, const vec2<int>& cell, const vec2<int>& from) {
    const int x = cell.x;
    const int y = cell.y;
    const int side = from.x - x;
    // The limits keep every cell read below, from y - 1 to y + 2 and one column to each side,
    // inside the grid.
    if (from.y != y || std::abs(side) != 1 || y < 1 || y + 2 >= world.height || x < 1 || x + 1 >= world.width)
        return false;
    const vec2<int> none(0, 0);
    const auto blocked = [&](int cx, int cy) { return world.IsBlocked(cx, cy, false, false, none); };
    // Walking from (4,7) to (5,7), side is -1: (5,7) and (5,8) must be solid with (5,6) open
    // above, while (4,7) and (4,8) are open over solid (4,9).
    if (!blocked(x, y) || !blocked(x, y + 1) || blocked(x, y - 1)) return false;
    if (blocked(x + side, y) || blocked(x + side, y + 1) || !blocked(x + side, y + 2)) return false;
    // What the colony built is dug by the other rules; what never breaks
    // stays a wall.
    if (world.TestCellFlag(x, y, CELL_BUILT)) return false;
    const BlockType* type = world.GetBlockTypeAt(x, y);
    return type && !type->HasPropertyOrParent(PROPERTY_NO_BREAK);
}

PathPoint* PathSkeleton::PickFallback() { return PickNearestWalkableByHeuristic(); }

PathSkeletonGotoZombie::PathSkeletonGotoZombie(AI* owner_, PathContainer* container_)
    : PathSkeleton(owner_, container_) {
    // An owner that is not a skeleton leaves the default reach.
    if (const auto* skeleton = dynamic_cast<const SkeletonCreature*>(owner_)) reach = skeleton->zombieReach;
}

PathPoint* PathSkeletonGotoZombie::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return nullptr;
    // Rows are not compared: with the goal in column 10 and a reach of 3, a standing place in
    // columns 7 to 13 will do at any height.
    if (std::abs(container->goal.x - node->x) > reach) return nullptr;
    return owner->IsWalkableCell(node->x, node->y, false, true) ? node : nullptr;
}

PathSkeletonZombieRequest::PathSkeletonZombieRequest(AI* owner_, const vec2<int>& start_, const vec2<int>& goal_,
                                                     Creature* zombie_)
    : PathStructTyped<PathSkeletonGotoZombie>(owner_, start_, goal_), zombie(zombie_) {}

PathSkeletonZombieRequest::~PathSkeletonZombieRequest() = default;

PathSkeletonZombieRequest* AddZombieRequest(PathMan& list, const vec2<int>& start, Creature* zombie) {
    if (!zombie) return nullptr;
    // The goal is the zombie's cell at this moment.
    const vec2<int> goal = zombie->GetCell();
    auto* request = new PathSkeletonZombieRequest(list.owner, start, goal, zombie);
    request->SetGoal(goal, 1);
    list.requests.push_back(request);
    return request;
}

PathStructTyped<PathSkeleton>* AddSkeletonRequest(PathMan& list, const vec2<int>& start, const vec2<int>& goal) {
    auto* request = new PathStructTyped<PathSkeleton>(list.owner, start, goal);
    request->SetGoal(goal, 1);
    list.requests.push_back(request);
    return request;
}
