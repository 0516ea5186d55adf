/*
 * Drives a walking undead that follows zombies, tours colony places, stands guard, digs, lays bone
 * bridges and finally sinks away. Update runs the dig step and the base update first, then the
 * bridge, the job logic and the choice of a target; the pair of job and state decides which branch
 * acts. Path searches last several frames: the method that starts one fills pathMan and sets
 * WaitForPath, and a later frame polls it. The guarding flag overrides the job, so code that
 * starts real work has to clear it.
 */
#include "monsters/SkeletonCreature.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/AIDescription.h"
#include "creatures/AIStateStack.h"
#include "creatures/CanDigs.h"
#include "creatures/CellReach.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMan.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ValueRange.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/ValueAnimations.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonPaths.h"
#include "monsters/SkeletonSpawner.h"
#include "monsters/UndeadCommon.h"
#include "monsters/Zombie.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/houses/Houses.h"
#include "objects/ItemEntity.h"

namespace {

constexpr int ANI_MOVE = 1;
constexpr int ANI_STOP = 2;
constexpr int ANI_ACTION = 8;
constexpr int ANI_RODAD = 28;

// Holds the slots the names really received; highest is what LoadParams needs to size the
// animation table.
struct SkeletonSlots {
    int32_t shield = 40;
    int32_t move[3] = {41, 42, 43};
    int32_t shieldDown = 44;
    int32_t highest = 44;
};

// The skeleton's names join the shared name table at their own slots; a name
// some other kind registered first keeps its slot, and the skeleton uses that.
const SkeletonSlots& Slots() {
    // Built on the first call and kept, so later calls hand out the same slots without registering
    // the names again.
    static const SkeletonSlots slots = [] {
        SkeletonSlots s;
        AI::FillAnimationNames();
        s.shield = AI::RegisterAnimationName(HashStringBase<32>("shield"), 40);
        s.move[0] = AI::RegisterAnimationName(HashStringBase<32>("move1"), 41);
        s.move[1] = AI::RegisterAnimationName(HashStringBase<32>("move2"), 42);
        s.move[2] = AI::RegisterAnimationName(HashStringBase<32>("move3"), 43);
        s.shieldDown = AI::RegisterAnimationName(HashStringBase<32>("shield_down"), 44);
        // A name registered earlier by another kind may sit outside 40 to 44, so the largest slot
        // is worked out from the answers.
        s.highest = std::max({s.shield, s.move[0], s.move[1], s.move[2], s.shieldDown});
        return s;
    }();
    return slots;
}

void LogSkeleton(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "SkeletonCreature: " + text));
}

bool TypeHas(const BlockType* type, int property) { return type && type->HasPropertyOrParent(property); }

bool IsWalkingState(int s) {
    return s == AIAction::Walk || s == AIAction::AlignToCell || s == AIAction::StepLeft || s == AIAction::StepRight;
}

}  // namespace

int32_t SkeletonCreature::ShieldSlot() { return Slots().shield; }
int32_t SkeletonCreature::ShieldDownSlot() { return Slots().shieldDown; }
// Counts from 1: n = 2 reads move[1], slot 42 by default. A number outside 1 to 3 falls back to
// the plain move slot.
int32_t SkeletonCreature::MoveSlot(int n) { return n >= 1 && n <= 3 ? Slots().move[n - 1] : ANI_MOVE; }

SkeletonCreature::SkeletonCreature(const HashStringBase<32>& typeName, const vec2<int>& cell_)
    : Monster(typeName, cell_, KIND), CollisionObject(false) {
    walkAnimation = MoveSlot(1);
    homeCell = cell_;
    // Doors hold it: it digs through them instead.
    Ref<PassRights> doors(new PassRights);
    doors->items.push_back(Ref<PassRightsItem>(new PassRightsBlockDoor));
    // FindDigCell asks this same slot about the waypoints when it looks for something to dig.
    passRights[2] = doors;
    canDigs = new CanDigs(this);
}

SkeletonCreature::~SkeletonCreature() = default;

CollisionHit& SkeletonCreature::TestCell(const vec2<int>& at) {
    (void)at;
    // The answer refers to a member, so it is reset on each call and a caller's reference changes
    // with the next one.
    hit = CollisionHit();
    return hit;
}

void SkeletonCreature::SetCell(int x, int y) {
    Monster::SetCell(x, y);
    // Home follows the placement; Leave later asks for a path to this cell.
    homeCell = vec2<int>(x, y);
}

// --- the description ---

