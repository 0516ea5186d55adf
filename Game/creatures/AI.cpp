/*
 * Moves one agent over the world's cell grid, frame by frame, as a machine with two variables:
 * state is what the body is doing now, job is the longer activity it serves. Changes to either go
 * almost entirely through SetState and SetJob, which refuse some changes and flag the rest in
 * actionChanged. Update settles timers, requests and bookkeeping first, then physics and the new
 * cell, then sensors and movement, and finally decides whether a fall, a path or a stuck walk has
 * ended. The path's index selects the current point, from which the waypoints are copied.
 */
#include "creatures/AI.h"

#include <cmath>

#include "creatures/AIStateStack.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/water/Water.h"

AI::AI(World* world_, const std::string& kindName) : world(world_) {
    name.AssignString(kindName.c_str());
    path = new PathContainer();
    stateStack = new AIStateStack(this);
    // Reserves capacity but adds no entries, so an index must still be checked against size()
    // before the table is read.
    animationTable.reserve(40);
}

AI::~AI() {
    for (Ref<SoundInstance>& sound : sounds) sound.Reset();
}

// Value operations: the agent's own position and tint stand for the
// container's.
void AI::SetColor(const TBaseColor<int>& c) { tint = c; }
TBaseColor<int> AI::GetColor() { return tint; }
void AI::SetPosition(const vec2<float>& p) { position = p; }
vec2<float> AI::GetPosition() { return position; }

int AI::WaterStateAt(const vec2<int>& at) const { return Water::Instance()->StateAt(at); }

// Falls back to 1 without a world or a positive block size, so the divisions in CellOfPoint cannot
// divide by zero.
int AI::CellSize() const { return world && world->blockSize > 0 ? world->blockSize : 1; }

// The cast truncates toward zero: with 32-pixel cells x = 100 gives column 3, but x = -5 gives
// column 0, not -1. UpdateBookkeeping therefore tests for a negative position.x separately.
vec2<int> AI::CellOfPoint(const vec2<float>& p) const {
    const int size = CellSize();
    return vec2<int>(static_cast<int>(p.x / static_cast<float>(size)), static_cast<int>(p.y / static_cast<float>(size)));
}

vec2<float> AI::CellCentre(const vec2<int>& c) const {
    const int size = CellSize();
    return vec2<float>(static_cast<float>(c.x * size + size / 2), static_cast<float>(c.y * size + size / 2));
}

vec2<int> AI::GetCell() { return cell; }

// Places the agent outright: both cells and the pixel position change together, and cellChanged is
// raised even when the cell is the same as before.
void AI::SetCell(int x, int y) {
    cellChanged = 1;
    cell = vec2<int>(x, y);
    rawCell = cell;
    position = CellCentre(cell);
    UpdateTargetPoint();
}

bool AI::IsOnScreen() {
    const float point[2] = {position.x, position.y};
    return Frustum::Instance()->IsPointVisible(point);
}

// Squared, so compare it with a squared radius: 3 columns and 4 rows away gives 25, a distance of
// 5.
int AI::CellDistanceSq(const vec2<int>& c) {
    const int dx = c.x - cell.x;
    const int dy = c.y - cell.y;
    return dx * dx + dy * dy;
}

float AI::PixelDistanceSq(const vec2<float>& p) {
    const float dx = p.x - position.x;
    const float dy = p.y - position.y;
    return dx * dx + dy * dy;
}

float AI::CellDistance(const vec2<int>& c) { return std::sqrt(static_cast<float>(CellDistanceSq(c))); }

// UpdateBookkeeping repeats these numbers in the switch that clears idleTime; a new moving state
// has to be added in both places.
bool AI::IsMovingState(int s) {
    switch (s) {
    case 4: case 6: case 7: case 8: case 9: case 12: case 18: case 19: case 20:
        return true;
    default:
        return false;
    }
}

// Counts the points after the current one: 5 points with index 1 leave 3. An index outside the
// path gives 0, as the last point does.
int AI::RemainingPathSteps() const {
    const int count = path ? path->PointCount() : 0;
    if (!path || path->index < 0 || path->index >= count) return 0;
    return count - 1 - path->index;
}

