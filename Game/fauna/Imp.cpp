/*
 * Runs a flying collector that is handed one object at a time, carries it to a warehouse and comes
 * back for more. TakePair claims the object and asks for a route; from there the callbacks and the
 * job switch in Update lead through flight, grab, lift and delivery. The claim lives in two
 * places, currentPair here and the creature pointer in the object, and ReleasePair has to undo
 * both. Entering state None releases the claim, so a broken-off errand frees its object. When its
 * time or its catches run out, the imp drops its load, flies to the top of the map and fades away.
 */
#include "fauna/Imp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/FlyPaths.h"
#include "framework/core/Delegates.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/MonstersManager.h"
#include "monsters/PathImpEscapeCell.h"
#include "net/OnlineAchievements.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Sprite.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

// Slots of the animation table. ANI_IDLE and ANI_RUN are used with empty hands, ANI_STOP and
// ANI_MOVE with a load, and ANI_ACTION for the lift.
constexpr int ANI_STOP = 2;
constexpr int ANI_MOVE = 1;
constexpr int ANI_ACTION = 8;
constexpr int ANI_IDLE = 16;
constexpr int ANI_RUN = 25;
// The first save whose imps carry their load and catch count.
constexpr int32_t RECORD_VERSION = 109;

void LogImp(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Imp: " + text)); }

// A property inherited from a parent type counts too, and a null type has none.
bool TypeHas(const BlockType* type, int id) { return type && type->HasPropertyOrParent(id); }

// Up to a fifth slower or faster.
float Varied(float speed) { return speed * (1.0f + 0.2f * RandomUnit() * static_cast<float>(RandomSign())); }

// Suspended for the board: it offers the object again a while later.
void Suspend(DynamicEntity& item) {
    item.active = 0;
    item.stampTime = GameClock;
}

}  // namespace

// Raised in the constructor and lowered in the destructor, so a dead imp still counts until its
// object is destroyed.
int Imp::liveCount = 0;

Imp::Imp(const HashStringBase<32>& typeName, const vec2<int>& at) : Creature(typeName, at, KIND) {
    ++liveCount;
    drawLayer = 79;
    syncInterval = 0.2f;
    falls = 0;
}

Imp::~Imp() {
    // The slot handler set in LoadParams calls back into this imp, so it is removed before the imp
    // is gone.
    if (auto* stop = dynamic_cast<SpineAniWrapper*>(AnimationAt(ANI_STOP)))
        if (stop->entity) stop->entity->ClearSlotHandlers();
    if (DynamicEntity* target = Target())
        if (target->creature == this) target->creature = nullptr;
    currentPair.Reset();
    --liveCount;
}

// Null without a pair, and also when the pair's object no longer exists, so each caller has to
// test it.
DynamicEntity* Imp::Target() const { return currentPair ? currentPair->item.Get() : nullptr; }

void Imp::ReleasePair() {
    if (DynamicEntity* target = Target())
        if (target->creature == this) target->creature = nullptr;
    currentPair.Reset();
}

void Imp::DropCargo() {
    // An index outside the resource list spawns nothing. The cargo is cleared in every case, which
    // makes a second call harmless: Leave and a later Die both come through here.
    if (cargo != -1 && world && cargo >= 0 && cargo < static_cast<int>(world->resources.size())) {
        std::vector<DynamicEntity*> dropped;
        world->SpawnResource(dropped, cargo, 1, position.x, position.y, 0);
    }
    cargo = -1;
}

// --- parameters and record ---

void Imp::LoadParams(engXmlNode& element) {
    // Runs first, because the creature's own lifetime that it may set is overridden just below.
    Creature::LoadParams(element);
    // Its life is its own clock in seconds; the creature's day-long one
    // would end it without dropping its load.
    lifeTime = -1.0f;
    emptySpeed = ReadParamFloat(element, "params/empty_speed", 40.0f);
    cargoSpeed = ReadParamFloat(element, "params/cargo_speed", 40.0f);
    catchesLeft = ReadChildValueInt(element, "params/catch_count", 10);
    life = ReadParamFloat(element, "params/life_time", 300.0f);
    // Each speed is varied separately, so an imp may be quick when empty and slow when loaded. A
    // value of 40 ends between 32 and 48.
    emptySpeed = Varied(emptySpeed);
    cargoSpeed = Varied(cargoSpeed);
    if (auto* stop = dynamic_cast<SpineAniWrapper*>(AnimationAt(ANI_STOP))) {
        if (stop->entity) {
            Container<Imp, void (Imp::*)(SpineAnimationEntity::SlotGeom*)> drawer(this, &Imp::DrawCargo);
            stop->entity->SetSlotHandler("cargo_slot", &drawer);
            // A handler binds to its slot only when the skeleton is made, and
            // the first pose above has made it: made again at its next use,
            // it draws the load.
            if (stop->entity->created) stop->entity->ReleaseCreated();
        }
    }
}

