// The skeletons' path searches: the monster search that finds bone bridges a
// little dear and ends on the nearest place to stand when the goal is out of
// reach, and the search that is content with any place near a zombie. Their
// queued requests let a skeleton try the nearest of several goals first.
#pragma once

#include <cstdint>

#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"

class Creature;
class World;

class PathSkeleton : public PathMonster {
public:
    // Stepping on a bone bridge costs this much more than on another cell.
    static constexpr int BONE_BRIDGE_COST = 50;
    static constexpr const char* BONE_BRIDGE = "bone_bridge";
    // Stepping into the top of a two-cell step, which the skeleton digs
    // away first, costs this much more.
    static constexpr int STEP_DIG_COST = 50;

    PathSkeleton(AI* owner, PathContainer* container);

    int StepCost(PathPoint* from, PathPoint* to) override;
    PathPoint* PickFallback() override;

    // The index of "bone_bridge" in the current World's block types; -1
    // when it has none.
    static int BoneBridgeType();
    // Whether the cell is the top of a two-cell step of the level's own
    // ground, entered from the air above the step's foot: dug away, it
    // leaves two one-cell steps.
    static bool IsStepTopToDig(const World& world, const vec2<int>& cell, const vec2<int>& from);
};

class PathSkeletonGotoZombie : public PathSkeleton {
public:
    PathSkeletonGotoZombie(AI* owner, PathContainer* container);

    // Any cell to stand on within the reach's columns of the goal.
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;

    int32_t reach = 3;
};

// A queued search towards a zombie, which it keeps.
class PathSkeletonZombieRequest : public PathStructTyped<PathSkeletonGotoZombie> {
public:
    PathSkeletonZombieRequest(AI* owner, const vec2<int>& start, const vec2<int>& goal, Creature* zombie);
    ~PathSkeletonZombieRequest() override;

    Ref<Creature> zombie;
};

// Appends a request for a search to the zombie, or to the goal cell.
PathSkeletonZombieRequest* AddZombieRequest(PathMan& list, const vec2<int>& start, Creature* zombie);
PathStructTyped<PathSkeleton>* AddSkeletonRequest(PathMan& list, const vec2<int>& start, const vec2<int>& goal);
