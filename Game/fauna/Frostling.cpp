/*
 * Runs a camp-dwelling raider: it patrols, steals from warehouses, hunts animals, carries its
 * cargo home, shoots at enemies and climbs bare walls. Update runs the monster frame, then
 * UpdateByJob moves errands on from the job, state and errand fields, then ChooseTarget looks for
 * a fight. Path answers come back through callbacks or by polling pathMan, and the WaitForPath
 * state bridges the time between. Climbing joins two halves: CanStepUp and GetWallSides let the
 * search plan along walls, and StepWalk and StepClimb carry it out in phases kept in climbPhase.
 * The mood towards dwarves is shared by all frostlings through FrostlingSpawner.
 */
#include "fauna/Frostling.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/FrostlingSpawner.h"
#include "fauna/PathFrostlingRetreat.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "monsters/Goblin.h"
#include "monsters/MonstersManager.h"
#include "monsters/StolenStock.h"
#include "monsters/WallClimbingCreature.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int32_t KIND_DWARF = 1;
constexpr int32_t KIND_ANIMAL_MASK = 0x4000;

void LogFrostling(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Frostling: " + text));
}

// Without a configuration the wait is zero, so GoToCamp is not held back at all.
float RetryTime() {
    const Config* config = Config::PeekInstance();
    return config ? config->doagaintime : 0.0f;
}

bool IsDwarf(IEnemyBase* other) { return other && other->GetKind() == KIND_DWARF; }

}  // namespace

Frostling::Frostling(const HashStringBase<32>& typeName, const vec2<int>& cell)
    : Monster(typeName, cell, KIND), patrolDirection(RandomSign()) {
    // Any straight run beside a wall is climbed, ladders included.
    climbScan.ladderCheck = false;
}

Frostling::~Frostling() = default;

const AI::AnimationNameTable& Frostling::AnimationNames() {
    static const AnimationNameTable names = {
        {HashStringBase<32>("move1"), ANI_MOVE1},
        {HashStringBase<32>("move2"), ANI_MOVE2},
        {HashStringBase<32>("move3"), ANI_MOVE3},
        {HashStringBase<32>("attack1"), ANI_ATTACK1},
        {HashStringBase<32>("attack2"), ANI_ATTACK2},
        {HashStringBase<32>("rock_climb"), ANI_ROCK_CLIMB},
        {HashStringBase<32>("rock_climb_down"), ANI_ROCK_CLIMB_DOWN},
        {HashStringBase<32>("rock_climb_end"), ANI_ROCK_CLIMB_END},
        {HashStringBase<32>("rock_climb_down_end"), ANI_ROCK_CLIMB_DOWN_END},
    };
    return names;
}

void Frostling::LoadParams(engXmlNode& element) {
    // The species' names take its own slots: the shared table would give
    // them places other kinds keep for theirs.
    const bool wanted = LoadParamsWithoutAnimations(element);
    if (!element.IsValid()) return;
    if (wanted) LoadOwnAnimations(element, AnimationNames(), ANI_SLOTS);
    // The percentage is turned into health points, so maxHealth must be loaded by now: 25 percent
    // of 80 gives a threshold of 20.
    attackThreshold = ReadParamPercent(element, "params/attack_healt") * maxHealth / 100.0f;
    campFightRadius = ReadChildValueInt(element, "params/camp_fight_radius", 0);
    const IntRange tour = RoundRange(ReadParamRange(element, "params/tour_distance", FloatRange{0.0f, 0.0f}));
    patrolLow = tour.low;
    patrolHigh = tour.high;
    hunting = ReadParamBool(element, "params/enable_hunting", true);
    missiles = ReadParamBool(element, "params/enable_missile", true);
    ranged = missiles ? 1 : 0;
}

// Follows the shared mood, so the class changes for all frostlings at the same moment.
int Frostling::GetThreatClass() { return FrostlingSpawner::hostile ? 2 : 8; }

bool Frostling::IsHostileTo(IEnemyBase* other) {
    if (!other || other == this) return false;
    const int kind = other->GetKind();
    // Judged by kind alone, not by mood: a dwarf counts as an enemy in peace too, and Update takes
    // care that it is not kept as a target then.
    return kind != KIND && kind != CAMP_KIND;
}

void Frostling::SetState(int value) {
    Monster::SetState(value);
    // Gravity comes back with any state but Climb. The climbing code switches it off itself and
    // may rely on this when it leaves the wall.
    if (value != AIAction::Climb) falls = 1;
    // A climb left for anything but a pause or the step to the wall is over:
    // a phase kept would take a later ladder climb for a wall.
    const bool keepsClimb = value == AIAction::Climb || value == AIAction::TimedAction ||
                            (value >= AIAction::AlignToCell && value <= AIAction::StepRight);
    // The state is compared after the base call, so the phase is dropped just when the change
    // really took place.
    if (!keepsClimb && state == value) climbPhase = 0;
}

bool Frostling::GoToTarget() {
    // A way without points (it stands at its goal) is not walked: walking
    // it would step the path index past the points and spoil the record.
    if (!path || path->PointCount() == 0) {
        // Stopped is the state in which UpdateByJob handles an arrival, so the errand goes on as
        // if the way had been walked.
        SetState(AIAction::Stopped);
        return false;
    }
    return Monster::GoToTarget();
}

// --- the frame ---

