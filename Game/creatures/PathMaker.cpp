/*
 * Searches a path cell by cell, best estimate first, in slices that can be spread over many
 * frames. Calculate starts a search when the open list is empty and otherwise resumes it; the
 * owner supplies the neighbours and says where it can stand, while StepCost and Heuristic score
 * them. Nodes live in slots found by cell key, and one cell may hold several nodes with different
 * parents. When a goal is accepted, or the search gives up, ReconstructPath follows the parents
 * back and writes the points into the container. All makers share the per-frame search counters,
 * so StartFrame has to run once a frame.
 */
#include "creatures/PathMaker.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "IEngine.h"
#include "creatures/AI.h"
#include "creatures/Creature.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/engLog.h"
#include "world/World.h"
#include "world/water/Water.h"

int32_t PathMaker::searchesThisFrame = 0;
int32_t PathMaker::searchesLastFrame = 0;

void PathMaker::StartFrame() {
    searchesLastFrame = searchesThisFrame;
    searchesThisFrame = 0;
}

void PathMaker::ResetFrames() { searchesLastFrame = searchesThisFrame = 0; }

int PathMaker::FrameQuota() {
    // The budget divides by the quota: below 1 it would divide by zero or
    // turn the budgets upside down. Said once each time it goes wrong.
    static int reported = 1;
    const int count = Config::Instance()->pathcalccount;
    if (count >= 1) {
        // Remembering a valid value lets the same bad value be reported again if it returns later.
        reported = count;
        return count;
    }
    if (count != reported) {
        reported = count;
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, "pathcalccount " + std::to_string(count) + " is below 1; 1 is used"));
    }
    return 1;
}

PathMaker::PathMaker(AI* owner_, PathContainer* container_)
    : owner(owner_), world(owner_ ? owner_->world : nullptr), container(container_) {
    slots.reserve(700);
    // Null for an owner that is not a Creature; IsPassable then lets every cell through.
    ownerCreature = dynamic_cast<Creature*>(owner_);
}

PathMaker::~PathMaker() = default;

int PathMaker::CellKey(const vec2<int>& cell) const {
    // With a width of 100, cell (5, 2) gives 205, but so would (105, 1). Keys are therefore unique
    // only for cells inside the grid, and callers check the bounds first.
    return cell.x + cell.y * (world ? world->width : 0);
}

bool PathMaker::CanStand(const PathPoint* p) const {
    return owner && owner->IsWalkableCell(p->x, p->y, true, true);
}

bool PathMaker::IsClosed(const PathPoint* p) const {
    if (PathOpenList::literal) return std::find(closedList.begin(), closedList.end(), p) != closedList.end();
    return p->closed != 0;
}

bool PathMaker::IsCandidate(const PathPoint* p) const {
    for (const Ref<PathPoint>& c : goalCandidates)
        if (c.Get() == p) return true;
    return false;
}

bool PathMaker::IsCandidateKey(int key) const {
    for (const Ref<PathPoint>& c : goalCandidates)
        if (CellKey(c->Cell()) == key) return true;
    return false;
}

// The pointer is good only until slots grows, because adding a slot may move them all.
PathMaker::NodeSlot* PathMaker::SlotOf(int key) {
    const int32_t slot = nodeIndex.Find(key);
    return slot < 0 ? nullptr : &slots[static_cast<size_t>(slot)];
}

const std::vector<Ref<PathPoint>>* PathMaker::NodesAt(const vec2<int>& cell) const {
    const int32_t slot = nodeIndex.Find(CellKey(cell));
    return slot < 0 ? nullptr : &slots[static_cast<size_t>(slot)].nodes;
}

// Gives the first node stored for the cell; for the start and goal cells this is how a resumed
// search finds its way back to them.
PathPoint* PathMaker::FindNode(int key) const {
    const int32_t slot = nodeIndex.Find(key);
    if (slot < 0) return nullptr;
    const std::vector<Ref<PathPoint>>& nodes = slots[static_cast<size_t>(slot)].nodes;
    return nodes.empty() ? nullptr : nodes.front().Get();
}

