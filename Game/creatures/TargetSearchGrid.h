// The registry's targets and the monsters registry's creatures filed in
// squares of cells while the monsters take their steps, so that the searches
// each creature makes every frame (who to attack, who stands in a cell, who
// crowds the way) look at the squares
// around it instead of at every target.
//
// The answers are the linear scans' exactly. Each entry keeps its place in
// the list it comes from, so the first of equals is the same one; callers
// test every answer again on live cells and positions, and an area asked for
// is widened by a cell for an object that moved a little since it was filed.
// A creature is filed anew after its own step; a change to either list (a
// target made or gone, a creature added or removed) files everything again
// at the next question, so nothing gone is ever answered. The board's
// workers are filed too, for the creatures that wake or step only with a
// dwarf near: they do not step while the monsters do, and a change of the
// roster files them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;
class AIManager;
class Creature;
class EnemyManager;
class IEnemyBase;
class World;

class TargetSearchGrid {
public:
    // Squares of this many cells on a side.
    static constexpr int SQUARE = 4;
    // How far an object may have moved since it was filed.
    static constexpr int SLACK = 1;

    // The grid of the monsters' step running now; null outside it, or when
    // linear scans are asked for.
    static TargetSearchGrid* Open();

    // Opens the shared grid for the steps in its scope, unless one is open
    // already or linear scans are asked for.
    class Steps {
    public:
        Steps(const World* world, const std::vector<Ref<Creature>>& creatures);
        ~Steps();
        Steps(const Steps&) = delete;
        Steps& operator=(const Steps&) = delete;

    private:
        bool opened_ = false;
    };
    // Set to compare: every search scans its whole list as without a grid.
    static bool linearScans;

    // Opens the grid over the world's targets and the registry's creatures
    // for the steps that follow; nothing is filed before the first question.
    void Begin(const World& world, const std::vector<Ref<Creature>>& creatures);
    void End();
    // After the creature's own step.
    void Refile(Creature* creature);
    // The creatures list changed: a creature added, removed or reordered.
    void CreaturesChanged() { creaturesBuilt_ = false; }

    // Targets filed within the cells (both corners included, widened by the
    // slack) that the test accepts, in the registry's identifier-list order
    // for a search that takes the first of equals: the test is asked of each
    // in no set order, so it must change nothing; only those kept are sorted.
    template <class Accept>
    void CollectTargetsIf(const vec2<int>& low, const vec2<int>& high, std::vector<IEnemyBase*>& out, Accept accept) {
        PrepareTargets();
        CollectEntries(targets_, low, high, scratch_);
        size_t kept = 0;
        for (const Entry& e : scratch_)
            if (accept(static_cast<IEnemyBase*>(e.object))) scratch_[kept++] = e;
        scratch_.resize(kept);
        SortEntries(scratch_);
        out.clear();
        for (const Entry& e : scratch_) out.push_back(static_cast<IEnemyBase*>(e.object));
    }
    // A monster's target search: visit(target) for each target the test
    // accepts within reach of the cell, in the order of the whole list all:
    // over the open grid (only while scan is set), else over all itself.
    template <class Accept, class Visit>
    static void VisitTargetsNear(const vec2<int>& cell, int reach, bool scan, const std::vector<IEnemyBase*>& all,
                                 Accept accept, Visit visit) {
        if (TargetSearchGrid* grid = Open()) {
            if (!scan) return;
            static std::vector<IEnemyBase*> near;
            const vec2<int> span(reach < 0 ? -reach : reach, reach < 0 ? -reach : reach);
            grid->CollectTargetsIf(cell - span, cell + span, near, accept);
            for (IEnemyBase* target : near) visit(target);
        } else {
            for (IEnemyBase* target : all)
                if (accept(target)) visit(target);
        }
    }
    // Calls visit(creature, place in the registry's list) for each creature
    // filed within the cells (widened), in no set order, until it answers
    // false: for questions that need no list of them.
    template <class Visit>
    void VisitCreatures(const vec2<int>& low, const vec2<int>& high, Visit visit) {
        if (!creaturesBuilt_) BuildCreatures();
        const Window window = WindowOf(low, high);
        for (int row = window.firstRow; row <= window.lastRow; ++row)
            for (int column = window.firstColumn; column <= window.lastColumn; ++column)
                for (const Entry& e :
                     creatureSquares_
                         .lists[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)])
                    if (window.Holds(e.cell) && !visit(static_cast<Creature*>(e.object), e.order)) return;
    }
    // Calls visit(worker) for each worker of the board filed within the cells
    // (widened), in no set order, until it answers false; the test of what
    // a worker must be is the caller's.
    template <class Visit>
    void VisitWorkers(const vec2<int>& low, const vec2<int>& high, Visit visit) {
        if (!WorkersCurrent()) BuildWorkers();
        const Window window = WindowOf(low, high);
        for (int row = window.firstRow; row <= window.lastRow; ++row)
            for (int column = window.firstColumn; column <= window.lastColumn; ++column)
                for (const Entry& e :
                     workerSquares_
                         .lists[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)])
                    if (window.Holds(e.cell) && !visit(static_cast<AI*>(e.object))) return;
    }
    // The widest and tallest creature filed, in pixels.
    vec2<int> LargestCreature();

private:
    struct Entry {
        void* object;
        int32_t order;
        vec2<int> cell;
    };
    // The cells asked for, widened, and the squares that hold them.
    struct Window {
        vec2<int> from;
        vec2<int> to;
        int firstColumn, lastColumn, firstRow, lastRow;
        bool Holds(const vec2<int>& c) const { return c.x >= from.x && c.x <= to.x && c.y >= from.y && c.y <= to.y; }
    };
    Window WindowOf(const vec2<int>& low, const vec2<int>& high) const;
    struct Filing {
        size_t square;
        vec2<int> cell;
    };
    struct Squares {
        std::vector<std::vector<Entry>> lists;
        std::vector<size_t> used;
        std::unordered_map<const void*, Filing> filed;
        void Clear();
    };

    size_t SquareOf(const vec2<int>& cell) const;
    void File(Squares& squares, void* object, int32_t order, const vec2<int>& cell);
    void Move(Squares& squares, const void* object, const vec2<int>& cell);
    void CollectEntries(const Squares& squares, const vec2<int>& low, const vec2<int>& high,
                        std::vector<Entry>& into) const;
    static void SortEntries(std::vector<Entry>& entries);
    void PrepareTargets();
    bool TargetsCurrent() const;
    void Prepare(Squares& squares);
    void BuildTargets();
    void BuildCreatures();
    bool WorkersCurrent() const;
    void BuildWorkers();

    const std::vector<Ref<Creature>>* creatures_ = nullptr;
    EnemyManager* enemies_ = nullptr;
    bool open_ = false;
    bool targetsBuilt_ = false;
    bool creaturesBuilt_ = false;
    uint32_t targetsGeneration_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    Squares targets_;
    Squares creatureSquares_;
    // The roster the workers were filed from, to see it change.
    const AIManager* workersBoard_ = nullptr;
    const void* workersData_ = nullptr;
    size_t workersCount_ = 0;
    bool workersBuilt_ = false;
    Squares workerSquares_;
    vec2<int> largest_;
    std::vector<Entry> scratch_;
};
