// The dwarf's own answers to the agent: what a state or cell change does,
// how fast it goes, which cells its path may enter, what a reset re-plans
// for each job, and the escapes out of a cell, away from a tornado and
// through a magic portal.
#include <algorithm>
#include <cstddef>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "creatures/PathMan.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "framework/core/ValueAnimations.h"
#include "objects/MPortal.h"
#include "session/Effecter.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

// The seconds a search away from a tornado may run.
constexpr float kTornadoSearchSeconds = 5.0f;
// Lava is kept out of only in the world's lowest rows.
constexpr int kLavaRows = 8;
// A path keeps this squared cell distance from a living known enemy.
constexpr int kEnemyReachSq = 9;

// A missing block type counts as having no property, which lets callers pass the result of a
// lookup without testing it.
bool TypeHas(const BlockType* type, int id) { return type && type->HasPropertyOrParent(id); }

// Must hold before world->resources is indexed; it covers a missing world as well as a negative or
// too large index.
bool IsValidResource(const World* world, int resource) {
    return world && resource >= 0 && resource < static_cast<int>(world->resources.size());
}

// The dwarf's path request of the carried order: the route to the order's
// target cell, searched again as the task search does it.
void RestartOrderPath(Worker& w, const vec2<int>& target, int mode) {
    // An existing container is reused, so its address stays the same for whoever refers to it.
    if (!w.path) w.path = new PathContainer;
    w.path->SetRequest(target, static_cast<uint8_t>(mode));
    // The job is overwritten as well as the state. A Reset that comes while the search is waiting
    // therefore falls into its default case and starts nothing twice.
    w.SetJob(AIAction::WaitForPath);
    w.SetState(AIAction::WaitForPath);
}

}  // namespace

// --- Agent slots --------------------------------------------------------

void Worker::SetCell(int x, int y) {
    // The remembered route cell is set to (-1, -1), outside the grid, so that no real cell matches
    // it after the move.
    Battle::SetCell(x, y);
    lastRouteCell = vec2<int>(-1, -1);
    // SetState turns cellClearing on for any state but Climb. With it on, a dwarf placed in a
    // blocked cell destroys the block there; the grid test comes first so that no outside cell is
    // looked up.
    if (cellClearing && world && world->IsInGrid(x, y) && world->IsBlocked(x, y, false, false, vec2<int>()))
        world->DestroyBlock(x, y, -1, 0, 0, true, true);
}

bool Worker::CanEndTimedAction() {
    if (state == AIAction::Dig || state == AIAction::Build) return false;
    // The range test relies on the order of the AIAction values from AlignToCell to StepRight.
    // Aligning or stepping towards a pending dig or build counts as part of that work; the same
    // steps for another purpose can be ended.
    if (state >= AIAction::AlignToCell && state <= AIAction::StepRight &&
        (pendingState == AIAction::Dig || pendingState == AIAction::Build))
        return false;
    return true;
}

// Climbing a ladder multiplies the base speed by the ladder property of the block: 2 doubles it
// and 0.5 halves it. A property that is neither an integer nor a float leaves the speed as it was.
float Worker::GetSpeed() {
    const float base = Battle::GetSpeed();
    if (state != AIAction::Climb || !sensors.ladderHere || !world) return base;
    const BlockType* type = world->GetBlockTypeAt(rawCell.x, rawCell.y);
    if (!type) return base;
    const EntityMessage& value = type->properties.FindValue(PROPERTY_LADDER).value;
    if (value.kind == EntityMessage::KIND_INT) return base * static_cast<float>(value.IntAt(0));
    if (value.kind == EntityMessage::KIND_FLOAT) return base * value.FloatAt(0);
    return base;
}

void Worker::Draw(const vec2<float>& offset) {
    // Away through the portal: nothing of the dwarf is in the world.
    if (timedActionKind == TimedActionKind::kTrolleyRide) return;
    Battle::Draw(offset);
}