Ref<PathPoint> PathMaker::MakeNode(const vec2<int>& cell) {
    if (pool_.empty()) return Ref<PathPoint>(new PathPoint(cell.x, cell.y));
    Ref<PathPoint> p = std::move(pool_.back());
    pool_.pop_back();
    // A pooled node still holds its last search's values. Every field is reset here, so a field
    // added to PathPoint needs a reset here too.
    PathPoint& n = *p;
    n.x = cell.x;
    n.y = cell.y;
    n.g = n.h = n.f = 0;
    n.parent = nullptr;
    n.visits = n.expanded = n.deadEnd = n.closed = 0;
    n.moveData = n.moveFlags = 0;
    n.openSlot = n.heapSlot = -1;
    return p;
}

void PathMaker::RegisterNode(int key, PathPoint* node) {
    if (NodeSlot* slot = SlotOf(key)) {
        slot->nodes.push_back(node);
        return;
    }
    // Slots past slotCount are leftovers of earlier searches, kept so that their node vectors can
    // be used again.
    if (slotCount == slots.size()) slots.emplace_back();
    NodeSlot& slot = slots[slotCount];
    slot.nodes.push_back(node);
    // Marks a node made ahead of the search, such as the start or a goal. The first GetNode for
    // the cell hands it out instead of making a second one.
    slot.fresh = 1;
    nodeIndex.Insert(key, static_cast<int32_t>(slotCount));
    ++slotCount;
}

void PathMaker::ClearOpen() {
    openList.Clear();
}

void PathMaker::ClearStore() {
    // The open and closed lists hold plain pointers, so they are emptied while the slots still
    // keep their nodes alive.
    ClearOpen();
    for (PathPoint* p : closedList) p->closed = 0;
    closedList.clear();
    nodeIndex.Clear();
    for (size_t s = 0; s < slotCount; ++s) {
        for (Ref<PathPoint>& node : slots[s].nodes) {
            // Nodes nobody else holds (not on a path) are kept for reuse.
            if (node && node->GetReferenceCount() == 1) pool_.push_back(std::move(node));
        }
        slots[s].nodes.clear();
        slots[s].fresh = 0;
    }
    slotCount = 0;
}

void PathMaker::ResetSearch() {
    ClearStore();
    // The count runs across frames and across the retry in Calculate, and only a new search sets
    // it back to zero.
    iterationCount = 0;
}

PathPoint* PathMaker::GetNode(const vec2<int>& cell, int key, PathPoint* parent) {
    // Cell (0, 0) stands for no cell throughout the search, so it never gets a node.
    if (cell.IsZero()) return nullptr;
    // Only cells of the grid: a key past a row's end would name a cell of
    // the next row.
    if (!world || cell.x < 0 || cell.y < 0 || cell.x >= world->width || cell.y >= world->height) return nullptr;
    if (!IsPassable(cell, parent ? parent->Cell() : vec2<int>())) return nullptr;
    // A cell without a slot always gets a node, so its slot is made here.
    const int32_t found = nodeIndex.FindOrInsert(key, static_cast<int32_t>(slotCount));
    NodeSlot* slot = found < 0 ? nullptr : &slots[static_cast<size_t>(found)];
    if (slot) {
        if (static_cast<int>(slot->nodes.size()) >= nodesPerCell) {
            // A full cell takes no further nodes, except a goal cell, which may be entered from
            // more sides than nodesPerCell allows.
            if (IsMultiGoal() ? !IsCandidateKey(key) : key != CellKey(container->goal)) return nullptr;
        }
        if (!slot->nodes.empty() && slot->fresh) {
            // The node goes out as it was registered; its parent and scores are set by the loop in
            // Calculate.
            slot->fresh = 0;
            return slot->nodes.front().Get();
        }
        // This would be a step straight back, A to B to A. If A already has a node that came from
        // B, another would only repeat it.
        if (parent && parent->parent && parent->parent->Cell() == cell) {
            for (const Ref<PathPoint>& n : slot->nodes)
                if (n && n->parent && n->parent->Cell() == parent->Cell()) return nullptr;
        }
    }
    Ref<PathPoint> node = MakeNode(cell);
    PathPoint* made = node.Get();
    made->parent = parent;
    if (!slot) {
        if (slotCount == slots.size()) slots.emplace_back();
        slot = &slots[slotCount++];
        slot->fresh = 0;
    }
    slot->nodes.push_back(std::move(node));
    return made;
}

