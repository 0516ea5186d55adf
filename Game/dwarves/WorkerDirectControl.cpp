// The dwarf the player steers: the direction keys become walking, climbing,
// edge moves and jumps, and the job ends where the steering makes it
// pointless. A magic pyramid takes the control away.
#include <cmath>

#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/ListIndex.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/media/IAnimation.h"
#include "objects/MPortal.h"
#include "objects/PyramidSpawnerEntity.h"
#include "session/Game.h"
#include "session/Helper.h"
#include "ui/FastPanelDialog.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr float JUMP_LIFT = 1.312f;

}  // namespace

// Returns true when the pyramid has taken the control, and the caller must then stop steering for
// the frame. With force set, a dwarf that is not steered is handled as well. The hint needs a
// Helper, but the release happens without one too.
bool Worker::LeaveControlInPyramid(bool force) {
    if (!directControl && !force) return false;
    if (!PyramidSpawnerEntity::IsInPyramid(cell)) return false;
    if (Helper* helper = Helper::PeekInstance()) {
        HintRequest request;
        if (Game* game = Game::PeekInstance())
            if (game->hud) request.layout = game->hud->GetLayout();
        request.position = CellCentre(cell);
        request.anchor = HelpItem::ANCHOR_WORLD;
        request.name = "Help";
        request.text = LocalizeUtf8("NoMagicPyramide");
        helper->ShowHint(request, 3.0f);
    }
    CancelCurrentTask();
    directControl = 0;
    return true;
}

