/*
 * One creature class plays three roles: a spearman that follows and whips its slave, an archer
 * that shoots, and a witch that flies around a crystal. Think fills the task queue when it is
 * empty; each update runs the queue, the Monster update, the choice of target, the whip and the
 * witch's steering. ReturnToIdle turns a target into an approach, a shot or a dive, and the archer
 * comes back to it after each shot. A witch count and a countdown shared by all elfs pace the
 * spawner at the end.
 */
#include "fauna/Elfs.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "creatures/AI_Tasks.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "creatures/PathMakers.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "fauna/FlyPaths.h"
#include "fauna/PathFrostlingRetreat.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/Random.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAniWrapper.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "objects/MissileWeapon.h"
#include "session/Game.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

// Raised when an elf first loads as a witch and lowered by its destructor; the spawner compares it
// with its limit.
int32_t Elfs::witchCount = 0;
float Elfs::witchCountdown = Elfs::WITCH_INTERVAL;

namespace {

// Cell (0, 0) stands for no cell: it is given to walks without a fixed goal, and a network record
// may hold it without a grid check.
constexpr vec2<int> kNoCell(0, 0);
const HashStringBase<32> kWitchType("elf_witch");

int DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

ItemEntity* FindCrystal(World* world) { return world ? world->FindEntityWithProperty(PROPERTY_BIOME1_CRYSTAL) : nullptr; }

// Between 2 and 4 seconds: a draw of 0.25 gives 2.5. The whip timer uses the same range.
float IdleTime() { return (RandomUnit() + 1.0f) * 2.0f; }

// The lowest byte goes first whatever the machine's byte order: 258 is stored as 2, 1, 0, 0.
// GetInt32 must read in the same order.
void PutInt32(uint8_t* data, int offset, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetInt32(const uint8_t* data, int offset) {
    uint32_t bits = 0;
    // Widened to unsigned before the shift, since a byte of 128 or more moved up by 24 bits would
    // not fit a signed int.
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

IEnemyBase* FindById(int32_t identifier) {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    // Identifier 0 means no creature and is never looked up.
    return enemies && identifier != 0 ? enemies->FindTarget(static_cast<uint32_t>(identifier)) : nullptr;
}

}  // namespace

// The angle in radians, from 0 to pi and without a side: (1, 1) against (1, 0) gives pi / 4. The
// products are made in double, so large coordinates do not overflow.
float AngleBetween(const vec2<int>& a, const vec2<int>& b) {
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y;
    const double lengths = std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y) *
                           std::sqrt(static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y);
    // A zero vector has no direction: no angle to it.
    if (lengths <= 0.0) return 0.0f;
    double c = dot / lengths;
    // Rounding can push the cosine just past 1 or -1, where acos would answer NaN.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return static_cast<float>(std::acos(c));
}

Elfs::Elfs(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {
    // Its walks are tasks of its own queue.
    roams = 0;
}

Elfs::~Elfs() {
    // Only an elf that was counted gives its place back. The test for zero is needed because
    // ResetWitches may have cleared the count while counted witches still exist.
    if (counted && witchCount > 0) --witchCount;
}

const AI::AnimationNameTable& Elfs::AnimationNames() {
    static const AnimationNameTable names = {
        {HashStringBase<32>("bow"), ANI_BOW},           {HashStringBase<32>("bow_up"), ANI_BOW_UP},
        {HashStringBase<32>("bow_down"), ANI_BOW_DOWN}, {HashStringBase<32>("air_idle"), ANI_AIR_IDLE},
        {HashStringBase<32>("air_attack"), ANI_AIR_ATTACK}, {HashStringBase<32>("whip"), ANI_WHIP},
    };
    return names;
}

void Elfs::LoadParams(engXmlNode& element) {
    roams = 0;
    // The bow, flight and whip names take the elf's own slots.
    const bool wanted = LoadParamsWithoutAnimations(element);
    if (!element.IsValid()) return;
    // A missing or unknown specialization makes a spearman.
    const std::string text = ReadChildValueString(element, "params/specialization", "spearman");
    if (text == "archer")
        specialization = ARCHER;
    else if (text == "witch")
        specialization = WITCH;
    else
        specialization = SPEARMAN;
    // The flag keeps a second load of the same elf from counting it twice.
    if (specialization == WITCH && !counted) {
        counted = true;
        ++witchCount;
    }
    ranged = specialization == ARCHER ? 1 : 0;
    if (specialization == WITCH) falls = 0;
    // Without animations of its own the table is still widened to ANI_SLOTS, so the elf's slot
    // numbers remain valid indexes.
    if (wanted) LoadOwnAnimations(element, AnimationNames(), ANI_SLOTS);
    else if (animationTable.size() < static_cast<size_t>(ANI_SLOTS)) animationTable.resize(ANI_SLOTS);
}

void Elfs::HandleMessage(const std::string& key, const EntityMessage& value) {
    if (key == "hold") {
        held = true;
        // The post is the cell the elf is in when the message comes; AtHeldCell later compares
        // with it.
        heldCell = GetCell();
    } else if (key == "slave") {
        if (value.kind == EntityMessage::KIND_INT)
            slaveId = value.IntAt(0);
        else if (value.kind == EntityMessage::KIND_FLOAT) {
            // The value goes through unsigned because identifiers use all 32 bits: 3000000000
            // keeps its bits that way, while a direct cast to a signed int would be undefined.
            const float f = value.FloatAt(0);
            // A float no identifier can have names no creature.
            slaveId = std::isfinite(f) && f >= 0.0f && f < 4294967296.0f
                          ? static_cast<int32_t>(static_cast<uint32_t>(f))
                          : 0;
        } else {
            slaveId = 0;
        }
    } else {
        Monster::HandleMessage(key, value);
    }
}

void Elfs::OnFirstUpdate() { homeCell = GetCell(); }

// --- planning ---

vec2<int> Elfs::NearSlaveCell(const vec2<int>& slaveCell) {
    // A breadth-first search from the slave's cell finds the walkable cell fewest steps away that
    // leaves some room. It spreads through blocked cells too, so the result is near but not
    // necessarily reachable. If nothing fits, the slave's own cell is returned.
    if (!world) return slaveCell;
    std::deque<vec2<int>> open{slaveCell};
    std::vector<uint8_t> seen(static_cast<size_t>(world->width) * static_cast<size_t>(world->height), 0);
    // Answers true once for each cell inside the grid, so no cell is queued twice and the search
    // ends. In a world 100 wide, cell (3, 2) uses byte 203.
    const auto mark = [&](const vec2<int>& c) {
        if (!world->IsInGrid(c.x, c.y)) return false;
        uint8_t& s = seen[static_cast<size_t>(c.y) * static_cast<size_t>(world->width) + static_cast<size_t>(c.x)];
        if (s) return false;
        s = 1;
        return true;
    };
    mark(slaveCell);
    static const vec2<int> steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    while (!open.empty()) {
        const vec2<int> c = open.front();
        open.pop_front();
        // A squared distance above 3 rules out the slave's cell and its eight neighbours, whose
        // distance is at most 2; two cells straight aside gives 4 and passes.
        if (DistanceSq(c, slaveCell) > 3 && IsWalkableCell(c.x, c.y, false, true)) return c;
        for (const vec2<int>& s : steps) {
            const vec2<int> n(c.x + s.x, c.y + s.y);
            if (mark(n)) open.push_back(n);
        }
    }
    return slaveCell;
}

void Elfs::Think() {
    // New plans are made only for an empty queue, so a running plan is never mixed with another. A
    // held elf makes none.
    if (!queue.empty() || !world || held) return;
    if (job == AIAction::Attack || job == JOB_LEAVE_CELL || job == AIAction::Escape) return;
    const vec2<int> at = GetCell();
    if (specialization == WITCH) {
        if (ItemEntity* crystal = FindCrystal(world)) {
            const vec2<int> c = crystal->GetCell();
            // A witch too far from the crystal always returns; a nearer one does so by chance and
            // otherwise flies freely.
            if (RandomUnit() < RETURN_CHANCE || DistanceSq(at, c) > CRYSTAL_REACH_SQ) {
                const int dx = RandomRange(0, 3);
                const int dy = RandomRange(0, 4);
                // The goal lies around and above the crystal, since smaller rows are higher: draws
                // of 0 and 2 give two columns left and two rows up.
                AddTask(new AI_TaskGoto(this, new FlyPath(this, new PathContainer), vec2<int>(c.x - 2 + dx, c.y - dy),
                                        JOB_GO, 1));
            } else {
                AddTask(new AI_TaskGoto(this, new PathFlyFree(this, new PathContainer, 25, 6, 8, 0, 0), kNoCell,
                                        JOB_GO, 1));
            }
        }
        // Queued behind the flight, if there is one; without a crystal the witch only idles.
        AddTask(new AI_TaskIdle(IdleTime(), this));
        return;
    }
    if (specialization == SPEARMAN && slaveId != 0) {
        IEnemyBase* slave = FindById(slaveId);
        // A slave that cannot be found leads to idling here; UpdateWhip is what clears the
        // identifier.
        if (slave && DistanceSq(at, slave->GetCell()) > SLAVE_REACH_SQ) {
            AddTask(new AI_TaskGoto(this, new PathMaker(this, new PathContainer), NearSlaveCell(slave->GetCell()),
                                    JOB_GO, 1));
            // No idle follows this walk, so the distance is measured again as soon as the queue is
            // empty.
            return;
        }
        AddTask(new AI_TaskIdle(IdleTime(), this));
        return;
    }
    if (RandomUnit() < RETURN_CHANCE) {
        AddTask(new AI_TaskGoto(this, new PathMaker(this, new PathContainer), homeCell, JOB_GO, 1));
    } else {
        // The random sign makes the walk go to either side.
        const int range = RandomSign(RandomRange(4, 8));
        AddTask(new AI_TaskGoto(this, new PathWalk(this, new PathContainer, range), kNoCell, JOB_GO, 1));
    }
    AddTask(new AI_TaskIdle(IdleTime(), this));
}

// --- the frame ---

void Elfs::Update(float dt) {
    moveTimer1 = moveTimer2 = 0.0f;
    // The queue runs first, so that a state set by a task is already in force for the Monster
    // update of the same frame.
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    ChooseTarget(dt);
    UpdateWhip(dt);
    if (whipping && animationIndex == ANI_WHIP) {
        if (IAnimation* animation = AnimationAt(animationIndex)) {
            // Damage is sent when the animation reaches its whip event, not when the stroke
            // begins. Clearing the event keeps one stroke from hurting on several frames.
            if (animation->GetEvent() == "whip") {
                animation->ClearEvent();
                if (EnemyManager* enemies = EnemyManager::PeekInstance())
                    enemies->SendSignal(static_cast<uint32_t>(whipTarget), "damage");
            }
        }
    }
    if (IsFlying()) UpdateWitchFlight(dt);
}

void Elfs::UpdateWhip(float dt) {
    // The timer runs only while the spearman stands still, so walking puts the next stroke off.
    if (specialization != SPEARMAN || slaveId == 0 || velocity.x != 0.0f || velocity.y != 0.0f) return;
    whipTimer -= dt;
    if (whipTimer > 0.0f) return;
    // Set again before the checks, so a slave out of reach or busy is looked at only after another
    // 2 to 4 seconds.
    whipTimer = IdleTime();
    IEnemyBase* slave = FindById(slaveId);
    if (!slave || !slave->IsAlive()) {
        // Dead or gone: nothing left to drive.
        slaveId = 0;
        return;
    }
    const vec2<int> at = GetCell();
    const vec2<int> s = slave->GetCell();
    const int slaveState = slave->GetState();
    // The slave must be in the same row, at most two columns away, and idle or digging. For an elf
    // at (10, 5), a slave at (12, 5) can be whipped, but not one at (13, 5) or (12, 6).
    if (s.y != at.y || std::abs(s.x - at.x) > 2 || (slaveState != AIAction::None && slaveState != AIAction::Dig))
        return;
    velocity = vec2<float>(0.0f, 0.0f);
    if (s.x != at.x) facing = s.x > at.x ? 1 : -1;
    whipping = true;
    whipTarget = slaveId;
    // Saved before the tasks below change them. The elf goes idle, waits WHIP_WAIT, then takes
    // this job and state up again, and whatever was queued before follows.
    const int formerJob = job;
    const int formerState = state;
    // Pushed to the front in reverse, so they run in order.
    PushFrontTask(new AI_TaskSetState(this, formerJob, formerState));
    PushFrontTask(new AI_TaskWait(WHIP_WAIT));
    PushFrontTask(new AI_TaskSetState(this, job, AIAction::None));
}

// Walkers count as standing at all times. The witch stands only when motionless in a cell where a
// walker could stand; otherwise she hovers.
bool Elfs::IsStanding() {
    if (!IsFlying()) return true;
    if (IsDead() || removed) return false;
    // The walkers' test: the witch's own takes every cell.
    return velocity.x == 0.0f && velocity.y == 0.0f && Monster::IsWalkableCell(cell.x, cell.y, false, true);
}

void Elfs::UpdateWitchFlight(float dt) {
    const bool standing = IsStanding();
    // A witch without ground under her must not stay in the fall state.
    if (!standing && state == AIAction::Fall) SetState(AIAction::None);
    if (state == AIAction::Walk || state == AIAction::Climb) {
        const vec2<float> goal = CellCentre(nextWaypoint);
        const vec2<float> d(goal.x - position.x, goal.y - position.y);
        const float distanceSq = d.x * d.x + d.y * d.y;
        // This is a squared distance, so a waypoint counts as reached within about 10.5 units. The
        // test of dt protects the division below.
        if (distanceSq > 110.0f && dt > 0.0f) {
            const float distance = std::sqrt(distanceSq);
            // The step is limited to the distance left, so a long frame does not overshoot: with
            // 20 units to go and 40 possible in 0.1 seconds, the speed becomes 200, not 400.
            const float length = std::min(distance, GetSpeed() * static_cast<float>(walkSpeed) * dt) / dt;
            velocity = vec2<float>(d.x / distance * length, d.y / distance * length);
        } else if (path && (nextWaypoint == path->goal || path->index >= path->PointCount() - 1)) {
            // She stops only at the end of the path. At a waypoint in between the velocity is kept
            // until UpdateTargetPoint supplies the next one.
            velocity = vec2<float>(0.0f, 0.0f);
            SetState(AIAction::Arrive);
        }
    }
    // Falling is switched on only while she stands, so a hovering witch keeps her height.
    falls = IsStanding() ? 1 : 0;
}

void Elfs::StepMove() {
    // Monster's stepping is left out for the witch, whose velocity is set in UpdateWitchFlight.
    if (!IsFlying()) Monster::StepMove();
}

void Elfs::UpdateMovement() {
    if (!IsFlying()) Monster::UpdateMovement();
}

void Elfs::UpdateTargetPoint() {
    if (!IsFlying()) {
        Monster::UpdateTargetPoint();
        return;
    }
    if (!path) return;
    const int count = path->PointCount();
    // The scan begins at the current index but never at point 0: index 4 starts at 4, index 0 at
    // 1.
    const int from = path->index > 0 ? path->index - 1 : 0;
    for (int i = from + 1; i < count; ++i) {
        PathPoint* point = path->GetPoint(i);
        // A point is passed once the body's box covers the centre of its cell. Later points are
        // tried too, so a witch who cut a corner goes on from where she is.
        if (!point || !box.Contains(CellCentre(point->Cell()))) continue;
        // The index stays inside the path: of 6 points, passing the last, 5, leaves it at 5.
        path->index = i + 1 < count ? i + 1 : count - 1;
        const auto cellAt = [this, count](int k) {
            PathPoint* p = k < count ? path->GetPoint(k) : nullptr;
            return p ? p->Cell() : vec2<int>(-1, -1);
        };
        nextWaypoint = cellAt(i + 1);
        secondWaypoint = cellAt(i + 2);
        thirdWaypoint = cellAt(i + 3);
        // Past the last point there is no next cell, so she keeps aiming at the last one instead
        // of at (-1, -1).
        if (nextWaypoint == vec2<int>(-1, -1)) nextWaypoint = point->Cell();
        return;
    }
}

// --- animations ---

void Elfs::OnAnimationEvent(float dt) {
    // The whip goes before all other choices: the first call starts its animation and later calls
    // wait for it to finish before clearing the flag.
    if (whipping) {
        if (animationIndex == ANI_WHIP) {
            if (AnimationFinished(ANI_WHIP)) whipping = false;
        } else {
            PlayAnimation(ANI_WHIP, false);
        }
        speciesChose = whipping ? 1 : 0;
    } else if (specialization == ARCHER && state == AIAction::Attack && target) {
        // A bow animation already playing is not restarted, so the direction is chosen once and
        // kept while it lasts.
        if (animationIndex != ANI_BOW && animationIndex != ANI_BOW_UP && animationIndex != ANI_BOW_DOWN) {
            PlayAnimation(BowAnimation(GetCell(), target->GetCell()), true);
        }
        speciesChose = 1;
    } else if (animationIndex >= ANI_BOW && animationIndex < ANI_SLOTS) {
        // Leaves an own slot that no longer applies. The call goes through SetAnimationIndex
        // below, which turns slot 2 into the air idle for a hovering witch.
        SetAnimationIndex(2);
    }
    Monster::OnAnimationEvent(dt);
}

int Elfs::BowAnimation(const vec2<int>& from, const vec2<int>& to) {
    // The column difference loses its sign, so left and right share animations. A target 3 columns
    // aside and 2 rows down is at about 34 degrees and gets the level bow; 1 aside and 3 up is at
    // about 72 and gets the upward one.
    const vec2<int> v(std::abs(to.x - from.x), to.y - from.y);
    if (AngleBetween(v, vec2<int>(1, 0)) <= static_cast<float>(M_PI / 4.0)) return ANI_BOW;
    return to.y < from.y ? ANI_BOW_UP : ANI_BOW_DOWN;
}

void Elfs::SetAnimationIndex(int index) {
    if (IsFlying() && !IsStanding()) {
        if (index == 2) index = ANI_AIR_IDLE;
        else if (index == 25) index = ANI_AIR_ATTACK;
    }
    Monster::SetAnimationIndex(index);
}

// --- combat ---

Ref<IEnemyBase> Elfs::FindCandidate() {
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    const vec2<int> at = GetCell();
    // Distances are compared squared, and the limit itself is excluded: with radius 5, a target
    // exactly 5 cells away gives 25 and is passed over.
    const int reach = radius * radius;
    IEnemyBase* best = nullptr;
    int bestDistance = 0;
    for (IEnemyBase* t : enemies->byIdentifier) {
        if (!t || t == this || !t->IsAlive() || t->IsOutOfReach() || IsTargetRemembered(t)) continue;
        const int kind = t->GetKind();
        if (kind == KIND) continue;
        const int threat = t->GetThreatClass();
        // A yeti is left out only in threat class 4; every other kind is taken only in class 2.
        if (kind == KIND_YETI ? threat == 4 : threat != 2) continue;
        const vec2<int> c = t->GetCell();
        const int d = DistanceSq(at, c);
        if (d >= reach) continue;
        // The line to the target must be clear, except for one directly beside the elf. Among
        // equal distances the first found wins.
        if (d != 1 && !GridLineWalk(world, c, at)) continue;
        if (!best || d < bestDistance) {
            best = t;
            bestDistance = d;
        }
    }
    return best;
}

bool Elfs::AtHeldCell() { return held && GetCell() == heldCell; }

// Plans the next attack move against the current target and does nothing without one. Attack tasks
// still queued are left to run, so repeated calls do not restart an approach.
void Elfs::ReturnToIdle() {
    if (!target) return;
    if (job == AIAction::Attack && !queue.empty()) return;
    SetJob(AIAction::Attack);
    SetState(AIAction::WaitForPath);
    const vec2<int> t = target->GetCell();
    if (specialization == WITCH) {
        ClearTasks();
        // The dive comes first and the flight back to the crystal after it, so she strikes and
        // then withdraws. Without a crystal only the dive is queued.
        auto* dive = new AI_TaskGoto(this, new FlyPath(this, new PathContainer), t, AIAction::Attack, 3);
        AddTask(dive);
        if (ItemEntity* crystal = FindCrystal(world)) {
            const vec2<int> c = crystal->GetCell();
            const int dx = RandomRange(0, 5);
            const int dy = RandomRange(0, 6);
            AddTask(new AI_TaskGoto(this, new FlyPath(this, new PathContainer), vec2<int>(c.x - 3 + dx, c.y - dy),
                                    JOB_GO, 1));
        }
        return;
    }
    const int d = CellDistanceSq(t);
    const int r2 = radius * radius;
    // A spearman always closes in, an archer only beyond the radius: with radius 6, a squared
    // distance of 37 makes him walk and 36 does not.
    if (specialization == SPEARMAN || d > r2) {
        // An elf holding its post does not chase; it gives the attack up instead.
        if (AtHeldCell()) {
            SetJob(AIAction::None);
            SetState(AIAction::None);
            return;
        }
        ClearTasks();
        AddTask(new AI_TaskGoto(this, new PathMaker(this, new PathContainer), t, AIAction::Attack, 3));
        AddTask(new AI_TaskSetState(this, AIAction::Attack, AIAction::Attack));
        return;
    }
    // The archer shoots from where he is if the target is not directly beside him and the line is
    // clear. A diagonal neighbour, at squared distance 2, is far enough.
    if (d >= 2 && GridLineWalk(world, t, GetCell())) {
        SetState(AIAction::Attack);
        return;
    }
    // Too close or without a clear line he would retreat, but at his post he attacks in place.
    if (AtHeldCell()) {
        SetJob(AIAction::Attack);
        SetState(AIAction::Attack);
        return;
    }
    ClearTasks();
    AddTask(new AI_TaskGoto(this, new PathFrostlingRetreat(this, new PathContainer, target.Get(), 0, radius), kNoCell,
                            AIAction::Attack, 1));
    AddTask(new AI_TaskSetState(this, AIAction::Attack, AIAction::Attack));
}

void Elfs::AttackBuilding() {
    if (specialization != ARCHER) {
        Monster::AttackBuilding();
        return;
    }
    if (!target) return;
    // A counted reference keeps the victim alive through the signal and the launch, even if target
    // changes meanwhile.
    Ref<IEnemyBase> victim = target;
    // The larva is woken by the shot itself, whether or not the arrow hits.
    if (victim->GetKind() == KIND_LARVA) victim->OnSignal("wake");
    const int arrow = world ? world->FindResourceIndex(HashStringBase<32>("bow_arrow")) : -1;
    if (arrow >= 0) {
        vec2<float> start = position;
        // Only a skeleton with the bone moves the start: a missing bone
        // answers the origin.
        auto* skeletal = dynamic_cast<SpineAniWrapper*>(AnimationAt(animationIndex));
        const vec2<float> bone =
            skeletal ? skeletal->GetBonePosition("bow_handle", facing, drawScale) : vec2<float>(0.0f, 0.0f);
        if (bone.x != 0.0f || bone.y != 0.0f) {
            vec2<float> handle;
            GetAnimationPoint(handle, "bow_handle", animationIndex);
            start = vec2<float>(start.x + handle.x, start.y + handle.y);
        }
        Ref<MissileWeapon> missile(new MissileWeapon(this, start, victim->GetPosition(), arrow, attack, 40, -0.05f));
        if (Sounds* sounds = Sounds::PeekInstance()) sounds->PlayByName("bow", position);
        missile->accuracy = ARROW_FACTOR;
        missile->effectiveDistance = static_cast<float>(radius);
        missile->Launch();
    }
    // Runs even when there was no arrow to launch, so distance and line of sight are judged again
    // after each attempt.
    ReturnToIdle();
}

void Elfs::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    TurnOnAttacker(*this, attacker);
}

void Elfs::TurnOnAttacker(Creature& self, IEnemyBase* attacker) {
    if (!attacker) return;
    // An elf already attacking changes targets only for a strictly nearer attacker: with the
    // current one at squared distance 4, an attacker at 9 or at 4 is ignored and one at 1 is
    // taken.
    if (self.job == AIAction::Attack && self.target) {
        if (self.target.Get() == attacker) return;
        const vec2<int> at = self.GetCell();
        if (self.target->CellDistanceSq(at) <= attacker->CellDistanceSq(at)) return;
    }
    if (self.IsTargetRemembered(attacker)) return;
    // Target and job must be set before the call below, which plans from them.
    self.target = attacker;
    self.SetJob(AIAction::Attack);
    self.ReturnToIdle();
}

bool Elfs::IsHostileTo(IEnemyBase* other) {
    if (!other || other == this) return false;
    if (other->GetKind() == KIND) return false;
    return other->GetSide() != SIDE_NEUTRAL;
}

void Elfs::Die() {
    // A dying spearman tells his slave that it is free, before the base death runs.
    if (specialization == SPEARMAN && slaveId != 0)
        if (EnemyManager* enemies = EnemyManager::PeekInstance())
            enemies->SendSignal(static_cast<uint32_t>(slaveId), "you_free");
    Monster::Die();
}

// --- move tests ---

bool Elfs::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    if (!IsFlying()) return Monster::IsWalkableCell(x, y, standFlag, diagonalBelow);
    // The witch may pass through any cell, but next to her attack target, diagonals included, the
    // walkers' test applies to standing, so a dive ends where she can stand.
    if (standFlag && job == AIAction::Attack && target && DistanceSq(vec2<int>(x, y), target->GetCell()) <= 2)
        return Monster::IsWalkableCell(x, y, standFlag, diagonalBelow);
    return true;
}