int PathMaker::StepCost(PathPoint* from, PathPoint* to) {
    if (!to) return 0;
    Water* water = Water::Instance();
    const bool vertical = from->x == to->x;
    int w = 0;
    // Looks down from the target cell for footing, at most seven cells. If the third cell looked
    // at is walkable and there is little water, w is 2 and the step costs 1 + 20. For an owner in
    // water, a sideways step over deep cells adds three per cell instead of one.
    for (int i = 0; i < 7; ++i) {
        const int y = to->y + i;
        if (owner->IsWalkableCell(to->x, y, true, true) || world->IsBlocked(to->x, y, false, false, vec2<int>()))
            break;
        const int level = water->StateAt(vec2<int>(to->x, y + 1));
        if (owner->inWater && level >= 3 && !vertical) w += 3;
        else if (level <= 2) w += 1;
    }
    int e = 0;
    // A dry owner that minds deep water pays extra for entering it, and pays most when it moves
    // sideways into water that is not open above.
    if (!owner->inWater && owner->deepWaterCosts && water->DepthAt(to->Cell(), 3) >= 3 &&
        (!CanStand(to) || water->StateAt(to->Cell()) > 2)) {
        e = (vertical || water->IsOpenAbove(to->Cell())) ? 15 : 25;
    }
    // Climbing or dropping out of a diagonal block costs as much as open deep water, and any true
    // vertical step costs 2 more than a level one.
    if (vertical && GetDiagonalBlockAlign(from->Cell()) != 0) e += 15;
    if (vertical && from->y != to->y) e += 2;
    return from->g + 1 + 10 * w + e;
}

// Four times the straight distance, in 64 bits: a goal read from a damaged
// record may lie far off the level, and the square must not overflow.
static int DistanceEstimate(const vec2<int>& a, const vec2<int>& b) {
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    const int64_t square = dx * dx + dy * dy;
    constexpr int64_t kLargest = 0x7FFFFFFF;
    // An offset of (3, 4) gives 4 * 5 = 20, while five plain steps cost only 5. The estimate
    // outweighs the cost, so the search heads for the goal quickly but does not promise the
    // cheapest path.
    return 4 * IntSqrt(static_cast<int>(square < kLargest ? square : kLargest));
}

int PathMaker::Heuristic(PathPoint* node, PathPoint* goal) {
    const vec2<int> target = goal ? goal->Cell() : container->goal;
    if (!target.IsZero()) return DistanceEstimate(node->Cell(), target);
    // Without a single goal the nearest candidate counts. With no candidates the answer is -1 for
    // every node, and the order then depends on the cost alone.
    int best = -1;
    for (const Ref<PathPoint>& c : goalCandidates) {
        const int h = DistanceEstimate(node->Cell(), c->Cell());
        if (best < 0 || h < best) best = h;
    }
    return best;
}

void PathMaker::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal) {
    owner->GetNeighbours(out, node, goal, this);
}

PathPoint* PathMaker::CheckGoal(PathPoint* node, PathPoint* goal) {
    if (!node || !goal) return nullptr;
    if (IsMultiGoal()) {
        for (const Ref<PathPoint>& c : goalCandidates) {
            if (c->Cell() == node->Cell()) {
                // The candidate that was hit becomes the container's goal, so the trimming and the
                // walker know which one was meant.
                container->goal = c->Cell();
                goal = c.Get();
                break;
            }
        }
    }
    if (node->Cell() != goal->Cell()) return nullptr;
    // Flag 1 wants the owner to stand in the goal cell itself; flag 2 is content if it can stand
    // in the cell before it.
    if ((container->flags & 1) && CanStand(node)) return goal;
    if ((container->flags & 2) && node->parent && CanStand(node->parent)) return goal;
    // The cell is right but this approach is not accepted. The node is closed, and if the way in
    // from its parent is blocked it is also marked so that Calculate does not expand it.
    if (!node->closed) {
        closedList.push_back(node);
        node->closed = 1;
    }
    if (node->parent && owner->IsCellBlocked(node->x, node->y, true, node->parent->Cell())) node->deadEnd = 1;
    return nullptr;
}