// The imp's two values stand before the creature's record, and Load has to read them in the same
// order.
void Imp::Save(engFile& stream) {
    WriteInt32(stream, cargo);
    WriteInt32(stream, catchesLeft);
    Creature::Save(stream);
}

bool Imp::Load(engFile& stream) {
    // Older records lack the two values; there the imp keeps the catch count from its parameters
    // and an empty load.
    if (SaveVersion >= RECORD_VERSION) {
        int32_t load = -1, catches = 0;
        // Read into locals first, so a failed load leaves the members as they were.
        if (!ReadInt32(stream, &load) || !ReadInt32(stream, &catches)) {
            LogImp("short record");
            return false;
        }
        // A resource the world does not have would be added to the stock
        // or dropped later.
        const int known = world ? static_cast<int>(world->resources.size()) : 0;
        // With 12 resources, -1 to 11 pass and 12 fails. Without a world there is no list to
        // compare with, and only values below -1 are refused.
        if (load < -1 || (load >= 0 && world && load >= known)) {
            LogImp("cargo " + std::to_string(load) + " is no resource");
            return false;
        }
        cargo = load;
        catchesLeft = catches;
    }
    return Creature::Load(stream);
}

// --- the frame ---

void Imp::Update(float dt) {
    if (retryTimer > 0.0f) retryTimer -= dt;
    falls = 0;
    rawCell = CellOfPoint(position);
    cell = rawCell;

    life -= dt;
    // Tested only between jobs, so an errand under way is finished before the imp goes. Leave sets
    // its own job, which keeps this from firing again.
    if (life <= 0.0f && job == AIAction::None) Leave();
    if (catchesLeft <= 0 && job == AIAction::None) Leave();

    const float speed = cargo == -1 ? emptySpeed : cargoSpeed;
    // The base class gets the speed as a whole number, while the steering below uses the exact
    // value: 43.7 becomes 43 for the base.
    walkSpeed = static_cast<int32_t>(speed);
    Creature::Update(dt);
    // Zeroed after the base update and set again only in the steering block, so the imp stands
    // still in every other state.
    velocity = vec2<float>();
    walkStuck = climbStuck = 0;
    if (dead || state == AIAction::Dead || removalReady) return;

    if (job == AIAction::WaitForPath) {
        if (state != AIAction::WaitForPath || !currentPair) SetJob(AIAction::None);
        // A wait ends when no search is pending; otherwise a request that was never accepted would
        // hold the imp for good.
        if (!IsPathPending(this)) SetJob(AIAction::None);
    }
    if (job == AIAction::None && state != AIAction::None) SetState(AIAction::None);
    if (state >= AIAction::Jump && state <= AIAction::Climb) SetState(AIAction::Walk);
    // A load left over from a failed delivery is tried again from here. The retry timer inside
    // SeekDelivery keeps this from starting a search each frame.
    if (state == AIAction::None && cargo != -1) SeekDelivery(false);
    if (job == AIAction::TimedAction && state != AIAction::TimedAction) SetJob(AIAction::None);

    // Counts unbroken idling and falls to zero in any other state. After half a second beside
    // another resting imp in the same cell, this one moves away.
    idleTime0 = state == AIAction::None ? idleTime0 + dt : 0.0f;
    if (state == AIAction::None && idleTime0 > 0.5f)
        if (MonstersManager* monsters = MonstersManager::PeekInstance())
            if (Creature* other = monsters->FindOtherOfKindAt(cell, KIND, this, {AIAction::None, AIAction::Stopped}))
                ReplanPath(other);

    if (state == AIAction::Walk || state == AIAction::AlignToCell) {
        // A null path and an index past its end both give no point, and both count as arrived.
        const PathPoint* point = path ? path->GetPoint(path->index) : nullptr;
        if (!point) {
            SetState(AIAction::Arrive);
        } else {
            const vec2<float> aim = CellCentre(point->Cell());
            const vec2<float> d(aim.x - position.x, aim.y - position.y);
            const float squared = d.x * d.x + d.y * d.y;
            vec2<int> goal = path->goal;
            // A zero goal is replaced by the last point of the route, so that arrival can also be
            // recognised when no single goal was stored.
            if (goal.IsZero() && path->PointCount() > 0) goal = path->points.back()->Cell();
            // Within 2 units of the centre, since the distance is squared. Beyond that the
            // velocity has the length of the speed: an offset of (-6, 8) at speed 40 gives (-24,
            // 32) and faces left.
            if (squared <= 4.0f) {
                SetState(AIAction::Arrive);
            } else if (cell == goal) {
                SetState(AIAction::Arrive);
            } else {
                const float distance = std::sqrt(squared);
                velocity = vec2<float>(d.x / distance * speed, d.y / distance * speed);
                if (d.x != 0.0f) facing = d.x < 0.0f ? -1 : 1;
            }
        }
    }

    switch (job) {
    // Runs as Walk, Stopped, STATE_GRAB, STATE_LIFT. The object can vanish or be taken during any
    // of the first three, so each of them looks at it again.
    case AIAction::Steal: {
        DynamicEntity* target = Target();
        const bool stillThere = target && target->active && target->collectable && !target->fading;
        if (state == AIAction::Walk) {
            if (target && !(target->active && target->collectable)) Reset();
        } else if (state == AIAction::Stopped) {
            if (stillThere)
                SetState(STATE_GRAB);
            else
                Reset();
        } else if (state == STATE_GRAB) {
            // Collision is off while the imp glides from the cell centre to the object, and comes
            // back when the object is lost or the lift ends.
            collides = 0;
            if (!target) {
                collides = 1;
                Reset();
                break;
            }
            vec2<float> hold;
            // The hold point is the place in the picture where the load hangs. It is this point,
            // not the imp's own position, that has to meet the object.
            GetAnimationPoint(hold, "cargo", animationIndex, 0);
            const vec2<float> to = target->position;
            const vec2<float> d(to.x - (position.x + hold.x), to.y - (position.y + hold.y));
            const float remaining = std::sqrt(d.x * d.x + d.y * d.y);
            // Each frame covers a share of the remaining way, so the approach slows down: at dt
            // 0.02 the share is a tenth, and 20 units become 18, then 16.2. It would never quite
            // get there, so below 1 unit the imp is set exactly in place.
            position.x += d.x * dt * 5.0f;
            position.y += d.y * dt * 5.0f;
            if (remaining < 1.0f) {
                position = vec2<float>(to.x - hold.x, to.y - hold.y);
                // From here on the resource exists as the imp's cargo. The object is suspended
                // before it fades, so it is not offered to another collector in the meantime.
                cargo = target->resourceIndex;
                target->state = 3;
                Suspend(*target);
                target->FadeOutAndRemove(0.0f, 0.1f);
                if (Game::InNetworkGame()) {
                    const Lobby* lobby = LobbyInstance::Instance()->GetLobby();
                    // Outside a network game nothing is counted. Within one, an object counts as
                    // stolen unless the lobby confirms that its owner is the own player, and so
                    // also when there is no lobby.
                    if (!lobby || !lobby->IsOwnPlayer(target->owner)) {
                        ++Worker::thefts;
                        if (Worker::thefts >= THEFTS_FOR_ACHIEVEMENT)
                            OnlineAchievements::Unlock(ACHIEVEMENT_THIEF, "ACH_THIEF", false);
                    }
                }
                SetState(STATE_LIFT);
                // Switches to the lift animation at once. Otherwise the next frame could test the
                // previous animation and take the lift for finished.
                OnAnimationEvent(0.0f);
            }
        } else if (state == STATE_LIFT) {
            IAnimation* lift = AnimationAt(animationIndex);
            // A lift that does not exist, has ended or is not running all lead on, so the imp
            // cannot get stuck here.
            if (!lift || lift->IsFinished() || !lift->IsActive()) {
                collides = 1;
                // Forced, because a retry timer left from an earlier delivery must not delay this
                // one.
                SeekDelivery(true);
            }
        } else if (state != AIAction::Arrive) {
            // Arrive turns into Stopped on the next frame.
            Reset();
        }
        break;
    }
    case JOB_DELIVER:
        if (state == AIAction::Stopped) {
            if (world && cargo != -1) {
                for (const ItemEntity* warehouse : world->warehouses) {
                    // The warehouse must stand in the imp's own cell. If it has gone during the
                    // flight the load is kept, the job ends, and the idle imp looks for another.
                    if (!warehouse || warehouse->GetCell() != cell) continue;
                    world->ChangeResourceAmount(cargo, 1, true);
                    // Catches are counted on delivery, not on the grab, so a load that is dropped
                    // on the way costs none.
                    --catchesLeft;
                    cargo = -1;
                    break;
                }
            }
            SetJob(AIAction::None);
        } else if (state == AIAction::None) {
            SetJob(AIAction::None);
        }
        break;
    case AIAction::Leave:
        // Out of sight there is nothing to fade, so the imp goes at once.
        if (!IsOnScreen()) {
            AI::Die();
            break;
        }
        if (fadeStarted) {
            if (!IsAnimating()) AI::Die();
        } else if (!IsAnimating()) {
            float fade = 0.0f;
            // The fade starts when the flight is over, or on the last steps of the route while
            // still moving. Until then the imp just flies on.
            if (state == AIAction::Stopped)
                fade = 1.5f;
            else if (state == AIAction::Walk && RemainingPathSteps() < 3)
                fade = 2.0f;
            if (fade > 0.0f) {
                // Other running animations are removed, so that the end of animating means the end
                // of the fade.
                animations.clear();
                AddAnimation(new AniFadeOut(fade), 0.0f, false);
                fadeStarted = true;
            }
        }
        break;
    case AIAction::EscapeFromCell:
        if (state == AIAction::Stopped) SetJob(AIAction::None);
        break;
    default:
        break;
    }
}