void Frostling::Update(float dt) {
    homeCooldown -= dt;
    Monster::Update(dt);
    // The base update can have ended its life or taken it out of the level; nothing below may run
    // then.
    if (IsDeadOrDying() || removed) return;

    MonstersManager* monsters = MonstersManager::PeekInstance();
    // The pause keeps the current job and state to return to. A running pause is left out, or it
    // would be started again inside itself.
    if (job != AIAction::None && job != AIAction::TimedAction && path && path->PointCount() > 0 && monsters &&
        monsters->IsCrowded(this, KIND))
        StartTimedAction(CROWD_PAUSE, job, state, false);

    // Two idle frostlings on one cell: this one walks off.
    if ((state == AIAction::None || state == AIAction::WaitForPath) && idleTime > 0.2f && monsters) {
        for (const Ref<Creature>& other : monsters->creatures) {
            if (!other || other.Get() == this || other->IsInactive()) continue;
            if (other->GetKind() != KIND || other->state != AIAction::None || other->cell != cell) continue;
            // Once this one walks, its state is no longer None, so the other finds no idle partner
            // and stays. After the first partner found the search ends, whether or not a way was
            // planned.
            if (ReplanPath(other.Get())) SetState(AIAction::Walk);
            break;
        }
    }

    // A peaceful frostling never keeps a dwarf as its target.
    if (!FrostlingSpawner::hostile && (job == AIAction::Attack || state == AIAction::Attack) && IsDwarf(target.Get()))
        DropTarget();
    // A search for the way to the target that ended without one.
    if (job == AIAction::Attack && state == AIAction::WaitForPath && !IsPathPending(this)) DropTarget();

    UpdateByJob();
    ChooseTarget(dt);
}

// Moves the errand on by one step. Collecting ends in GoToCamp, the walk home ends in the
// delivery, the delivery starts a patrol, and the patrol's end leads home again. Branches without
// a return fall through, so a job or state set above is acted on further down in the same frame.
void Frostling::UpdateByJob() {
    if (job == AIAction::Approach && state == AIAction::Stopped && errand == ERRAND_COLLECTING) {
        if (world) {
            std::vector<int> taken, containers;
            const vec2<int> goal = path && path->PointCount() > 0 ? path->goal : cell;
            // A point behind the body, against its facing: at x 100, width 40 and facing 1 it lies
            // at 86.
            const float back = position.x - static_cast<float>(facing) * 0.35f * static_cast<float>(width);
            world->CollectDroppedAt(taken, containers, vec2<int>(static_cast<int>(back), static_cast<int>(position.y)),
                                    goal.x, goal.y);
            cargo.insert(cargo.end(), taken.begin(), taken.end());
        }
        // Cleared before going home, because the delivery below asks for an empty errand.
        errand = ERRAND_NONE;
        GoToCamp(true);
        return;
    }
    if ((job == AIAction::GoHome || job == AIAction::ReturnHome) && state == AIAction::WaitForPath) {
        // While the poll gives neither a way nor the end of the search, the frostling keeps
        // waiting. Without a path manager no answer can come, so it goes idle.
        if (pathMan) {
            bool done = false;
            std::unique_ptr<PathStruct> found = pathMan->PollFront(done);
            if (found) {
                GoToTarget();
            } else if (done) {
                // No way home: the idle frostling asks again once its retry
                // time is over, not in the very next frames as a wanderer
                // would.
                SetJob(AIAction::None);
                SetState(AIAction::None);
            }
        } else {
            SetJob(AIAction::None);
            SetState(AIAction::None);
        }
    }
    if (job == AIAction::None) {
        // The hunting errand outlives the fight, so a hunter that has become idle first looks for
        // something to pick up nearby. If there is nothing, the errand ends and it goes home.
        if (errand == ERRAND_HUNTING && FindLooseResource()) return;
        errand = ERRAND_NONE;
        GoToCamp(false);
    }
    // Any stop on a warehouse's cell is used for a theft, whatever the job was.
    if (state == AIAction::Stopped && world)
        for (ItemEntity* warehouse : world->warehouses)
            if (warehouse && warehouse->GetCell() == cell) {
                Steal();
                GoToCamp(true);
                return;
            }
    if (job == AIAction::ReturnHome) {
        if (state == AIAction::Stopped) Steal();
        if (state == AIAction::Stopped || state == AIAction::None) GoToCamp(true);
    } else if (job == AIAction::GoHome) {
        if (state == AIAction::Stopped && errand == ERRAND_NONE) {
            FrostlingSpawner::AddToHoard(cargo);
            // Emptied after the delivery, as Steal takes nothing while there is cargo.
            cargo.clear();
            SetJob(AIAction::Wander);
            SetState(AIAction::WaitForPath);
            StartColumnWalk(patrolLow, patrolHigh, patrolDirection);
        } else if (state == AIAction::None) {
            SetJob(AIAction::Wander);
        }
    } else if (job == AIAction::Wander) {
        // The patrol's way is still being searched; an idle state now does not mean that the
        // patrol is over.
        if (IsPathPending(this)) return;
        if ((state == AIAction::None || state == AIAction::Stopped) && errand == ERRAND_NONE) {
            GoToCamp(true);
        } else if (state == AIAction::Walk) {
            const Water* water = Water::PeekInstance();
            // Tests the second waypoint and not its own cell, so it turns home before it has
            // walked into the water.
            if (water && water->HasLevel(secondWaypoint, 3)) GoToCamp(true);
        }
    }
}

// --- errands ---

void Frostling::GoToCamp(bool forced) {
    // A forced call passes over the wait but starts it anew like any other.
    if (!forced && homeCooldown > 0.0f) return;
    // Set before the camp is looked up, so that a level without a camp is not searched again in
    // each frame.
    homeCooldown = RetryTime();
    ItemEntity* camp = world ? world->FindEntityWithProperty(PROPERTY_FROSTLING_CAMP) : nullptr;
    if (!camp) return;
    pathMan = new PathMan(this);
    pathMan->RequestPath(cell, camp->GetCell());
    SetJob(AIAction::GoHome);
    // This pair of job and state is what makes UpdateByJob poll pathMan for the answer.
    SetState(AIAction::WaitForPath);
}