// All of this runs before Battle::SetState, while the old state can still be compared. The walk
// and sleep steps run even when the same state is set again, unlike those inside the old != value
// test.
void Worker::SetState(int value) {
    const int old = state;
    // The HUD is told only when the dwarf becomes idle or stops being idle, not on each change
    // between two kinds of work.
    if ((old == AIAction::None) != (value == AIAction::None)) {
        if (Game* game = Game::PeekInstance()) game->NotifyHudRefresh();
    }
    if (value == AIAction::Walk) {
        cellChanged = 1;
        edgeFlags[1] = false;
    }
    // The station cell is free again however the work ended.
    if (old == AIAction::Rodad && value != AIAction::Rodad && world && world->IsInGrid(cell.x, cell.y))
        world->ClearCellFlags(cell.x, cell.y, CELL_OPEN);
    if (value == AIAction::Sleep) {
        sleepSettle = 2.0f;
        DropCarried();
    }
    if (value != AIAction::Climb) cellClearing = 1;
    if (old != value) {
        // Leaving a climb with vertical speed marks flag 1, or flag 2 during a special timed
        // action. Since this follows the Walk step above, going from Climb to Walk while still
        // moving up or down leaves flag 1 set.
        if (old == AIAction::Climb && velocity.y != 0.0f) {
            if (timedActionKind == 0)
                edgeFlags[1] = true;
            else
                edgeFlags[2] = true;
        }
        attackState = value == AIAction::Attack ? 1 : 0;
        // Height covered while climbing must not count towards a fall that starts when the dwarf
        // lets go.
        if (old == AIAction::Climb) fallDistance = 0.0f;
    }
    Battle::SetState(value);
}

// AddWish refuses new bubbles while this holds. A portal passage counts only as long as the job is
// TimedAction too.
bool Worker::IsInactive() {
    return (job == AIAction::TimedAction && timedActionKind == TimedActionKind::kPortal) || carriedOff ||
           state == AIAction::Dead || dead || job == AIAction::Leave || !active;
}

// Plans the current job again from where the dwarf stands now. Jobs without a case of their own
// are left untouched.
void Worker::Reset() {
    switch (job) {
    case AIAction::None:
        ReplanPath(nullptr);
        break;
    case AIAction::Dig:
    case AIAction::Steal:
    case AIAction::LightLamp:
    case AIAction::Fishing:
    case AIAction::ReleaseCaptive:
        if (!taken) {
            CancelCurrentTask();
            break;
        }
        // The old legs began at an earlier cell, so they are dropped and replaced by one leg from
        // the current cell. The mode of the last search is kept, or 3 is used when there was no
        // path.
        taken->paths->Clear();
        AddPathLeg(cell, taken->target, path ? path->flags : 3);
        RestartOrderPath(*this, taken->target, path ? path->flags : 3);
        break;
    case AIAction::Build: {
        CharTask* order = taken ? taken->order.Get() : nullptr;
        if (!order || (order->kind != CharTaskKind::Build && order->kind != CharTaskKind::Replace)) break;
        // Direct gives mode 3, otherwise mode 2. It needs the material in stock and a block that
        // can be passed through, or one that is not marked ontop for a cell that is not back-only.
        // An ontop block that is not passable gives mode 2, for example.
        bool direct = false;
        if (IsValidResource(world, order->param1)) {
            const ResourceType& resource = world->resources[static_cast<size_t>(order->param1)];
            const BlockType* build = world->GetBlockType(resource.buildBlockIndex);
            if (build && world->GetResourceAmount(order->param1) > 0) {
                const bool closed = world->IsInGrid(order->cell.x, order->cell.y) &&
                                    world->IsBackOnlyAtIndex(world->CellIndex(order->cell.x, order->cell.y));
                direct = build->through || !(closed || build->ontop);
            }
        }
        taken->paths->Clear();
        const int mode = direct ? 3 : 2;
        // A dwarf already holding the material goes straight to the site: a
        // route through the store would take it back there.
        const bool holding = std::find(carried.begin(), carried.end(), order->param1) != carried.end();
        taken->viaStore = holding ? 1 : 0;
        if (holding) {
            // The dwarf stands in the very cell where an indirect build is to go, so a route to
            // that cell would be no help and a general replan is made instead.
            if (!direct && taken->worker && taken->worker->cell == taken->target) {
                taken->worker->AI::ReplanPath(nullptr);
                break;
            }
            AddPathLeg(cell, taken->target, mode);
        } else {
            // Without the material the way has two legs, first to the pickup in mode 1 and then on
            // to the site in the mode chosen above.
            AddPathLeg(cell, taken->pickup, 1);
            AddPathLeg(taken->pickup, taken->target, mode);
        }
        RestartOrderPath(*this, taken->target, mode);
        break;
    }
    case AIAction::ReturnHome:
        if (directControl || interruptible) break;
        CancelCurrentTask();
        // Written again after the cancel, so that the restart does not depend on the job the
        // cancel leaves behind.
        SetJob(AIAction::ReturnHome);
        reevaluate = 1;
        StartJob();
        break;
    case AIAction::GoSleep:
        if (directControl) break;
        sleepRequested = 0;
        // A special timed action such as a portal passage is not cut short; the wish to sleep is
        // noted in sleepRequested and the action goes on.
        if (state == AIAction::TimedAction && timedActionKind != 0) {
            sleepRequested = 1;
            break;
        }
        CancelCurrentTask();
        SetJob(AIAction::GoSleep);
        SetState(AIAction::None);
        StartJob();
        break;
    case AIAction::Attack:
        ReturnToIdle();
        break;
    case AIAction::Roam:
        // A held or freshly ordered dwarf uses up this reset by clearing both flags; its route is
        // searched again at the next one.
        if (holdFlag || orderPending) {
            holdFlag = 0;
            orderPending = 0;
        } else if (path) {
            pathMan->Clear();
            pathMan->RequestPath(cell, path->goal);
            SetState(AIAction::WaitForPath);
        }
        break;
    default:
        break;
    }
}

