/*
 * Runs goblins that dig, fight and live in settlements, or arrive by parachute as invaders with
 * ladders. Each frame goes through parachute, task queue and monster update, then crowding,
 * ladders and target choice. Movement feeds the queue: a breakable block on the path becomes a dig
 * task, and GoToCell becomes a walk task. Combat enters through SetJob and ReturnToIdle, which may
 * call the settlement to arms. The settlement is reached by its id, and a goblin leaves it once,
 * at death. The specialization decides which of these branches apply.
 */
#include "fauna/CaveGoblin.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "creatures/CanDigs.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "creatures/TargetSearchGrid.h"
#include "data/BlockType.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ResourceType.h"
#include "data/Scale.h"
#include "fauna/CaveGoblinPaths.h"
#include "fauna/CaveGoblinSpawner.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "monsters/StolenStock.h"
#include "session/DrawFunctions.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

#include <Platform.h>

namespace {

constexpr int32_t KIND_DWARF = 1;
constexpr int ANI_STOP = 2;
// The body's usual animation while carrying: the bag is drawn over it.
constexpr int ANI_BAG_IN_FRONT = 4;
// The kinds a goblin may fight; an invasion goblin only the first three.
constexpr int kInvasionKinds[] = {1, 35874, 41};
constexpr int kGoblinKinds[] = {1, 35874, 41, 35863, 35855, 35857, 0x4000, 35870, 35842, 35883};
constexpr int kFarthestTarget = 10000;
// Standing still this long on a shared cell makes it walk off.
constexpr float CROWD_IDLE = 0.3f;

// Used for the reasons a saved record is refused, so they can be told apart in the log.
void LogGoblin(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "CaveGoblin: " + text));
}

template <size_t N>
bool KindIn(const int (&masks)[N], int kind) {
    // One matching mask is enough; how a mask is compared with a kind is left to KindMatches.
    return std::any_of(masks, masks + N, [kind](int mask) { return KindMatches(mask, kind); });
}

// Both borders belong to the area: with min.x 10 and max.x 20, columns 10 and 20 are inside.
bool Inside(const BBox& area, const vec2<int>& at) {
    const float x = static_cast<float>(at.x);
    const float y = static_cast<float>(at.y);
    return area.min.x <= x && x <= area.max.x && area.min.y <= y && y <= area.max.y;
}

}  // namespace

// --- construction ---

CaveGoblin::CaveGoblin(const HashStringBase<32>& typeName, const vec2<int>& cell)
    : Monster(typeName, cell, KIND), ParachuteImpl(this) {
    // Tasks are queued by these ids, for example the walk in GoToCell and the dig in
    // UpdateMovement, so each id used there needs its handler bound here.
    AddHandler(CAVE_GOBLIN_TASK_IDLE, this, &CaveGoblin::TaskIdle);
    AddHandler(CAVE_GOBLIN_TASK_PATROL, this, &CaveGoblin::TaskPatrol);
    AddHandler(CAVE_GOBLIN_TASK_GO_HOME, this, &CaveGoblin::TaskGoHome);
    AddHandler(CAVE_GOBLIN_TASK_DIG_AT, this, &CaveGoblin::TaskDigAt);
    AddHandler(CAVE_GOBLIN_TASK_EXPLORE, this, &CaveGoblin::TaskExplore);
    AddHandler(CAVE_GOBLIN_TASK_GO_TO, this, &CaveGoblin::TaskGoTo);
    AddHandler(CAVE_GOBLIN_TASK_COLLECT, this, &CaveGoblin::TaskCollect);
    AddHandler(CAVE_GOBLIN_TASK_MOURN, this, &CaveGoblin::TaskMourn);
    AddHandler(CAVE_GOBLIN_TASK_SHEAR, this, &CaveGoblin::TaskShear);
    canDigs = new CanDigs(this);
    deepWaterCosts = 0;
    // The task queue drives its walks: the creature's own go-to handling,
    // which drops a go-to job it did not request, stays out of the way.
    roams = 0;
}