void SkeletonCreature::LoadParams(engXmlNode& element) {
    const SkeletonSlots& slots = Slots();
    // The loader fills only the slots the table already has.
    if (static_cast<int>(animationTable.size()) <= slots.highest)
        animationTable.resize(static_cast<size_t>(slots.highest) + 1);
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    const AIDescription& d = *description;
    const FloatRange reach = ReadParamRange(d.Param("distance"), "", FloatRange{});
    // FollowNearestZombie draws a new reach from this range for each search.
    zombieReachRange = IntRange{TruncateToInt(reach.low), TruncateToInt(reach.high)};
    tourDistanceRange = RoundRange(ReadParamRange(d.Param("tour_distance"), "", FloatRange{}));
    noGuardStance = ReadParamBool(d.Param("no_static"), "", false);
    // Without a builder entry the budget is 0 and ShouldStartBridge refuses at once.
    bridgeBudget = ReadChildValueInt(d.Param("builder"), "", 0);
    widestHole = ReadChildValueInt(d.Param("max_hole"), "", 10);
    armorTesla = ReadParamFloat(d.Param("armor_tesla"), "", 1.0f);
    armorArrow = ReadParamFloat(d.Param("armor_arrow"), "", 1.0f);
    armorFireball = ReadParamFloat(d.Param("armor_fireball"), "", 1.0f);

    // Walks that have an animation are packed at the front, so a remainder by count picks one of
    // them: with the plain move and move2 defined, remainder 0 gives the first and 1 the second.
    int32_t defined[4];
    int count = 0;
    for (int32_t slot : {ANI_MOVE, slots.move[0], slots.move[1], slots.move[2]})
        if (HasAnimation(slot)) defined[count++] = slot;
    // With none of them there is nothing to draw from: the first skeleton
    // walk stays.
    if (count > 0) walkAnimation = defined[GlobalRandom.Next() % static_cast<uint32_t>(count)];
    // Spreads the speed around 1: a draw of 0 gives 1.2, one of 0.5 gives 1.0, and draws near 1
    // come close to 0.8.
    actionSpeed = 1.2f - 0.4f * RandomUnit();
    if (auto* action = dynamic_cast<SpineAniWrapper*>(AnimationAt(ANI_ACTION))) action->speed = actionSpeed;
}

// --- the record ---

void SkeletonCreature::Save(engFile& stream) {
    // The order and widths here are the ones Load expects, with the base record last. A new field
    // needs a version test in Load, as the walk animation and the bridge count have.
    WriteUInt8(stream, guarding);
    WriteInt32(stream, zombieReach);
    WriteFloat(stream, orderCooldown);
    WriteInt32(stream, homeCell.x);
    WriteInt32(stream, homeCell.y);
    WriteInt32(stream, goalPoint.x);
    WriteInt32(stream, goalPoint.y);
    WriteInt32(stream, walkAnimation);
    WriteInt32(stream, bridgeBlocksBuilt);
    Monster::Save(stream);
}

bool SkeletonCreature::Load(engFile& stream) {
    // Values are read into locals and checked first, so a refused record leaves the fields
    // assigned at the end as they were.
    uint8_t guard = 0;
    int32_t reach = 0;
    float cooldown = 0.0f;
    vec2<int> home, goal;
    if (!ReadUInt8(stream, &guard) || !ReadInt32(stream, &reach) || !ReadFloat(stream, &cooldown) ||
        !ReadInt32(stream, &home.x) || !ReadInt32(stream, &home.y) || !ReadInt32(stream, &goal.x) ||
        !ReadInt32(stream, &goal.y)) {
        LogSkeleton("short record");
        return false;
    }
    if (SaveVersion < 189) {
        // Older saves kept the digging state here; the creature record holds
        // it since.
        if (!canDigs) canDigs = new CanDigs(this);
        // Reading this also moves the stream on to the values behind it; left out, an old save
        // would yield digging data as the next fields.
        if (!canDigs->Load(stream)) {
            LogSkeleton("short digging record");
            return false;
        }
    }
    // A save older than 97 has no walk stored, so the one already chosen stays. Below 164 the
    // bridge count starts at 0, which gives the skeleton its full budget again.
    int32_t walk = walkAnimation;
    if (SaveVersion >= 97 && !ReadInt32(stream, &walk)) {
        LogSkeleton("short record");
        return false;
    }
    int32_t built = 0;
    if (SaveVersion >= 164 && !ReadInt32(stream, &built)) {
        LogSkeleton("short record");
        return false;
    }
    const SkeletonSlots& slots = Slots();
    // The stored slot must be one of the four walks, because ChooseSkeletonAnimation plays it
    // unchecked whenever the skeleton moves.
    if (walk != ANI_MOVE && walk != slots.move[0] && walk != slots.move[1] && walk != slots.move[2]) {
        LogSkeleton("walk animation " + std::to_string(walk) + " is none of the walks");
        return false;
    }
    // Taking frame times off NaN or positive infinity does not bring it down to zero, so a
    // wandering skeleton's wait for its next tour would not run out.
    if (!std::isfinite(cooldown)) {
        LogSkeleton("order cooldown is not a number");
        return false;
    }
    if (!IsWithinReach(home) || !IsWithinReach(goal)) {
        LogSkeleton("home or goal cell lies beyond any level");
        return false;
    }
    guarding = guard ? 1 : 0;
    zombieReach = reach;
    orderCooldown = cooldown;
    homeCell = home;
    goalPoint = goal;
    walkAnimation = walk;
    bridgeBlocksBuilt = built;
    return Monster::Load(stream);
}

// --- digging ---