bool Elfs::TallAndCovered(const vec2<int>& cand) {
    // An elf at least one cell tall needs the cell above the candidate open.
    return height >= CellSize() && IsCellBlocked(cand.x, cand.y - 1, true, cand);
}

bool Elfs::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    if (IsFlying()) return true;
    const NeighbourContext& n = neighbourContext;
    if (n.currentDiagonal != 0) return true;
    // Two standable cells need no further check. Otherwise the step needs an approach from the
    // side with open head room, a standable current cell, or water or a solid cell here, and then
    // a walkable cell beside the candidate: for column 8, column 7 or 9.
    if (n.currentStandable && IsWalkableCell(cand.x, cand.y, true, false)) return true;
    const PathPoint* parent = n.parent;
    const bool fromSide = parent && parent->y == cur.y && parent->x != cur.x &&
                          !IsCellBlocked(parent->x, parent->y - 1, true, vec2<int>(parent->x, parent->y));
    const bool solidOrLiquid = n.currentWater > 0 || IsCellBlocked(cur.x, cur.y, true, cur);
    if (fromSide || n.currentStandable || solidOrLiquid) {
        for (int dx = -1; dx <= 1; dx += 2)
            if (IsWalkableCell(cand.x + dx, cand.y, false, true)) return true;
    }
    return false;
}