bool Frostling::FindLooseResource() {
    if (!world) return false;
    for (const Ref<DynamicEntity>& loose : world->dynamicObjects) {
        // Pieces that a worker or a creature is tied to are left alone.
        if (!loose || loose->resourceIndex < 0 || loose->worker || loose->creature) continue;
        const vec2<int> at = loose->cell;
        // The first piece within reach is taken in list order, not the nearest. The limit itself
        // is already out of reach.
        if (CellDistanceSq(at) >= LOOSE_REACH_SQ) continue;
        SetJob(AIAction::Approach);
        SetState(AIAction::WaitForPath);
        errand = ERRAND_COLLECTING;
        // When no way starts, the errand is undone and the search ends; pieces later in the list
        // are not tried.
        if (!GoToCell(at, true)) {
            errand = ERRAND_NONE;
            SetJob(AIAction::None);
            SetState(AIAction::None);
            return false;
        }
        // The job has to be Approach after the call: the arrival in UpdateByJob and the recall in
        // OnDamage both look for it.
        SetJob(AIAction::Approach);
        return true;
    }
    return false;
}

void Frostling::Steal() {
    // One piece at a time: with cargo in hand nothing more is stolen.
    if (!cargo.empty() || !world) return;
    const std::vector<int32_t> candidates = StealableResources(*world);
    if (candidates.empty()) return;
    const int32_t pick = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
    // The unit leaves the level's stock at once and lives on as an index in the cargo, until it is
    // delivered or dropped.
    world->ChangeResourceAmount(pick, -1, true);
    cargo.push_back(pick);
}

void Frostling::DropCargo() {
    if (world) {
        std::vector<DynamicEntity*> dropped;
        for (const int32_t index : cargo) world->SpawnResource(dropped, index, 1, position.x, position.y, 0);
    }
    // Emptied even without a world, so a second call cannot drop the same goods again.
    cargo.clear();
}

void Frostling::StartHunt() {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters) return;
    std::vector<Ref<Creature>> animals;
    monsters->CollectByKind(KIND_ANIMAL_MASK, animals);
    Ref<IEnemyBase> best;
    // One more than the reach together with the strict comparison below lets an animal at exactly
    // the reach count.
    int bestDistance = HUNT_REACH_SQ + 1;
    for (const Ref<Creature>& animal : animals) {
        if (!animal || animal->IsInactive()) continue;
        const int distance = CellDistanceSq(animal->cell);
        if (distance < bestDistance) {
            best = animal.Get();
            bestDistance = distance;
        }
    }
    if (!best) return;
    target = best;
    // Kept until the frostling is idle again; UpdateByJob then looks for loose goods around it.
    errand = ERRAND_HUNTING;
    SetJob(AIAction::Attack);
    // Decides at once between shooting, approaching and retreating for the new target.
    ReturnToIdle();
}

// --- combat ---

Ref<IEnemyBase> Frostling::FindCandidate() {
    candidateCounter = 0;
    if (!FrostlingSpawner::hostile) return nullptr;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return nullptr;
    const int sight = radius * radius;
    Ref<IEnemyBase> best;
    // Starting at the squared sight with a strict comparison leaves out the rim: with radius 6 a
    // squared distance of 35 is seen and 36 is not.
    int bestDistance = sight;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        // After a kill, dwarves that are running away are spared, which helps the group to calm
        // down.
        if (FrostlingSpawner::dwarfKilled && dwarf->GetJob() == AIAction::Escape) continue;
        if (IsTargetRemembered(dwarf.Get())) continue;
        const vec2<int> at = dwarf->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= bestDistance) continue;
        // A direct neighbour is noticed without a free line; others need one between the two
        // cells.
        if (distance != 1 && !GridLineWalk(world, at, cell)) continue;
        // Counts how often a nearer dwarf was found, not how many are in sight: distances met in
        // the order 9, 16, 4 give 2.
        ++candidateCounter;
        best = dwarf.Get();
        bestDistance = distance;
    }
    // Once a dwarf fell and none is left in reach, the frostlings calm down.
    if (!best && FrostlingSpawner::dwarfKilled) FrostlingSpawner::hostile = false;
    return best;
}

// Picks the next move of a fight from the squared distance to the target. Beyond the shooting
// reach it searches a way closer, within it and with a free line it shoots, and otherwise it
// searches a retreat. AttackBuilding comes back here after a shot, so the choice is made anew each
// time.
void Frostling::ReturnToIdle() {
    moveTimer1 = moveTimer2 = 0.0f;
    SetJob(AIAction::Attack);
    if (!missiles) {
        Creature::ReturnToIdle();
        return;
    }
    if (job != AIAction::Attack || !target || !world) return;
    const vec2<int> at = target->GetCell();
    const int d = CellDistanceSq(at);
    if (d > SHOOT_REACH_SQ) {
        // A search already under way will answer through its callback; a second one would compete
        // with it.
        if (IsPathPending(this)) return;
        PathMaker* maker = CreatePathMaker();
        maker->timeLimit = 2.0f;
        if (PathInstance* request = AddRequest(maker, cell, at, 3))
            request->SetResultCallback(this, &Frostling::OnApproachFound);
        // Also set when no request was made. Update then sees a wait without a pending search and
        // drops the target.
        SetState(AIAction::WaitForPath);
    } else if (d >= 2 && GridLineWalk(world, at, cell)) {
        SetState(AIAction::Attack);
    } else {
        if (IsPathPending(this)) return;
        if (PathInstance* request =
                AddPath(new PathFrostlingRetreat(this, path.Get(), target.Get(), 0, RETREAT_DISTANCE), cell))
            request->SetResultCallback(this, &Frostling::OnRetreatFound);
        SetState(AIAction::WaitForPath);
    }
}

