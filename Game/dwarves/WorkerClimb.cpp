// How a dwarf moves beyond an agent's walking and ladders: it climbs bare
// walls, pulls itself over a ledge, lowers itself over an edge into a wall,
// drops down a hole hand over hand and jumps across one-cell gaps. The
// timed-action kind tells the move in progress while the dwarf climbs:
// 13 on a wall (or stepping to where a climb starts), 14 over an edge,
// 15 at a hole's edge.
#include <cmath>

#include "creatures/PathContainer.h"
#include "dwarves/Worker.h"
#include "framework/media/IAnimation.h"
#include "objects/ElevatorEntity.h"
#include "world/World.h"

namespace {

// Animations of the edge moves.
constexpr int kAniUpOverEdge = 55;
// Must equal the slot ChooseWorkerAnimation plays for a downward kClimbEdge move, or the edge move
// is not recognised while it runs.
constexpr int kAniDownOverEdge = 56;
// Slot 57 is played for a hole move upwards.
constexpr int kAniPullUpA = 57;
// Slot 58 is played for a hole move downwards, despite the name; UpdateMovement treats both slots
// alike and tells the direction from the path.
constexpr int kAniPullUpB = 58;

// Upwards a dwarf climbs at this share of its downward speed.
constexpr float kUpwardShare = 0.85f;
// Scales just the upward part of a launch: -100 becomes -131.2 and -60 becomes -78.72.
constexpr float kLaunchScale = 1.312f;
// A point that starts a new stretch: no climb runs through it.
constexpr int kStopMark = 0x10;

// Gives -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

// Cells with a lift are left out of the climbing moves below, so that a shaft is not climbed by
// its walls.
bool LiftAt(const vec2<int>& at) { return ElevatorEntity::FindAt(at) != nullptr; }

}  // namespace

namespace {

// A short-lived view of one dwarf that gives the climbing code its cell tests and small state
// changes. It holds a reference and writes through it, so it is built afresh in each method and
// must not be stored.
struct ClimbView {
    Worker& w;
    int cs;

    bool Blocked(int x, int y) const { return w.IsCellBlocked(x, y, false, w.cell); }
    bool Walkable(int x, int y) const { return w.IsWalkableCell(x, y, false, true); }
    // A cell that carries the dwarf without a wall to cling to. A path cell failing this test is
    // what makes a wall climb necessary.
    bool Foothold(const vec2<int>& c) const { return w.IsLadderAt(c.x, c.y) || Walkable(c.x, c.y); }
    // The agent's hold test (a back wall, dug ground, a tree), as the path
    // search reads it, or a cell full of water.
    bool SolidOrLiquid(const vec2<int>& c) const { return w.CanHoldAt(c.x, c.y, true) || w.WaterStateAt(c) >= 5; }
    // The agent's cell is solid or liquid, or the water below it is deep.
    bool InSolid() const { return SolidOrLiquid(w.cell) || w.WaterStateAt(vec2<int>(w.cell.x, w.cell.y + 1)) > 2; }
    // May be null; HasNamedPoints checks for that before it asks about the skeleton.
    IAnimation* Current() const { return w.AnimationAt(w.animationIndex); }
    bool HasNamedPoints() const {
        IAnimation* a = Current();
        return a && a->IsSkeletal();
    }
    // Measured from the body's position: callers add it to position, or subtract it from a target
    // to pin the body there.
    vec2<float> Point(const char* name) {
        vec2<float> out;
        w.GetAnimationPoint(out, name, w.animationIndex);
        return out;
    }
    // Searches for no path itself. It marks the dwarf's cell for dropping through, using the same
    // two fields that the Walk branch sets for a drop ahead.
    void ReplanHere() {
        w.dropThrough = 1;
        w.dropThroughCell = w.cell;
    }
    // Leaves velocity.x alone, since the climbing branches have already set it to zero. Clearing
    // the kind also gives StepMove back to the base class.
    void StopClimbing() {
        w.SetState(AIAction::Walk);
        w.velocity.y = 0.0f;
        w.timedActionKind = 0;
    }
    // The body's bottom stays 4 px above the floor line of its cell.
    void LiftAboveFloor() {
        const float feet = w.position.y + static_cast<float>(w.height) / 2.0f;
        const float floorLine = static_cast<float>((w.cell.y + 1) * cs);
        // Moves by the overlap plus 4. With 64 px cells and the floor line at 192, feet at 195 go
        // up 7 px to 188; feet on or above the line do not move.
        if (feet > floorLine) w.position.y -= feet - floorLine + 4.0f;
    }
    // Wall or ladder speed, upwards at its share, along the remembered direction.
    void ClimbVertically(int dy) {
        // A dy of 0 keeps the last direction, so the climb continues where the sensors give none.
        if (dy != 0) w.climbDirection = dy;
        const float speed = static_cast<float>(w.sensors.ladderHere ? w.ladderClimbSpeed : w.climbSpeed);
        // Rows grow downwards, so up is negative. At a climb speed of 100 and a GetSpeed of 1 this
        // gives -85 upwards and 100 downwards; with no direction remembered the dwarf hangs still.
        const float along = w.climbDirection < 0 ? -kUpwardShare : w.climbDirection > 0 ? 1.0f : 0.0f;
        w.velocity.y = speed * along * w.GetSpeed();
    }
    bool NearEnd() const { return w.sensors.atLastPoint; }
    // N is the path's last point and the index is at least count - 3.
    bool EndNear() const {
        if (!w.path || w.path->points.empty()) return false;
        const PathPoint* last = w.path->points.back().Get();
        // Both conditions must hold: with 10 points the index must be at least 7, and the second
        // waypoint must be the final one.
        return w.secondWaypoint == last->Cell() && w.path->index >= w.path->PointCount() - 3;
    }
};

}  // namespace