// --- assignments ---

bool Imp::IsReadyToCollect() const {
    // The imp must be idle and empty-handed. One that still carries a load after a failed delivery
    // gets no new object.
    return active && state == AIAction::None && cargo == -1 && catchesLeft > 0;
}

void Imp::TakePair(const Pair& pair) {
    DropUnkeptRequests();
    SetState(AIAction::WaitForPath);
    SetJob(AIAction::WaitForPath);
    pathMaker = new FlyPath(this, path.Get());
    // A null request is caught by Update, which ends a wait that has no pending search.
    if (PathInstance* request = AddRequest(pathMaker.Get(), cell, pair.target, 1))
        request->SetResultCallback(this, &Imp::OnPairPath);
    // The old claim goes before the new one is made. The other way round, being given the same
    // object again would wipe out the fresh claim.
    ReleasePair();
    currentPair = new ExPair(pair, this);
    if (DynamicEntity* target = Target()) target->creature = this;
}

void Imp::OnPairPath(bool found) {
    if (found) {
        SetJob(AIAction::Steal);
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
        return;
    }
    if (DynamicEntity* target = Target()) {
        // Freed and suspended together: the object can be claimed again, but only after a pause,
        // or the same hopeless search would start at once.
        if (target->creature == this) target->creature = nullptr;
        Suspend(*target);
        // Its neighbours are as far out of reach: the board leaves them too.
        if (world)
            for (const Ref<DynamicEntity>& item : world->dynamicObjects) {
                if (!item || item->state != 0) continue;
                const int dx = item->cell.x - target->cell.x;
                const int dy = item->cell.y - target->cell.y;
                // A squared distance of up to 2 covers the same cell and its eight neighbours: (1,
                // 1) gives 2 and is in, (2, 0) gives 4 and is out.
                if (dx * dx + dy * dy <= 2) Suspend(*item);
            }
    }
    ReleasePair();
    SetJob(AIAction::None);
    SetState(AIAction::None);
}