// Looks at the goal's column, not at the next point, so it is 0 when the goal lies straight above
// or below.
int AI::GetPathDirection() const {
    if (!path) return 0;
    const int d = path->goal.x - cell.x;
    return (d > 0) - (d < 0);
}

vec2<int> AI::GetVelocitySign() const {
    return vec2<int>((velocity.x > 0.0f) - (velocity.x < 0.0f), (velocity.y > 0.0f) - (velocity.y < 0.0f));
}

// State and job.

void AI::SetState(int value) {
    // Dead is final. Asking for the current state again does nothing, so it neither raises
    // actionChanged nor restarts the death sound.
    if (state == AIAction::Dead || state == value) return;
    const int old = state;
    actionChanged = 1;
    keepAnimation = 0;
    if (old == AIAction::Walk) velocity.x = 0.0f;
    if (old == AIAction::TimedAction || old == AIAction::Hang) {
        actionAnimationHeld = 0;
        ToggleAnimation(false);
    }
    // Marks the cell as changed although the agent has not moved.
    if (value == AIAction::Walk) cellChanged = 1;
    if (value == AIAction::Hang || value == AIAction::TimedAction) {
        actionAnimationHeld = 1;
        const bool haveAnimation =
            animationIndex >= 0 && animationIndex < static_cast<int>(animationTable.size()) && animationTable[static_cast<size_t>(animationIndex)];
        // freezePose is read here, so a caller that wants the pose held must set it before calling
        // SetState.
        if (haveAnimation && freezePose) ToggleAnimation(true);
    }
    // Must follow the clearing of keepAnimation above; these two transitions are the exceptions to
    // it.
    if ((old == AIAction::Climb && value == AIAction::TimedAction) || (old == AIAction::Fall && value == AIAction::Hang))
        keepAnimation = 1;
    if (value == AIAction::Dead && old != AIAction::Leave && sounds[SOUND_DIE]) {
        sounds[SOUND_DIE]->position = position;
        sounds[SOUND_DIE]->Start(0.0f, false);
    }
    // Written last, so the ToggleAnimation calls above still run under the old state.
    state = value;
}

// Leave is final for the job, as Dead is for the state; Reset cannot clear it either.
void AI::SetJob(int value) {
    if (job == AIAction::Leave || job == value) return;
    job = value;
    actionChanged = 1;
}

void AI::Reset() {
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

// Enters a state at the middle of the cell. Within 6 pixels of the centre the agent snaps there
// and changes at once; otherwise it goes to AlignToCell, with the wanted state kept in
// pendingState. With 32-pixel cells, column 3 has its centre at 112: x = 115 snaps, x = 120 aligns
// first.
void AI::SwitchState(int value) {
    // A timed action whose time has already run out is not entered again.
    if (job == AIAction::TimedAction && value == AIAction::TimedAction && timedActionTimer < 0.0f) value = AIAction::None;
    pendingState = value;
    cell = rawCell;
    const int size = CellSize();
    const float centre = static_cast<float>(rawCell.x * size + size / 2);
    if (std::fabs(position.x - centre) < 6.0f) {
        position.x = centre;
        SetState(value);
        velocity.x = 0.0f;
    } else {
        SetState(AIAction::AlignToCell);
    }
}

void AI::StartMoveLeft(int value) {
    SetState(AIAction::StepLeft);
    // Set even when SetState did nothing because the step was already under way, so the latest
    // request decides what follows.
    pendingState = value;
    cell = rawCell;
}

void AI::StartMoveRight(int value) {
    SetState(AIAction::StepRight);
    pendingState = value;
    cell = rawCell;
}

void AI::StartTimedAction(float duration, int resumeJobValue, int resumeStateValue, bool freeze) {
    // Has to precede SetState, which reads it when entering the timed action.
    freezePose = freeze ? 1 : 0;
    SetState(AIAction::TimedAction);
    SetJob(AIAction::TimedAction);
    timedActionTimer = duration;
    if (resumeStateValue != AIAction::TimedAction) resumeState = resumeStateValue;
    velocity.x = 0.0f;
    // A 29 keeps what was remembered before, so nested actions return to
    // the outer activity.
    if (resumeJobValue != AIAction::TimedAction) resumeJob = resumeJobValue;
}

// The resume arguments come state first here, but job first in StartTimedAction. Both are stored
// unconditionally, so a nested action does not keep the outer activity.
void AI::StartTimedActionAligned(int resumeStateValue, int resumeJobValue, float duration) {
    SetJob(AIAction::TimedAction);
    resumeState = resumeStateValue;
    resumeJob = resumeJobValue;
    // Set before SwitchState, which would turn the request into None if a negative time were left
    // over from an earlier action.
    timedActionTimer = duration;
    SwitchState(AIAction::TimedAction);
}

void AI::UpdateTimedAction(float dt) {
    // While the agent is still aligning, the job is already TimedAction but the state is not, so
    // the time does not run yet.
    if (job != AIAction::TimedAction || state != AIAction::TimedAction) return;
    timedActionTimer -= dt;
    // CanEndTimedAction can hold the action past its time; the timer then keeps falling below
    // zero.
    if (timedActionTimer > 0.0f || !CanEndTimedAction()) return;
    freezePose = 0;
    // Resuming a timed action from itself would never end, so the agent becomes idle instead.
    if (resumeJob == AIAction::TimedAction && resumeState == AIAction::TimedAction) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    } else {
        SetJob(resumeJob);
        SetState(resumeState);
    }
    if (timedActionObject) {
        // The action holds a reference to its object; clearing the pointer ensures it is given
        // back once.
        timedActionObject->ReleaseReference();
        timedActionObject = nullptr;
    }
}

