// The agent's own cell tests: where it can stand, hold on, enter, and which
// moves the path search may take from a node.
#include "creatures/AI.h"

#include <cmath>

#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "monsters/MonstersManager.h"
#include "objects/CollisionManager.h"
#include "objects/ItemEntity.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

// A null type has no properties, so the result of a block lookup can be passed in unchecked.
bool TypeHas(const BlockType* type, int id) { return type && type->HasPropertyOrParent(id); }

// Objects flagged as removed can still be listed in a cell, so they are skipped here. The property
// is asked for this particular cell, not for the object as a whole.
bool HasObjectWith(const World& world, const vec2<int>& cell, int id) {
    for (const ItemEntity* object : world.objects.At(cell))
        if (!object->removed && object->HasPropertyAtCell(cell, id)) return true;
    return false;
}

bool SolidObjectAt(const vec2<int>& cell) { return CollisionKindAt(cell) == CollisionManager::KIND_SOLID; }

// With no monsters manager instance the answer is simply no, so the cell tests still work without
// one.
bool StandableCreatureAt(const vec2<int>& cell) {
    const MonstersManager* monsters = MonstersManager::PeekInstance();
    return monsters && monsters->IsSupportCreatureAt(cell);
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// The flag has no effect; callers passing true or false get the same answer. What matters is from,
// the cell the move comes out of, which the world test takes into account.
bool AI::IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) {
    (void)flag;
    return world->IsBlocked(x, y, false, false, from);
}

bool AI::IsLadderAt(int x, int y) {
    return TypeHas(world->GetBlockTypeAt(x, y), PROPERTY_LADDER) ||
           HasObjectWith(*world, vec2<int>(x, y), PROPERTY_LADDER);
}

// Three independent grounds for a hold: a visible background, an unblocked cell below the horizon
// row whose coarse cell is clear, or a tree or climbable block. Rows grow downward, so y above
// horizonRow means deeper.
bool AI::CanHoldAt(int x, int y, bool flag) {
    (void)flag;
    if (world->IsBackgroundVisible(x, y, false)) return true;
    if (y > world->horizonRow && world->IsCoarseCellClear(x, y) && !world->IsBlocked(x, y, true, false, vec2<int>()))
        return true;
    const BlockType* type = world->GetBlockTypeAt(x, y);
    return TypeHas(type, PROPERTY_TREE) || TypeHas(type, PROPERTY_CAN_CLIMB);
}

// Tests only whether a body fits in the cell, not whether there is a floor. The block comes from
// typeIndex, while x and y serve only to look up the open flag of a door. With flag set,
// path-permeable blocks also count as room.
bool AI::CanStandAt(int x, int y, bool flag, int typeIndex) {
    const BlockType* type = world->GetBlockType(typeIndex);
    if (TypeHas(type, PROPERTY_DOOR) && world->TestCellFlag(x, y, CELL_OPEN)) return true;
    if (flag && (!type || TypeHas(type, PROPERTY_PATH_PERMEABLE))) return true;
    return !type || type->through;
}

// Asks whether this cell carries something standing in the cell above it. That is why the stay-in
// objects are looked up at y - 1: they hold a creature from inside its own cell, while stay-on
// objects hold from below.
bool AI::IsSupportCell(int x, int y, const vec2<int>& from) {
    if (world->IsBlocked(x, y, false, false, from)) return true;
    const BlockType* type = world->GetBlockTypeAt(x, y);
    if (type && type->stayon) return true;
    return HasObjectWith(*world, vec2<int>(x, y), PROPERTY_STAYON) ||
           HasObjectWith(*world, vec2<int>(x, y - 1), PROPERTY_STAYIN);
}

// The order matters: ladders, diagonals and solid objects answer yes before the room test, so they
// need neither a fitting body nor a floor. After that the cell must have room and something under
// it must carry.
bool AI::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    const BlockType* type = world->GetBlockTypeAt(x, y);
    if (TypeHas(type, PROPERTY_LADDER) || TypeHas(type, PROPERTY_DIAGONAL)) return true;
    const BlockType* below = world->GetBlockTypeAt(x, y + 1);
    if (diagonalBelow && TypeHas(below, PROPERTY_DIAGONAL)) return true;
    const vec2<int> here(x, y);
    const vec2<int> under(x, y + 1);
    if (SolidObjectAt(here)) return true;
    const WorldCell* c = world->CellAt(x, y);
    if (!CanStandAt(x, y, standFlag, c ? c->fg : -1)) return false;
    if ((below && below->stayon) || world->IsBlocked(x, y + 1, false, false, here)) return true;
    if (StandableCreatureAt(under)) return true;
    // The optional pass right in slot 0 can make the cell below count as floor when the block
    // itself gives no support.
    if (passRights[0] && passRights[0]->CanPass(below, under, here)) return true;
    return HasObjectWith(*world, under, PROPERTY_STAYON) || HasObjectWith(*world, here, PROPERTY_STAYIN);
}