void Imp::SeekDelivery(bool forced) {
    // An idle imp with a load calls this every frame, so unforced calls wait for the timer. Any
    // call that passes starts it anew.
    if (!forced && retryTimer > 0.0f) return;
    retryTimer = Config::Instance()->doagaintime;
    DropUnkeptRequests();
    SetState(AIAction::WaitForPath);
    SetJob(AIAction::WaitForPath);
    auto* search = new FlyPath(this, path.Get());
    pathMaker = search;
    std::vector<vec2<int>> goals;
    if (world)
        for (const ItemEntity* warehouse : world->warehouses) {
            if (!warehouse) continue;
            const vec2<int> at = warehouse->GetCell();
            // Warehouses in unrevealed cells are no goals, and several in one cell give a single
            // goal.
            if (world->IsInGrid(at.x, at.y) && world->TestCellFlag(at.x, at.y, CELL_UNREVEALED)) continue;
            if (std::find(goals.begin(), goals.end(), at) == goals.end()) goals.push_back(at);
        }
    // Without a goal the search would only wander the map.
    if (goals.empty()) {
        pathMaker = nullptr;
        // Called directly as if a search had failed, which puts the imp back to idle with its
        // load.
        OnDeliveryPath(false);
        return;
    }
    PathInstance* request = AddPath(search, cell);
    // The waiting state set above is ended by Update when nothing is pending.
    if (!request) return;
    request->SetResultCallback(this, &Imp::OnDeliveryPath);
    path->goals = std::move(goals);
}