CaveGoblin::~CaveGoblin() { skeleton.Reset(); }

const AI::AnimationNameTable& CaveGoblin::AnimationNames() {
    static const AI::AnimationNameTable names = {
        {HashStringBase<32>("attack_spear"), ANI_ATTACK_SPEAR}, {HashStringBase<32>("rodad_back"), 41},
        {HashStringBase<32>("rodad_back1"), 42},                {HashStringBase<32>("rodad_back2"), 43},
        {HashStringBase<32>("rodad_back3"), 44},                {HashStringBase<32>("rodad_back4"), ANI_DIG_LAST},
        {HashStringBase<32>("fly"), ANI_FLY},                    {HashStringBase<32>("landing"), ANI_LANDING},
        {HashStringBase<32>("climb_idle"), ANI_CLIMB_IDLE},
    };
    return names;
}

int32_t CaveGoblin::SpecializationOf(const std::string& text) {
    if (text == "warrior") return CAVE_GOBLIN_WARRIOR;
    if (text == "invasion") return CAVE_GOBLIN_INVASION;
    // Unknown text falls back to the common goblin instead of being an error.
    return CAVE_GOBLIN_COMMON;
}

void CaveGoblin::UpdateExtra() {
    Monster::UpdateExtra();
    // Puts the pick back in a common goblin's hands after SetJob showed the weapon. SetTool
    // returns at once when the pick is already shown, so repeating this is cheap.
    if (specialization == CAVE_GOBLIN_COMMON) SetTool("pick");
}

// --- the description ---

void CaveGoblin::LoadParams(engXmlNode& element) {
    // The goblin's names take its own slots: in the shared table the dwarves
    // keep "attack_spear" and "climb_idle" far past the goblin's table, and
    // a goblin read first would move theirs into its slots.
    const bool wanted = LoadParamsWithoutAnimations(element);
    if (!element.IsValid()) return;
    activityRadius = ReadChildValueInt(element, "params/activity_radius", 30);
    digRadius = ReadChildValueInt(element, "params/dig_radius", 50);
    specialization = SpecializationOf(ReadChildValueString(element, "params/specialization", "common"));
    if (specialization == CAVE_GOBLIN_INVASION) {
        // Set before the parachute parameters are read. It also makes AvoidsFalls answer false and
        // enables the landing animation.
        inUse = true;
        ParachuteImpl::LoadParams(element);
    }
    if (wanted)
        LoadOwnAnimations(element, AnimationNames(), ANI_COUNT);
    else if (animationTable.size() < static_cast<size_t>(ANI_COUNT))
        animationTable.resize(static_cast<size_t>(ANI_COUNT));
    // Read only while the set is empty, so a later description does not replace tools already
    // loaded.
    if (tools.Empty()) tools.Load(element);
}

// --- the tools ---

void CaveGoblin::SetTool(const std::string& name) {
    if (tools.shown == name) return;
    tools.shown = name;
    const ToolSet::Attachments* tool = tools.Find(name);
    for (auto& keyed : keyedAnimations) {
        SpineAnimationEntity* body = keyed.second.Get();
        if (!body) continue;
        for (const HashStringBase<32>& slot : tools.slots) {
            const std::string* attachment = nullptr;
            if (tool)
                for (const auto& pair : *tool)
                    if (pair.first == slot) {
                        attachment = &pair.second;
                        break;
                    }
            // The attachment is set only on a body that could be created, while visibility is set
            // either way.
            if (attachment && body->EnsureCreated()) body->SetAttachment(slot.ToString(), *attachment);
            body->SetSlotVisible(slot, attachment != nullptr);
        }
    }
}

void CaveGoblin::SetJob(int value) {
    // Compares with the job still held, so it runs before the base call. The weapon is drawn only
    // on entering the attack, not on each repeat, and a leaving goblin keeps what it shows.
    if (value == AIAction::Attack && job != AIAction::Attack && job != AIAction::Leave) SetTool("weapon");
    Monster::SetJob(value);
}