bool Worker::CanEnterCell(int x, int y, const vec2<int>& from) {
    if (!world) return false;
    const vec2<int> to(x, y);
    // The siege limit binds only a dwarf that is inside the allowed area itself. One that is
    // caught outside may cross forbidden cells, or it could not get home.
    if (IsCellAllowed(cell)) {
        // While neighbours are being examined for a search, the flags of that search count; the
        // dwarf's own path may belong to another request.
        const PathContainer* searched =
            neighbourContext.maker && neighbourContext.maker->container ? neighbourContext.maker->container.Get()
                                                                        : path.Get();
        // Work done from beside may end one step outside the area: from an allowed cell to a
        // forbidden one is accepted, from one forbidden cell to the next is not.
        const bool workedFromBeside = searched && (searched->flags & 2);
        if (!IsCellAllowed(to) && !(workedFromBeside && IsCellAllowed(from))) return false;
    }
    if (!world->IsInGrid(x, y)) return false;
    if (world->TestCellFlag(x, y, CELL_UNREVEALED)) return false;
    // With a height of 100 this concerns rows 92 to 99. Going from lava to lava is not refused
    // here, so a dwarf already in it can still find a way out.
    if (y >= world->height - kLavaRows && TypeHas(world->GetBlockTypeAt(x, y), PROPERTY_LAVA) &&
        !TypeHas(world->GetBlockTypeAt(from.x, from.y), PROPERTY_LAVA))
        return false;
    if (job != AIAction::Escape && !holdFlag) {
        // The query also prunes the memory. A dead or vanished enemy is overwritten by the last
        // entry, and i stays where it is because the entry moved in has not been checked yet.
        for (size_t i = 0; i < memory.size();) {
            IEnemyBase* enemy = memory[i].target.Get();
            if (!enemy || !enemy->IsAlive()) {
                memory[i] = std::move(memory.back());
                memory.pop_back();
                continue;
            }
            const vec2<int> at = enemy->GetCell();
            const int dx = at.x - x;
            const int dy = at.y - y;
            // Measured from the cell asked about, not from the dwarf. An enemy 3 cells away in a
            // straight line gives 9 and blocks the cell; 3 across and 1 down gives 10 and does
            // not.
            if (dx * dx + dy * dy <= kEnemyReachSq) return false;
            ++i;
        }
    }
    return Battle::CanEnterCell(x, y, from);
}

// --- Target slots -------------------------------------------------------

