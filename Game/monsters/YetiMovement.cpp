// The yeti on walls: the path rules that let a search run up a wall, down
// the far side of a drop and through magic portals, the scripted climbing
// sequences that turn such a stretch into climbing animations, and the
// choice of its walking, standing and climbing animations.
#include "monsters/YetiNew.h"

#include "creatures/AI_Tasks.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "fauna/Frostling.h"
#include "objects/MPortal.h"
#include "world/World.h"

namespace {

// Node flag of a hop through a portal (bits 1 and 2 are the wall marks).
constexpr int32_t kPortalHop = 0x10;
// Animation slots of the climbing sequences, before the cargo step.
constexpr int kClimb = 40;
// The slots are two apart, which leaves the odd one free for CargoStep(): a step of 1 turns 42
// into 43.
constexpr int kClimbDown = 42;
constexpr int kClimbEnd = 44;
constexpr int kClimbDownEnd = 46;
constexpr int kHangUp = 48;
constexpr int kHangDown = 50;
constexpr int kFirstClimbSlot = 40;
const char* const kEdgeBone = "edge";

bool IsWalkOrAlign(int state) {
    return state == AIAction::Walk || state == AIAction::AlignToCell || state == AIAction::StepLeft ||
           state == AIAction::StepRight;
}

}  // namespace

// --- the climbing sequences ---

bool YetiNew::StartClimbUp(int8_t side) {
    if (!IsCellBlocked(cell.x + side, cell.y, false, cell)) return false;
    vec2<int> edge;
    if (!FindClimbTop(side, edge)) return false;
    const int s = CellSize();
    const int direction = side < 0 ? 0 : 1;
    const int c = CargoStep();
    climbing = true;
    frontBatch = 1;
    // a is the corner where the wall meets the ledge and b the middle of the body standing on it.
    // With cells of 60, side -1, edge (5, 3) and a body of 40 by 80, a is (300, 240) and b is
    // (280, 200).
    const vec2<float> a(static_cast<float>((side < 0 ? edge.x : edge.x + 1) * s), static_cast<float>((edge.y + 1) * s));
    const vec2<float> b(a.x + static_cast<float>(side < 0 ? -(width / 2) : width / 2),
                        a.y - static_cast<float>(height / 2));
    // The order is the script: reach the wall, climb it, pull over the edge, walk on. The message
    // comes last because OnSignal() clears climbing on "rcf", after which UpdateMovement() looks
    // for climbs again.
    AddTask(new AI_TaskGotoEdge(this, direction));
    AddTask(new AI_TaskClimbing(this, direction, vec2<int>(edge.x, edge.y + 1), kEdgeBone, kClimb + c));
    AddTask(new AI_TaskFollowToAniPoint(this, a, b, kEdgeBone, kClimbEnd + c));
    AddTask(new AI_TaskSetState(this, job, AIAction::Walk));
    AddTask(new AI_TaskSendMessage(this, "rcf"));
    frontBatch = 0;
    MergePending();
    return true;
}

bool YetiNew::StartClimbDown() {
    const int s = CellSize();
    // Going over the edge to the right leaves the wall on the left, hence the opposite sign. The
    // yeti must first have reached the border of its cell: in column 5 with cells of 60, x must be
    // at least 360 going right, or at most 300 going left.
    const int8_t wall = facing > 0 ? -1 : 1;
    if (facing > 0 ? position.x < static_cast<float>((cell.x + 1) * s) : position.x > static_cast<float>(cell.x * s))
        return false;
    if (!IsCellBlocked(cell.x, cell.y + 1, false, cell)) return false;
    vec2<int> foot;
    if (!FindClimbDownStart(wall, foot)) return false;
    const int step = facing > 0 ? 1 : -1;
    if (IsCellBlocked(cell.x + step, cell.y + 1, false, cell)) {
        // A step down onto a ledge: no drop to climb.
        UpdateTargetPoint();
        // True although no task was queued: UpdateMovement() then leaves out the base movement for
        // this frame.
        return true;
    }
    const bool right = facing > 0;
    SetState(AIAction::Climb);
    climbing = true;
    facing = right ? -1 : 1;
    climbDirection = 1;
    velocity.x = 0.0f;
    frontBatch = 1;
    const int c = CargoStep();
    const vec2<float> a(static_cast<float>((right ? foot.x : foot.x + 1) * s), static_cast<float>((rawCell.y + 1) * s));
    const vec2<float> b(a.x + static_cast<float>(right ? width / 2 : -(width / 2)), a.y + static_cast<float>(height));
    // The slot named for the end of the descent plays first: it takes the body over the edge, from
    // a to b one body height lower, and kClimbDown follows for the wall itself. No AI_TaskGotoEdge
    // is needed, as the position test above found the yeti at the edge.
    AddTask(new AI_TaskFollowToAniPoint(this, a, b, kEdgeBone, kClimbDownEnd + c));
    AddTask(new AI_TaskClimbing(this, right ? 0 : 1, foot, kEdgeBone, kClimbDown + c));
    AddTask(new AI_TaskSetState(this, job, AIAction::Walk));
    AddTask(new AI_TaskSendMessage(this, "rcf"));
    frontBatch = 0;
    MergePending();
    return true;
}