void Frostling::OnApproachFound(bool found, PathMaker* maker) {
    (void)found;
    // The maker's container becomes the current path, and the test below then measures this new
    // path.
    if (maker && maker->container) path = maker->container;
    // The search answers its own cell when nothing nearer is reachable:
    // walking that would end in a shot from out of reach, again and again.
    OnShootingPathEnd(!path || path->PointCount() <= 1);
}

// Ends like an approach: a path of one point is no retreat, so the target is given up.
void Frostling::OnRetreatFound(bool found, PathMaker* maker) {
    (void)found;
    if (maker && maker->container) path = maker->container;
    OnShootingPathEnd(!path || path->PointCount() <= 1);
}

void Frostling::OnShootingPathEnd(bool failed) {
    if (failed) {
        // Out of reach from here: given up on for a while.
        AddTarget(target.Get(), -1.0f);
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    SetJob(AIAction::Attack);
    // The waypoints of the earlier path are wiped, so the first step does not steer by them.
    nextWaypoint = secondWaypoint = thirdWaypoint = vec2<int>(-1, -1);
    SetState(AIAction::Walk);
}

void Frostling::AttackBuilding() {
    // Without missiles or without a target the common monster attack takes over.
    if (!missiles || !target) {
        Monster::AttackBuilding();
        return;
    }
    // Holds a reference for the whole shot, so the victim stays valid even if the target field
    // changes meanwhile.
    Ref<IEnemyBase> victim = target;
    const int arrow = world ? world->FindResourceIndex(HashStringBase<32>("bow_arrow")) : -1;
    // Without a world or an arrow resource no shot is made, but the next move is still chosen
    // below.
    if (arrow >= 0) {
        Ref<MissileWeapon> missile(new MissileWeapon(this, position, victim->GetPosition(), arrow, attack, 40, -0.05f));
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("bow", position);
        // Accuracy and distance are given to the missile before Launch sets it off.
        missile->accuracy = ARROW_ACCURACY;
        missile->effectiveDistance = static_cast<float>(radius);
        missile->Launch();
        // Goes up with each arrow launched, before it is known whether it hits.
        ++victim->missCount;
    }
    ReturnToIdle();
}

bool Frostling::ShouldAvoid(IEnemyBase* candidate) {
    (void)candidate;
    ItemEntity* camp = world ? world->FindEntityWithProperty(PROPERTY_FROSTLING_CAMP) : nullptr;
    if (!camp) return false;
    // Both must hold: too far from the camp and too weak. The distance counts columns alone: with
    // the camp at column 50 and a radius of 10, a frostling at column 61 is too far and one at 60
    // is not.
    return std::abs(cell.x - camp->GetCell().x) > campFightRadius && health <= attackThreshold;
}

void Frostling::HandleNonEnemy(IEnemyBase* candidate) {
    (void)candidate;
    DropCargo();
    // Not forced, so within the retry time the frostling drops its goods but does not set off yet.
    GoToCamp(false);
}

void Frostling::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // Comes first, so that the death test below already includes this hit.
    Creature::OnDamage(attacker, amount, damageKind);
    // Ends the wait, so the next unforced GoToCamp may start at once.
    homeCooldown = 0.0f;
    // Must happen for a dwarf attacker, or Update would drop it as a target in peace.
    if (IsDwarf(attacker)) FrostlingSpawner::MakeHostile(true);
    if (attacker && !IsDeadOrDying()) {
        // A fight goes on when the attacker is already the target, or the target is at least as
        // near. At squared distances of 4 for the target and 9 for the attacker it stays; the
        // other way round it switches.
        if (!(job == AIAction::Attack && target &&
              (target.Get() == attacker || target->CellDistanceSq(cell) <= attacker->CellDistanceSq(cell))) &&
            !IsTargetRemembered(attacker)) {
            target = attacker;
            SetJob(AIAction::Attack);
            ReturnToIdle();
        }
    }
    // The collectors run home.
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        // The list covers the whole registry and includes this frostling, which runs home too if
        // it is still collecting.
        std::vector<Ref<Creature>> kin;
        monsters->CollectByKind(KIND, kin);
        for (const Ref<Creature>& other : kin)
            if (auto* frostling = dynamic_cast<Frostling*>(other.Get()))
                if (frostling->job == AIAction::Approach) frostling->GoToCamp(true);
    }
}

void Frostling::OnKill(IEnemyBase* victim, int damageKind) {
    Monster::OnKill(victim, damageKind);
    // Tells the spawner of the kill; FindCandidate needs this knowledge before it can let the
    // group calm down.
    if (FrostlingSpawner::hostile && IsDwarf(victim)) FrostlingSpawner::OnDwarfKilled();
}

void Frostling::Die() {
    // Dropped before the base call, while the frostling still stands at its place in the world.
    DropCargo();
    Monster::Die();
}

// --- the record ---

void Frostling::Save(engFile& stream) {
    // The frostling's own fields go before the base record. Load must read them in exactly this
    // order.
    WriteInt32(stream, patrolDirection);
    WriteInt32(stream, errand);
    WriteIndexList(stream, cargo);
    // A way home handed over by the path queue can leave the walk index
    // past the points it kept; the load refuses such a path, so it is
    // written at its end.
    if (path && path->index > path->PointCount()) path->index = path->PointCount();
    Monster::Save(stream);
}

bool Frostling::Load(engFile& stream) {
    int32_t direction = 0, storedErrand = 0;
    // Everything is read into local values first and stored only when all of it was readable, so a
    // short record leaves these three fields as they were.
    if (!ReadInt32(stream, &direction) || !ReadInt32(stream, &storedErrand)) {
        LogFrostling("short record");
        return false;
    }
    std::vector<int32_t> stored;
    std::string why;
    if (!ReadIndexList(stream, stored, why)) {
        LogFrostling("cargo " + why);
        return false;
    }
    patrolDirection = direction;
    errand = storedErrand;
    cargo = std::move(stored);
    return Monster::Load(stream);
}

// --- paths ---