// True when a body fits and nothing holds it up. This is not the plain opposite of IsWalkableCell,
// since a cell without room is neither walkable nor a gap. Both list the same kinds of support, so
// a new kind added to one belongs in the other too.
bool AI::IsGapCell(int x, int y) {
    const BlockType* type = world->GetBlockTypeAt(x, y);
    const BlockType* below = world->GetBlockTypeAt(x, y + 1);
    if (TypeHas(type, PROPERTY_LADDER) || TypeHas(type, PROPERTY_DIAGONAL) || TypeHas(below, PROPERTY_DIAGONAL))
        return false;
    const vec2<int> here(x, y);
    const vec2<int> under(x, y + 1);
    const WorldCell* c = world->CellAt(x, y);
    if (SolidObjectAt(here) || !CanStandAt(x, y, false, c ? c->fg : -1)) return false;
    if ((below && below->stayon) || world->IsBlocked(x, y + 1, false, false, here)) return false;
    if (StandableCreatureAt(under)) return false;
    if (passRights[0] && passRights[0]->CanPass(below, under, here)) return false;
    if (HasObjectWith(*world, under, PROPERTY_STAYON) || HasObjectWith(*world, here, PROPERTY_STAYIN)) return false;
    return true;
}

// Narrower than IsWalkableCell: ordinary blocking ground under the cell is not enough by itself.
// Only ladder blocks count here, not ladder objects as in IsLadderAt.
bool AI::IsCellKind(int x, int y) {
    if (TypeHas(world->GetBlockTypeAt(x, y), PROPERTY_LADDER)) return true;
    const vec2<int> here(x, y);
    const vec2<int> under(x, y + 1);
    const BlockType* below = world->GetBlockTypeAt(x, y + 1);
    if (!world->IsBlocked(x, y, false, false, vec2<int>()) && below && below->stayon) return true;
    return StandableCreatureAt(under) || HasObjectWith(*world, under, PROPERTY_STAYON) ||
           HasObjectWith(*world, here, PROPERTY_STAYIN);
}

bool AI::CanClimbHere() {
    if (sensors.ladderHere || sensors.canHoldHere) return true;
    if (WaterStateAt(rawCell) >= 5) return true;
    const BlockType* type = world->GetBlockTypeAt(rawCell.x, rawCell.y);
    return TypeHas(type, PROPERTY_TREE) || TypeHas(type, PROPERTY_CAN_CLIMB);
}

bool AI::CanEnterCell(int x, int y, const vec2<int>& from) {
    // Column 0 is never entered; the far edge stops at the last column and
    // row, since a key past them names a cell of the next row.
    if (x <= 0 || y < 0 || x >= world->width || y >= world->height) return false;
    const BlockType* type = world->GetBlockTypeAt(x, y);
    // Sea water has its own row limits. With horizonRow 100, sea cells in row 102 and deeper are
    // refused, row 101 may be entered from any cell, and row 100 or higher only from another sea
    // cell. The ordinary blocking test still follows.
    if (TypeHas(type, PROPERTY_SEA_WATER)) {
        if (y > world->horizonRow + 1) return false;
        if (y <= world->horizonRow && !TypeHas(world->GetBlockTypeAt(from.x, from.y), PROPERTY_SEA_WATER)) return false;
    }
    return !IsCellBlocked(x, y, true, from);
}

bool AI::CanReach(const vec2<int>& c) {
    if (!IsWalkableCell(c.x, c.y, true, true)) return true;
    return WaterStateAt(c) > 2;
}

// Counts open cells under c until something blocks or carries. The result can reach limit + 1,
// which tells the caller the drop is deeper than limit: in an open shaft, limit 2 gives 3. A
// negative limit gives 0.
int AI::FreeCellsBelow(const vec2<int>& c, int limit) {
    if (limit < 0) return 0;
    int count = 0;
    for (int i = 0; count <= limit; ++i) {
        const vec2<int> at(c.x, c.y + 1 + i);
        const vec2<int> above(at.x, at.y - 1);
        // Each cell is tested as entered from the one above it, matching the direction of a fall.
        if (world->IsBlocked(at.x, at.y, false, false, above)) break;
        const BlockType* type = world->GetBlockTypeAt(at.x, at.y);
        if (TypeHas(type, PROPERTY_DIAGONAL) || (type && type->stayon) || HasObjectWith(*world, at, PROPERTY_STAYON))
            break;
        ++count;
    }
    return count;
}

