// The kinds of path search of the creature core and of the dwarves: each
// changes what a step costs, where the search heads, what counts as arrival,
// where it may not go or which node it ends at without a goal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "creatures/PathMaker.h"
#include "framework/core/ReferenceCount.h"

class IEnemyBase;

// Walks a few cells in one direction: no goal cell; the walk ends at the
// standable node nearest the world's edge on its side.
class PathWalk : public PathMaker {
public:
    // range: cells, its sign the direction (positive right).
    PathWalk(AI* owner, PathContainer* container, int32_t range);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    int32_t walkRange = 0;
};

// Monsters: one node per cell, and a detour is preferred to any door or
// blocked cell the player built.
class PathMonster : public PathMaker {
public:
    PathMonster(AI* owner, PathContainer* container);

    int StepCost(PathPoint* from, PathPoint* to) override;
};

// A grazing animal looks for grass within 20 cells.
class PathSheepGoGrass : public PathMaker {
public:
    PathSheepGoGrass(AI* owner, PathContainer* container);

    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
};

// A creature flees the dwarves' light into the dark: no goal cell.
class PathEscapeToDark : public PathMaker {
public:
    PathEscapeToDark(AI* owner, PathContainer* container);

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    PathPoint* PickFallback() override;
};

// The escape searches' estimate: the water standing in the node's cell (0 to
// 5 sub-levels), so that drier cells come first; 0 for no node.
int EscapeWaterHeuristic(const PathPoint* node);

// Leaves a cell the agent is stuck in for the nearest free, dry one.
class PathEscapeFromCell : public PathMaker {
public:
    // ignored: the agent left out of the occupancy test.
    PathEscapeFromCell(AI* owner, PathContainer* container, AI* ignored = nullptr);

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;

    AI* ignoredWorker = nullptr;
};

// A place the dwarf's search keeps away from: its cell, a word the search
// does not read and how many rows up and down it reaches.
struct BewareRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t word = 0;
    int32_t reach = 0;
};

// The dwarf's search: elevators are cheap to step on, portals shorten the
// estimate, tornado funnels are closed.
class PathWorker : public PathMaker {
public:
    struct Portal {
        vec2<int> cell;
        std::vector<vec2<int>> exits;
        int32_t exitDistance = 0;
    };

    // timeLimit: seconds the search may run.
    PathWorker(AI* owner, PathContainer* container, float timeLimit);
    ~PathWorker() override;

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    // The cells linked to a cell, by the cell's index: the dwarf may go from
    // the cell straight to each of them, in order. Null when none.
    const std::vector<vec2<int>>* LinksAt(int cellIndex) const;
    void AddLink(const vec2<int>& from, const vec2<int>& to);
    // The beware records in the column, in the order they were added.
    void AddBeware(const BewareRecord& record);
    template <class Visit>
    void ForEachBewareInColumn(int x, Visit visit) const {
        auto at = std::lower_bound(bewares.begin(), bewares.end(), x,
                                   [](const BewareRecord& r, int column) { return r.x < column; });
        for (; at != bewares.end() && at->x == x; ++at)
            if (!visit(*at)) return;
    }

    std::vector<Portal> portals;
    uint8_t portalDistancesStale = 1;
    // Kept ordered by column (stable), so a candidate's records are found by
    // its column.
    std::vector<BewareRecord> bewares;
    std::unordered_map<int32_t, std::vector<vec2<int>>> links;
};

// A dwarf flees from the nearest tornado: no goal cell. The search stays
// within six base radii of the tornado's column and ends at the cheapest
// node, the estimates falling with the distance from that column.
class PathWorkerEscapeFromTornado : public PathWorker {
public:
    PathWorkerEscapeFromTornado(AI* owner, PathContainer* container, float timeLimit);

    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* PickFallback() override;
};

// A dwarf flees from monsters, towards other dwarves and the safe zones: no
// goal cell.
class PathWorkerEscape : public PathMaker {
public:
    PathWorkerEscape(AI* owner, PathContainer* container);
    ~PathWorkerEscape() override;

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;
    PathPoint* PickFallback() override;
};

// A dwarf looks for a cell from which it can shoot at an enemy: within the
// far distance of it, seeing it, and not nearer than the near distance.
class PathWorkerRetreat : public PathWorker {
public:
    // near and far in cells.
    PathWorkerRetreat(AI* owner, PathContainer* container, IEnemyBase* enemy, int near, int far);
    ~PathWorkerRetreat() override;

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;

    Ref<IEnemyBase> enemy;
    // Squared.
    int32_t nearSq = 0;
    int32_t farSq = 0;
};

// A dwarf gets out of a worm's way: any dry cell off the worm's path is a
// goal.
class PathWorkerEscapeFromWorm : public PathWorkerEscape {
public:
    // worm: the threat when it is a worm; null for none.
    PathWorkerEscapeFromWorm(AI* owner, PathContainer* container, AI* worm);
    ~PathWorkerEscapeFromWorm() override;

    PathPoint* CheckGoal(PathPoint* node, PathPoint* goal) override;

    Ref<AI> worm;
};
