/*
 * Searches for a refuge rather than a fixed destination: both methods ignore the goal they are
 * given, and CheckGoal ends the search by returning a node instead of null.
 */
#include "monsters/PathImpEscapeCell.h"

#include <vector>

#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "monsters/MonstersManager.h"

PathImpEscapeCell::PathImpEscapeCell(Creature* owner, PathContainer* container, int32_t mask)
    : PathMaker(owner, container), fleeing(owner), kindMask(mask) {}

int PathImpEscapeCell::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    return EscapeWaterHeuristic(node);
}

PathPoint* PathImpEscapeCell::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    if (!node || !fleeing || node->Cell() == fleeing->GetCell()) return nullptr;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    // Without a manager no other creature can be looked up, so a cell other than its own will do.
    if (!monsters) return node;
    if (monsters->FindOtherOfKindAt(node->Cell(), kindMask, nullptr, std::vector<int>())) return nullptr;
    // Another one already fleeing there keeps the cell.
    std::vector<Ref<Creature>> others;
    monsters->CollectByKind(kindMask, others);
    for (const Ref<Creature>& other : others) {
        if (!other || other->job != AIAction::EscapeFromCell || !other->path) continue;
        const PathContainer& theirs = *other->path;
        // Another's claim rests on the last point of its path; cells it merely passes through stay
        // open to this one.
        const PathPoint* last = theirs.GetPoint(theirs.PointCount() - 1);
        if (last && last->Cell() == node->Cell()) return nullptr;
    }
    return node;
}