// A diagonal step is closed only when both corner cells beside it are blocked; one free side is
// enough. From a (3,5) to b (4,4) the corners are (3,4) and (4,5). Cell b is not tested itself.
bool AI::IsDiagonalOpen(const vec2<int>& a, const vec2<int>& b) {
    if (a == b) return true;
    const vec2<int> side1(b.x + Sign(a.x - b.x), b.y);
    const vec2<int> side2(b.x, b.y + Sign(a.y - b.y));
    return !(world->IsBlocked(side1.x, side1.y, false, false, vec2<int>()) &&
             world->IsBlocked(side2.x, side2.y, false, false, vec2<int>()));
}

vec2<int> AI::GetFootCell() const {
    vec2<int> foot = rawCell;
    const float line = static_cast<float>((rawCell.y + 1) * CellSize());
    // Within 10 units of the cell's lower edge the feet belong to the cell below. With 60-unit
    // cells and row 4 the edge is at 300, so 290 to 310 gives row 5.
    if (std::abs(position.y - line) <= 10.0f) foot.y += 1;
    return foot;
}

int AI::GetPathIndexAtCell() {
    const int size = CellSize();
    vec2<int> support = rawCell;
    const float centreHere = static_cast<float>(rawCell.y * size + size / 2);
    const float centreBelow = centreHere + static_cast<float>(size);
    // Nearly equal distances to both centres mean the agent is near the shared edge. With 60-unit
    // cells in row 4 the centres are 270 and 330: at y 296 the distances 26 and 34 differ by 8, so
    // row 5 is used; at 294 they differ by 12 and row 4 stays. The band is thus 5 units each side,
    // half that of GetFootCell.
    if (std::fabs(std::fabs(position.y - centreHere) - std::fabs(position.y - centreBelow)) <= 10.0f)
        support = vec2<int>(rawCell.x, rawCell.y + 1);
    if (!path) return -1;
    // The first match wins, so a path crossing the same cell twice yields the earlier index. No
    // path or no match gives -1.
    for (int i = 0; i < path->PointCount(); ++i)
        if (path->points[static_cast<size_t>(i)]->Cell() == support) return i;
    return -1;
}

bool AI::CanReachTarget(const vec2<int>& p, int kind) {
    if (!flagA || kind == 0) return false;
    // Direct control accepts any nonzero kind, except while climbing, moving and having fallen no
    // more than 20; then the path decides as below.
    if (directControl && (state != AIAction::Climb || fallDistance > 20.0f || !IsMoving())) return true;
    // Each path point that is missing is replaced by a stored cell, so the tests below also work
    // without a path or at its ends.
    const PathPoint* before = path ? path->GetPoint(path->index - 1) : nullptr;
    const PathPoint* current = path ? path->GetPoint(path->index) : nullptr;
    const PathPoint* after = path ? path->GetPoint(path->index + 1) : nullptr;
    const vec2<int> prev = before ? before->Cell() : cell;
    const vec2<int> cur = current ? current->Cell() : nextWaypoint;
    const vec2<int> next = after ? after->Cell() : secondWaypoint;
    if (p == prev || p == cur) {
        // Rows grow downward, so same is a line from upper left to lower right and cross one from
        // lower left to upper right. Going from (3,5) to (4,4) is cross and needs kind 16.
        const bool same = (prev.x > cur.x && prev.y > cur.y) || (prev.x < cur.x && prev.y < cur.y);
        const bool cross = (prev.x > cur.x && prev.y < cur.y) || (prev.x < cur.x && prev.y > cur.y);
        if ((kind == 8 && same) || (kind == 16 && cross)) return true;
    }
    // Accepts the slope one step early, on a level step that leads into a rise the same way. With
    // points (2,5), (3,5), (4,4), kind 16 is accepted at (3,5).
    if (p == cur && prev.y == cur.y && next.y < cur.y) {
        if (kind == 16 && prev.x < cur.x && cur.x < next.x) return true;
        if (kind == 8 && prev.x > cur.x && cur.x > next.x) return true;
    }
    // When the path goes straight up, the cell being left is accepted for any nonzero kind.
    return p == prev && cur.x == prev.x && cur.y < prev.y;
}

// Move tests of the successor generator.