void Imp::OnDeliveryPath(bool found) {
    if (found) {
        SetJob(JOB_DELIVER);
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
    } else {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
}

void Imp::Leave() {
    if (job == AIAction::Leave) return;
    // Dropped first, where the imp is now, because the fade ends in AI::Die and does not pass
    // through Imp::Die.
    DropCargo();
    DropUnkeptRequests();
    SetJob(AIAction::Leave);
    SetState(AIAction::WaitForPath);
    const int width = world ? world->width : 40;
    pathMaker = new FlyPath(this, path.Get());
    // The exit is in row 1, in a random column at least 20 from either side: for a width of 200,
    // between 20 and 180. The fallback width of 40 leaves just column 20.
    if (PathInstance* request = AddRequest(pathMaker.Get(), cell, vec2<int>(RandomRange(20, width - 20), 1), 1))
        request->SetResultCallback(this, &Imp::OnLeavePath);
}

void Imp::OnLeavePath(bool found) {
    SetJob(AIAction::Leave);
    if (found) {
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
    } else {
        // With no way out the imp stays where it is, and Update fades it there because it is
        // stopped.
        SetState(AIAction::Stopped);
    }
}

// --- state, death and animations ---

void Imp::SetState(int value) {
    // The one place where a broken-off errand frees its object, so code that gives up has only to
    // set the state. None set again on None changes nothing.
    if (value == AIAction::None && state != AIAction::None) ReleasePair();
    Creature::SetState(value);
}

void Imp::Die() {
    // The load falls before the base class ends the creature, while position and world are still
    // at hand.
    DropCargo();
    Creature::Die();
}

void Imp::OnAnimationEvent(float dt) {
    int wanted = -1;
    bool loop = true;
    bool idle = false;
    switch (state) {
    case AIAction::None:
    case AIAction::Stopped:
    case AIAction::Arrive:
        // The cargo decides the picture, so taking or delivering a load changes it on the next
        // call without any further signal.
        wanted = cargo == -1 ? ANI_IDLE : ANI_STOP;
        idle = true;
        break;
    case AIAction::Walk:
    case STATE_GRAB:
        wanted = cargo == -1 ? ANI_RUN : ANI_MOVE;
        break;
    case STATE_LIFT:
        wanted = ANI_ACTION;
        // Not looped, because Update waits for its end before the imp sets off.
        loop = false;
        break;
    default:
        Creature::OnAnimationEvent(dt);
        return;
    }
    // Started only on a change; starting it every frame would hold it at its first picture.
    if (wanted != animationIndex) {
        SetAnimationIndex(wanted);
        // Resting imps play up to a tenth faster, so that several side by side do not move in
        // step.
        if (idle)
            if (auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(wanted)))
                skeletal->speed = 1.0f + 0.1f * (1.0f - RandomUnit());
        StartAnimation(loop);
    }
    RefreshAnimations();
}

void Imp::DrawCargo(SpineAnimationEntity::SlotGeom* slot) {
    // Called by the skeleton for its cargo slot, so the load follows the pose.
    if (slot) DrawCargoAt(vec2<float>(slot->x, slot->y), cargo, cargoIcon, cargoIconIndex);
}

// --- paths ---