bool Frostling::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    return CanStepUp(*this, cand, cur, ClimbsWalls(), true);
}

// Tells whether a search may step from cur to cand, for any agent. It first asks the common rule,
// then the climbing rules. The agent's neighbourContext must describe cur, since standing, water
// and the wall marks are taken from it. The ownForm switch selects the frostling's stricter start
// and its longer hold on marks.
bool Frostling::CanStepUp(AI& agent, const vec2<int>& cand, const vec2<int>& cur, bool climbsWalls, bool ownForm) {
    // The qualified call runs the base rule itself. A virtual call would lead a frostling back
    // into this method without end.
    if (agent.AI::CanMoveTo(cand, cur)) return true;
    if (!climbsWalls) return false;
    const NeighbourContext& n = agent.neighbourContext;
    const bool left = agent.IsCellBlocked(cand.x - 1, cand.y, true, cand);
    const bool right = agent.IsCellBlocked(cand.x + 1, cand.y, true, cand);
    // A climb begins here: from standing ground or from water of level 3 or more, with a wall on
    // either side of the next cell.
    if ((n.currentStandable || n.currentWater >= 3) && (left || right)) return true;
    // For the frostling a standing cell with no wall beside the next cell offers no climb, so
    // older marks are not consulted.
    if (ownForm && n.currentStandable) return false;
    const int flags = n.node ? n.node->moveFlags : 0;
    // The frostling's marks hold while the wall stands beside the node:
    // that lets its run go one cell past the top of a wall, from where it
    // steps onto it.
    const bool markedLeft = ownForm ? agent.IsCellBlocked(cur.x - 1, cur.y, true, cur) : left;
    const bool markedRight = ownForm ? agent.IsCellBlocked(cur.x + 1, cur.y, true, cur) : right;
    // Bit 1 stands for a wall on the left, bit 2 for one on the right. A mark counts just while
    // its own wall is there; a wall on the other side does not replace it.
    if ((markedLeft && (flags & 1)) || (markedRight && (flags & 2))) return true;
    const PathPoint* parent = n.node ? n.node->parent : nullptr;
    // The search has stepped sideways off a walkable cell and now hangs beside it: from there the
    // way may go on, which starts a climb down over an edge.
    return parent && parent->x != cur.x && agent.IsWalkableCell(parent->x, parent->y, false, true);
}

// Works out which walls a vertical run holds on to, as bits: 1 for left, 2 for right. CanStepUp
// reads them for the next step, so a search that loses its marks loses the climb.
int32_t Frostling::GetWallSides(AI& agent, const vec2<int>& to, const vec2<int>& from, const PathPoint* node) {
    if (!node) return 0;
    // A sideways or diagonal step, or none, ends the run and clears the marks.
    if (to.x != from.x || to.y == from.y) return 0;
    const PathPoint* parent = node->parent;
    if (!parent) return node->moveFlags;
    const bool down = to.y > from.y;
    // Going down, the walls beside the cell entered matter; going up, those beside the parent's
    // cell.
    const vec2<int> side = down ? to : parent->Cell();
    const bool left = agent.IsCellBlocked(side.x - 1, side.y, false, side);
    const bool right = agent.IsCellBlocked(side.x + 1, side.y, false, side);
    const PathPoint* grand = parent->parent;
    // A climb up starts from where the agent stands (or stepped sideways
    // from standing) and marks the walls beside it; a way down after a
    // sideways step marks the wall it left; along the run the marks carry
    // on while their walls hold.
    int32_t flags = 0;
    if (!down && (agent.IsWalkableCell(from.x, from.y, true, true) ||
                  (grand && grand->x != parent->x && agent.IsWalkableCell(grand->x, grand->y, true, false)))) {
        flags = (left ? 1 : 0) | (right ? 2 : 0);
    } else if (down && grand && grand->x != parent->x) {
        // With the grandparent at column 4 and the parent at column 5, the way went right over an
        // edge, so a wall on the left is marked. A wall on the right is marked just if the cell to
        // the left of the parent is blocked too.
        const bool wallBeyond = agent.IsCellBlocked(parent->x + 1, parent->y, false, parent->Cell());
        const bool wallBehind = agent.IsCellBlocked(parent->x - 1, parent->y, false, parent->Cell());
        if (left && (grand->x < parent->x || wallBeyond)) flags |= 1;
        if (right && (grand->x > parent->x || wallBehind)) flags |= 2;
    } else {
        // Marks can be lost along a run but not gained: with both bits set and a wall left on one
        // side, just that side's bit remains.
        if (left && (parent->moveFlags & 1)) flags |= 1;
        if (right && (parent->moveFlags & 2)) flags |= 2;
    }
    return flags;
}

void Frostling::OnPathStep(const vec2<int>& to, const vec2<int>& from, PathPoint* node) {
    // Stored in the node, so the steps that follow find it as their parent's marks.
    if (node) node->moveFlags = GetWallSides(*this, to, from, node);
}

bool Frostling::IsCellKind(int x, int y) {
    if (state == AIAction::Climb && sensors.waypointAbove && world) {
        // The climbing body may overlap the wall: its own cell holds it.
        const WorldCell* own = world->CellAt(cell.x, cell.y);
        // Checks the frostling's own cell, not the one asked about: while it climbs towards a
        // waypoint above, its foreground block alone decides here.
        if (own && own->fg >= 0) return true;
    }
    return Monster::IsCellKind(x, y);
}

// --- animations ---

namespace {

// One of the slots that hold an animation, at random; -1 when none does.
int PickPresent(const AI& agent, std::initializer_list<int> slots) {
    // Room for four candidates; more present slots than that would be left out of the draw.
    int present[4];
    int count = 0;
    for (const int slot : slots)
        if (agent.HasAnimation(slot) && count < 4) present[count++] = slot;
    return count == 0 ? -1 : present[RandomBelow(count)];
}

}  // namespace