bool Elfs::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    // Head room is tested before the flying exemption, so it binds the witch as well; the same
    // holds for jumping and going up.
    if (TallAndCovered(cand)) return false;
    return IsFlying() || Monster::CanDropTo(cand, cur);
}

bool Elfs::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    if (TallAndCovered(cand)) return false;
    return IsFlying() || Monster::CanJumpTo(cand, cur);
}

bool Elfs::CanGoUp(const vec2<int>& cand, const vec2<int>& cur) {
    if (TallAndCovered(cand)) return false;
    return IsFlying() || Monster::CanGoUp(cand, cur);
}

bool Elfs::CanGoDown(const vec2<int>& cand, const vec2<int>& cur) {
    return IsFlying() || Monster::CanGoDown(cand, cur);
}

// --- the network ---

int Elfs::GetStateBlob(void** out, int maxSize) {
    // A buffer too small gets nothing rather than part of a record.
    if (maxSize < SYNC_SIZE) {
        if (out) *out = nullptr;
        return 0;
    }
    PutInt32(syncRecord, 0, heldCell.x);
    PutInt32(syncRecord, 4, heldCell.y);
    PutInt32(syncRecord, 8, homeCell.x);
    PutInt32(syncRecord, 12, homeCell.y);
    // The caller receives a pointer into this elf, not a copy: the next call overwrites the
    // record, and it ends with the elf.
    if (out) *out = syncRecord;
    return SYNC_SIZE;
}