// --- the frame ---

void CaveGoblin::Update(float dt) {
    alarmCooldown -= dt;
    ParachuteImpl::Update(dt);
    // Tasks run before the monster's update, so a walk or dig they start is acted on in the same
    // frame.
    AI_TaskManager::Update(dt);
    Monster::Update(dt);
    // The updates above may have killed or removed the goblin; the steps below would give it new
    // work.
    if (IsDeadOrDying() || removed) return;

    MonstersManager* monsters = MonstersManager::PeekInstance();
    // Goblins bunched on a path are spread out by a short pause. The current job and state are
    // handed over so that the walk or climb can go on afterwards.
    if (job != AIAction::None && job != AIAction::TimedAction && path && path->PointCount() > 0 && monsters &&
        monsters->IsCrowded(this, KIND))
        StartTimedAction(CROWD_PAUSE, job, state, false);

    if ((state == AIAction::None || state == AIAction::WaitForPath) && idleTime > CROWD_IDLE && monsters)
        LeaveCrowdedCell();

    // An invader builds its way up only where it cannot climb already and the next path cell is
    // straight above. From (10, 20) a next cell of (10, 19) qualifies and (11, 19) does not.
    if (specialization == CAVE_GOBLIN_INVASION && ladders > 0 &&
        (state == AIAction::Walk || state == AIAction::Climb) && !sensors.canClimbHere) {
        const vec2<int> next = NextPathCell();
        if (next != vec2<int>(-1, -1) && next.x == cell.x && next.y < cell.y) PlaceLadder();
    }

    ChooseTarget(dt);
}

void CaveGoblin::LeaveCrowdedCell() {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    const auto crowds = [&](Creature* other) {
        // Only a goblin that also stands idle on this very cell counts; one passing through will
        // leave by itself.
        return other && other != this && !other->IsInactive() && (other->GetKind() & KIND) != 0 &&
               other->state == AIAction::None && other->GetCell() == cell;
    };
    // The first in the registry's order, as the scan of the whole list finds it.
    Creature* first = nullptr;
    if (TargetSearchGrid* grid = TargetSearchGrid::Open()) {
        int32_t firstPlace = 0;
        grid->VisitCreatures(cell, cell, [&](Creature* other, int32_t place) {
            // The grid visits in no fixed order, so the smallest place is kept. That gives the
            // same goblin as the list scan below.
            if ((!first || place < firstPlace) && crowds(other)) {
                first = other;
                firstPlace = place;
            }
            return true;
        });
    } else {
        for (const Ref<Creature>& other : monsters->creatures)
            if (crowds(other.Get())) {
                first = other.Get();
                break;
            }
    }
    if (!first) return;
    // The queued tasks go first, or they would compete with the new path away from the neighbour.
    CancelAll();
    ReplanPath(first);
}

void CaveGoblin::PlaceLadder() {
    if (!world) return;
    // A ladder needs a cell inside the grid that is unblocked and dry, with no entity and no block
    // in it.
    const auto fits = [&](const vec2<int>& at) {
        if (!world->IsInGrid(at.x, at.y)) return false;
        if (world->IsBlocked(at.x, at.y, false, false, vec2<int>()) || WaterStateAt(at) > 0) return false;
        return !world->FindEntityAtCell(at) && !world->GetBlockTypeAt(at.x, at.y);
    };
    vec2<int> chosen = cell;
    // Its own cell is tried first, then the next cell of the path. If neither fits, the ladder is
    // kept for a later attempt.
    if (!fits(chosen)) {
        chosen = NextPathCell();
        if (chosen == vec2<int>(-1, -1) || !fits(chosen)) return;
    }
    // Only a foreground block goes: asked for any block, the destroy would
    // take the cave's back wall behind the ladder.
    if (const BlockType* front = world->GetBlockTypeAt(chosen.x, chosen.y))
        world->DestroyBlock(chosen.x, chosen.y, front->index, static_cast<int>(id), 0, false, false);
    // The ladder goes even when the level has no such block to build.
    const int ladder = world->FindBlockTypeIndex(HashStringBase<32>("cave_ladder"));
    if (ladder >= 0) world->BuildBlock(chosen.x, chosen.y, ladder, 0, false, true);
    --ladders;
}