void Frostling::DrawEffects(const vec2<float>& offset) {
    // The shared "climb" slot.
    constexpr int kAniClimb = 4;
    // Carried goods are normally drawn before the common effects, but after them on a climb, so
    // there they lie on top.
    const bool carrying = !cargo.empty() && !IsDeadOrDying();
    const bool climbing = animationIndex == kAniClimb;
    if (carrying && !climbing && !swimming && state != AIAction::Sleep)
        Goblin::DrawCarried(*this, cargo, "quiver", offset);
    Monster::DrawEffects(offset);
    if (carrying && climbing) Goblin::DrawCarried(*this, cargo, "quiver", offset);
}

void Frostling::OnAnimationEvent(float dt) {
    // Runs before the base call, so speciesChose is already set when that one handles the frame.
    // Landings, held animations and dying keep what is playing.
    if (!(hardLanding || landing || keepAnimation || actionAnimationHeld) && !IsDeadOrDying()) ChooseOwnAnimation();
    Monster::OnAnimationEvent(dt);
}

// Picks an animation from the species' slots for the current state and sets speciesChose when it
// did. A branch without a matching animation falls through to the end, where a species slot is
// given up.
void Frostling::ChooseOwnAnimation() {
    const bool walking = state == AIAction::Walk || state == AIAction::AlignToCell || state == AIAction::StepLeft ||
                         state == AIAction::StepRight;
    if (walking) {
        if (velocity.x == 0.0f) {
            SetAnimationIndex(2);
            speciesChose = 1;
            return;
        }
        // A move animation that is already on stays, or a new one would be drawn in each frame.
        if (animationIndex >= ANI_MOVE1 && animationIndex <= ANI_MOVE3 && HasAnimation(animationIndex)) {
            speciesChose = 1;
            return;
        }
        const int pick = PickPresent(*this, {ANI_MOVE1, ANI_MOVE2, ANI_MOVE3});
        if (pick >= 0) {
            PlayAnimation(pick, true);
            speciesChose = 1;
            return;
        }
    } else if (state == AIAction::Climb && climbPhase == 1 && HasAnimation(ANI_ROCK_CLIMB)) {
        const int wanted =
            climbDirection > 0 && HasAnimation(ANI_ROCK_CLIMB_DOWN) ? ANI_ROCK_CLIMB_DOWN : ANI_ROCK_CLIMB;
        if (animationIndex != wanted) {
            PlayAnimation(wanted, true);
            RefreshAnimations();
        }
        speciesChose = 1;
        return;
    } else if (state == AIAction::Climb && climbPhase == 2 &&
               (HasAnimation(ANI_ROCK_CLIMB_END) || HasAnimation(ANI_ROCK_CLIMB_DOWN_END))) {
        // Started once and then left to run: StepClimb waits for its end and reads the edge point
        // from it in every frame.
        if (animationIndex != ANI_ROCK_CLIMB_END && animationIndex != ANI_ROCK_CLIMB_DOWN_END) {
            const int wanted = climbDirection > 0 && HasAnimation(ANI_ROCK_CLIMB_DOWN_END) ? ANI_ROCK_CLIMB_DOWN_END
                                                                                          : ANI_ROCK_CLIMB_END;
            if (HasAnimation(wanted)) PlayAnimation(wanted, false);
        }
        speciesChose = 1;
        return;
    } else if (state == AIAction::Attack) {
        // The attack is played to its end before another one is drawn at random.
        const bool running = (animationIndex == ANI_ATTACK1 || animationIndex == ANI_ATTACK2) &&
                             HasAnimation(animationIndex) && !AnimationFinished(animationIndex);
        if (running) {
            speciesChose = 1;
            return;
        }
        const int pick = PickPresent(*this, {ANI_ATTACK1, ANI_ATTACK2});
        if (pick >= 0) {
            PlayAnimation(pick, false);
            speciesChose = 1;
            return;
        }
    }
    // The shared choice knows none of the species' slots.
    if (animationIndex >= ANI_MOVE1) SetAnimationIndex(2);
}

// --- climbing ---

bool Frostling::IsSelected() {
    const Game* game = Game::PeekInstance();
    return game && game->selectedCreature.Get() == static_cast<IEnemyBase*>(this);
}

bool Frostling::EdgePoint(vec2<float>& out) {
    auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(animationIndex));
    if (!skeletal) return false;
    const vec2<float> bone = skeletal->GetBonePosition("edge", facing, drawScale);
    // A bone at exactly (0, 0) is taken as missing. The output stays untouched then, and callers
    // fall back on the body's size.
    if (bone.x == 0.0f && bone.y == 0.0f) return false;
    GetAnimationPoint(out, "edge", animationIndex);
    return true;
}

// Tells whether the path runs down a column with a wall beside every cell of it, where -1 means
// the left side and 1 the right. With the next waypoint at (6, 10) and points (6, 11), (6, 12),
// (7, 12) after it, side -1 needs (5, 11) and (5, 12) blocked; the change of column ends the
// check.
bool Frostling::PathDescendsAlong(int8_t wallSide) {
    if (!path) return false;
    const vec2<int> n = nextWaypoint;
    if (IsCellBlocked(n.x, n.y + 1, false, n)) return false;
    bool any = false;
    for (int i = path->index + 1; i < path->PointCount(); ++i) {
        const PathPoint* p = path->GetPoint(i);
        if (!p || p->x != n.x) break;
        if (!IsCellBlocked(p->x + wallSide, p->y, false, p->Cell())) return false;
        any = true;
    }
    // False when the path leaves the column at once: without a point below there is nothing to
    // climb.
    return any;
}

