// The dwarf's rides: waiting for a lift, stepping on and riding it; finding,
// boarding and riding a rail trolley; coming out of a magic portal; and the
// pause after a dig until the dug-out resources come to rest.
#include <algorithm>

#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/Worker.h"
#include "framework/core/ValueAnimations.h"
#include "objects/DynamicEntity.h"
#include "objects/ElevatorEntity.h"
#include "objects/RailManager.h"
#include "objects/TrolleyEntity.h"
#include "session/Effecter.h"
#include "world/World.h"

namespace {

using namespace TimedActionKind;

constexpr float kPortalFadeIn = 1.1f;
// The limit for one stretch of waiting or riding. A ride that still moves with under one second
// left on the timer gets this much again, so a long line does not end it midway.
constexpr float kTrolleyRideSeconds = 30.0f;
constexpr float kLiftRideSeconds = 300.0f;
constexpr float kLiftMovingSeconds = 100.0f;
constexpr float kTrolleySearchInterval = 1.0f;
// The dwarf sits this much higher in a trolley than on its feet.
constexpr float kTrolleySeatLift = 21.0f;
// While the dwarf sits in a trolley it is drawn at the trolley value. The ways out of the trolley
// branch put this one back.
constexpr int kLayerNormal = 83;
constexpr int kLayerTrolley = 73;
// Frames in water after which a lift is given up.
constexpr int kLiftWaterFrames = 3;

// Stands for "no cell". CountRailPoints uses it as the trolley's cell when there is no trolley,
// and a finished lift ride stores it in obstacleCell.
const vec2<int> kNoCell(-1, -1);

// A range test, so it depends on the edge kinds staying consecutive from kClimbWall to kClimbHole.
// A kind inserted between them would count as an edge move too.
bool IsEdgeMove(int kind) { return kind >= kClimbWall && kind <= kClimbHole; }

// Motion 1 and 2 count as moving. With any other value the lift is taken to stand, and the dwarf
// may board or step off.
bool LiftMoving(const ElevatorEntity& lift) { return lift.motion == 1 || lift.motion == 2; }

// The rail points ahead: the path points from the current one on that lie
// in the dwarf's row on a rail block, as long as they follow one another.
struct RailRun {
    int count = 0;
    // Holds a rail cell only when count is above zero, so callers test count before they send a
    // trolley here.
    vec2<int> last;
    bool trolleyOnRun = false;
};

// Walks the path from the current index and stops at the first point off the row, the grid or the
// rails. With the dwarf in row 5 and points (3,5), (4,5), (5,5), (5,6) ahead, all on rails, count
// is 3 and last is (5,5). Without a path or a world the run is empty.
RailRun CountRailPoints(const Worker& dwarf, const TrolleyEntity* trolley) {
    RailRun run;
    if (!dwarf.path || !dwarf.world) return run;
    const vec2<int> at = trolley ? trolley->GetCell() : kNoCell;
    // A negative index, as on a path not yet begun, starts the walk at point 0 instead of reading
    // before the list.
    for (int i = std::max(0, dwarf.path->index); i < dwarf.path->PointCount(); ++i) {
        const vec2<int> point = dwarf.path->points[static_cast<size_t>(i)]->Cell();
        if (point.y != dwarf.cell.y || !dwarf.world->IsInGrid(point.x, point.y)) break;
        const BlockType* type = dwarf.world->GetBlockTypeAt(point.x, point.y);
        if (!type || !type->HasPropertyOrParent(PROPERTY_RAIL)) break;
        ++run.count;
        run.last = point;
        if (point == at) run.trolleyOnRun = true;
    }
    return run;
}

}  // namespace

// The held route must be exactly two cells, and the lift must contain the second one. Boarding
// asks this at the last moment, since the lift may have been held for some time by then.
bool Worker::LiftCanServeRoute() {
    auto* held = dynamic_cast<ElevatorEntity*>(lift.Get());
    return held && heldRoute.size() == 2 && held->ContainsCell(heldRoute.back());
}