// --- walking and digging ---

bool CaveGoblin::DigQueued(const vec2<int>& at) const {
    const auto digs = [&](const AI_TaskInstance& task) {
        if (task.kind != CAVE_GOBLIN_TASK_DIG_AT || task.arguments.empty()) return false;
        // The cell travels in the message as a point of floats, so both parts are cast back before
        // comparing.
        const EntityMessage& where = task.arguments.front();
        return where.kind == EntityMessage::KIND_POINT && static_cast<int>(where.FloatAt(0)) == at.x &&
               static_cast<int>(where.FloatAt(1)) == at.y;
    };
    if (!queue.empty() && digs(queue.front())) return true;
    return std::any_of(pending.begin(), pending.end(), digs);
}

vec2<int> CaveGoblin::NextPathCell() const {
    const vec2<int> none(-1, -1);
    // The next waypoint is of no use when it is the cell the goblin already stands on. The second
    // one may itself be (-1, -1), so callers must test for that.
    if (nextWaypoint != none && nextWaypoint != cell) return nextWaypoint;
    return secondWaypoint;
}

void CaveGoblin::UpdateMovement() {
    const vec2<int> none(-1, -1);
    if ((state == AIAction::Walk || state == AIAction::Climb) && path && path->PointCount() > 0 &&
        sensors.anyBlocked) {
        vec2<int> dig = none;
        // Climbing up to a ledge, the cell beside the top stands in the way.
        const vec2<int> next = NextPathCell();
        // The block beside the top goes before the next cell, because clearing the shaft alone
        // would not let the goblin step off it.
        if (sensors.waypointAbove && sensors.secondBeside && secondWaypoint != none &&
            IsBreakableOnPath(secondWaypoint))
            dig = secondWaypoint;
        else if (next != none && IsBreakableOnPath(next))
            dig = next;
        // The dig is inserted into the task queue and the base movement still runs below in the
        // same call.
        if (dig != none && !DigQueued(dig)) InsertTask(CAVE_GOBLIN_TASK_DIG_AT, {EntityMessage::FromCell(dig)});
    }
    Monster::UpdateMovement();
}

// With no world everything is blocked. With the flag set, some blocks the goblin can get through
// count as open; the rest is left to the world's own test.
bool CaveGoblin::IsCellBlocked(int x, int y, bool flag, const vec2<int>& from) {
    if (!world) return true;
    if (flag) {
        const BlockType* type = world->GetBlockTypeAt(x, y);
        if (type && type->properties.bits.Has(PROPERTY_PATH_PERMEABLE)) return false;
        // An invader's route may lead through certain built blocks, but while it attacks they
        // count as obstacles again.
        if (specialization == CAVE_GOBLIN_INVASION && job != AIAction::Attack && type &&
            world->TestCellFlag(x, y, CELL_BUILT) && world->GetCellActionCodeAt(x, y, 1) == 5)
            return false;
    }
    return world->IsBlocked(x, y, false, false, from);
}

// An invader has inUse set on loading, so it accepts falls that other goblins avoid.
bool CaveGoblin::AvoidsFalls() { return !inUse; }

bool CaveGoblin::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    if (specialization == CAVE_GOBLIN_INVASION && ladders > 0 && world) {
        // On a climb any move is accepted as long as ladders remain.
        if (state == AIAction::Climb) return true;
        // A step straight up from a cell without a block is possible because PlaceLadder can fill
        // that cell on the way. Once the ladders run out, the monster's own rule applies again.
        if (cand.x == cur.x && cand.y < cur.y && !world->GetBlockTypeAt(cur.x, cur.y)) return true;
    }
    return Monster::CanMoveTo(cand, cur);
}