void SkeletonCreature::CancelDig() { undead::CancelDig(*this); }

void SkeletonCreature::SetState(int value) {
    // Needs the old state, so it comes before the base call overwrites it. Going from Dig to Dig
    // keeps the queue.
    if (state == AIAction::Dig && value != AIAction::Dig) undead::ClearDigQueue(*this);
    Monster::SetState(value);
}

void SkeletonCreature::Die() {
    CancelDig();
    Monster::Die();
}

void SkeletonCreature::ReturnToIdle() {
    CancelDig();
    Monster::ReturnToIdle();
}

bool SkeletonCreature::GoToTarget() {
    // Left-over speed and move timers are cleared so that the walk begins from rest on the path
    // just found. The dig goes before the state changes to Walk.
    velocity = vec2<float>();
    moveTimer1 = moveTimer2 = 0.0f;
    CancelDig();
    SetState(AIAction::Walk);
    return true;
}

PathMaker* SkeletonCreature::CreatePathMaker() { return new PathSkeleton(this, path.Get()); }

// --- damage and targets ---

void SkeletonCreature::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    // A blow ends the guard even when nobody dealt it. With the flag still set, Update would wipe
    // the job the skeleton takes up in answer.
    guarding = 0;
    standOn = 0;
    if (attacker) {
        float armour = 1.0f;
        if (damageKind == PROPERTY_MAGIC_SPARK)
            armour = armorTesla;
        else if (damageKind == PROPERTY_ARROW)
            armour = armorArrow;
        else if (damageKind == PROPERTY_MAGIC_FIREBALL)
            armour = armorFireball;
        // Armour divides the damage: at 2 a blow of 10 becomes 5, at 0.5 it becomes 20. Zero and
        // negative values are ignored, which also avoids dividing by zero.
        if (armour > 0.0f && armour != 1.0f) amount /= armour;
    }
    Monster::OnDamage(attacker, amount, damageKind);
    // A blow from nowhere (a trap, a falling block) gives nothing to fight:
    // taking it up would leave the skeleton attacking no one for good.
    if (!attacker || IsDeadOrDying()) return;
    // Digging under an attack job does not count as attacking, so a skeleton still working its way
    // towards a target may turn on whoever strikes it.
    const bool attacking = job == AIAction::Attack && state != AIAction::Dig;
    if (attacking || target.Get() == attacker) return;
    // A remembered attacker is passed over, except when the damage kind is 0.
    if (damageKind != 0 && IsTargetRemembered(attacker)) return;
    target = attacker;
    ReturnToIdle();
}

Ref<IEnemyBase> SkeletonCreature::FindCandidate() {
    Ref<IEnemyBase> best;
    int bestDistance = 0;
    int seen = 0;
    // Distances are compared as squares and the limit is exclusive: with a radius of 6, a target
    // at 35 is in sight and one at 36 is not.
    const int sight = radius * radius;
    // The cheap tests first: most targets stand out of sight. They change
    // nothing, so the grid may ask them in any order.
    const auto inSight = [&](IEnemyBase* other) {
        return other && CellDistanceSq(other->GetCell()) < sight && other->IsKindAny({1, 0x8C22, 0x29}) &&
               other->IsAlive() && !other->IsOutOfReach();
    };
    // Those in sight in the registry's order: the first of equals wins.
    const auto consider = [&](IEnemyBase* other) {
        const vec2<int> at = other->GetCell();
        if (!GridLineWalk(world, cell, at) || IsTargetRemembered(other)) return;
        ++seen;
        const int distance = CellDistanceSq(at);
        if (!best || distance < bestDistance) {
            best = other;
            bestDistance = distance;
        }
    };
    TargetSearchGrid::VisitTargetsNear(cell, radius, sight > 0, EnemyManager::Instance()->byIdentifier, inSight,
                                       consider);
    // Counts the targets that passed the line and memory tests, not just the one chosen.
    candidateCounter = seen;
    return best;
}

// --- leaving ---

void SkeletonCreature::Expire() {
    // A skeleton already leaving or attacking is left alone, unless it is digging: a dig may be
    // broken off under either job.
    if (!(state == AIAction::Dig || (job != AIAction::Leave && job != AIAction::Attack))) return;
    // Rows grow downwards, so one too deep stays: with the horizon at row 20, row 22 may still go
    // and row 23 may not.
    if (!world || cell.y > world->horizonRow + 2) return;
    if (lifeTime == -1.0f) {
        lifeTime = RandomUnit() * 3.0f;
        if (lifeTime >= 3.0f) lifeTime = 0.0f;
    } else if (lifeTime > 0.0f) {
        return;
    }
    Leave();
}

void SkeletonCreature::Leave() {
    CancelDig();
    // The job is Leave from here on, while the path is still being searched; OnLeavePath receives
    // the answer. Clearing guarding below matters, since Update would otherwise set the job back
    // to None.
    SetJob(AIAction::Leave);
    velocity = vec2<float>();
    guarding = 0;
    standOn = 0;
    PurgeFinished();
    // The maker gets the bare container pointer, so a container has to exist before the maker is
    // built.
    if (!path) path = new PathContainer;
    if (PathInstance* request = AddRequest(new PathSkeleton(this, path.Get()), cell, homeCell, 1))
        request->SetResultCallback(this, &SkeletonCreature::OnLeavePath);
}