bool PathMaker::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    (void)from;
    // Only farm animals are restricted: their cells must have a type that carries
    // PROPERTY_FARM_FENCE itself or through a parent, and an unknown type is refused.
    if (!ownerCreature || !ownerCreature->farmAnimal) return true;
    const BlockType* type = world ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
    return type && type->HasPropertyOrParent(PROPERTY_FARM_FENCE);
}

template <class Value>
PathPoint* PathMaker::PickBy(Value value, bool walkable, bool higherOnTies) {
    PathPoint* chosen = nullptr;
    ForEachNode([&](PathPoint* p) {
        const int v = value(p);
        // Zero means unscored, or the goal node with its zero estimate, and neither may serve as a
        // fallback.
        if (v == 0) return;
        if (!chosen) {
            chosen = p;
            return;
        }
        const int c = value(chosen);
        // A smaller y is higher up. The first scored node starts as the choice, and walkable is
        // asked only of nodes that would replace it.
        const bool better = v < c || (higherOnTies && v == c && p->y < chosen->y);
        if (better && (!walkable || CanStand(p))) chosen = p;
    });
    return chosen;
}

PathPoint* PathMaker::PickNearestByHeuristic() {
    return PickBy([](PathPoint* p) { return p->h; }, false, false);
}

PathPoint* PathMaker::PickWalkableByHeuristic() {
    return PickBy([](PathPoint* p) { return p->h; }, true, false);
}

PathPoint* PathMaker::PickBest() {
    return openList.Best();
}

PathPoint* PathMaker::PickNearestByCost() {
    return PickBy([](PathPoint* p) { return p->f; }, false, false);
}

PathPoint* PathMaker::PickNearestWalkableByCost() {
    return PickBy([](PathPoint* p) { return p->f; }, true, true);
}

PathPoint* PathMaker::PickNearestWalkableByHeuristic() {
    return PickBy([](PathPoint* p) { return p->h; }, true, true);
}

PathPoint* PathMaker::PickFallback() {
    return PickWalkableByHeuristic();
}

// Gives nodes another expansion once more nodes per cell are allowed. Their closed marks stay, so
// they are still skipped when met again as neighbours.
void PathMaker::ReopenNodes(PathPoint* goal) {
    ForEachNode([&](PathPoint* p) {
        if (p == goal || IsCandidate(p) || openList.Contains(p)) return;
        openList.Push(p);
    });
}

// Leads the owner as near to the goal as the search came. The container's found stays 0 from the
// start of the search, and emptying the open list makes the next Calculate begin afresh.
void PathMaker::FailWithFallback() {
    ReconstructPath(startNode.Get(), PickFallback());
    if (goalNode) {
        if (const std::vector<Ref<PathPoint>>* nodes = NodesAt(goalNode->Cell())) {
            for (const Ref<PathPoint>& n : *nodes)
                if (n && (n->moveFlags & 8)) container->goalMoveFlag = 1;
        }
    }
    ClearOpen();
}

// The end node only names the cell: among all nodes there that satisfy the flags, the one with the
// lowest cost is followed. The result is false when there is none, when the chain breaks or grows
// too long, or when the end had to be trimmed.
bool PathMaker::ReconstructPath(PathPoint* start, PathPoint* end) {
    if (!start || !end) return false;
    PathContainer& c = *container;
    PathPoint* chosen = nullptr;
    if (const std::vector<Ref<PathPoint>>* nodes = NodesAt(end->Cell())) {
        for (const Ref<PathPoint>& n : *nodes) {
            if (!n || !n->parent) continue;
            const bool qualifies = ((c.flags & 1) && CanStand(n.Get())) || ((c.flags & 2) && CanStand(n->parent));
            if (qualifies && (!chosen || n->g < chosen->g)) chosen = n.Get();
        }
    }
    c.pointCount = 0;
    c.length = 0;
    c.index = 0;
    if (!chosen) return false;
    const size_t first = c.points.size();
    for (PathPoint* node = chosen;;) {
        ++c.pointCount;
        c.points.push_back(node);
        // Compared by cell rather than by node, because the start cell can hold several nodes and
        // the start node's own parent may have been replaced during the search.
        if (node->Cell() == start->Cell()) break;
        PathPoint* parent = node->parent;
        if (!parent) return false;
        // Counts a diagonal step as two: from (2, 3) to (3, 4) adds 1 + 1.
        c.length += std::abs(node->x - parent->x) + std::abs(node->y - parent->y);
        node = parent;
        // Tested after the start check, so a path of exactly 1001 points still passes, while one
        // that needs more is dropped whole.
        if (c.points.size() > static_cast<size_t>(PathContainer::MAX_POINTS - 1)) {
            engLog::Instance()->Write(
                engLog::Message(engLog::LEVEL_ERROR, "Error path reconstruct(too many points)."));
            c.points.clear();
            return false;
        }
    }
    // The points were collected from the end back. Only the part added here is turned round, and
    // that must happen before the owner and TrimPathEnd see it.
    std::reverse(c.points.begin() + static_cast<std::ptrdiff_t>(first), c.points.end());
    owner->OnPathBuilt(c.points);
    return !TrimPathEnd();
}