bool CaveGoblin::GoToCell(const vec2<int>& target_, bool force) {
    // A goblin in the air, or one busy with tasks and not forced, gets no walk now. The target is
    // still remembered in cellPair and the answer is still true, so true does not mean that it set
    // off.
    if (grounded && (AI_TaskManager::queue.empty() || force)) {
        CancelAll();
        AddTask(CAVE_GOBLIN_TASK_GO_TO, {EntityMessage::FromCell(target_)});
    }
    cellPair = target_;
    return true;
}

PathMaker* CaveGoblin::CreatePathMaker() {
    // A zero homeCell stands for no stored home, and the computed one is used as the centre
    // instead.
    const vec2<int> centre = homeCell.IsZero() ? HomeCell() : homeCell;
    return new PathCaveGoblin(this, path.Get(), centre, digRadius);
}

// --- animations ---

void CaveGoblin::ChooseGoblinAnimation() {
    const auto play = [&](int index, bool loop) {
        // An animation already playing is left alone, or it would restart on every call and never
        // get past its first frame.
        if (animationIndex != index) {
            if (IAnimation* previous = AnimationAt(animationIndex)) previous->Stop();
            PlayAnimation(index, loop);
        }
        speciesChose = 1;
    };
    // Until it has landed once, an invader shows nothing but the flight.
    if (specialization == CAVE_GOBLIN_INVASION && !landedOnce && !landed) {
        play(ANI_FLY, true);
        return;
    }
    if (inUse && chuteState == STATE_LANDING) {
        if (animationIndex != ANI_LANDING) {
            play(ANI_LANDING, false);
            return;
        }
        // The landing plays once to its end and holds back the rest. When it is over the state is
        // cleared and the same call goes on to the choices below.
        if (!AnimationFinished(ANI_LANDING)) {
            speciesChose = 1;
            return;
        }
        chuteState = STATE_NONE;
    }
    if (state == AIAction::Attack && specialization == CAVE_GOBLIN_COMMON) {
        play(ANI_ATTACK_SPEAR, true);
        return;
    }
    if (state == AIAction::Rodad) {
        // A new dig animation is drawn at random when digging starts and each time the last one
        // ends, so long digs vary.
        if (animationIndex < ANI_DIG_FIRST || animationIndex > ANI_DIG_LAST || AnimationFinished(animationIndex)) {
            const int pick = ANI_DIG_FIRST + Platform::rand_int() % (ANI_DIG_LAST - ANI_DIG_FIRST + 1);
            if (IAnimation* previous = AnimationAt(animationIndex)) previous->Stop();
            PlayAnimation(pick, false);
        }
        speciesChose = 1;
        return;
    }
    // A climb interrupted by a pause, such as the crowd pause, needs its own pose; the goblin
    // would otherwise stand in mid-air.
    if (state == AIAction::TimedAction && resumeState == AIAction::Climb) {
        play(ANI_CLIMB_IDLE, true);
        return;
    }
    // None of the goblin's choices applies any more, so a special animation left over is replaced
    // with the standing one.
    if (animationIndex > 39) PlayAnimation(ANI_STOP, true);
}

void CaveGoblin::OnAnimationEvent(float dt) {
    // Chosen before the base call, so the monster's handler already finds the goblin's choice
    // made.
    ChooseGoblinAnimation();
    Monster::OnAnimationEvent(dt);
}

// --- combat ---

void CaveGoblin::UpdateCombat(float dt) {
    Monster::UpdateCombat(dt);
    ParachuteImpl::UpdateRemote(dt);
}