void SkeletonCreature::OnLeavePath(bool found, PathMaker* maker) {
    (void)maker;
    // The job stays Leave either way. Without a path the skeleton is Stopped, and Update lets it
    // sink where it stands instead of at home.
    if (found)
        GoToTarget();
    else
        SetState(AIAction::Stopped);
    // UpdateLeaving reads an empty list with idle clear as sinking not yet begun. With idle left
    // set it would remove the skeleton at once, without the sinking.
    animations.clear();
    idle = false;
}

void SkeletonCreature::UpdateLeaving(float dt) {
    // Called once per frame in place of the normal update. The list and the idle flag tell the
    // phases apart: animations still running, finished, or yet to be started.
    if (!animations.empty()) {
        UpdateAnimations(dt);
        return;
    }
    if (idle) {
        // Sunk: gone without a kill.
        AI::Die();
        return;
    }
    const float h = static_cast<float>(height);
    // The move ends one body height lower, because y grows downwards.
    AddAnimation(new AniMove(1.0f, position, vec2<float>(position.x, position.y + h)), -1.0f, false);
    AddAnimation(new AniFadeOut(1.5f), -1.0f, false);
    drawLayer = LAYER_SINKING;
    // Falling and movement by velocity are switched off so that they do not disturb the position
    // the animation sets.
    falls = 0;
    movesByVelocity = 0;
}

// --- the frame ---

void SkeletonCreature::Update(float dt) {
    // Set by a cell change of the last frame or a walk started since.
    const bool cellWasFresh = cellChanged != 0;
    orderCooldown -= dt;
    // Measures the time since a zombie search last had candidates. Once it reaches
    // ZOMBIE_SEARCH_TIME, UpdateByJob stops looking for zombies and tours the colony instead.
    idleTime += dt;
    // A guard holds no job: whatever was set since the last frame is wiped, straight in the fields
    // and without SetState. AlignToCell is spared so that the step into the cell's middle can end.
    if (guarding && state != AIAction::AlignToCell) {
        job = AIAction::None;
        state = AIAction::None;
    }
    // The timed action's animations have run out, so the skeleton is drawn among the creatures
    // again and falls and moves normally.
    if (job == AIAction::TimedAction && animations.empty()) {
        drawLayer = LAYER_CREATURES;
        falls = 1;
        movesByVelocity = 1;
    }
    // The walk home is over, or none was found. From here the sinking replaces the whole frame,
    // the base update included.
    if (job == AIAction::Leave && !IsMoving() && state != AIAction::WaitForPath && !IsPathPending(this)) {
        UpdateLeaving(dt);
        return;
    }
    if (job == AIAction::Wander && state == AIAction::Stopped && orderCooldown <= 0.0f) ChooseTourTarget();
    undead::DigStep(*this);
    Monster::Update(dt);
    // The base update may have ended it; stopping here keeps the steps below from handing out a
    // new job.
    if (IsInactive()) return;
    // Asked on each frame of these phases; Expire itself turns down a skeleton that is already
    // leaving.
    if (world && (world->dayPhase == 0 || world->dayPhase == 5)) Expire();
    if (guarding) return;
    // Joins a change seen before the base update with one made during it. ShouldStartBridge
    // insists on this, so the look for a hole belongs to entering a cell, not to standing in it.
    enteredCell = cellWasFresh || cellChanged;
    if (state == AIAction::Build || state == AIAction::Walk || IsStepping()) UpdateBridge();
    UpdateByJob();
    // UpdateByJob has no branch for this pair and the skeleton would wait on; None with None is
    // the pair that starts the next search.
    if (job == AIAction::None && state == AIAction::WaitForPath) SetState(AIAction::None);
    ChooseTarget(dt);
}