bool AI::IsInactive() {
    return carriedOff || state == AIAction::Dead || dead || job == AIAction::Leave || !active;
}

void AI::Die() {
    dead = 1;
    // Starts the death sound, so it must come before ReleaseSounds.
    SetState(AIAction::Dead);
    velocity = vec2<float>();
    removalReady = 1;
    ReleaseSounds();
}

// Per frame.

void AI::Update(float dt) {
    if (!active) return;
    // Corrected directly rather than through SetState, so actionChanged is not raised.
    if (state < 0) state = 0;
    EnergyUI::Update(dt, health);
    // While carried off, the agent skips timers, physics and path work. The index test keeps
    // animation 21 from being restarted every frame.
    if (carriedOff) {
        if (state != 0) SetState(AIAction::None);
        if (job != 0) SetJob(AIAction::None);
        if (animationIndex != 21 && static_cast<int>(animationTable.size()) > 21 && animationTable[21]) {
            SetAnimationIndex(21);
            StartAnimation(true);
        }
        return;
    }
    // Limits the simulated step: a frame of 0.5 seconds advances the agent by 0.1. The energy
    // display above has already received the full time.
    if (dt > 0.1f) dt = 0.1f;
    age += dt;
    jobTimer -= dt;
    escapeCooldown -= dt;
    if (countdown > 0.0f) countdown -= dt;
    if (IsJumping()) jumpTimer -= dt;
    if (swimming) timeInWater += dt;

    UpdateAnimations(dt);
    ProcessRequests();
    UpdateBookkeeping(dt);
    UpdateEscapeSearch();

    if (state == 4 || state == 6 || state == 7 || state == 8 || state == 9 || state == 12) {
        moveTimer1 += dt;
        moveTimer2 += dt;
    }
    // Arrive lasts until the next Update reaches this block, which drops the path and turns it
    // into Stopped.
    if (state == AIAction::Arrive) {
        if (path && path->PointCount() >= 1) {
            path->points.clear();
            path->index = 0;
        }
        SetState(AIAction::Stopped);
        // Came from the path whose points were just cleared, so it must not be kept.
        currentPoint = nullptr;
        velocity = vec2<float>();
        lastRouteCell = vec2<int>(-1, -1);
        nextWaypoint = vec2<int>(-1, -1);
        secondWaypoint = vec2<int>(-1, -1);
        cell = CellOfPoint(position);
        rawCell = cell;
        movedFlag = 0;
        cellChanged = 1;
        moveTimer1 = 0.0f;
        moveTimer2 = 0.0f;
    }
    if (state == AIAction::None) velocity = vec2<float>();
    // Taken before physics, with the cell from before this frame's move; UpdateSensors runs after
    // the cell is updated.
    sensors.ladderHere = IsLadderAtPoint(cell);

    UpdatePhysics(dt);
    UpdateCell();
    OnAnimationEvent(dt);
    UpdateGoTo();
    // Placed after physics, so a dead body still falls and changes cell but no longer senses or
    // steers.
    if (IsDeadOrDying()) return;

    UpdateSensors();
    StepMove();
    UpdateAlignment();
    UpdateJumpLanding();
    TrimHistory();

    // A fall with a chosen cell tries to catch hold there. Beyond 0.6 of a cell, 19.2 pixels for
    // 32-pixel cells, each Update in that cell may lose the grip: one value out of n cancels the
    // target and the fall goes on.
    if (state == AIAction::Fall && !directControl && fallTarget) {
        const float size = static_cast<float>(CellSize());
        if (cell == fallTargetCell && fallDistance > 0.6f * size) {
            const int n = Config::Instance()->chanceofbreak;
            if (RandomBelow(n) == n / 2) fallTarget = 0;
        }
        if (fallTarget && cell == fallTargetCell && !IsWalkableCell(cell.x, cell.y + 1, false, true) &&
            CanHoldAt(cell.x, cell.y, false)) {
            // With a path point left the agent climbs on; without one it hangs.
            SetState(currentPoint ? AIAction::Climb : AIAction::Hang);
            fallTarget = 0;
            nextWaypoint = cell;
            lastRouteCell = cell;
            velocity = vec2<float>();
        }
    }
    // Without a job the agent stays hanging even where it could stand.
    if (sensors.canStandHere && state == AIAction::Hang && job != 0) SetState(AIAction::Walk);
    UpdateTargetPoint();
    if (directControl) return;

    if (landed && arriveWhenPathEnds) {
        const bool empty = !path || path->PointCount() == 0;
        // A climber arrives where it is; a walker goes through SwitchState and so is centred in
        // its cell first.
        if (empty && state == AIAction::Climb) {
            SetState(AIAction::Arrive);
            dropThrough = 0;
        } else if (empty && state == AIAction::Walk) {
            SwitchState(AIAction::Arrive);
        } else if (!empty && state == AIAction::Walk) {
            // Off the path: the walker has lost its way.
            if (!path->FindPointFrom(cell, path->index - 1)) Reset();
        }
    }
    // After ten stuck counts the agent gives up its job and arrives, which also discards the path.
    if (((walkStuck >= 10 && state == AIAction::Walk) || (climbStuck >= 10 && state == AIAction::Climb)) &&
        movesByVelocity) {
        SetJob(AIAction::None);
        SwitchState(AIAction::Arrive);
        walkStuck = 0;
        climbStuck = 0;
    }
}