bool AI::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    // The move tests read the context filled by GetNeighbours for the current node and candidate,
    // so they are meaningful only when called from there. This one handles the cell straight
    // above.
    const NeighbourContext& n = neighbourContext;
    if (n.currentDiagonal != 0 || n.currentWater > 3) return true;
    if (n.candidateDiagonal != 0) return false;
    if (n.candidateKey == n.goalKey && n.currentStandable) return true;
    const PathPoint* parent = n.parent;
    const bool fromBelow = parent && parent->x == cur.x && parent->y > cur.y;
    if (n.currentLadder || (n.currentHoldable && (CanHoldAt(cand.x, cand.y, true) || IsLadderAt(cand.x, cand.y)))) {
        // Climbing on is refused when the path rose into this cell from one below that offers
        // neither hold nor ladder.
        if (fromBelow && !CanHoldAt(parent->x, parent->y, true) && !IsLadderAt(parent->x, parent->y)) return false;
        return true;
    }
    // Arriving from the side counts as a footing only if the cell above that side cell is free.
    const bool fromSide = parent && parent->y == cur.y && parent->x != cur.x &&
                          !IsCellBlocked(parent->x, parent->y - 1, true, vec2<int>(parent->x, parent->y));
    if (!(n.currentStandable || n.currentHoldable || n.currentLadder || fromSide)) return false;
    for (int dx = -1; dx <= 1; dx += 2) {
        // Looks for a ledge to step onto. With cur (5,8) and cand (5,7), the right side fits when
        // (6,7) is free and (6,8) is blocked.
        if (!IsCellBlocked(cand.x + dx, cand.y, true, cand) && IsCellBlocked(cur.x + dx, cur.y, true, cur)) return true;
    }
    return false;
}

bool AI::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return neighbourContext.currentDiagonal == 0;
}

// Handles a step to the left or right in the same row. Without a container the flags default to 1,
// so a walkable goal is accepted at once.
bool AI::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    const int dx = cand.x - cur.x;
    const PathContainer* container = n.maker ? n.maker->container.Get() : nullptr;
    const uint8_t flags = container ? container->flags : 1;
    const bool isGoal = n.candidateKey == n.goalKey;
    if (isGoal && (flags & 1) && IsWalkableCell(cand.x, cand.y, true, true)) return true;
    if (isGoal && n.currentStandable && ((flags & 2) || IsCellBlocked(cand.x, cand.y, true, cur))) return true;
    // Moving sideways out of open water needs more water beneath or a state above 2 here.
    if (n.currentWater > 0 && Water::Instance()->IsOpenAbove(cur)) {
        if (WaterStateAt(vec2<int>(cur.x, cur.y + 1)) > 0 || n.currentWater > 2) return true;
    }
    if (IsWalkableCell(cand.x, cand.y, true, true) || IsLadderAt(cand.x, cand.y)) return true;
    const PathPoint* parent = n.parent;
    if (n.currentStandable) {
        const bool fromBelow = parent && parent != n.node && parent->x == cur.x && parent->y > cur.y;
        if (!fromBelow) return true;
        // After rising straight up, crossing a non-walkable cell needs a landing two columns on.
        // From cur (5,7) to the right, (7,8) must carry and (7,7) must not.
        const int landX = cur.x + 2 * dx;
        return IsSupportCell(landX, cand.y + 1, vec2<int>(landX, cand.y)) && !IsSupportCell(landX, cand.y, vec2<int>());
    }
    // A node that is its own parent counts as having none. Without footing, the only way left is
    // off a diagonal block: alignment 8 leads left, 16 leads right.
    if (!parent || parent == n.node) return false;
    const BlockType* type = world->GetBlockTypeAt(parent->x, parent->y);
    if (!TypeHas(type, PROPERTY_DIAGONAL)) return false;
    const int align = GetDiagonalBlockAlign(parent->Cell(), type);
    return (align == 8 && dx < 0) || (align == 16 && dx > 0);
}

namespace {

// Lets a diagonal step end at the goal if flag bit 2 is set, or if the goal cell is itself blocked
// and so cannot be stepped into.
bool GoalFlagsAllowDiagonal(AI& agent, const NeighbourContext& n, const vec2<int>& cand, const vec2<int>& cur) {
    const PathContainer* container = n.maker ? n.maker->container.Get() : nullptr;
    const uint8_t flags = container ? container->flags : 1;
    return (flags & 2) || agent.IsCellBlocked(cand.x, cand.y, true, cur);
}

}  // namespace

bool AI::CanGoUp(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    if (n.candidateKey != n.goalKey || !n.currentStandable) return false;
    // Refused only when both corners are blocked. From (5,5) to (6,4) these are (6,5) and (5,4).
    if (IsCellBlocked(cand.x, cand.y + 1, true, cur) && IsCellBlocked(cur.x, cur.y - 1, true, cur)) return false;
    return GoalFlagsAllowDiagonal(*this, n, cand, cur);
}