void SkeletonCreature::UpdateByJob() {
    const bool arrived = state == AIAction::Stopped;
    if ((job == AIAction::Roam || job == AIAction::GoHome) && arrived) {
        // Asked with checkPassable false, so the exceptions IsCellBlocked makes for cells it can
        // dig through do not apply here.
        const bool wallBeside = IsCellBlocked(cell.x - 1, cell.y, false, vec2<int>()) ||
                                IsCellBlocked(cell.x + 1, cell.y, false, vec2<int>());
        if (!noGuardStance && !(path && path->stopped) && wallBeside)
            TakeGuardStance();
        else
            WalkAround(tourDistanceRange.low, tourDistanceRange.high, false);
        return;
    }
    if (job == AIAction::Walk && arrived) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    if (job == AIAction::Walk && state == AIAction::WaitForPath) {
        // Waiting without a search to poll: begin a new one.
        if (!pathMan) {
            FollowNearestZombie();
            return;
        }
        bool done = false;
        std::unique_ptr<PathStruct> result = pathMan->PollFront(done);
        if (result) {
            auto* toZombie = dynamic_cast<PathSkeletonZombieRequest*>(result.get());
            // The search took several frames, and the zombie may have gone meanwhile. It is
            // followed only if still registered, but the walk goes ahead in both cases.
            if (toZombie && IsZombieRegistered(toZombie->zombie.Get())) followedZombie = toZombie->zombie;
            SetState(AIAction::Walk);
        } else if (done) {
            // The search ended without a path to a zombie, so it turns to touring the colony.
            // While neither a result nor the end has come, the state stays and the next frame
            // polls again.
            followedZombie.Reset();
            SetJob(AIAction::GoHome);
            SetState(STATE_CHOOSE_PLACE);
        }
        return;
    }
    if (job == AIAction::GoHome && state == STATE_CHOOSE_PLACE) {
        ChooseTourTarget();
        return;
    }
    if (job == AIAction::GoHome && state == AIAction::WaitForPath) {
        if (!pathMan) {
            ChooseTourTarget();
            return;
        }
        bool done = false;
        std::unique_ptr<PathStruct> result = pathMan->PollFront(done);
        if (result || done) GoToTarget();
        return;
    }
    if (job == AIAction::None && state == AIAction::None) {
        // Without speciesFlag it looks for zombies first and tours later. With it the skeleton
        // goes where it was sent: goalPoint comes before cellPair, and a default vec2 means no
        // order.
        if (!speciesFlag) {
            if (idleTime < ZOMBIE_SEARCH_TIME) {
                FollowNearestZombie();
            } else {
                followedZombie.Reset();
                ChooseTourTarget();
            }
        } else if (goalPoint != vec2<int>()) {
            GoToCell(goalPoint, false);
        } else if (cellPair != vec2<int>()) {
            // Come out above the ground (the underground portals), it had
            // nowhere to stand to be sent: it goes once it has landed.
            GoToCell(cellPair, false);
        }
    }
}

bool SkeletonCreature::IsZombieRegistered(Creature* zombie) const {
    if (!zombie) return false;
    const std::vector<IEnemyBase*>& all = EnemyManager::Instance()->byIdentifier;
    return std::find(all.begin(), all.end(), static_cast<IEnemyBase*>(zombie)) != all.end();
}

// --- zombies, places and points ---

void SkeletonCreature::FollowNearestZombie() {
    if (followedZombie) {
        // The limit lies one cell beyond the drawn reach: with a reach of 4 a squared distance of
        // 24 keeps the zombie and 25 lets it go.
        const int keep = zombieReach + 1;
        if (followedZombie->CellDistanceSq(cell) < keep * keep) return;
        followedZombie.Reset();
        // None with None makes UpdateByJob search again, for another zombie or, after long idling,
        // for a place.
        SetJob(AIAction::None);
        SetState(AIAction::None);
        return;
    }
    zombieReach = RandomRange(zombieReachRange.low, zombieReachRange.high);
    pathMan = new PathMan(this);
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        std::vector<Ref<Creature>> zombies;
        monsters->CollectByKind(Zombie::KIND, zombies);
        // Zombies with a Walk job are passed over, and the exact kind is compared in case the
        // lookup also brings related ones.
        for (const Ref<Creature>& zombie : zombies)
            if (zombie && zombie.Get() != this && zombie->GetKind() == Zombie::KIND && zombie->job != AIAction::Walk)
                AddZombieRequest(*pathMan, cell, zombie.Get());
    }
    // Sorted before the first poll, because PollFront works from the front of the list.
    pathMan->SortByDistance();
    if (pathMan->requests.empty()) {
        SetJob(AIAction::GoHome);
        SetState(STATE_CHOOSE_PLACE);
        return;
    }
    idleTime = 0.0f;
    SetJob(AIAction::Walk);
    SetState(AIAction::WaitForPath);
}

void SkeletonCreature::ChooseTourTarget() {
    // Nothing changes while the cooldown runs, so a caller in a waiting state simply asks again on
    // the next frame.
    if (orderCooldown > 0.0f) return;
    orderCooldown = Config::Instance()->doagaintime;
    const std::vector<vec2<int>> goals = undead::ColonyPlaces(world);
    pathMan = new PathMan(this);
    for (const vec2<int>& goal : goals) AddSkeletonRequest(*pathMan, cell, goal);
    pathMan->SortByDistance();
    // No place to go to: it tries to leave, though Expire may still refuse, for instance too far
    // below the horizon.
    if (pathMan->requests.empty()) {
        Expire();
        return;
    }
    SetJob(AIAction::GoHome);
    SetState(AIAction::WaitForPath);
}

bool SkeletonCreature::GoToCell(const vec2<int>& point, bool force) {
    // Stored before the delay is tested, so a refused order is not lost: with speciesFlag set,
    // UpdateByJob repeats it once the skeleton is idle.
    goalPoint = point;
    if (goToDelay > 0.0f && !force) return false;
    SetJob(AIAction::Roam);
    goToDelay = Config::Instance()->doagaintime;
    pathMan = new PathMan(this);
    AddSkeletonRequest(*pathMan, cell, point);
    SetState(AIAction::WaitForPath);
    return true;
}