void Elfs::ApplyStateBlob(const void* data, int size) {
    if (!data || size < SYNC_SIZE) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const vec2<int> newHeld(GetInt32(bytes, 0), GetInt32(bytes, 4));
    const vec2<int> newHome(GetInt32(bytes, 8), GetInt32(bytes, 12));
    const auto inside = [this](const vec2<int>& c) { return world && world->IsInGrid(c.x, c.y); };
    // Both cells are checked before either is stored, so a refused record changes nothing. Without
    // a world only (0, 0) is accepted.
    if ((newHeld != kNoCell && !inside(newHeld)) || (newHome != kNoCell && !inside(newHome))) {
        engLog::Instance()->Write(
            engLog::Message(engLog::LEVEL_ERROR, "Elfs::ApplyStateBlob() refused: a cell off the level"));
        return;
    }
    heldCell = newHeld;
    homeCell = newHome;
    // A real held cell also puts the elf on its post; (0, 0) leaves the flag as it was.
    if (heldCell != kNoCell) held = true;
}

// --- the witch spawner ---

void Elfs::ResetWitches() {
    witchCount = 0;
    witchCountdown = WITCH_INTERVAL;
}

void Elfs::UpdateWitchSpawner(float dt) {
    const Game* game = Game::PeekInstance();
    // A network client creates no witches itself.
    if (game && game->IsNetworkClient()) return;
    const LevelConfig* level = LevelConfig::PeekInstance();
    // The countdown stands still while the limit is reached or the level does not fit, and later
    // goes on with the time that was left.
    if (!level || !level->isBiome || level->planetId != WITCH_PLANET || witchCount >= WITCH_LIMIT) return;
    witchCountdown -= dt;
    if (witchCountdown > 0.0f) return;
    // Started again before the crystal is looked for, so an attempt without one costs a full
    // interval.
    witchCountdown = WITCH_INTERVAL;
    World* world = CurrentWorld;
    ItemEntity* crystal = FindCrystal(world);
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!crystal || !monsters) return;
    const vec2<int> at = crystal->GetCell();
    // The count is not raised here; the new elf does that when its parameters are loaded.
    monsters->CreateCreature(kWitchType, &at, 0);
}