bool AI::CanGoDown(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    if (n.candidateKey != n.goalKey || !n.currentStandable) return false;
    // Going down, the corner beside the current cell must be free: from (5,5) to (6,6) that is
    // (6,5). Unlike CanGoUp, a free cell on the other side does not help.
    if (IsCellBlocked(cand.x, cand.y - 1, true, cur)) return false;
    return GoalFlagsAllowDiagonal(*this, n, cand, cur);
}

// Appends the reachable cells around node to out without clearing it. Facts about the node are
// computed once before the loop, those about the candidate on each pass, and the move tests read
// both from neighbourContext.
void AI::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    if (!node || !world) return;
    const vec2<int> at = node->Cell();
    // A goal inside a blocked cell is an end point only; the search must not spread onward from
    // it.
    if (goal && node == goal && IsCellBlocked(at.x, at.y, true, vec2<int>())) return;
    NeighbourContext& n = neighbourContext;
    const int w = world->width;
    const vec2<int> goalCell = goal ? goal->Cell() : vec2<int>();
    n.goalKey = goalCell.y * w + goalCell.x;
    n.currentStandable = IsWalkableCell(at.x, at.y, true, true);
    n.currentHoldable = CanHoldAt(at.x, at.y, true);
    n.currentLadder = IsLadderAt(at.x, at.y);
    n.currentDiagonal = GetDiagonalBlockAlign(at, world->GetBlockTypeAt(at.x, at.y));
    n.currentWater = WaterStateAt(at);
    n.node = node;
    n.maker = maker;
    static const int kOrder[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& step : kOrder) {
        const vec2<int> cand(at.x + step[0], at.y + step[1]);
        // Inside the grid only: a key past the last column or row would
        // name a cell of the next row.
        if (cand.x < 0 || cand.y < 0 || cand.x >= w || cand.y >= world->height) continue;
        const int key = cand.y * w + cand.x;
        n.candidateKey = key;
        // The goal gets a second chance through the world's own movement test when the normal
        // entry test refuses it.
        bool enterable =
            CanEnterCell(cand.x, cand.y, at) || (key == n.goalKey && world->CanMoveBetween(at, cand, false, true));
        const BlockType* type = world->GetBlockTypeAt(cand.x, cand.y);
        // Slot 2 can forbid an enterable cell and slot 3 can open a closed one. Only one applies
        // per candidate, so slot 3 cannot undo a refusal by slot 2.
        if (enterable && passRights[2] && passRights[2]->CanPass(type, cand, at))
            enterable = false;
        else if (!enterable && passRights[3] && passRights[3]->CanPass(type, cand, at))
            enterable = true;
        if (!enterable) continue;
        n.parent = node->parent;
        n.candidateDiagonal = GetDiagonalBlockAlign(cand, world->GetBlockTypeAt(cand.x, cand.y));
        bool allowed = false;
        if (step[0] == 0)
            allowed = step[1] < 0 ? CanMoveTo(cand, at) : CanDropTo(cand, at);
        else if (step[1] == 0)
            allowed = CanJumpTo(cand, at);
        else
            allowed = step[1] < 0 ? CanGoUp(cand, at) : CanGoDown(cand, at);
        if (!allowed || !maker) continue;
        // The maker may return no point, and the candidate is then dropped. OnPathStep runs before
        // the point is handed to the search.
        PathPoint* made = maker->GetNode(cand, key, node);
        if (!made) continue;
        OnPathStep(cand, at, made);
        out.push_back(made);
    }
}

// Meant to be called repeatedly: a maker still searching is continued, otherwise a new one
// replaces it. The configured iteration count is passed to each Calculate call. The finished flag
// goes to found, which may be null, while the return value is Calculate's own result.
bool AI::StartPath(bool* found, const vec2<int>& start) {
    if (!pathMaker || !pathMaker->IsSearching()) pathMaker = new PathMaker(this, path.Get());
    bool finished = false;
    const bool result = pathMaker->Calculate(finished, Config::Instance()->pathcalciterations, start);
    if (found) *found = finished;
    return result;
}

// Needs an existing path, which is emptied and reused by the escape search. The new maker replaces
// any search in progress. Further calls are refused until the cooldown of 3 has run down to zero.
bool AI::ReplanPath(AI* other) {
    if (escapeCooldown > 0.0f) return false;
    path->points.clear();
    path->goal = vec2<int>();
    pathMaker = new PathEscapeFromCell(this, path.Get(), other);
    SetJob(AIAction::EscapeFromCell);
    SetState(AIAction::WaitForPath);
    escapeCooldown = 3.0f;
    return true;
}