void AI::UpdateBookkeeping(float dt) {
    UpdateTimedAction(dt);
    if (IsDeadOrDying()) return;

    if (path && path->PointCount() > 0) {
        // A path of a single point keeps index 0, since there is nothing to skip to.
        if (path->index == 0 && path->PointCount() > 1) path->index = 1;
        RefreshWaypoints();
        if (!currentPoint) return;
        nextWaypoint = currentPoint->Cell();
    }

    if (health <= 0.0f) Die();

    if (state != AIAction::Dead && world) {
        if (collides && mayBeCrushed &&
            (world->IsBlocked(rawCell.x, rawCell.y, true, false, vec2<int>()) || cell.y >= world->height)) {
            // The qualified call below runs this class's own Die even if a derived class overrides
            // it.
            Die();
            AI::Die();
        }
    }
    // There is no row test at the top: an agent may rise above the world, and dies there only
    // beyond 1000 pixels.
    if (world && (rawCell.y >= world->height || rawCell.x < 0 || rawCell.x >= world->width || position.x < 0.0f ||
                  position.y < -1000.0f)) {
        Die();
        AI::Die();
        if (position.y < -1000.0f) position.y = -500.0f;
    }

    switch (state) {
    case 4: case 6: case 7: case 8: case 9: case 12: case 18: case 19: case 20:
        idleTime = 0.0f;
        break;
    case 2: case 25: case 3: case 5: case 27: case 43:
        if (velocity.x == 0.0f && velocity.y == 0.0f) {
            idleTime = 0.0f;
            break;
        }
        idleTime += dt;
        break;
    default:
        idleTime += dt;
    }
    stoppedTime = state == AIAction::Stopped ? stoppedTime + dt : 0.0f;

    if (world) {
        const Water* water = Water::PeekInstance();
        const WorldCell* here = world->CellAt(cell.x, cell.y);
        const bool waterBlock = water && here && water->waterBlock >= 0 && here->fg == water->waterBlock;
        // Swimming protects from a high water state, but not from the water block.
        const bool submerged = waterBlock || (!swimming && WaterStateAt(cell) > 2);
        if (submerged) {
            timeUnderWater += dt;
            if (drowningTime > 0.0f && !drowningExempt) {
                // The water block drowns three times as fast.
                const float t = waterBlock ? drowningTime / 3.0f : drowningTime;
                // Full health lasts t seconds: with maxHealth 100 and drowningTime 30 the loss is
                // about 3.3 per second, or 10 in the water block. The health test stands earlier
                // in this method, so death follows in a later Update.
                health -= maxHealth / t * dt;
            }
        } else {
            timeUnderWater = 0.0f;
        }
    }

    if (arriveWhenPathEnds && !directControl && nextWaypoint == vec2<int>(-1, -1) && state == AIAction::Walk)
        SwitchState(AIAction::Arrive);

    // dropThrough survives a timed action, but ends once the agent stops moving or walks in a cell
    // other than dropThroughCell.
    if ((!IsMoving() && state != AIAction::TimedAction) ||
        (state == AIAction::Walk && rawCell != dropThroughCell && job != AIAction::TimedAction)) {
        dropThrough = 0;
    }
    if (cell != dropThroughCell) dropThroughSecond = 0;
}