// On a wall or over an edge the base class step is bypassed and the movement runs directly. The
// kind decides this, not the state, so it also holds during a jump towards a wall.
void Worker::StepMove() {
    if (timedActionKind == TimedActionKind::kClimbWall || timedActionKind == TimedActionKind::kClimbEdge) {
        dropThroughSecond = 0;
        UpdateMovement();
        return;
    }
    Battle::StepMove();
}

// Handles one state per call: falling, walking a path, climbing a wall or edge, then climbing a
// ladder or hole. What none of them takes goes to Battle::UpdateMovement. In the Walk branch the
// order of the tests is the priority, and the first that applies returns.
void Worker::UpdateMovement() {
    ClimbView v{*this, CellSize()};
    // A reference, not a copy: the writes to sensors.delta.y below are seen through s, whereas dx
    // further down keeps its starting value.
    const AISensors& s = sensors;
    const int cs = v.cs;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // C can differ from R. During a move over an edge cell is left as it was, and it is set to
    // rawCell when the animation ends.
    const vec2<int> C = cell;
    const vec2<int> R = rawCell;
    const vec2<int> P = nextWaypoint;
    const vec2<int> N = secondWaypoint;
    const int dx = s.delta.x;
    // Bit 1 ends the path in the last point's own cell; bit 2 lets it end next to that point,
    // where the dwarf can stand. Without a path both are off.
    const uint8_t pathFlags = path ? path->flags : 0;

    if (state == AIAction::Fall) {
        // A jump at a wall keeps kClimbWall through its flight, which is how the dwarf knows to
        // grip the wall instead of falling past it.
        if (!directControl && timedActionKind == TimedActionKind::kClimbWall && velocity.x != 0.0f) {
            // The body's x when its side touches the cell border it faces. With 64 px cells, a
            // width of 30 and R.x of 3, that is 241 facing right and 207 facing left.
            const float corner =
                facing >= 0 ? static_cast<float>((R.x + 1) * cs) - w / 2.0f : static_cast<float>(R.x * cs) + w / 2.0f;
            // The stuck counter lets a body grip that has stopped moving without coming within 5
            // px.
            if (std::fabs(position.x - corner) < 5.0f || walkStuck >= 10) {
                position.x = corner;
                SetState(AIAction::Climb);
                velocity.x = 0.0f;
            }
        } else {
            // Otherwise a plain fall would go on bypassing the base class step in StepMove.
            timedActionKind = 0;
        }
        return;
    }

    if (state == AIAction::Walk && !directControl) {
        const bool liftHere = LiftAt(C);
        const bool liftNext = LiftAt(P);
        // 1. A drop ahead that the dwarf lets itself fall down.
        if (!dropThrough || dropThroughCell != R) {
            // Marked once per cell; the test above skips it while the mark already names this
            // cell.
            if (s.secondBelow && s.secondGap && !v.Walkable(R.x, R.y) && falls && s.canDescend) {
                dropThrough = 1;
                dropThroughCell = R;
            }
        }
        // 2. The end of the path.
        if (v.NearEnd()) {
            // A path that never reached its goal ends at its last point too, as if bit 1 were set.
            if (((pathFlags & 1) || !(path && path->found)) && P == C) {
                // Arriving needs a floor. In mid-air the dwarf looks for another path instead and
                // walks on if it gets one.
                if (v.Walkable(C.x, C.y))
                    SwitchState(AIAction::Arrive);
                else if (ReplanPath(nullptr))
                    SetState(AIAction::Walk);
                return;
            }
            // The feet must be in the lowest 15 percent of the cell, so that a dwarf still coming
            // down does not arrive early. A squared distance of 2 includes the diagonal
            // neighbours.
            if (position.y + h / 2.0f > static_cast<float>(R.y * cs) + 0.85f * static_cast<float>(cs) &&
                (pathFlags & 2) && s.canStandHere && CellDistanceSq(P) <= 2) {
                if (!s.needHorizontal)
                    SwitchState(AIAction::Arrive);
                else if (dx > 0)
                    StartMoveRight(AIAction::Arrive);
                else
                    StartMoveLeft(AIAction::Arrive);
                return;
            }
        }
        // 3. A jump across a gap up to the wall beyond it.
        if (landed && s.needHorizontal && s.secondAbove && s.waypointGap && !liftNext &&
            v.Blocked(P.x + (dx > 0 ? 1 : -1), P.y)) {
            jumpTimer = 0.2f;
            if (dx > 0)
                StartMoveRight(AIAction::JumpAcross);
            else
                StartMoveLeft(AIAction::JumpAcross);
            // The launch speed below has a positive x; this holds the side to jump to.
            jumpDirection = P.x - C.x;
            // In water the jump is weaker both ways.
            launch = inWater ? vec2<float>(130.0f, -60.0f * kLaunchScale) : vec2<float>(170.0f, -100.0f * kLaunchScale);
            // Set at take-off, since the Fall branch reads it to turn the flight into a climb.
            timedActionKind = TimedActionKind::kClimbWall;
            climbFacing = dx;
            return;
        }
        // 4. Up a bare wall beside the dwarf.
        if (!v.NearEnd() && s.waypointAbove && !s.secondBeside && !liftNext) {
            // Left is tried first, so with a usable wall on both sides the dwarf climbs the left
            // one.
            if (v.Blocked(C.x - 1, C.y) && CanClimbAlongPath(-1)) {
                StartMoveLeft(AIAction::Climb);
                timedActionKind = TimedActionKind::kClimbWall;
                climbFacing = -1;
                return;
            }
            if (v.Blocked(C.x + 1, C.y) && CanClimbAlongPath(1)) {
                StartMoveRight(AIAction::Climb);
                timedActionKind = TimedActionKind::kClimbWall;
                climbFacing = 1;
                return;
            }
        }
        // 5. Over an edge into the wall below it.
        if (!v.EndNear() && s.secondBelow && s.secondGap && !liftNext && v.Blocked(C.x, C.y + 1)) {
            // The body's centre must have passed the edge, and the wall to climb then lies behind
            // it: walking right, it is on the left. With 64 px cells and C.x of 3, that means x of
            // 256 or more.
            const bool right = facing > 0 && position.x >= static_cast<float>((C.x + 1) * cs) && CanClimbDownPath(-1);
            const bool left = facing < 0 && position.x <= static_cast<float>(C.x * cs) && CanClimbDownPath(1);
            if (right || left) {
                const int side = right ? 1 : -1;
                // The dwarf needs room to hang beside the wall; if that cell is filled, it does
                // not start the move.
                if (v.Blocked(C.x + side, C.y + 1)) {
                    UpdateTargetPoint();
                    return;
                }
                SetState(AIAction::Climb);
                // The block whose side it will hang on. The Climb branch checks it during the
                // move, in case it disappears.
                climbTargetCell = vec2<int>(C.x, C.y + 1);
                // Turned round to face the wall.
                facing = static_cast<int8_t>(-side);
                climbFacing = -side;
                sensors.delta.y = 1;
                // The move over the edge is chosen by the remembered climb
                // direction: one left from climbing up would pull the dwarf
                // back up onto the edge it lowers from, again and again.
                climbDirection = 1;
                timedActionKind = TimedActionKind::kClimbEdge;
                cellClearing = 0;
                velocity.x = 0.0f;
                const int cornerX = right ? C.x + 1 : C.x;
                // The upper corner of the block beneath, on the side the dwarf leaves by. The body
                // is pinned to it while the animation plays.
                climbTargetPoint = vec2<float>(static_cast<float>(cornerX * cs), static_cast<float>((C.y + 1) * cs));
                return;
            }
        }
        // 6. Down a hole, hanging at its edge first.
        if (s.waypointBelow && s.canDescend && !v.InSolid() && !s.ladderHere && !s.waypointStandable && !liftHere) {
            SwitchState(AIAction::Climb);
            timedActionKind = TimedActionKind::kClimbHole;
            cellClearing = 0;
            velocity.x = 0.0f;
            // The middle of the cell's floor line, where the hands hold.
            climbTargetPoint = vec2<float>((static_cast<float>(C.x) + 0.5f) * static_cast<float>(cs),
                                           static_cast<float>((C.y + 1) * cs));
            return;
        }
        StepToTarget();
        return;
    }

    if (state == AIAction::Climb &&
        (timedActionKind == TimedActionKind::kClimbWall || timedActionKind == TimedActionKind::kClimbEdge) &&
        (!directControl || timedActionKind == TimedActionKind::kClimbEdge)) {
        // The next two waypoints override the sensed direction, down before up, and the result is
        // written back to the sensors. A steered dwarf keeps its own.
        int dy = s.delta.y;
        if (!directControl) {
            if (s.waypointBelow || s.secondBelow)
                dy = 1;
            else if (s.waypointAbove || s.secondAbove)
                dy = -1;
            sensors.delta.y = dy;
        }
        if (climbFacing != 0 && climbFacing != facing) facing = static_cast<int8_t>(climbFacing);
        // Climbing down is not falling, so the height covered must not add up.
        fallDistance = 0.0f;
        velocity.x = 0.0f;
        dropThrough = 0;
        if (timedActionKind == TimedActionKind::kClimbWall) {
            // Holds the centre 0.6 widths from the wall. At a width of 30 that is 18 px, which
            // leaves 3 px between body and wall.
            position.x =
                facing < 0 ? static_cast<float>(R.x * cs) + 0.6f * w : static_cast<float>((R.x + 1) * cs) - 0.6f * w;
            // Where the path goes over the wall's top, the body reaches the
            // row above it as it starts that move: the wall ends there by design.
            const bool overTop = s.waypointAbove && s.secondBeside && N.x - C.x == facing &&
                                 HasAnimation(kAniUpOverEdge) && v.Blocked(C.x + facing, C.y);
            // The wall beside the dwarf has gone, so there is nothing left to hold.
            if (!overTop && !v.Blocked(R.x + (facing < 0 ? -1 : 1), R.y)) {
                v.ReplanHere();
                v.StopClimbing();
                return;
            }
        }
        // The same check for lowering over an edge, made on the remembered block because the body
        // is not yet beside it.
        if (timedActionKind == TimedActionKind::kClimbEdge && s.waypointBelow &&
            !v.Blocked(climbTargetCell.x, climbTargetCell.y)) {
            v.ReplanHere();
            v.StopClimbing();
            return;
        }
        // Back to Walk first; its end-of-path test then makes the actual arrival.
        if (v.NearEnd() && (((pathFlags & 1) && P == C) || ((pathFlags & 2) && s.canStandHere))) {
            SetState(AIAction::Walk);
            timedActionKind = 0;
            velocity.y = 0.0f;
            return;
        }
        if (timedActionKind == TimedActionKind::kClimbWall && (s.waypointAbove || s.waypointBelow)) {
            v.ClimbVertically(dy);
            if (s.waypointAbove && s.secondBeside && HasAnimation(kAniUpOverEdge) && N.x - C.x == facing) {
                // A skeletal body is measured by its "block" point and others by the top of the
                // body.
                const float head = v.HasNamedPoints() ? position.y + v.Point("block").y : position.y - h / 2.0f;
                // True once that point has risen to the top line of the cell. With the line at
                // 256, a body at 270 and 30 high has its head at 255 and starts the move.
                if (static_cast<float>(C.y * cs) >= head) {
                    // A block over the wall's top leaves no room to climb out.
                    if (v.Blocked(R.x + facing, R.y - 1)) {
                        Reset();
                        return;
                    }
                    climbTargetCell = vec2<int>(C.x + facing, C.y);
                    velocity = vec2<float>();
                    timedActionKind = TimedActionKind::kClimbEdge;
                    cellClearing = 0;
                    climbTargetPoint = vec2<float>(static_cast<float>(facing > 0 ? (C.x + 1) * cs : C.x * cs),
                                                   static_cast<float>(C.y * cs));
                }
            }
            return;
        }
        // The kind alone is not enough: the animation is chosen elsewhere in the frame, and the
        // body must not be pinned before it is playing.
        if (timedActionKind == TimedActionKind::kClimbEdge &&
            (animationIndex == kAniUpOverEdge || animationIndex == kAniDownOverEdge)) {
            if (!v.HasNamedPoints()) {
                const float sgn = facing < 0 ? -1.0f : 1.0f;
                // Without named points the body is put at its final place at once. For a corner at
                // (256, 320), facing right, width 30 and height 60, that is (241, 380) going down
                // and (271, 290) going up.
                if (dy > 0) {
                    position.y = climbTargetPoint.y + h;
                    position.x = climbTargetPoint.x - sgn * w / 2.0f;
                } else {
                    position.y = climbTargetPoint.y - h / 2.0f;
                    position.x = climbTargetPoint.x + sgn * w / 2.0f;
                }
            } else {
                const vec2<float> block = v.Point("block");
                // Pinning the point to the corner each frame lets the animation move the body. A
                // point of (0, 0) is taken as not found, as it would throw the body onto the
                // corner.
                if (block.x != 0.0f || block.y != 0.0f) position = climbTargetPoint - block;
            }
            cellClearing = 0;
            velocity = vec2<float>();
            if (AnimationFinished(animationIndex)) {
                // Read before the state changes below. Lowering ends with the dwarf on the wall,
                // still in Climb and kClimbWall; climbing up ends with it walking on top.
                const bool lowering = dy > 0 && animationIndex == kAniDownOverEdge;
                cellChanged = 1;
                // The cell was held during the move; it is brought up to date before the path
                // index is matched again.
                cell = rawCell;
                timedActionKind = TimedActionKind::kClimbWall;
                cellClearing = 1;
                velocity.y = 0.0f;
                SyncPathIndex();
                if (!lowering) {
                    timedActionKind = 0;
                    SwitchState(AIAction::Walk);
                }
            }
            return;
        }
        if (s.needHorizontal) {
            timedActionKind = 0;
            cellClearing = 1;
            velocity.y = 0.0f;
            // The path leads down, yet the dwarf has no floor to step from.
            if (s.waypointBelow && !v.Walkable(C.x, C.y)) Reset();
            v.LiftAboveFloor();
            // The target lies on the side away from the wall and has a floor, so the dwarf pushes
            // off and leaps to it. The launch is slower sideways than the leap over a gap.
            if (!hardLanding && falls && !v.Walkable(C.x, C.y) && v.Walkable(P.x, P.y) && P.x - C.x != facing) {
                jumpDirection = P.x - C.x;
                jumpTimer = 0.0f;
                launch =
                    inWater ? vec2<float>(100.0f, -60.0f * kLaunchScale) : vec2<float>(120.0f, -100.0f * kLaunchScale);
                SetState(AIAction::JumpAcross);
                pendingState = AIAction::JumpAcross;
            } else {
                SetState(AIAction::Walk);
            }
        }
        // A wall or edge climb ends here, with or without a match, and never reaches the base
        // class movement.
        return;
    }

    if (state == AIAction::Climb && (!directControl || timedActionKind == TimedActionKind::kClimbHole)) {
        const int dy = s.delta.y;
        fallDistance = 0.0f;
        velocity.x = 0.0f;
        dropThrough = 0;
        // The way has turned round in mid-climb. Stopping through Walk lets the next frame choose
        // the move anew.
        if ((velocity.y < 0.0f && dy > 0) || (velocity.y > 0.0f && dy < 0)) {
            v.ReplanHere();
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            return;
        }
        // Going up, standing is enough to arrive. Going down, the feet must also be near the
        // cell's floor, or the dwarf would let go too high.
        if (v.NearEnd() && timedActionKind != TimedActionKind::kClimbHole &&
            (((pathFlags & 1) && P == C) ||
             ((pathFlags & 2) && s.canStandHere &&
              (s.waypointAbove || (s.waypointBelow && position.y + h / 2.0f > static_cast<float>(R.y * cs) +
                                                                                  0.85f * static_cast<float>(cs)))))) {
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            return;
        }
        if ((s.waypointAbove || s.waypointBelow) && timedActionKind != TimedActionKind::kClimbHole) {
            // The ladder or hold does not go on in the direction of the path.
            if ((s.waypointAbove && !s.canClimbHere) || (s.waypointBelow && !s.canDescend)) {
                SetState(AIAction::Walk);
                velocity.y = 0.0f;
                return;
            }
            v.ClimbVertically(dy);
            // The cell above has neither ladder nor hold, so this is the rim of a hole: the dwarf
            // climbs until its "edge" point reaches the rim, then pulls itself out.
            if (s.waypointAbove && !IsLadderAt(P.x, P.y) && !v.SolidOrLiquid(P) && v.HasNamedPoints()) {
                if (v.Blocked(P.x, P.y)) {
                    v.StopClimbing();
                    return;
                }
                if (static_cast<float>(C.y * cs) >= position.y + v.Point("edge").y) {
                    velocity = vec2<float>();
                    timedActionKind = TimedActionKind::kClimbHole;
                    cellClearing = 0;
                    climbTargetPoint = vec2<float>((static_cast<float>(C.x) + 0.5f) * static_cast<float>(cs),
                                                   static_cast<float>(C.y * cs));
                }
            }
            return;
        }
        if (timedActionKind == TimedActionKind::kClimbHole &&
            (animationIndex == kAniPullUpA || animationIndex == kAniPullUpB)) {
            // Keeps the hands on the rim while the body swings.
            if (v.HasNamedPoints()) position = climbTargetPoint - v.Point("edge");
            cellClearing = 0;
            velocity = vec2<float>();
            if (AnimationFinished(animationIndex)) {
                cell = rawCell;
                timedActionKind = 0;
                cellClearing = 1;
                velocity.y = 0.0f;
                UpdateTargetPoint();
                // Going up, the dwarf is out and walks. Going down it stays in Climb with the kind
                // cleared, so the next frame continues as an ordinary climb in this branch.
                if (dy < 0) {
                    v.ReplanHere();
                    SetState(AIAction::Walk);
                }
            }
            return;
        }
        if (s.needHorizontal) {
            v.ReplanHere();
            SetState(AIAction::Walk);
            velocity.y = 0.0f;
            v.LiftAboveFloor();
            return;
        }
        // No case applied, so the base class climb takes over.
        Battle::UpdateMovement();
        return;
    }

    Battle::UpdateMovement();
}