void Imp::UpdateTargetPoint() {
    if (!path || path->PointCount() == 0) return;
    int found = -1;
    // The first point in the current cell counts. If the imp is beside its route, nothing changes
    // and it goes on towards the old point.
    for (int i = 0; i < path->PointCount(); ++i)
        if (path->points[static_cast<size_t>(i)]->Cell() == rawCell) {
            found = i;
            break;
        }
    if (found < 0) return;
    // At the end there is no next waypoint; the index stays on the last point so that the steering
    // can finish the approach.
    if (found == path->PointCount() - 1) {
        path->index = found;
        return;
    }
    if (PathPoint* old = path->GetPoint(path->index)) ++old->visits;
    // With 5 points and the imp in the cell of point 2, the index becomes 3, the second waypoint
    // is point 4 and the third is (-1, -1), meaning none.
    path->index = found + 1;
    lastRouteCell = rawCell;
    currentPoint = path->GetPoint(path->index);
    nextWaypoint = currentPoint->Cell();
    // An imp bouncing between a few cells keeps counting and is caught as
    // stuck.
    if (std::find(visited.begin(), visited.end(), nextWaypoint) == visited.end()) {
        moveTimer1 = 0.0f;
        visited.push_back(nextWaypoint);
        if (visited.size() > static_cast<size_t>(MAX_VISITED)) visited.erase(visited.begin());
    }
    const PathPoint* second = path->GetPoint(path->index + 1);
    secondWaypoint = second ? second->Cell() : vec2<int>(-1, -1);
    const PathPoint* third = path->GetPoint(path->index + 2);
    thirdWaypoint = third ? third->Cell() : vec2<int>(-1, -1);
}

bool Imp::ReplanPath(AI* other) {
    (void)other;
    DropUnkeptRequests();
    pathMaker = nullptr;
    SetState(AIAction::WaitForPath);
    // Its own job, distinct from WaitForPath, so the checks on that job in Update do not touch
    // this search. Update ends it when the imp has stopped.
    SetJob(AIAction::EscapeFromCell);
    auto* search = new PathImpEscapeCell(this, path.Get(), KIND);
    search->nodesPerCellOnRetry = 1;
    if (PathInstance* request = AddPath(search, cell)) request->SetResultCallback(this, &Imp::OnEscapePath);
    return true;
}

void Imp::OnEscapePath(bool found) {
    if (found) {
        moveTimer1 = moveTimer2 = 0.0f;
        SetState(AIAction::Walk);
    } else {
        // The state is still WaitForPath here; the next Update sees the job at None and resets it.
        SetJob(AIAction::None);
    }
}

bool Imp::IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) {
    (void)flag;
    if (!world) return true;
    // Without a world everything is blocked. A colliding block type settles the matter before the
    // world's own test is asked.
    if (TypeHas(world->GetBlockTypeAt(x, y), PROPERTY_COLLIDE)) return true;
    return world->IsBlocked(x, y, false, false, from);
}

bool Imp::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    (void)standFlag;
    (void)diagonalBelow;
    return !IsCellBlocked(x, y, false, vec2<int>(x, y));
}

bool Imp::CanEnterCell(int x, int y, const vec2<int>& from) {
    const Game* game = Game::PeekInstance();
    // In a network game a door the game reports as inaccessible stays shut to the imp. All other
    // cells are left to the base class.
    if (game && game->IsNetworkGame() && world && TypeHas(world->GetBlockTypeAt(x, y), PROPERTY_DOOR) &&
        !game->IsCellAccessible(vec2<int>(x, y)))
        return false;
    return Creature::CanEnterCell(x, y, from);
}

namespace {
// Not above two rows over the world's used area.
bool BelowCeiling(const World* world, const vec2<int>& cand) {
    // With the used area starting at row 10, row 8 is allowed and row 7 is not. Without a world no
    // move is allowed.
    return world && cand.y >= world->GetUsedAreaMin().y - 2;
}
}  // namespace

bool Imp::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cur;
    return BelowCeiling(world, cand);
}

bool Imp::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return true;
}

bool Imp::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return true;
}

bool Imp::CanGoUp(const vec2<int>& cand, const vec2<int>& cur) {
    // Tests the two cells beside the corner: going from (4, 4) to (5, 3) needs (5, 4) and (4, 3)
    // free, so the imp cannot cut between two blocks. The target cell of a diagonal step is not
    // tested here.
    return BelowCeiling(world, cand) && !IsCellBlocked(cand.x, cur.y, true, cur) &&
           !IsCellBlocked(cur.x, cand.y, true, cur);
}

bool Imp::CanGoDown(const vec2<int>& cand, const vec2<int>& cur) {
    // The same corner rule as upwards, but without the ceiling, which a downward step cannot
    // break.
    return !IsCellBlocked(cand.x, cur.y, true, cur) && !IsCellBlocked(cur.x, cand.y, true, cur);
}