// The path must exist; callers check it. nextWaypoint is left to them.
void AI::RefreshWaypoints() {
    currentPoint = path->GetPoint(path->index);
    // A point that starts a new stretch (bit 16) is not looked ahead to.
    const PathPoint* second = path->GetPoint(path->index + 1);
    secondWaypoint = second && !(second->moveFlags & 16) ? second->Cell() : vec2<int>(-1, -1);
    const PathPoint* third = path->GetPoint(path->index + 2);
    thirdWaypoint = third && !(third->moveFlags & 16) ? third->Cell() : vec2<int>(-1, -1);
}

// True only when there is a following point to go on to. With 4 points, a match at 1 sets index 2
// and returns true; a match at 3 sets index 3 and returns false. If a cell occurs twice, the first
// occurrence wins.
bool AI::AdvancePastPointAt(const vec2<int>& at) {
    if (!path || path->PointCount() < 1) return false;
    int found = -1;
    for (int i = 0; i < path->PointCount(); ++i)
        if (path->points[static_cast<size_t>(i)]->Cell() == at) {
            found = i;
            break;
        }
    if (found < 0) return false;
    if (found + 1 >= path->PointCount()) {
        path->index = found;
        return false;
    }
    // Counts the visit on the point that was current, which need not be the one found.
    if (PathPoint* passed = path->GetPoint(path->index)) ++passed->visits;
    path->index = found + 1;
    lastRouteCell = at;
    RefreshWaypoints();
    nextWaypoint = currentPoint ? currentPoint->Cell() : vec2<int>(-1, -1);
    return true;
}

void AI::UpdateEscapeSearch() {
    if (job != AIAction::EscapeFromCell) return;
    if (state == AIAction::WaitForPath) {
        if (pathMaker) {
            bool finished = false;
            // Runs the search in slices, one per Update, until finished is set. A found path of at
            // most one point leaves nothing to walk, so the job ends at once.
            const bool found = pathMaker->Calculate(finished, Config::Instance()->pathcalciterations, vec2<int>());
            if (finished && found && path && path->PointCount() > 1) {
                SetState(AIAction::Walk);
            } else if (finished && found) {
                SetJob(AIAction::None);
                SetState(AIAction::None);
            }
            return;
        }
        // Without a path maker the agent waits as long as requests are pending, then gives up.
        if (!HasPendingRequests()) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    } else if (state == AIAction::Stopped) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
}