// The last resort of the Walk branch. It tries the wall climb once more, now also where the path
// turns sideways after the next point, which step 4 leaves out; otherwise the dwarf just walks.
void Worker::StepToTarget() {
    ClimbView v{*this, CellSize()};
    const AISensors& s = sensors;
    if (state == AIAction::Walk && !v.NearEnd() && s.waypointAbove && !LiftAt(nextWaypoint)) {
        const vec2<int> C = cell;
        // True while the body's centre is below the top of its cell. Once above it, the wall must
        // reach one row higher as well to be worth gripping.
        const bool belowTop = position.y > static_cast<float>(C.y * v.cs);
        int side = 0;
        if ((belowTop || v.Blocked(C.x - 1, C.y - 1)) && v.Blocked(C.x - 1, C.y) && CanClimbAlongPath(-1)) {
            StartMoveLeft(AIAction::Climb);
            side = -1;
        } else if ((belowTop || v.Blocked(C.x + 1, C.y - 1)) && v.Blocked(C.x + 1, C.y) && CanClimbAlongPath(1)) {
            StartMoveRight(AIAction::Climb);
            side = 1;
        }
        if (side != 0) {
            timedActionKind = TimedActionKind::kClimbWall;
            climbFacing = side;
            dropThroughSecond = 0;
            return;
        }
    }
    Battle::UpdateMovement();
}