// Puts the wall climb in front of the common movement. StepWalk answers whether it has dealt with
// the frame, and a climb with phase 0, as on a ladder, goes to Monster.
void Frostling::UpdateMovement() {
    const bool selected = IsSelected();
    if (state == AIAction::Walk) {
        // A selected frostling is not steered from here; its walking goes straight to the common
        // movement.
        if (!selected && path && StepWalk()) return;
    } else if (state == AIAction::Climb && (climbPhase == 1 || climbPhase == 2)) {
        StepClimb(selected);
        return;
    }
    Monster::UpdateMovement();
}

bool Frostling::StepWalk() {
    const AISensors& s = sensors;
    const int cs = CellSize();
    // Needs a path; UpdateMovement tests for one before the call.
    const uint8_t goalFlags = path->flags;
    if (s.atLastPoint) {
        if (((goalFlags & 1) || !(goalFlags & 2)) && nextWaypoint == cell) {
            // On the last cell the walk ends if one can stand there; otherwise a new way is
            // planned. The frame counts as handled in both cases, even if no way was found.
            if (IsWalkableCell(cell.x, cell.y, false, true))
                SwitchState(AIAction::Arrive);
            else if (ReplanPath(this))
                SetState(AIAction::Walk);
            return true;
        }
        const float feet = position.y + static_cast<float>(height) / 2.0f;
        // Y grows downwards, so the feet must be in the lowest 15 percent of the row or below:
        // with cells of 32 and row 10, past 347.2. The squared distance of 2 admits the eight
        // neighbours.
        if ((goalFlags & 2) && feet > static_cast<float>(rawCell.y * cs) + 0.85f * static_cast<float>(cs) &&
            CellDistanceSq(nextWaypoint) <= 2) {
            if (!s.needHorizontal)
                SwitchState(AIAction::Arrive);
            else if (s.delta.x > 0)
                StartMoveRight(AIAction::Arrive);
            else
                StartMoveLeft(AIAction::Arrive);
            return true;
        }
    }
    if (!ClimbsWalls()) return false;

    // Up the wall beside it, when the path rises along it and then steps off
    // onto its top.
    if (s.waypointAbove && s.secondAbove) {
        // The left wall is tried first. A side needs both a wall beside the frostling and a top
        // that the path leads onto.
        for (const int8_t side : {int8_t(-1), int8_t(1)}) {
            vec2<int> top;
            if (!IsCellBlocked(cell.x + side, cell.y, false, cell) || !climbScan.FindClimbTop(side, top)) continue;
            if (side < 0)
                StartMoveLeft(AIAction::Climb);
            else
                StartMoveRight(AIAction::Climb);
            climbPhase = 1;
            // StepClimb turns the body by this in every frame, so the facing holds even after the
            // sideways step to the wall.
            climbFacing = side;
            return true;
        }
    }

    // Over the edge it stands on and down the wall beneath it.
    const int last = path->PointCount() - 1;
    // Near the end of the path, within its last three points, no climb is begun if the second
    // waypoint is already the goal.
    const bool nearEnd = last >= 0 && path->points[static_cast<size_t>(last)]->Cell() == secondWaypoint &&
                         path->index >= path->PointCount() - 3;
    if (!nearEnd && s.secondBelow && s.secondGap && IsCellBlocked(cell.x, cell.y + 1, false, cell)) {
        // The middle of the body must have reached the cell's border: in column 5 with cells of
        // 32, at 192 going right or at 160 going left.
        const bool right = facing > 0 && position.x >= static_cast<float>((cell.x + 1) * cs);
        const bool left = facing < 0 && position.x <= static_cast<float>(cell.x * cs);
        // Leaving over the right edge puts the wall on the left of the descent, hence the opposite
        // side.
        if ((right || left) && PathDescendsAlong(right ? -1 : 1)) {
            const int side = right ? 1 : -1;
            if (IsCellBlocked(cell.x + side, cell.y + 1, false, cell)) {
                // A step down onto a ledge: no wall to climb.
                UpdateTargetPoint();
                return true;
            }
            SetState(AIAction::Climb);
            edgeCell = vec2<int>(cell.x, cell.y + 1);
            // Turned back towards the wall, since it lowers itself with its face to it.
            facing = static_cast<int8_t>(-side);
            climbFacing = static_cast<int8_t>(-side);
            velocity.x = 0.0f;
            climbDirection = 1;
            // SetState does not touch this for a climb, so it is switched off here; otherwise the
            // body would fall while it hangs at the edge.
            falls = 0;
            climbPhase = 2;
            // The corner it holds on to: the column border and the top of the row below. Going
            // right from cell (5, 9) with cells of 32, that is (192, 320).
            edgeTarget = vec2<float>(static_cast<float>((right ? cell.x + 1 : cell.x) * cs),
                                     static_cast<float>((cell.y + 1) * cs));
            return true;
        }
    }
    return false;
}

void Frostling::LiftAboveFloor() {
    // Stepping off sideways (over a wall's top without an edge animation)
    // the body first rises 4 pixels clear of the floor line of its row:
    // sinking into the wall's top on its first step it would be pushed back
    // off the wall instead of onto it.
    const float feet = position.y + static_cast<float>(height) / 2.0f;
    const float floorLine = static_cast<float>((cell.y + 1) * CellSize());
    // With the floor line at 320 and the feet at 318 the body rises by 2, to 316; feet already at
    // 316 or higher stay.
    if (feet > floorLine - 4.0f) position.y -= feet - floorLine + 4.0f;
}