// --- the guard ---

void SkeletonCreature::TakeGuardStance() {
    // The stance can be refused, so callers test guarding afterwards and carry on moving if it is
    // still clear.
    if (noGuardStance) return;
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        for (const Ref<Creature>& other : monsters->creatures) {
            if (!other || other.Get() == this || !other->standOn || other->removed || other->GetCell() != cell)
                continue;
            // Another creature already holds this cell. If the next waypoint is blocked as well,
            // the job is dropped so that a new way is sought; otherwise the skeleton walks on. A
            // waypoint of (-1, -1) means there is none.
            if (nextWaypoint != vec2<int>(-1, -1) && IsCellBlocked(nextWaypoint.x, nextWaypoint.y, false, cell)) {
                SetJob(AIAction::None);
                SetState(AIAction::None);
            }
            return;
        }
    }
    // Up to riseMax, a skeleton taking its stand can bring another out of a grave. With
    // speciesFlag set it uses up a count without raising one.
    if (skeletonSpawner.riseCount < skeletonSpawner.riseMax) {
        ++skeletonSpawner.riseCount;
        if (!speciesFlag) RiseSkeletonFromNearestGrave();
    }
    if (world && world->IsBlocked(cell.x, cell.y, false, false, vec2<int>())) {
        AI::Die();
        return;
    }
    // standOn marks the cell as held for the loop above when another creature wants to guard here;
    // guarding makes Update keep the job empty.
    standOn = 1;
    guarding = 1;
    SwitchState(STATE_GUARD);
}

// --- bone bridges ---

int SkeletonCreature::MeasureHoleWidth(const vec2<int>& front, int most, int step) {
    // Counts open cells with at least 3 free cells below them, starting one beyond front: from
    // front 5 with step 1, cells 6 and 7 open and 8 solid give 2. The count can reach most + 1,
    // which the caller treats as too wide.
    if (!world) return 0;
    int i = 0;
    vec2<int> at(front.x + step, front.y);
    while (i <= most && !world->IsBlocked(at.x, at.y, false, false, vec2<int>()) && FreeCellsBelow(at, 3) >= 3) {
        ++i;
        at.x += step;
    }
    return i;
}

bool SkeletonCreature::ShouldStartBridge() {
    if (!world || bridgeBudget <= 0 || bridgeBlocksBuilt >= bridgeBudget || !enteredCell) return false;
    const int f = facing < 0 ? -1 : 1;
    const vec2<int> front(cell.x + f, cell.y);
    const vec2<int> twoAhead(cell.x + 2 * f, cell.y);
    if (IsWalkableCell(front.x, front.y, false, true)) return false;
    // Both the cell ahead and the one below it, where the new block would go, must be empty.
    if (world->GetBlockTypeAt(front.x, front.y) || world->GetBlockTypeAt(front.x, front.y + 1)) return false;
    const BlockType* under = world->GetBlockTypeAt(cell.x, cell.y + 1);
    const bool onBridge =
        under && (under->name == HashStringBase<32>(PathSkeleton::BONE_BRIDGE) ||
                  (under->GetParent() && under->GetParent()->name == HashStringBase<32>(PathSkeleton::BONE_BRIDGE)));
    // If the cell two ahead passes IsWalkableCell, no bridge is begun from ordinary ground, but
    // one already under its feet is continued.
    if (IsWalkableCell(twoAhead.x, twoAhead.y, false, true) && !onBridge) return false;
    // At least one of the next two columns must have 4 free cells below; a shallower hole is not
    // bridged.
    if (FreeCellsBelow(front, 4) < 4 && FreeCellsBelow(twoAhead, 4) < 4) return false;
    // The limit is exclusive and front is not counted: with widestHole at 10, a count of 9 is
    // bridged and 10 is refused.
    return MeasureHoleWidth(front, widestHole, f) < widestHole;
}