Ref<IEnemyBase> CaveGoblin::FindCandidate() {
    // Counts how often a nearer target replaced the best one in this search, not how many were
    // seen.
    candidateCounter = 0;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    const int sight = radius * radius;
    const bool invasion = specialization == CAVE_GOBLIN_INVASION;
    const CaveGoblinSettlement* own = OwnSettlement();
    IEnemyBase* best = nullptr;
    // This is a squared distance, so even with a larger sight radius nothing 100 cells away or
    // more is taken.
    int bestDistance = kFarthestTarget;
    // The tests that change nothing, cheap ones first: the grid may ask
    // them in any order.
    const auto inSight = [&](IEnemyBase* candidate) {
        if (!candidate || candidate == static_cast<IEnemyBase*>(this)) return false;
        // The limit is exclusive: with a radius of 10, a squared distance of 100 is out and 99 is
        // in.
        if (CellDistanceSq(candidate->GetCell()) >= sight) return false;
        const int kind = candidate->GetKind();
        CaveGoblin* other = kind == KIND ? dynamic_cast<CaveGoblin*>(candidate) : nullptr;
        // Neighbours of one settlement share its skin, and most goblins in
        // sight are neighbours: this answer comes before the others.
        if (other && other->settlementId == settlementId) return false;
        if (!candidate->IsAlive() || candidate->IsOutOfReach()) return false;
        if (invasion ? !KindIn(kInvasionKinds, kind) : !KindIn(kGoblinKinds, kind)) return false;
        if (playerAllied && (kind == KIND_DWARF || candidate->GetSide() == SIDE_PLAYER)) return false;
        // Fenced creatures answer tame.
        if (candidate->IsTame()) return false;
        if (other) {
            const CaveGoblinSettlement* theirs = other->OwnSettlement();
            // Goblins fight each other only when both settlements are known and their skins
            // differ.
            if (!own || !theirs || own->skin == theirs->skin) return false;
        }
        return true;
    };
    // In the registry's order: the first of equals wins, and remembered
    // targets are looked up (and expire) in the same order either way.
    const auto consider = [&](IEnemyBase* candidate) {
        if (IsTargetRemembered(candidate)) return;
        const vec2<int> at = candidate->GetCell();
        const int distance = CellDistanceSq(at);
        // Tested before the line walk, so only a target nearer than the best one pays for that
        // walk. Equal distances keep the earlier target.
        if (distance >= bestDistance) return;
        // A directly adjacent cell has a squared distance of 1 and needs no line of sight.
        if (distance != 1 && !GridLineWalk(world, cell, at)) return;
        ++candidateCounter;
        best = candidate;
        bestDistance = distance;
    };
    TargetSearchGrid::VisitTargetsNear(cell, radius, sight > 0, enemies->byIdentifier, inSight, consider);
    return Ref<IEnemyBase>(best);
}

bool CaveGoblin::IsEnemy(IEnemyBase* candidate) {
    if (!candidate) return false;
    if (!dynamic_cast<CaveGoblin*>(candidate)) return true;
    // Goblins stop treating each other as enemies once either falls below half its health. With a
    // maximum of 80, both need at least 40.
    return candidate->GetHealth() >= 0.5f * candidate->GetMaxHealth() && health >= 0.5f * maxHealth;
}

void CaveGoblin::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Monster::OnDamage(attacker, amount, damageKind);
    // The base call may have killed the goblin, so this is tested afterwards. A remembered
    // attacker does not draw it into a fight again.
    if (!attacker || IsDeadOrDying() || IsTargetRemembered(attacker)) return;
    target = attacker;
    // The job is set before ReturnToIdle, which then starts from the attack and can raise the
    // alarm for the new target.
    SetJob(AIAction::Attack);
    ReturnToIdle();
}

void CaveGoblin::ReturnToIdle() {
    if (target && target->GetKind() == KIND_DWARF && alarmCooldown <= 0.0f) {
        // The wait starts even when the dwarf turns out to be outside the area or the goblin has
        // no settlement. The area is therefore tested at most once per ALARM_PERIOD.
        alarmCooldown = ALARM_PERIOD;
        if (CaveGoblinSettlement* settlement = OwnSettlement())
            if (Inside(settlement->area, target->GetCell())) CallToArms(*settlement);
    }
    Monster::ReturnToIdle();
}