// Carries a wall climb on by one frame. Phase 1 moves along the wall, phase 2 passes over an edge
// with the body pinned to a corner. The way up goes from 1 to 2 and ends walking, the way down
// starts in 2 and goes on in 1. Each way out sets the phase to 0 and returns to Walk.
void Frostling::StepClimb(bool selected) {
    const AISensors& s = sensors;
    const int cs = CellSize();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (!selected) {
        // The direction follows the path's waypoints, the nearer look and the further one alike,
        // with down tested first. For a selected frostling the last direction stays.
        if (s.waypointBelow || s.secondBelow)
            climbDirection = 1;
        else if (s.waypointAbove || s.secondAbove)
            climbDirection = -1;
    }
    if (climbFacing != 0) facing = climbFacing;
    velocity.x = 0.0f;
    fallDistance = 0.0f;

    // Set anew in each frame to hold it at the wall: in column 5 with cells of 32 and width 20, x
    // is 172 facing left and 180 facing right. As 0.6 is more than half the width, the body stays
    // just clear of the wall.
    if (climbPhase == 1)
        position.x = facing < 0 ? static_cast<float>(cell.x * cs) + 0.6f * w
                                : static_cast<float>((cell.x + 1) * cs) - 0.6f * w;
    if (climbPhase == 2 && s.waypointBelow && !IsCellBlocked(edgeCell.x, edgeCell.y, false, cell)) {
        // The ledge it lowered itself from is gone.
        lastRouteCell = cell;
        SetState(AIAction::Walk);
        velocity.y = 0.0f;
        climbPhase = 0;
        return;
    }
    const uint8_t goalFlags = path ? path->flags : 0;
    // The goal is reached on the wall. Walk is set rather than Arrive, and StepWalk's own end test
    // finishes the way.
    if (s.atLastPoint && (((goalFlags & 1) && nextWaypoint == cell) || ((goalFlags & 2) && s.canStandHere))) {
        SetState(AIAction::Walk);
        climbPhase = 0;
        velocity.y = 0.0f;
        return;
    }
    if (climbPhase == 1 && (s.waypointAbove || s.waypointBelow)) {
        const float speed = static_cast<float>(s.ladderHere ? ladderClimbSpeed : climbSpeed);
        // Negative y is up. The way up takes a share of the speed, the way down all of it.
        velocity.y = speed * (s.waypointAbove ? -UPWARD_SHARE : 1.0f) * GetSpeed();
        if (s.waypointAbove && s.secondBeside && HasAnimation(ANI_ROCK_CLIMB_END)) {
            vec2<float> edge;
            // The hand's edge point if the animation has one, otherwise the top of the body,
            // decides when the top of the cell is reached.
            const float head = EdgePoint(edge) ? position.y + edge.y : position.y - h / 2.0f;
            if (head <= static_cast<float>(cell.y * cs)) {
                // The wall goes on one row higher, so this is not the top yet and the climb
                // continues.
                if (IsCellBlocked(cell.x + facing, cell.y - 1, false, cell)) {
                    UpdateTargetPoint();
                } else {
                    edgeCell = vec2<int>(cell.x + facing, cell.y);
                    velocity = vec2<float>();
                    climbPhase = 2;
                    // Off while it hangs at the corner, which is pinned by position and not by
                    // speed.
                    falls = 0;
                    edgeTarget = vec2<float>(static_cast<float>(facing > 0 ? (cell.x + 1) * cs : cell.x * cs),
                                             static_cast<float>(cell.y * cs));
                }
            }
        }
    } else if (climbPhase == 2 && (animationIndex == ANI_ROCK_CLIMB_END || animationIndex == ANI_ROCK_CLIMB_DOWN_END ||
                                   (!HasAnimation(ANI_ROCK_CLIMB_END) && !HasAnimation(ANI_ROCK_CLIMB_DOWN_END)))) {
        // Entered once an edge animation is on, or at once for a species without any.
        const bool up = climbDirection < 0;
        const float side = facing < 0 ? -1.0f : 1.0f;
        vec2<float> edge;
        // The animated edge point is laid on the corner: with the corner at (192, 288) and an edge
        // offset of (10, -20), the body goes to (182, 308). The fallbacks place it directly: on
        // the way up it stands on the top, half a width in; on the way down it hangs a whole
        // height below the corner, on the open side.
        if (EdgePoint(edge))
            position = edgeTarget - edge;
        else if (up)
            position = vec2<float>(edgeTarget.x + side * w / 2.0f, edgeTarget.y - h / 2.0f);
        else
            position = vec2<float>(edgeTarget.x - side * w / 2.0f, edgeTarget.y + h);
        falls = 0;
        velocity = vec2<float>();
        // Without an edge animation the edge is passed at once.
        const bool played = animationIndex == ANI_ROCK_CLIMB_END || animationIndex == ANI_ROCK_CLIMB_DOWN_END;
        if (!played || AnimationFinished(animationIndex)) {
            const bool overTop = up || animationIndex == ANI_ROCK_CLIMB_END;
            // The body was moved by position, not by walking, so the cell fields and the path
            // index must be brought in line before the next step uses them.
            rawCell = CellOfPoint(position);
            cell = rawCell;
            cellChanged = 1;
            // On the way down this is the next phase; on the way up it is replaced by 0 just
            // below.
            climbPhase = 1;
            falls = 1;
            velocity.y = 0.0f;
            SyncPathIndex();
            if (overTop) {
                climbPhase = 0;
                SwitchState(AIAction::Walk);
            }
        }
        return;
    } else if (s.needHorizontal) {
        // The path turns sideways without a pass over an edge, as happens at the top when there is
        // no animation for it.
        SetState(AIAction::Walk);
        climbPhase = 0;
        velocity.y = 0.0f;
        LiftAboveFloor();
        return;
    }
    // Phase 2 is left out, because it may have begun in this very call and the body then hangs at
    // the corner on purpose.
    if (climbPhase != 2 && !IsCellBlocked(cell.x + (facing < 0 ? -1 : 1), cell.y, false, cell)) {
        // The wall has ended beside it.
        lastRouteCell = cell;
        SetState(AIAction::Walk);
        velocity.y = 0.0f;
        climbPhase = 0;
        if (s.needHorizontal) LiftAboveFloor();
    }
}