// Tells whether the path runs up the wall on the given side (-1 left, 1 right). It follows the
// points in the dwarf's column, requires a wall beside them and at least one cell without a
// foothold, then judges how the run ends.
bool Worker::CanClimbAlongPath(int side) {
    if (!path || !world) return false;
    ClimbView v{*this, CellSize()};
    const vec2<int> R = rawCell;
    const int count = path->PointCount();
    // A path not yet begun has a negative index and is read from its first point.
    int i = path->index < 0 ? 0 : path->index;
    const int first = i;
    while (i < count) {
        const PathPoint* p = path->points[static_cast<size_t>(i)].Get();
        if (p->x != R.x || (p->moveFlags & kStopMark)) break;
        ++i;
    }
    const int runEnd = i;  // one past the run's last point
    bool wallHeld = true;
    bool footless = false;
    const auto test = [&](const vec2<int>& c) {
        if (!v.Foothold(c)) footless = true;
        if (!v.Blocked(c.x + side, c.y)) wallHeld = false;
    };
    test(R);
    // The run's last point is left out, since the wall may stop below it when the dwarf climbs
    // over the top.
    for (int k = first; k < runEnd - 1; ++k) test(path->points[static_cast<size_t>(k)]->Cell());
    const vec2<int> L = runEnd > first ? path->points[static_cast<size_t>(runEnd - 1)]->Cell() : R;
    const PathPoint* Q = runEnd < count ? path->points[static_cast<size_t>(runEnd)].Get() : nullptr;
    if (!wallHeld) return false;
    // A stretch that ends at a stop mark is accepted even when every cell has a foothold.
    if (Q && (Q->moveFlags & kStopMark)) return true;
    // Where each cell can be stood on or has a ladder, no wall climb is needed.
    if (!footless) return false;
    if (!Q) return v.Walkable(L.x, L.y);
    // The path turns towards the wall, over its top. From (4,9) with points (4,8), (4,7), (5,7)
    // and side 1, walls are needed at (5,9) and (5,8), not at (5,7).
    if (Sign(Q->x - R.x) == side) return true;
    // Turning away needs the wall up to the last cell, to push off from, and a floor to land on.
    return v.Blocked(L.x + side, L.y) && v.Walkable(Q->x, Q->y);
}