void SkeletonCreature::UpdateBridge() {
    if (state != AIAction::Build) {
        if (ShouldStartBridge()) {
            velocity.x = 0.0f;
            SetState(AIAction::Build);
        }
        return;
    }
    const int f = facing < 0 ? -1 : 1;
    IAnimation* build = AnimationAt(ANI_RODAD);
    // The block goes up when the animation reports its build event. The event is cleared
    // afterwards so that it does not lay a second block on the next frame.
    const bool fired = !build || (animationIndex == ANI_RODAD && build->GetEvent() == "build");
    if (fired && build) build->ClearEvent();
    if (fired && bridgeBlocksBuilt < bridgeBudget) {
        const int bridge = PathSkeleton::BoneBridgeType();
        if (world && bridge >= 0) {
            // One cell ahead and one down, level with the floor it stands on, so the block carries
            // its next step.
            world->BuildBlock(cell.x + f, cell.y + 1, bridge, 0, false, true);
            ++bridgeBlocksBuilt;
        }
    }
    // Without a build animation the block goes up at once.
    if (!build || (animationIndex == ANI_RODAD && build->IsFinished())) {
        // One build ends here. With job and state empty it chooses its way anew, and entering the
        // next cell can start another block.
        PlayAnimation(ANI_STOP, true);
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
}

// --- walking ---

bool SkeletonCreature::FindDigCell(vec2<int>& out) {
    // Three cells are tried in turn and the first match wins: the second waypoint of a step up,
    // the next waypoint, then its own cell. The out cell is written only when the answer is true.
    const auto doorOrPermeable = [&](const vec2<int>& c) {
        const BlockType* type = world->GetBlockTypeAt(c.x, c.y);
        return TypeHas(type, PROPERTY_DOOR) || TypeHas(type, PROPERTY_PATH_PERMEABLE);
    };
    const auto built = [&](const vec2<int>& c) { return world->TestCellFlag(c.x, c.y, CELL_BUILT); };
    const auto doorRights = [&](const vec2<int>& c, const vec2<int>& from) {
        return passRights[2] && passRights[2]->CanPass(nullptr, c, from);
    };
    const vec2<int> none(-1, -1);
    // Going up and then sideways, the corner must be open before the jump, so it comes first. It
    // is judged as entered from nextWaypoint, not from the present cell.
    if (sensors.waypointAbove && sensors.secondBeside && secondWaypoint != none) {
        const vec2<int> c = secondWaypoint;
        if ((built(c) && (world->IsBlocked(c.x, c.y, false, false, nextWaypoint) || doorRights(c, nextWaypoint) ||
                          doorOrPermeable(c))) ||
            PathSkeleton::IsStepTopToDig(*world, c, nextWaypoint)) {
            out = c;
            return true;
        }
    }
    // Here a door or path-permeable block counts without the built flag, which the corner above
    // requires.
    if (nextWaypoint != none) {
        const vec2<int> c = nextWaypoint;
        if ((built(c) && (world->IsBlocked(c.x, c.y, false, false, cell) || doorRights(c, cell))) ||
            doorOrPermeable(c)) {
            out = c;
            return true;
        }
    }
    // Its own cell comes last, for a skeleton standing inside a door or a block.
    const BlockType* own = world->GetBlockTypeAt(cell.x, cell.y);
    if ((built(cell) && (TypeHas(own, PROPERTY_DOOR) || TypeHas(own, PROPERTY_COLLIDE))) ||
        TypeHas(own, PROPERTY_PATH_PERMEABLE)) {
        out = cell;
        return true;
    }
    return false;
}

void SkeletonCreature::UpdateMovement() {
    // Digging goes before moving: once a cell is found, the dig starts and no movement is worked
    // out this frame.
    if (undead::MayDigAlongPath(*this)) {
        vec2<int> dig;
        if (FindDigCell(dig)) {
            canDigs->StartDig(dig);
            return;
        }
        // Nothing to dig and the way straight up is blocked, so it stands guard instead of pushing
        // against the ceiling. If the stance is refused, the tests below still run.
        if (sensors.anyBlocked && sensors.waypointAbove && nextWaypoint.x == cell.x) {
            TakeGuardStance();
            if (guarding) return;
        }
    }
    if ((state == AIAction::Walk || state == AIAction::Climb) && sensors.waypointAbove && sensors.secondAbove &&
        !IsWalkableCell(cell.x, cell.y - 1, false, false)) {
        TakeGuardStance();
        if (guarding) return;
    }
    // The jump has the first say; the base movement runs when it declines.
    if (!undead::JumpUpThePath(*this, lastJumpCell)) Monster::UpdateMovement();
    // Applied after the movement, so the skeleton stays in place sideways until the shield is
    // down, whatever speed was just set.
    if (animationIndex == ShieldDownSlot()) velocity.x = 0.0f;
}

// --- the path rules ---

bool SkeletonCreature::IsCellBlocked(int x, int y, bool checkPassable, const vec2<int>& from) {
    // With checkPassable the question is where a path may lead, so cells it can dig through count
    // as open. Without it the base answers for the cell as it stands.
    if (checkPassable && world) {
        const BlockType* type = world->GetBlockTypeAt(x, y);
        if (TypeHas(type, PROPERTY_PATH_PERMEABLE)) return false;
        // This exception and the next do not hold under an attack job; path-permeable blocks stay
        // open even then.
        if (job != AIAction::Attack && PathSkeleton::IsStepTopToDig(*world, vec2<int>(x, y), from)) return false;
        if (job != AIAction::Attack && type && world->TestCellFlag(x, y, CELL_BUILT) &&
            world->GetCellActionCodeAt(x, y, 1) == 5)
            return false;
    }
    return Monster::IsCellBlocked(x, y, checkPassable, from);
}

bool SkeletonCreature::CanStandAt(int x, int y, bool checkPassable, int typeIndex) {
    // The type comes from typeIndex while the flags are read from the cell, so the two need to
    // belong together. No type counts as standable.
    const BlockType* type = world ? world->GetBlockType(typeIndex) : nullptr;
    if (!type) return true;
    if (TypeHas(type, PROPERTY_DOOR) && !world->TestCellFlag(x, y, CELL_FIXED_ORIENTATION)) return true;
    if (checkPassable && (TypeHas(type, PROPERTY_PATH_PERMEABLE) || world->TestCellFlag(x, y, CELL_BUILT))) return true;
    return type->through;
}

bool SkeletonCreature::CanReach(const vec2<int>& at) { return !IsWalkableCell(at.x, at.y, true, true); }

bool SkeletonCreature::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    // The context must already describe this same pair of cells; the parameters alone do not carry
    // the water, ladder and parent facts used below.
    const NeighbourContext& n = neighbourContext;
    const bool forced = n.currentDiagonal != 0 || n.currentWater > 3;
    const bool climbing = n.currentLadder;
    if (forced || climbing) return true;
    // The goal may be entered from a standable cell without a ledge beside it.
    if (n.candidateKey == n.goalKey && n.currentStandable) return true;
    const PathPoint* parent = n.parent;
    const bool fromSide = parent && parent->y == cur.y && parent->x != cur.x &&
                          !IsCellBlocked(parent->x, parent->y - 1, true, vec2<int>(parent->x, parent->y));
    // What remains needs a ledge: with cur (5, 8) and cand (5, 7), a blocked (6, 8) under an open
    // (6, 7) is one.
    if (!(n.currentStandable || fromSide)) return false;
    // Beside a ledge: a wall beside this cell whose top is open beside the
    // cell above.
    for (int dx = -1; dx <= 1; dx += 2)
        if (!IsCellBlocked(cand.x + dx, cand.y, true, cand) && IsCellBlocked(cur.x + dx, cur.y, true, cur)) return true;
    return false;
}