void CaveGoblin::CallToArms(CaveGoblinSettlement& settlement) {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return;
    // The members may change while they answer: a copy is walked.
    const std::vector<int32_t> members = settlement.members;
    for (const int32_t member : members) {
        if (member == static_cast<int32_t>(id)) continue;
        auto* other = dynamic_cast<CaveGoblin*>(enemies->FindTarget(static_cast<uint32_t>(member)));
        // A member id may belong to something gone, asleep to the game or dead, so each one is
        // looked up and tested afresh.
        if (!other || other == this || other->IsInactive() || other->IsDeadOrDying()) continue;
        // Members already fighting keep their own target.
        if (other->job == AIAction::Attack) continue;
        other->target = target;
        other->SetJob(AIAction::Attack);
        // The creature's version is named on purpose: the goblin's own would find a dwarf as
        // target and call the settlement again from inside this loop.
        other->Creature::ReturnToIdle();
    }
}

void CaveGoblin::DecideIdleOrEscape() {
    // A search already under way will report through its callback, so nothing is decided before
    // that.
    if (IsPathPending(this)) return;
    // An attacker on the move asks for a new path to where its target is now, and keeps its attack
    // while the search runs.
    if (job == AIAction::Attack && IsMoving() && target) {
        PurgeFinished();
        if (PathInstance* request = AddRequest(CreatePathMaker(), cell, target->GetCell(), 1))
            request->SetResultCallback(this, &CaveGoblin::OnAttackPathBuilt);
        return;
    }
    ReturnToIdle();
}

void CaveGoblin::OnAttackPathBuilt(bool found, PathMaker* maker) {
    // Without a usable path the chase is given up for a fresh decision.
    if (!found || !maker || !maker->container) {
        ReturnToIdle();
        return;
    }
    path = maker->container;
    // A goblin already walking or climbing keeps that state and simply follows the new path.
    if (state != AIAction::Walk && state != AIAction::Climb) SetState(AIAction::Walk);
}

// --- the settlement ---

CaveGoblinSettlement* CaveGoblin::OwnSettlement() const {
    // Looked up on each use rather than held as a pointer, so a settlement that no longer exists
    // gives null instead of a stale address.
    return settlementId != 0 ? CaveGoblinSpawner::FindSettlement(settlementId) : nullptr;
}

void CaveGoblin::LeaveSettlement() {
    CaveGoblinSettlement* settlement = OwnSettlement();
    if (!settlement) return;
    std::vector<int32_t>& members = settlement->members;
    members.erase(std::remove(members.begin(), members.end(), static_cast<int32_t>(id)), members.end());
    // The population is a number of its own beside the member list, so both are reduced. It stops
    // at 0, and at 0 the list is emptied as well.
    settlement->population = std::max(0, settlement->population - 1);
    if (settlement->population == 0) members.clear();
}

void CaveGoblin::Die() {
    // Tested before the base call marks the goblin dead. A second call must not take another
    // member off the population.
    if (state != AIAction::Dead && !dead) LeaveSettlement();
    Monster::Die();
}

// --- drawing ---

void CaveGoblin::DrawEffects(const vec2<float>& offset) {
    // The parachute's displacement moves both body and bag, so they stay together in the air.
    const vec2<float> hang = DrawAt(offset);
    const vec2<float> body(offset.x + hang.x, offset.y + hang.y);
    const bool bagShown =
        state != AIAction::Dead && state != AIAction::Sleep && !bag.empty() && !swimming;
    // The bag goes behind the body except in one animation, where it is drawn afterwards and
    // covers it.
    if (bagShown && animationIndex != ANI_BAG_IN_FRONT) DrawBag(body);
    Monster::DrawEffects(body);
    if (bagShown && animationIndex == ANI_BAG_IN_FRONT) DrawBag(body);
}