bool Worker::IsOutOfReach() {
    return timedActionKind == TimedActionKind::kLiftRide || timedActionKind == TimedActionKind::kTrolleyRide ||
           state == AIAction::Climb;
}

bool Worker::CanBeInterrupted() { return job != AIAction::TimedAction || interruptible; }

// --- Escapes and the portal ---------------------------------------------

void Worker::StopAndCancel() {
    // Read before the cancel, which may itself stop the dwarf. Only a dwarf that was moving is put
    // into CantDo.
    const bool moving = velocity.x != 0.0f || velocity.y != 0.0f || IsMoving();
    CancelCurrentTask();
    if (moving) SetState(AIAction::CantDo);
}

void Worker::EscapeFromCell() {
    // A search already under way is left to finish, so that two results do not compete for the
    // same path.
    if (HasPendingRequests()) return;
    if (!path) path = new PathContainer;
    path->points.clear();
    pathMaker = new PathEscapeFromCell(this, path.Get());
    // Searched to its end at once: the dwarf is stuck until it has a way.
    bool finished = false;
    // A way counts only if the search also finished within its iterations; a partial result is
    // treated like none and the task is cancelled.
    const bool found = pathMaker->Calculate(finished, PathCalcContainer::MAX_ITERATIONS, cell) && finished;
    if (found) {
        // A hanging dwarf has no ground to walk on, so it sets out by climbing.
        SetState(state == AIAction::Hang ? AIAction::Climb : AIAction::Walk);
    } else {
        CancelCurrentTask();
    }
}

void Worker::FleeTornado() {
    // A second call during the flight must not restart the search, or the dwarf might keep waiting
    // for a path.
    if (job == AIAction::Escape) return;
    CancelCurrentTask();
    if (Wish* scared = wishKinds[0].Get()) AddWish(scared, false, -1);
    // Set before the search begins, because CanEnterCell ignores remembered enemies for the Escape
    // job. With the tornado near, a route past an enemy is accepted.
    SetJob(AIAction::Escape);
    SetState(AIAction::WaitForPath);
    PurgeFinished();
    PathMaker* maker = new PathWorkerEscapeFromTornado(this, new PathContainer, kTornadoSearchSeconds);
    // AddPath may give no request, and then no callback is attached. Otherwise the outcome arrives
    // later in OnEscapePath, with the dwarf in WaitForPath until then.
    if (PathInstance* request = AddPath(maker, cell)) request->SetResultCallback(this, &Worker::OnEscapePath);
}

void Worker::PassPortal(MPortal* portal, const vec2<int>& exit) {
    // A dwarf already passing through is left alone, so touching the portal again does not restart
    // the timer or send the event twice.
    if (!portal || timedActionKind == TimedActionKind::kPortal) return;
    nextWaypoint = exit;
    portal->OnPass(exit);
    velocity.x = 0.0f;
    timedActionKind = TimedActionKind::kPortal;
    cellChanged = 1;
    // Job and state are handed over before SwitchState replaces the state, so the timed action
    // receives what the dwarf was doing on arrival.
    StartTimedAction(2.0f, job, state, false);
    SwitchState(AIAction::TimedAction);
    AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
    Effecter::Instance()->SpawnSmallPortal(position);
    SendAction(1, position.x, position.y);
}

// During a lift ride with more than one cell in the held route, the last of them is the goal; in
// other cases the dwarf's own cell stands in.
vec2<int> Worker::GetHeadingCell() const {
    if (timedActionKind == TimedActionKind::kLiftRide && heldRoute.size() > 1) return heldRoute.back();
    return cell;
}

// Without a game, without a colony or outside siege mode 1 there is no limit and each cell is
// allowed.
bool Worker::IsCellAllowed(const vec2<int>& at) const {
    const Game* game = Game::PeekInstance();
    if (!game || game->siegeMode != 1) return true;
    const AIManager* board = AIManager::PeekInstance();
    return !board || board->IsNearHome(at);
}

// Acts on the two alert states alone, so a dwarf that has gone on to something else keeps its
// state and job.
void Worker::EndReaction() {
    if (state != AIAction::WaveAlert && state != AIAction::WaveAlertAlt) return;
    SetState(AIAction::None);
    SetJob(AIAction::None);
}