void YetiNew::UpdateMovement() {
    // While a sequence runs no new climb is looked for, and in Climb the base movement is skipped
    // too. In other states, such as the walk to the wall, the base still moves the yeti.
    if (climbing) {
        if (state == AIAction::Climb) {
            // The climbing body may overlap the wall's cells.
            mayBeCrushed = 0;
            return;
        }
        Monster::UpdateMovement();
        return;
    }
    if (state == AIAction::Walk && path) {
        const AISensors& s = sensors;
        if (!s.atLastPoint && s.waypointAbove && s.secondAbove && (StartClimbUp(-1) || StartClimbUp(1))) return;
        const int last = path->PointCount() - 1;
        // No climb down starts close to a goal that is the second waypoint: with 10 points this
        // holds from index 7 on.
        const bool nearEnd = last >= 0 && path->points[static_cast<size_t>(last)]->Cell() == secondWaypoint &&
                             path->index >= path->PointCount() - 3;
        const bool landing = s.secondBelow && IsWalkableCell(secondWaypoint.x, secondWaypoint.y, false, true) &&
                             WaterStateAt(secondWaypoint) == 0;
        if (!nearEnd && landing && facing != 0 && StartClimbDown()) return;
    }
    Monster::UpdateMovement();
}

// --- animations ---

void YetiNew::OnAnimationEvent(float dt) {
    const int c = CargoStep();
    if (IsWalkOrAlign(state)) {
        if (velocity.x != 0.0f) {
            const int walk = cargo != -1 ? ANI_MOVE_CARGO : 1;
            if (animationIndex != walk) {
                if (IAnimation* current = AnimationAt(animationIndex)) current->Stop();
                SetAnimationIndex(walk);
                StartAnimation(true);
            }
        } else {
            SetAnimationIndex(2);
        }
    } else if (state == AIAction::Climb) {
        // During a sequence the tasks are given their climbing slots. Outside one, either slot of
        // a pair counts as already hanging, so the pose is not restarted at each call.
        if (!climbing) {
            int wanted = -1;
            if (climbDirection < 0 && animationIndex != kHangUp && animationIndex != kHangUp + 1) wanted = kHangUp + c;
            if (climbDirection > 0 && animationIndex != kHangDown && animationIndex != kHangDown + 1)
                wanted = kHangDown + c;
            if (wanted >= 0) {
                SetAnimationIndex(wanted);
                StartAnimation(true);
            }
        }
    } else if (state == AIAction::Dig) {
        // The dig task restarts the stroke after each hit.
        if (animationIndex != ANI_ATTACK && AnimationAt(ANI_ATTACK)) {
            SetAnimationIndex(ANI_ATTACK);
            StartAnimation(false);
        }
    } else if (animationIndex >= kFirstClimbSlot) {
        animationIndex = 2;
    }
    Monster::OnAnimationEvent(dt);
}

// --- path rules ---

bool YetiNew::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    return Frostling::CanStepUp(*this, cand, cur, true, false);
}

bool YetiNew::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    if (!Monster::CanDropTo(cand, cur)) return false;
    const PathPoint* expanded = neighbourContext.node;
    return !(expanded && expanded->moveData >= 2);
}

void YetiNew::OnPathStep(const vec2<int>& to, const vec2<int>& from, PathPoint* node) {
    if (!node) return;
    node->moveFlags = Frostling::GetWallSides(*this, to, from, node);
    if (to.x != from.x || to.y == from.y || !node->parent) return;
    if (to.y > from.y) {
        const PathPoint* expanded = neighbourContext.node;
        // Counts straight steps down through cells without footing, carrying on from the node
        // being expanded: starting from 0, the first such cell gets 1 and the next 2, at which
        // CanDropTo() refuses a further drop. A first step onto a walkable cell is not counted.
        const int counter = expanded ? expanded->moveData : 0;
        if (counter != 0 || !IsWalkableCell(to.x, to.y, false, true)) node->moveData += counter + 1;
    }
}

void YetiNew::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* goal, PathMaker* maker) {
    Monster::GetNeighbours(out, node, goal, maker);
    if (!node || !maker || !world) return;
    MPortal* portal = MPortal::FindAt(node->Cell());
    if (!portal) return;
    for (const vec2<int>& exit : portal->GetExitCells()) {
        // Outside the grid the index below would name another cell: at width 100, column -1 of row
        // 5 gives 499, the last cell of row 4.
        if (!world->IsInGrid(exit.x, exit.y)) continue;
        PathPoint* hop = maker->GetNode(exit, exit.y * world->width + exit.x, node);
        if (!hop) continue;
        // Added with |= so that wall marks already on the node survive; OnPathStep() sets
        // moveFlags outright.
        hop->moveFlags |= kPortalHop;
        out.push_back(hop);
    }
}