// One step of the ride for this update. The branches are tried in order and the ones for a ride
// return, so a held trolley is served before a held lift. What a ride changes (falls, drawLayer,
// the held references) has to be undone on each way out, or the dwarf would hang in the air or
// keep a vehicle.
void Worker::UpdateRide(float dt) {
    Wish* waiting = wishKinds[8].Get();
    const int size = CellSize();

    if (job != AIAction::TimedAction) {
        const bool edge = IsEdgeMove(timedActionKind);
        // A dwarf that waits at its fishing or makes an edge move uses these fields itself, so
        // they are left alone. Under direct control a fishing wait goes on to the clean-up below,
        // unless an edge move is under way.
        const bool steeredFishing = directControl && job == AIAction::FishingWait && !edge;
        if ((job == AIAction::FishingWait || edge) && !steeredFishing) return;
        if (waiting) RemoveWish(waiting);
        timedActionKind = 0;
        lift.Reset();
        trolley.Reset();
        falls = 1;
        liftWaterFrames = 0;
        // For a dead dwarf the references and the fall are reset, but its layer and tint stay as
        // they are.
        if (IsDead()) return;
        if (active) drawLayer = kLayerNormal;
        // Alpha is forced back to opaque only when nothing is animating, since otherwise a running
        // fade would be cut short.
        if (tint.a < 255 && !IsAnimating()) tint.a = 255;
        return;
    }

    auto* heldLift = dynamic_cast<ElevatorEntity*>(lift.Get());
    auto* heldTrolley = dynamic_cast<TrolleyEntity*>(trolley.Get());

    if (timedActionKind == kPortal) {
        // The fade-out that began the pass has ended: out at the far end.
        if (!animations.empty()) return;
        // The move comes before the effect and the sent action, because both read position and
        // should get the far end.
        SetCell(nextWaypoint.x, nextWaypoint.y);
        AddAnimation(new AniFadeIn(kPortalFadeIn), 0.0f, false);
        Effecter::Instance()->SpawnSmallPortal(position);
        timedActionKind = 0;
        SendAction(2, position.x, position.y);
        return;
    }

    if (timedActionKind == kAfterDig) {
        if (dugObjects.empty()) {
            timedActionKind = 0;
            return;
        }
        // One object at rest is enough to end the pause. The break after the clear is needed,
        // because the loop must not go on over an emptied list.
        for (const Ref<DynamicEntity>& dropped : dugObjects) {
            if (!dropped || !dropped->resting) continue;
            timedActionTimer = 0.0f;
            timedActionKind = 0;
            dugObjects.clear();
            break;
        }
        return;
    }

    if (heldTrolley) {
        // Shared by both ways of boarding. The trolley is sent to the far end of the run while the
        // dwarf is stopped, freed from falling and raised onto the seat. It must be called with a
        // non-empty run.
        const auto board = [&](const RailRun& run) {
            heldTrolley->MoveTo(run.last, 1.0f);
            velocity.x = 0.0f;
            SetState(AIAction::TimedAction);
            timedActionTimer = kTrolleyRideSeconds;
            timedActionKind = kTrolleyRide;
            falls = 0;
            drawLayer = kLayerTrolley;
            position.y -= kTrolleySeatLift;
        };
        const bool still = !heldTrolley->IsMoving();
        const bool onDwarf = heldTrolley->GetCell() == cell;
        // Once the trolley stands there are four outcomes. Elsewhere on the run, the dwarf walks
        // to it; elsewhere off the run, the wait goes on. On the dwarf's own cell, it boards if
        // rails lie ahead and otherwise gives the job up.
        if (timedActionKind == kTrolleyWait) {
            if (waiting) AddWish(waiting, false, -1);
            if (still) {
                if (waiting) RemoveWish(waiting);
                const RailRun run = CountRailPoints(*this, heldTrolley);
                if (!onDwarf) {
                    if (run.trolleyOnRun) {
                        timedActionKind = kTrolleyWalk;
                        SetState(AIAction::Walk);
                    }
                } else if (run.count > 0) {
                    board(run);
                } else {
                    SetJob(AIAction::None);
                }
            }
        } else if (timedActionKind == kTrolleyWalk) {
            // The trolley left while the dwarf was walking to it, so the job is dropped instead of
            // chasing it.
            if (!still) {
                SetJob(AIAction::None);
            } else if (onDwarf) {
                const RailRun run = CountRailPoints(*this, heldTrolley);
                if (run.count > 0)
                    board(run);
                else
                    SetJob(AIAction::None);
            }
        } else if (timedActionKind == kTrolleyRide) {
            if (!still) {
                if (timedActionTimer < 1.0f) timedActionTimer = kTrolleyRideSeconds;
                // Only x follows the trolley. The height was set once at boarding.
                position.x = heldTrolley->position.x;
            } else {
                timedActionKind = 0;
                timedActionTimer = 0.0f;
                falls = 1;
                trolley.Reset();
                drawLayer = kLayerNormal;
                dropThrough = 1;
                dropThroughCell = rawCell;
            }
        }
        // Catches the branches above that gave the job up. Their SetJob call alone would leave the
        // trolley held here.
        if (job == AIAction::None) {
            falls = 1;
            trolley.Reset();
            drawLayer = kLayerNormal;
        }
        return;
    }

    if (timedActionKind == kTrolleySearch) {
        if (waiting) AddWish(waiting, false, -1);
        // Paces the calls to the rail manager. From 1.0 with a dt of 0.25, the fourth update
        // reaches 0 and asks again. A count that is already at or below zero asks at once.
        trolleyFactor -= dt;
        if (trolleyFactor > 0.0f) return;
        trolleyFactor = kTrolleySearchInterval;
        if (TrolleyEntity* called = RailManager::Instance()->CallTrolley(cell)) {
            // Holding the trolley is what sends the next update into the trolley branch above,
            // which starts there with kTrolleyWait.
            trolley = called;
            timedActionTimer = kTrolleyRideSeconds;
            timedActionKind = kTrolleyWait;
        }
        return;
    }

    if (heldLift) {
        // Lets go of the lift but leaves job, state and timer alone, so callers set those where
        // they need to.
        const auto release = [&]() {
            timedActionKind = 0;
            falls = 1;
            lift.Reset();
            liftWaterFrames = 0;
        };
        climbDirection = 0;
        // Counts updates in water without a break; one dry update sets it back to 0. With a limit
        // of 3 the lift is given up on the fourth in a row.
        liftWaterFrames = inWater ? liftWaterFrames + 1 : 0;
        if (heldLift->removed || heldRoute.empty() || liftWaterFrames > kLiftWaterFrames) {
            release();
            timedActionTimer = 0.0f;
            return;
        }
        // The kind as it was on entry. The chain below tests this copy, so a change such as wait
        // to board takes effect on the next update.
        const int k = timedActionKind;
        if (k != kLiftWait && k != kLiftMaybe && waiting) RemoveWish(waiting);
        const bool standing = !LiftMoving(*heldLift);
        if (k == kLiftWait || k == kLiftMaybe) {
            if (waiting) AddWish(waiting, false, -1);
            const PathPoint* first = path ? path->PointAt(0) : nullptr;
            // The wait belongs to obstacleCell. A dwarf that is no longer there has nothing to
            // wait for, so the lift is released.
            if (cell != obstacleCell) {
                release();
                Reset();
            } else if (standing && heldLift->IsPlatformAt(cell)) {
                timedActionKind = kLiftBoard;
            } else if (standing && first && heldLift->IsPlatformAt(first->Cell())) {
                if (waiting) RemoveWish(waiting);
                if (k == kLiftMaybe) {
                    // Not needed after all: the dwarf walks on with the work
                    // the wait kept.
                    release();
                    timedActionTimer = 0.0f;
                    SetJob(resumeJob);
                    SetState(AIAction::Walk);
                } else {
                    SetState(AIAction::Walk);
                    timedActionKind = kLiftBoard;
                }
            }
        } else if (k == kLiftBoard) {
            if (!standing) {
                release();
                SwitchState(AIAction::Arrive);
            } else if (heldLift->GetCell().x == cell.x && heldLift->IsPlatformAt(cell)) {
                // Boarding takes more than one update: the dwarf is first stopped in TimedAction,
                // and a later update in that state starts the ride. A running AlignToCell is left
                // to finish.
                if (state != AIAction::AlignToCell && state != AIAction::TimedAction) {
                    SwitchState(AIAction::TimedAction);
                    velocity.x = 0.0f;
                } else if (state == AIAction::TimedAction) {
                    if (LiftCanServeRoute()) {
                        velocity.x = 0.0f;
                        SetState(AIAction::TimedAction);
                        timedActionTimer = kLiftRideSeconds;
                        timedActionKind = kLiftRide;
                        falls = 0;
                        dropThroughSecond = 0;
                        // The dwarf's centre when its feet are on the floor of the lift's cell.
                        // With cells of 60, the lift in row 4 and a height of 50, this is 300 - 25
                        // = 275. The ride adds the lift's own offset to it.
                        liftPlatformOffset =
                            static_cast<float>((heldLift->GetCell().y + 1) * size) - static_cast<float>(height) / 2.0f;
                        // Keeps the whole body inside the cell for the ride. With cells of 60,
                        // column 3 and a width of 40, x is held between 200 and 220.
                        const float left = static_cast<float>(cell.x * size) + static_cast<float>(width) / 2.0f;
                        const float right = static_cast<float>((cell.x + 1) * size) - static_cast<float>(width) / 2.0f;
                        position.x = std::max(left, std::min(position.x, right));
                    } else {
                        SetJob(AIAction::None);
                        falls = 1;
                        lift.Reset();
                    }
                }
            } else if (state == AIAction::TimedAction) {
                SetState(AIAction::Walk);
            }
        } else if (k == kLiftRide) {
            SyncPathIndex();
            if (!standing && timedActionTimer < 1.0f) timedActionTimer = kLiftMovingSeconds;
            // Computed afresh from the lift on each update instead of adding steps, so no error
            // builds up over a long ride.
            position.y = heldLift->offset + liftPlatformOffset;
            // Requests still waiting include the riders' stops: without them
            // a rider would step off the moment it boarded.
            const bool requests = !heldLift->calls.empty() || !heldLift->stops.empty();
            // The dwarf gets off only from a standing lift, either at the last cell of its route
            // or when the lift has nothing left to do. The empty test comes before back(), which
            // needs an element.
            if (standing && (heldRoute.empty() || cell == heldRoute.back() || !requests)) {
                release();
                timedActionTimer = 0.0f;
                obstacleCell = kNoCell;
            }
        }
        return;
    }

    // Reached when the kind names a ride but neither a trolley nor a lift is held, for example a
    // lift ride whose lift is gone. Falling and the normal layer are restored so the dwarf does
    // not stay hanging.
    if (timedActionKind != 0 && !IsEdgeMove(timedActionKind)) {
        timedActionKind = 0;
        timedActionTimer = 0.0f;
        falls = 1;
        drawLayer = kLayerNormal;
    } else if (state != AIAction::TimedAction) {
        CancelCurrentTask();
    }
}
