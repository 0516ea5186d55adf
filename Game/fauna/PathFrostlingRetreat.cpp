/*
 * Rates each cell by its distance and line of fire to the target and leaves the choice to the
 * search costs: CheckGoal accepts no node, so the place comes from PickFallback. Without a target
 * no cell is passable.
 */
#include "fauna/PathFrostlingRetreat.h"

#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/GridAlgorithms.h"

PathFrostlingRetreat::PathFrostlingRetreat(AI* owner, PathContainer* container, IEnemyBase* target_, int32_t spare,
                                           int32_t distance)
    : PathMaker(owner, container), target(target_), maxDistanceSq(distance * distance) {
    (void)spare;
    nodesPerCellOnRetry = 1;
}

PathFrostlingRetreat::~PathFrostlingRetreat() = default;

int PathFrostlingRetreat::StepCost(PathPoint* from, PathPoint* to) {
    int cost = PathMaker::StepCost(from, to);
    if (!to) return cost;
    if (const AIManager* board = AIManager::PeekInstance())
        for (const Ref<Worker>& dwarf : board->workers)
            if (dwarf && dwarf->GetCell() == to->Cell()) return cost + 10;
    return cost;
}

int PathFrostlingRetreat::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!target || !node) return 0;
    const vec2<int> at = node->Cell();
    const int d = target->CellDistanceSq(at);
    // Squared cells throughout: d = 1 costs (4 - 1) * 10 = 30; with a distance of 6 the limit is
    // 36, so d = 40 costs (40 - 36) * 5 = 20, and 4 to 36 is free.
    int value = 0;
    if (d < minDistanceSq)
        value = (4 - d) * 10;
    else if (d > maxDistanceSq)
        value = (d - maxDistanceSq) * 5;
    const vec2<int> from = target->GetCell();
    if (!GridLineWalk(world, from, at)) value += 500;
    if (at == from) value += 100;
    return value;
}

PathPoint* PathFrostlingRetreat::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)node;
    (void)goal;
    return nullptr;
}

bool PathFrostlingRetreat::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    (void)from;
    // Twice the squared range, so a path may swing outside it: a distance of 6 admits d up to 71.
    return target && target->CellDistanceSq(cell) < 2 * maxDistanceSq;
}

PathPoint* PathFrostlingRetreat::PickFallback() { return PickNearestWalkableByCost(); }