// Tells whether the path goes down the wall on the given side of the next waypoint, beyond the
// edge. For a dwarf at (3,5) bound for (4,5) and (4,6) with side -1, cell (4,6) must be free and
// (3,6) solid.
bool Worker::CanClimbDownPath(int side) {
    if (!path || !world) return false;
    ClimbView v{*this, CellSize()};
    const vec2<int> P = nextWaypoint;
    if (v.Blocked(P.x, P.y + 1) || LiftAt(P)) return false;
    const int column = side < 0 ? P.x - 1 : P.x + 1;
    if (!v.Blocked(column, P.y + 1)) return false;
    const int count = path->PointCount();
    const int current = path->index < 0 ? 0 : path->index;
    // There must be a point after the next one to show where the path leads.
    if (current + 1 >= count) return false;
    const int along = path->points[static_cast<size_t>(current + 1)]->x;
    for (int k = current + 1; k < count; ++k) {
        const vec2<int> c = path->points[static_cast<size_t>(k)]->Cell();
        if (c.x != along) break;
        if (!v.Blocked(column, c.y)) return false;
        // The first cell without a foothold settles it: the wall has held so far and is needed
        // here.
        if (!v.Foothold(c)) return true;
    }
    // The column ended with a foothold in each cell, so no wall climb is called for.
    return false;
}

// True when b is straight above a, by any number of rows, and a has neither hold, deep water nor
// ladder, so the step can only be made on a bare wall.
bool Worker::IsClimbUpStep(const PathPoint* a, const PathPoint* b) {
    if (!a || !b || !world) return false;
    ClimbView v{*this, CellSize()};
    return b->x == a->x && b->y < a->y && !v.SolidOrLiquid(a->Cell()) && !IsLadderAt(a->x, a->y);
}

bool Worker::HasWallBeside(const PathPoint* a, const vec2<int>& at) {
    if (!a || !world) return false;
    const bool left = IsCellBlocked(at.x - 1, at.y, false, at);
    const bool right = IsCellBlocked(at.x + 1, at.y, false, at);
    // For a first point, or one reached within the same column, a wall counts only if the point's
    // move flags name that side: 1 for left, 2 for right.
    if (!a->parent || a->parent->x == a->x) return (left && (a->moveFlags & 1)) || (right && (a->moveFlags & 2));
    // After a sideways step the dwarf may take either wall.
    return left || right;
}