bool SkeletonCreature::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    // A skeleton a cell tall or more needs the cell above free before it can jump.
    if (height >= CellSize() && IsCellBlocked(cur.x, cur.y - 1, true, cur)) return false;
    // From a ladder or a holdable cell the jump is granted, unless a diagonal block lies under the
    // target; then the general tests decide.
    if (n.currentLadder || n.currentHoldable) {
        const BlockType* below = world ? world->GetBlockTypeAt(cand.x, cand.y + 1) : nullptr;
        if (!TypeHas(below, PROPERTY_DIAGONAL)) return true;
    }
    // Off a ledge into the air, and from the air onto a ledge's top: the
    // second half of a step up.
    // And from the air above a two-cell step's foot into its top, dug away
    // first.
    return IsWalkableCell(cur.x, cur.y, true, true) || IsWalkableCell(cand.x, cand.y, true, true) ||
           (world && PathSkeleton::IsStepTopToDig(*world, cand, cur));
}

// --- animations ---

void SkeletonCreature::ChooseSkeletonAnimation() {
    // The tests run in order of precedence, and the first that applies decides: death, guard,
    // lowering the shield, building, jumps and falls, walking.
    const SkeletonSlots& slots = Slots();
    const auto play = [&](int index, bool loop) {
        // Asked again on later frames, the same slot is left running; restarting it would hold it
        // at its beginning.
        if (animationIndex != index) {
            if (IAnimation* previous = AnimationAt(animationIndex)) previous->Stop();
            PlayAnimation(index, loop);
        }
        speciesChose = 1;
    };
    if (state == AIAction::Dead || dead) {
        if (animationIndex >= 40) PlayAnimation(ANI_STOP, true);
        return;
    }
    if (guarding) {
        play(slots.shield, true);
        return;
    }
    // The guard has ended but the shield is still up, so it is lowered first. The branch below
    // takes over from the next call.
    if (animationIndex == slots.shield) {
        play(slots.shieldDown, false);
        return;
    }
    if (animationIndex == slots.shieldDown) {
        // A missing animation counts as finished. Otherwise the slot would stay current and
        // UpdateMovement would hold the sideways speed at zero for good.
        if (!HasAnimation(slots.shieldDown) || AnimationFinished(slots.shieldDown))
            play(ANI_STOP, true);
        else
            speciesChose = 1;
        return;
    }
    if (state == AIAction::Build) {
        // UpdateBridge waits for this slot's event and end, so the build animation must be current
        // for the block to be laid.
        if (animationIndex != ANI_RODAD) {
            play(ANI_RODAD, false);
            RefreshAnimations();
        }
        speciesChose = 1;
        return;
    }
    // Landing, jumping and falling are left to the base, so speciesChose is not set here.
    if (landing || hardLanding || IsJumping() || state == AIAction::Fall) return;
    if (IsWalkingState(state)) {
        // A walking state without sideways speed shows the standing animation instead of walking
        // on the spot.
        play(velocity.x != 0.0f ? walkAnimation : ANI_STOP, true);
        return;
    }
    if (animationIndex >= 40) PlayAnimation(ANI_STOP, true);
}

void SkeletonCreature::OnAnimationEvent(float dt) {
    // Chosen first, so the base call already finds the new animation and speciesChose in place.
    ChooseSkeletonAnimation();
    Monster::OnAnimationEvent(dt);
}
