#include "monsters/SkeletonPaths.h"

#include <cstdlib>

#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "monsters/SkeletonCreature.h"
#include "world/World.h"

PathSkeleton::PathSkeleton(AI* owner_, PathContainer* container_) : PathMonster(owner_, container_) {}

int PathSkeleton::BoneBridgeType() {
    return CurrentWorld ? CurrentWorld->FindBlockTypeIndex(HashStringBase<32>(BONE_BRIDGE)) : -1;
}

int PathSkeleton::StepCost(PathPoint* from, PathPoint* to) {
    static const uint32_t bridge = HashStringBase<32>(BONE_BRIDGE).hash;
    int cost = PathMonster::StepCost(from, to);
    if (!to || to->x < 0 || to->y < 0 || to->x >= world->width || to->y >= world->height) return cost;
    const BlockType* front = world->GetBlockTypeAt(to->x, to->y);
    const BlockType* back = world->GetBackBlockTypeAt(to->x, to->y);
    if ((front && front->name.hash == bridge) || (back && back->name.hash == bridge)) cost += BONE_BRIDGE_COST;
    return cost;
}

PathPoint* PathSkeleton::PickFallback() { return PickNearestWalkableByHeuristic(); }

PathSkeletonGotoZombie::PathSkeletonGotoZombie(AI* owner_, PathContainer* container_)
    : PathSkeleton(owner_, container_) {
    if (const auto* skeleton = dynamic_cast<const SkeletonCreature*>(owner_)) reach = skeleton->zombieReach;
}

PathPoint* PathSkeletonGotoZombie::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node) return nullptr;
    if (std::abs(container->goal.x - node->x) > reach) return nullptr;
    return owner->IsWalkableCell(node->x, node->y, false, true) ? node : nullptr;
}

PathSkeletonZombieRequest::PathSkeletonZombieRequest(AI* owner_, const vec2<int>& start_, const vec2<int>& goal_,
                                                     Creature* zombie_)
    : PathStructTyped<PathSkeletonGotoZombie>(owner_, start_, goal_), zombie(zombie_) {}

PathSkeletonZombieRequest::~PathSkeletonZombieRequest() = default;

PathSkeletonZombieRequest* AddZombieRequest(PathMan& list, const vec2<int>& start, Creature* zombie) {
    if (!zombie) return nullptr;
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
