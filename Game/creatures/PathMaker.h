// The budgeted A* search over cells that every walking creature runs: it is
// advanced a little each frame, within a quota shared by all searches of the
// frame, until it ends with a path, a partial path or a failure. The moves
// come from the owning agent; the variants override costs, estimates, goal
// tests, passability and the fallback node.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/PathContainer.h"
#include "creatures/PathLists.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class AI;
class Creature;
class World;

class PathMaker : public ReferenceCount {
public:
    PathMaker(AI* owner, PathContainer* container);
    ~PathMaker() override;
    PathMaker(const PathMaker&) = delete;
    PathMaker& operator=(const PathMaker&) = delete;

    virtual int StepCost(PathPoint* from, PathPoint* to);
    virtual int Heuristic(PathPoint* node, PathPoint* goal);
    virtual void GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal);
    virtual PathPoint* CheckGoal(PathPoint* node, PathPoint* goal);
    virtual bool IsPassable(const vec2<int>& cell, const vec2<int>& from);
    virtual PathPoint* PickNearestByHeuristic();
    virtual PathPoint* PickWalkableByHeuristic();
    virtual PathPoint* PickBest();
    virtual PathPoint* PickNearestByCost();
    virtual PathPoint* PickNearestWalkableByCost();
    virtual PathPoint* PickNearestWalkableByHeuristic();
    virtual PathPoint* PickFallback();
    // One budgeted step. finished false: call again in a later frame. True
    // only when a path was found and accepted.
    virtual bool Calculate(bool& finished, int iterations, const vec2<int>& start);

    // The node for a move into the cell, or null when there is none; the
    // successor generator takes every successor from here.
    PathPoint* GetNode(const vec2<int>& cell, int key, PathPoint* parent);
    void ResetSearch();
    void FailWithFallback();
    bool ReconstructPath(PathPoint* start, PathPoint* end);
    bool TrimPathEnd();
    void RegisterNode(int key, PathPoint* node);
    // The first node of the cell's slot, or null.
    PathPoint* FindNode(int key) const;
    void ReopenNodes(PathPoint* goal);

    int CellKey(const vec2<int>& cell) const;
    bool IsMultiGoal() const { return container->goal.IsZero(); }
    bool IsSearching() const { return !openList.Empty(); }
    bool IsClosed(const PathPoint* p) const;
    // Every recorded node, slot by slot, for the pickers and for tests.
    template <class Visit>
    void ForEachNode(Visit visit) const {
        for (size_t s = 0; s < slotCount; ++s)
            for (const Ref<PathPoint>& node : slots[s].nodes)
                if (node) visit(node.Get());
    }
    // The nodes recorded for the cell, in order (none for an unknown cell).
    const std::vector<Ref<PathPoint>>* NodesAt(const vec2<int>& cell) const;

    // The frame quota: the session moves this frame's count to the last
    // frame's at the start of every frame.
    static int32_t searchesThisFrame;
    static int32_t searchesLastFrame;
    static void StartFrame();
    // A new or loaded level starts with no searches counted: counts left
    // from the last level's frames would decide which searches run first.
    static void ResetFrames();
    // "pathcalccount", at least 1.
    static int FrameQuota();
    // Frames in a row a search may find the quota spent before it runs
    // anyway: creatures updated early that search every frame would
    // otherwise starve those updated after them for good.
    static constexpr int32_t MOST_REFUSALS = 4;

    AI* owner = nullptr;
    World* world = nullptr;
    Ref<PathContainer> container;
    int32_t iterationCount = 0;
    // Calls refused in a row by the frame quota.
    int32_t refusals = 0;
    std::vector<Ref<PathPoint>> goalCandidates;
    std::vector<PathPoint*> closedList;
    PathOpenList openList;
    // The node store: the index from cell key to slot, and the slots in the
    // order they were made. Slots past slotCount are kept empty for reuse.
    struct NodeSlot {
        std::vector<Ref<PathPoint>> nodes;
        uint8_t fresh = 0;
    };
    PathNodeIndex nodeIndex;
    std::vector<NodeSlot> slots;
    size_t slotCount = 0;
    float timeLimit = -1.0f;
    int32_t nodesPerCell = 2;
    int32_t nodesPerCellOnRetry = 3;
    // 2 when a search starts, one less for each retry.
    int32_t retryCount = 2;
    Ref<PathPoint> goalNode;
    Ref<PathPoint> startNode;
    Creature* ownerCreature = nullptr;

protected:
    // A new node at the cell, taken from the pool when it has one.
    Ref<PathPoint> MakeNode(const vec2<int>& cell);
    bool CanStand(const PathPoint* p) const;
    bool IsCandidate(const PathPoint* p) const;
    bool IsCandidateKey(int key) const;
    // Empties the lists, the index and the slots.
    void ClearStore();
    NodeSlot* SlotOf(int key);
    // The smallest value over nodes with a non-zero one; when walkable,
    // later nodes replace the choice only where the owner can stand, and on
    // equal values a higher row replaces it when higherOnTies.
    template <class Value>
    PathPoint* PickBy(Value value, bool walkable, bool higherOnTies);
    // Whatever ends the search: found or not, the open list is emptied.
    void ClearOpen();

private:
    std::vector<PathPoint*> successors_;
    std::vector<Ref<PathPoint>> pool_;
};