void CaveGoblin::DrawBag(const vec2<float>& offset) {
    if (!world) return;
    const Scale* scale = Scale::PeekInstance();
    const float zoom = scale ? scale->GetZoom() : 1.0f;
    // The zoom multiplied in here is divided out at the draw call. With width 40 and zoom 2, side
    // is 44, and a 64 by 32 picture is passed on as 22 by 11.
    const float side = std::floor(0.55f * static_cast<float>(width)) * zoom;
    if (g_Engine) g_Engine->SetColor(tint.r, tint.g, tint.b, tint.a);
    vec2<float> point;
    // The animation supplies the place of the bag, so the load follows the body's pose.
    GetAnimationPoint(point, "bag", animationIndex);
    const bool left = facing < 0;
    for (size_t k = 0; k < bag.size(); ++k) {
        // A record may name a resource this level does not have.
        if (!IsValidTypeIndex(world->resources, bag[k])) continue;
        MaskSprite* picture = world->resources[static_cast<size_t>(bag[k])].CarriedPicture();
        if (!picture) continue;
        float x = offset.x + position.x + point.x;
        // The sine makes the load bob by up to one pixel as the goblin walks, one full wave for
        // every 120 pixels.
        float y = offset.y + position.y + point.y + SinDeg(3.0f * position.x);
        // The second item sits 7 pixels higher and one pixel towards the facing side, the third 14
        // pixels higher, so a full bag looks like a pile.
        if (k == 1) {
            y -= 7.0f;
            x += left ? -1.0f : 1.0f;
        } else if (k == 2) {
            y -= 14.0f;
        }
        const int texture = picture->GetImageHandle();
        const vec2<int> size = picture->GetSize();
        const float larger = static_cast<float>(std::max(size.x, size.y));
        // A missing image is skipped, and a zero size is caught before the division below.
        if (texture < 0 || larger <= 0.0f || side <= 0.0f) continue;
        const float fit = side / larger;
        DrawImageZoomed(left, texture, x, y, static_cast<float>(size.x) * fit / zoom,
                        static_cast<float>(size.y) * fit / zoom, 0.0f);
    }
}

// --- the record ---

void CaveGoblin::Save(engFile& stream) {
    // The goblin's own values come before the monster's record. Load reads them in this same
    // order, so the two must change together.
    WriteInt32(stream, settlementId);
    WriteInt32(stream, specialization);
    WriteString(stream, tools.shown);
    WriteIndexList(stream, bag);
    Monster::Save(stream);
}

bool CaveGoblin::Load(engFile& stream) {
    int32_t storedSettlement = 0, storedSpecialization = 0;
    if (!ReadInt32(stream, &storedSettlement) || !ReadInt32(stream, &storedSpecialization)) {
        LogGoblin("short record");
        return false;
    }
    // The goblin's own head came with its species: a record of a build that
    // saved it as a plain monster reads here as nonsense, refused here or at
    // the type name of the creature record below.
    if (storedSpecialization < CAVE_GOBLIN_COMMON || storedSpecialization > CAVE_GOBLIN_INVASION) {
        LogGoblin("specialization " + std::to_string(storedSpecialization) + " out of range: not a cave goblin record");
        return false;
    }
    std::string tool;
    if (!ReadString(stream, tool)) {
        LogGoblin("short or refused tool name");
        return false;
    }
    std::vector<int32_t> stored;
    std::string why;
    if (!ReadIndexList(stream, stored, why)) {
        LogGoblin("bag " + why);
        return false;
    }
    // The goblin's own values are taken over only after all of them have been read and checked. If
    // the creature record below fails, they stay changed although the answer is false.
    settlementId = storedSettlement;
    specialization = storedSpecialization;
    SetTool(tool);
    bag = std::move(stored);
    // Kept aside because loading the creature record may replace the name; a difference afterwards
    // shows that the record belongs to another type.
    const HashStringBase<32> typeName = name;
    if (!Monster::Load(stream)) {
        LogGoblin("short or broken creature record");
        return false;
    }
    if (!(name == typeName)) {
        LogGoblin("the creature record names \"" + std::string(name.text) + "\": not a cave goblin record");
        return false;
    }
    return true;
}