// The input is corrected first, then one of jump, ladder or shaft, wall, or sideways movement is
// chosen, and at the end the job is fitted to the state that came out. The order matters, since
// the later parts read the corrected input and the state left by the earlier ones.
void Worker::UpdateDirectControl(float dt) {
    (void)dt;
    // 1. Carried off, the dwarf is nobody's to steer.
    if (carriedOff) directControl = 0;
    if (!directControl) return;
    // 2.
    if (cellChanged && LeaveControlInPyramid(false)) return;
    const int size = CellSize();
    const auto blocked = [this](int x, int y) { return IsCellBlocked(x, y, false, cell); };
    // This is a reference, so the corrections below change wantedDirection itself and not a copy.
    vec2<int>& input = wantedDirection;
    // 3. The input is read against the surroundings.
    if (job != AIAction::TimedAction) {
        // The points are thrown away because the keys now lead, but the path object stays:
        // turnToOrder still needs its goal.
        if (path && !path->points.empty()) {
            path->points.clear();
            path->index = 0;
        }
        aimCell = cell;
        if (input.y == 0)
            aimCell.x += input.x;
        else if (input.x == 0)
            aimCell.y += input.y;
        // Stepping into an open portal takes the dwarf through it.
        if (!IsOneOf(timedActionKind,
                     {TimedActionKind::kClimbHole, TimedActionKind::kClimbEdge, TimedActionKind::kPortal})) {
            MPortal* portal = MPortal::FindAt(aimCell);
            if (portal && portal->IsUsable()) {
                PassPortal(portal, portal->GetExitCell());
                return;
            }
        }
        // Against a wall the side keys climb: towards it up, away from it down.
        if (timedActionKind == TimedActionKind::kClimbWall && facing != 0 && input.x != 0) {
            // v is 1 towards the wall and -1 away from it. Facing 1, input (1,0) becomes (0,-1),
            // which is up, and (-1,0) becomes (0,1), which is down. Away and up, (-1,-1), has v
            // equal to input.y and gives (-1,-1), which step 4 reads as a jump; there the side
            // comes from facing, so the sign of x does not matter.
            const int v = facing * input.x;
            if (v == input.y) {
                input = vec2<int>(-1, -1);
            } else {
                input.x = 0;
                input.y = -v;
            }
        }
        // Up is dropped under a solid cell, which also rules out a jump there, as step 4 asks for
        // a negative input.y.
        if (input.y < 0 && blocked(cell.x, cell.y - 1)) input.y = 0;
        lastInput = input;
        climbDirection = input.y;
        if (state != AIAction::JumpUpAcross) {
            if (IsLadderAt(rawCell.x, rawCell.y) || IsLadderAt(rawCell.x, rawCell.y + 1)) {
                ladderMemory = true;
                ladderMemoryCell = cell;
            }
            if (state == AIAction::Climb) jumpVelocity = vec2<float>();
        }
    }
    const float g = GetSpeed() * Config::Instance()->directcontrolspeedratio;
    const auto climbVelocity = [this, g](int direction) {
        // Rising is slower than going down: with g * speed = 40 the velocity is -34 up, 40 down
        // and 0 without a direction.
        const float speed = static_cast<float>(IsLadderAt(cell.x, cell.y) ? ladderClimbSpeed : climbSpeed);
        const float f = direction < 0 ? -0.85f : (direction > 0 ? 1.0f : 0.0f);
        return g * speed * f;
    };
    const float columnCentre = static_cast<float>(cell.x * size) + static_cast<float>(size) / 2.0f;
    const auto clearEdges = [this]() { edgeFlags[0] = edgeFlags[1] = edgeFlags[2] = false; };
    // 4. Jump: up with a side key.
    bool jumped = false;
    // A jump needs something to push off from: the ground, deep enough water or a hold. While one
    // is under way no second one starts.
    if (state != AIAction::JumpUpAcross && input.y < 0 && input.x != 0 &&
        (landed || waterDepth >= 4 || state == AIAction::Climb)) {
        jumpTimer = 0.0f;
        clearEdges();
        if (state == AIAction::Climb && timedActionKind == TimedActionKind::kClimbWall) {
            // Off a wall the jump goes away from it with a fixed push. Otherwise the sideways part
            // grows with the speed: 70 from standing, 100 * 0.7 + 70 = 140 at a speed of 100.
            // jumpDirection holds the side, and launch.x stays positive.
            jumpDirection = -facing;
            facing = static_cast<int8_t>(-facing);
            launch = vec2<float>(150.0f, -100.0f);
        } else {
            jumpTimer = 0.2f;
            jumpDirection = input.x;
            launch = vec2<float>(std::fabs(velocity.x) * 0.7f + 70.0f, -210.0f);
        }
        // The lift raises the vertical part alone: -210 becomes -275.52.
        launch.y *= JUMP_LIFT;
        SetState(AIAction::JumpUpAcross);
        pendingState = AIAction::JumpUpAcross;
        ladderMemory = false;
        jumped = true;
    }
    const bool wallBeside = facing != 0 && blocked(cell.x + facing, cell.y);
    // Climbing along a wall has to be told apart before step 5, which would otherwise take up or
    // down without a side key for a ladder or shaft.
    const bool alongWall = timedActionKind == TimedActionKind::kClimbWall && input.y != 0 && wallBeside;
    if (!jumped && input.x == 0 && !alongWall) {
        // 5. Up or down a ladder, a shaft or water.
        const bool onLadder = IsLadderAt(cell.x, cell.y);
        const bool climbDown = sensors.holdBelow;
        const bool cellBottomBelowCentre = static_cast<float>((cell.y + 1) * size) > position.y;
        if (input.y < 0 && sensors.canClimbHere) {
            velocity.y = climbVelocity(climbDirection);
            climbDirection = -1;
            lastInput.y = -1;
            position.x = columnCentre;
            SetState(AIAction::Climb);
            timedActionKind = 0;
            ladderMemory = false;
            clearEdges();
            SetJob(AIAction::Walk);
            // A water state of 5 or more above closes the way like a block, so the dwarf does not
            // start to climb out of the hole there.
            const bool solidAbove = blocked(cell.x, cell.y - 1) || WaterStateAt(vec2<int>(cell.x, cell.y - 1)) >= 5;
            if (!IsLadderAt(cell.x, cell.y - 1) && !solidAbove && world) {
                vec2<float> edge;
                GetAnimationPoint(edge, "edge", animationIndex);
                // The climb out begins when the animation's edge point reaches the top of the
                // cell. In row 5 with cells of 32 the top is 160: position.y 170 with an edge of
                // -12 gives 158, which is enough.
                if (position.y + edge.y <= static_cast<float>(cell.y * size)) {
                    if (!blocked(cell.x, cell.y - 1)) {
                        velocity = vec2<float>();
                        timedActionKind = TimedActionKind::kClimbHole;
                        cellClearing = 0;
                        climbTargetPoint = vec2<float>((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(size),
                                                       static_cast<float>(cell.y * size));
                    } else {
                        SetState(AIAction::Walk);
                        timedActionKind = 0;
                        velocity.y = 0.0f;
                    }
                }
            }
        } else if (input.y > 0 && (sensors.canDescend || ((onLadder || climbDown) && cellBottomBelowCentre))) {
            climbDirection = 1;
            lastInput.y = 1;
            clearEdges();
            // Not yet climbing and with no ladder to hold, the dwarf first lets itself through the
            // opening to the lower edge of its cell. Otherwise it simply moves down the middle of
            // the column.
            if (state != AIAction::Climb && !onLadder && !climbDown) {
                SetState(AIAction::Climb);
                timedActionKind = TimedActionKind::kClimbHole;
                cellClearing = 0;
                climbTargetPoint = vec2<float>((static_cast<float>(cell.x) + 0.5f) * static_cast<float>(size),
                                               static_cast<float>((cell.y + 1) * size));
            } else {
                velocity.y = climbVelocity(1);
                position.x = columnCentre;
                SetState(AIAction::Climb);
                timedActionKind = 0;
                SetJob(AIAction::Walk);
            }
        } else {
            if (timedActionKind == TimedActionKind::kClimbWall && input.y != 0) timedActionKind = 0;
            if (state == AIAction::Climb) {
                // Holds on where it is: over a ledge or beside a wall.
                velocity = vec2<float>();
                // The flags tell the two holds apart: 1 for a ladder or shaft, 2 for a wall.
                if (timedActionKind == 0)
                    edgeFlags[1] = true;
                else if (timedActionKind == TimedActionKind::kClimbWall)
                    edgeFlags[2] = true;
            } else if (!IsOneOf(state, {AIAction::AlignToCell, AIAction::StepLeft, AIAction::StepRight,
                                        AIAction::JumpUpAcross})) {
                clearEdges();
                velocity.x = 0.0f;
                // A dwarf with another job keeps its state here, so letting go of the keys does
                // not break off digging or building.
                if (state != AIAction::Fall && (job == AIAction::None || job == AIAction::Walk))
                    SetState(AIAction::None);
            }
        }
    } else if (!jumped && alongWall) {
        // 6. Up or down along the wall it holds.
        climbFacing = facing;
        // The body is held 0.6 of its width off the wall: column 5, cells of 32 and a width of 20
        // give x = 172 at a left wall and 180 at a right one.
        position.x = facing < 0 ? static_cast<float>(cell.x * size) + 0.6f * static_cast<float>(width)
                                : static_cast<float>((cell.x + 1) * size) - 0.6f * static_cast<float>(width);
        velocity.y = climbVelocity(input.y);
        if (state != AIAction::Climb) SetState(AIAction::Climb);
        timedActionKind = TimedActionKind::kClimbWall;
        if (IAnimation* animation = AnimationAt(animationIndex)) {
            if (animation->IsStopped()) animation->SetStopped(false);
            vec2<float> hold;
            GetAnimationPoint(hold, "block", animationIndex);
            const bool pointAtTop = animation->IsSkeletal() && position.y + hold.y <= static_cast<float>(cell.y * size);
            const float floor = static_cast<float>((cell.y + 1) * size);
            const bool nearFloor = blocked(cell.x, cell.y + 1) && floor - position.y <= 5.0f + static_cast<float>(height) / 2.0f;
            if (input.y < 0 && pointAtTop && !blocked(cell.x + facing, cell.y - 1)) {
                // Pulls itself over the edge of the wall.
                velocity = vec2<float>();
                timedActionKind = TimedActionKind::kClimbEdge;
                cellClearing = 0;
                climbTargetPoint = vec2<float>(static_cast<float>((facing > 0 ? cell.x + 1 : cell.x) * size),
                                               static_cast<float>(cell.y * size));
            } else if ((input.y > 0 && nearFloor) || !blocked(cell.x + facing, cell.y)) {
                // Nearing the floor on the way down, or having no wall beside it, ends the climb.
                // With a height of 40 the floor counts as near once it is within 5 + 20 = 25 of
                // the position.
                timedActionKind = 0;
                velocity = vec2<float>();
                SetState(AIAction::None);
            }
        }
    } else if (!jumped && input.x != 0) {
        // 7. Sideways.
        if (state == AIAction::Walk) SetJob(AIAction::Walk);
        if (state != AIAction::Fall) {
            if (state == AIAction::Climb && timedActionKind == 0) {
                ladderMemory = true;
                ladderMemoryCell = cell;
            }
            if (!(state == AIAction::Climb && timedActionKind == TimedActionKind::kClimbWall)) {
                if (walkStuck < 2) {
                    const int side = input.x > 0 ? 1 : -1;
                    const vec2<int> beside(cell.x + side, cell.y);
                    // The body's leading side has reached the edge of its column.
                    const float leading = position.x + static_cast<float>(side * width) / 2.0f;
                    const float edgeX = static_cast<float>((side > 0 ? cell.x + 1 : cell.x) * size);
                    const bool atEdge = side > 0 ? leading >= edgeX : leading <= edgeX;
                    // Down with a side key lowers the dwarf over the edge where it has solid
                    // ground below, the cell beside is open, the body is at the edge, and neither
                    // that cell nor the one under it can be walked. Otherwise the keys mean an
                    // ordinary step.
                    if (input.y > 0 && blocked(cell.x, cell.y + 1) && !blocked(beside.x, beside.y) && atEdge &&
                        !IsWalkableCell(beside.x, beside.y, true, true) && !IsWalkableCell(beside.x, beside.y + 1, true, true)) {
                        // Lowers itself over the edge, facing the wall it holds.
                        SetState(AIAction::Climb);
                        timedActionKind = TimedActionKind::kClimbEdge;
                        cellClearing = 0;
                        climbTargetPoint = vec2<float>(edgeX, static_cast<float>((cell.y + 1) * size));
                        facing = static_cast<int8_t>(-side);
                        climbFacing = -side;
                        climbDirection = 1;
                        lastInput.y = 1;
                        velocity.x = 0.0f;
                    } else {
                        velocity.x = g * static_cast<float>(walkSpeed) * static_cast<float>(Sign(lastInput.x));
                        facing = static_cast<int8_t>(side);
                        // In the middle of a jump the speed and facing still follow the key, but
                        // the state stays, so the jump does not turn into a walk.
                        if (landed || state == AIAction::Climb || swimming) SetState(AIAction::Walk);
                        climbFacing = 0;
                        timedActionKind = 0;
                    }
                } else if (!blocked(cell.x, cell.y - 1)) {
                    // Stuck against a wall: climb it.
                    const int wallSide = blocked(cell.x - 1, cell.y) ? -1 : (blocked(cell.x + 1, cell.y) ? 1 : 0);
                    if (wallSide != 0) {
                        SetState(AIAction::Climb);
                        timedActionKind = TimedActionKind::kClimbWall;
                        climbFacing = wallSide;
                        facing = static_cast<int8_t>(wallSide);
                    }
                }
            }
        }
    }
    // 8.
    if (state != AIAction::Climb && IsOneOf(timedActionKind, {TimedActionKind::kClimbWall, TimedActionKind::kClimbEdge,
                                                              TimedActionKind::kClimbHole}))
        timedActionKind = 0;
    // 9. The job follows the steering.
    AIManager* board = AIManager::PeekInstance();
    // Sends the dwarf back to its work by turning it towards the goal. Already in the goal's
    // column, it is set to Stopped, the state in which DoDigTask checks the order and sets the
    // time.
    const auto turnToOrder = [this]() {
        if (!path) return;
        path->found = 1;
        const int dx = path->goal.x - cell.x;
        if (dx < 0)
            StartMoveLeft(AIAction::Arrive);
        else if (dx > 0)
            StartMoveRight(AIAction::Arrive);
        else
            SetState(AIAction::Stopped);
    };
    switch (job) {
    case AIAction::Dig:
        // Walking off gives the dig order up, while a dwarf standing idle is turned back to it.
        // Other states, such as the digging itself, are left alone.
        if (state == AIAction::Walk) {
            if (board && currentOrder) board->RemoveTask(currentOrder.Get());
            return;
        }
        if (state == AIAction::None) turnToOrder();
        break;
    case AIAction::Build:
        // A state outside this list means the player has steered away from the building site, so
        // the order is removed and the task cancelled.
        if (!IsOneOf(state, {AIAction::None, AIAction::Build, AIAction::AlignToCell, AIAction::StepLeft, AIAction::StepRight})) {
            if (board && currentOrder) board->RemoveTask(currentOrder.Get());
            CancelCurrentTask();
        } else if (state == AIAction::None) {
            turnToOrder();
        }
        break;
    case AIAction::Walk:
        if (!IsOneOf(state, {AIAction::Walk, AIAction::Climb, AIAction::JumpUpAcross})) SetJob(AIAction::None);
        break;
    case AIAction::Attack:
        if (state == AIAction::Attack && target) {
            bool keep = false;
            if (target->IsAlive()) {
                // When both stand at the same x there is no side to turn to, so the dwarf takes
                // the opposite of the target's direction.
                const float tx = target->GetPosition().x;
                if (tx != position.x)
                    facing = static_cast<int8_t>(tx > position.x ? 1 : -1);
                else
                    facing = static_cast<int8_t>(-target->GetDirection());
                const int d = CellDistanceSq(target->GetCell());
                // The distance is squared: a ranged fighter keeps its target up to five cells
                // away, 25. In melee a diagonal neighbour, 1 + 1 = 2, is still in reach, but two
                // cells to the side, 4, is not.
                keep = ranged ? d <= 25 : d < 3;
            }
            if (!keep) {
                SetJob(AIAction::None);
                SetState(AIAction::None);
            }
        }
        break;
    default:
        break;
    }
}