bool PathMaker::TrimPathEnd() {
    PathContainer& c = *container;
    bool removed = false;
    while (!c.points.empty()) {
        const PathPoint* p = c.points.back().Get();
        // Points at the end are dropped as long as CanReach answers true for them; the goal cell
        // itself is always kept.
        if (p->Cell() == c.goal || !owner->CanReach(p->Cell())) break;
        c.points.pop_back();
        removed = true;
    }
    // A search without a goal takes the last point left as its goal, which gives IsAtGoal
    // something to compare with.
    if (c.goal.IsZero() && !c.points.empty()) c.goal = c.points.back()->Cell();
    return removed;
}

bool PathMaker::Calculate(bool& finished, int iterations, const vec2<int>& start) {
    const int quota = FrameQuota();
    const bool starved = searchesThisFrame > quota;
    // A search over the quota waits for a later frame with its state untouched. After
    // MOST_REFUSALS waits in a row it runs anyway, so it cannot be put off for ever.
    if (starved && refusals < MOST_REFUSALS) {
        ++refusals;
        finished = false;
        return false;
    }
    refusals = 0;
    ++searchesThisFrame;
    // A starved search gets the least budget of a full frame.
    const int n = starved ? quota : std::max(searchesThisFrame, searchesLastFrame);
    // The more searches in a frame, the fewer expansions each gets. With 200 iterations, a quota
    // of 10 and 5 searches this is 190 * 0.5 + 10 = 105; at the full quota it is 10.
    const int budget =
        static_cast<int>(static_cast<float>(iterations - 10) * (1.0f - static_cast<float>(n) / static_cast<float>(quota))) +
        10;
    // Assumed until one of the later exits finds work left; every other return ends the request.
    finished = true;
    const vec2<int> startCell = start.IsZero() ? owner->GetCell() : start;
    PathContainer& c = *container;

    if (openList.Empty()) {
        ResetSearch();
        c.points.clear();
        c.pointCount = 0;
        c.found = 0;
        c.stopped = 0;
        // A cell off the level is never reached, and its key would name
        // another cell: such a request (from a damaged record, say) fails.
        const auto onLevel = [this](const vec2<int>& cell) {
            return !world || (cell.x >= 0 && cell.y >= 0 && cell.x < world->width && cell.y < world->height);
        };
        if (!onLevel(startCell) || (!c.goal.IsZero() && !onLevel(c.goal))) return false;
        // Fixes the start for the whole search. ProcessRequests passes this value back each frame,
        // so an owner that moves meanwhile does not force a restart.
        if (c.start.IsZero()) c.start = startCell;
        if (startCell == c.goal) {
            c.found = 1;
            return true;
        }
        const bool multi = IsMultiGoal();
        goalNode = MakeNode(c.goal);
        goalNode->g = multi ? 10000 : 1;
        goalNode->h = goalNode->f = multi ? 10000 : 0;
        goalCandidates.clear();
        for (const vec2<int>& cell : c.goals) {
            if (!onLevel(cell)) continue;
            Ref<PathPoint> candidate = MakeNode(cell);
            candidate->g = 1;
            goalCandidates.push_back(candidate);
            RegisterNode(CellKey(cell), candidate.Get());
        }
        startNode = MakeNode(startCell);
        startNode->h = Heuristic(startNode.Get(), goalNode.Get());
        startNode->f = startNode->g + startNode->h;
        // The start is its own parent, so it can qualify as an end in ReconstructPath, which skips
        // nodes without one. A fallback that got nowhere thus gives a path of one point.
        startNode->parent = startNode.Get();
        RegisterNode(CellKey(startCell), startNode.Get());
        if (!multi) RegisterNode(CellKey(c.goal), goalNode.Get());
        openList.Reserve(500);
        closedList.reserve(500);
        openList.Push(startNode.Get());
    } else {
        PathPoint* s = FindNode(CellKey(startCell));
        PathPoint* g = FindNode(CellKey(c.goal));
        if (!s || (!g && !c.goal.IsZero())) {
            // The request changed between frames: start over.
            ResetSearch();
            // The open list is now empty, so the inner call takes the other branch and goes no
            // deeper. It counts as a further search of this frame and may itself be put off.
            return Calculate(finished, budget, start);
        }
        startNode = s;
        if (g) {
            goalNode = g;
        } else {
            goalNode = MakeNode(vec2<int>());
            goalNode->g = goalNode->h = goalNode->f = 10000;
        }
    }

    // A limit of -1 means none. A frame counts for at most 0.2 seconds, so one long stall does not
    // use up the limit; once it has run out, the fallback path is built and the request ends as
    // not found.
    if (timeLimit != -1.0f) {
        float dt = g_Engine ? g_Engine->GetFrameDelta() : 0.0f;
        if (dt >= 0.2f) dt = 0.2f;
        timeLimit -= dt;
        if (timeLimit <= 0.0f) {
            ReconstructPath(startNode.Get(), PickFallback());
            ClearOpen();
            return false;
        }
    }

    int expanded = 0;
    while (!openList.Empty()) {
        PathPoint* best = PickBest();
        best->expanded = 1;
        if (PathPoint* reached = CheckGoal(best, goalNode.Get())) {
            c.found = ReconstructPath(startNode.Get(), reached) ? 1 : 0;
            // Point 0 is the start cell, so the walker heads for point 1 at once.
            if (c.points.size() > 1) c.index = 1;
            ClearOpen();
            return c.found != 0;
        }
        openList.Remove(best);
        if (best->deadEnd) continue;
        successors_.clear();
        GetNeighbours(successors_, best, goalNode.Get());
        // The generator may run a nested search; keep this list of our own.
        std::vector<PathPoint*> list;
        list.swap(successors_);
        for (PathPoint* p : list) {
            if (!p || IsClosed(p)) continue;
            const int cost = StepCost(best, p);
            const bool open = openList.Contains(p);
            // An open node is changed only by a cheaper way in; one that is not open takes the new
            // cost and parent whatever it had before.
            if (open && cost >= p->g) continue;
            p->g = cost;
            p->h = Heuristic(p, goalNode.Get());
            p->f = p->g + p->h;
            p->parent = best;
            if (open) openList.Update(p);
            else openList.Push(p);
            // A node that was already expanded gets its new scores but is closed instead of
            // expanded again. The goals are exempt.
            if (p->expanded && p != goalNode.Get() && !(IsMultiGoal() && IsCandidate(p))) {
                closedList.push_back(p);
                p->closed = 1;
                openList.Remove(p);
            }
        }
        // Hands the buffer back so that its capacity serves the next expansion.
        list.clear();
        successors_.swap(list);
        ++iterationCount;
        ++expanded;
        // Tested after the neighbours are in the open list, so the next call can resume from a
        // complete state. At least one node is expanded however small the budget; dead ends do not
        // count.
        if (expanded > budget && !openList.Empty()) {
            finished = false;
            return false;
        }
    }

    if (nodesPerCell < nodesPerCellOnRetry) {
        // Refilling the open list makes the next call resume instead of starting over. Since
        // nodesPerCell then equals the retry value, this happens once and a second exhaustion ends
        // in the fallback.
        ReopenNodes(goalNode.Get());
        nodesPerCell = nodesPerCellOnRetry;
        --retryCount;
        finished = false;
        return false;
    }
    FailWithFallback();
    return false;
}
