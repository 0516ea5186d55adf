/*
 * Drives a hovering monster frame by frame. Update first settles dormancy, then runs the shared
 * monster frame and target choice, corrects the height over the ground, refreshes the cell and
 * hands over to the wave or the wild behaviour. Both behaviours queue a path search, wait in
 * WaitForPath and start walking in a later frame, so state, job and the path holders must change
 * together. The cell used for all of this is read below the body's centre, and the path makers and
 * entry checks treat the body as two cells tall.
 */
#include "monsters/Beholder.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/Config.h"
#include "data/PropertyKeywords.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "monsters/Beetle.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/houses/Houses.h"
#include "world/water/Water.h"

namespace {

constexpr int32_t kRecordMarker = 0x7FFFFFFF;

void LogBeholder(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Beholder: " + text));
}

// Without a water instance a cell reads as 0, below the thresholds the callers test, so it counts
// as dry.
int WaterAt(const vec2<int>& cell) {
    const Water* water = Water::PeekInstance();
    return water ? water->StateAt(cell) : 0;
}

}  // namespace

// --- the path makers ---

PathBeholderWalk::PathBeholderWalk(AI* owner, PathContainer* container, int32_t direction)
    : PathMonster(owner, container), walkDirection(direction) {}

// The cost is the distance in columns to the world's edge on the walk's side: in a world 200 wide,
// a node at x 150 costs 50 going right and 150 going left. The goal cell is a dummy and must not
// be used here.
int PathBeholderWalk::Heuristic(PathPoint* node, PathPoint* goal) {
    (void)goal;
    return walkDirection > 0 ? std::abs(node->x - world->width) : std::abs(node->x);
}

// Columns behind the owner are refused, so the search cannot turn back; its own column stays open
// to let it rise or sink before it moves sideways. A direction of 0 leaves only that column.
bool PathBeholderWalk::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    const int column = owner->GetCell().x;
    const bool onItsSide = walkDirection > 0 ? cell.x > column : walkDirection < 0 && cell.x < column;
    if (!onItsSide && cell.x != column) return false;
    // The body is two cells tall.
    return !world->IsBlocked(cell.x, cell.y, false, false, from) &&
           !world->IsBlocked(cell.x, cell.y - 1, false, false, from);
}

PathBeholderWalkDist::PathBeholderWalkDist(AI* owner, PathContainer* container, int32_t distance)
    : PathWalk(owner, container, distance) {}

bool PathBeholderWalkDist::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    if (world->IsBlocked(cell.x, cell.y, false, false, from) &&
        !world->IsBlocked(cell.x, cell.y - 1, false, false, vec2<int>()))
        return false;
    return PathWalk::IsPassable(cell, from);
}

// --- the beholder ---

Beholder::Beholder(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    // A roll of 0 gives -1 and a roll of 1 gives 1. Zero must not get in here, since Load refuses
    // a record that holds it.
    walkSign = static_cast<int8_t>(RandomRange(0, 1) * 2 - 1);
    verticalReach = 1.8f;
    // It floats: gravity comes back when it dies.
    falls = 0;
    // Its cell is read below its body, where the ground lies until it has
    // risen: that cell must not crush it.
    mayBeCrushed = 0;
    StopAtDoors();
    StartTimedAction(RandomUnit() * 2.0f, AIAction::None, AIAction::None, false);
}

bool Beholder::SpawnAt(const vec2<int>& at) {
    MonstersManager* monsters = MonstersManager::Instance();
    return monsters->CreateCreature(HashStringBase<32>("beholder"), &at, 1) != nullptr;
}

void Beholder::OnPlaced() {
    Monster::OnPlaced();
    // The factory stands it on the floor of its cell, where its cell row
    // would lie in the ground.
    position.y = static_cast<float>((cell.y + 1) * CellSize() - (HOVER_LOW + HOVER_HIGH) / 2);
    // The band's middle is (50 + 55) / 2 = 52 in integers, so the centre is now 52 pixels above
    // the cell's lower edge. The point the row is read from lies 25 lower, 27 above that edge,
    // which keeps the row it was placed in as long as cells are at least 27 pixels high.
    TakeHoverCell();
}

// With 50-pixel cells, say, a centre at y 130 lies in row 2, but 130 + 25 = 155 gives row 3.
vec2<int> Beholder::HoverCell() const {
    const int size = CellSize();
    return vec2<int>(static_cast<int>(position.x) / size, static_cast<int>(position.y + CELL_OFFSET) / size);
}

// Compares with its own last result, not with cell, which other code may have written in between.
// The flag is only raised here, not cleared, and the start value (-1, -1) makes the first call
// inside the grid raise it.
void Beholder::TakeHoverCell() {
    const vec2<int> at = HoverCell();
    if (at != lastHoverCell) cellChanged = 1;
    lastHoverCell = at;
    cell = at;
    rawCell = at;
}

// Measures to the upper edge of the first blocked or deep-water row. With 50-pixel cells, a centre
// at y 130 and ground in row 4, it gives 200 - 130 = 70. If the own cell is blocked the result is
// zero or negative, which makes the beholder rise; if nothing is found the row just past the scan
// is taken, which is far enough to keep it sinking.
int Beholder::GroundDistance() const {
    const int size = CellSize();
    const int x = static_cast<int>(position.x) / size;
    const int top = static_cast<int>(position.y) / size;
    int row = top + GROUND_SCAN;
    for (int y = top; y < top + GROUND_SCAN; ++y)
        if ((world && world->IsBlocked(x, y, false, false, vec2<int>())) || WaterAt(vec2<int>(x, y)) >= 3) {
            row = y;
            break;
        }
    return static_cast<int>(static_cast<float>(row * size) - position.y);
}

void Beholder::Update(float dt) {
    wakeTimer -= dt;
    // Wave members skip the dormant stage even while the flag is still set. A sleeper that stays
    // asleep gets no monster frame at all, only its timer and the waking checks.
    if (dormant && !speciesFlag && !UpdateDormant()) return;
    Monster::Update(dt);
    landed = 1;
    ChooseTarget(dt);

    // The y axis points down, so a positive speed sinks. Between 50 and 55 pixels the speed is
    // zero, a dead band that spares it constant correction. A climbing beholder keeps the vertical
    // speed its climb gave it.
    if (state != AIAction::Climb && state != AIAction::Dead && !IsDead()) {
        const int ground = GroundDistance();
        velocity.y = ground > HOVER_HIGH ? SINK_SPEED : ground < HOVER_LOW ? -RISE_SPEED : 0.0f;
    }
    if (state == AIAction::Dead || IsDead()) falls = 1;

    // The monster frame may have moved the body, and the steps below start their paths from cell,
    // so it is read again first.
    TakeHoverCell();

    if (jumpVelocity.y != 0.0f) jumpVelocity.y -= (jumpVelocity.y > 0.0f ? 400.0f : -400.0f) * dt;

    if (speciesFlag)
        UpdateWave();
    else
        UpdateWild();
}

// A revealed cell wakes it, but the frame still waits out the timer; every
// half second a sleeper clears a plant off its cell and looks for dwarves.
bool Beholder::UpdateDormant() {
    if (world && !world->TestCellFlag(cell.x, cell.y, CELL_UNREVEALED)) dormant = false;
    // For a cell just revealed this costs only the current frame: with dormant cleared, the next
    // Update no longer comes here.
    if (wakeTimer > 0.0f) return false;
    if (world)
        if (const BlockType* plant = world->GetBlockTypeAt(cell.x, cell.y))
            if (plant->HasPropertyOrParent(PROPERTY_CREEP_PLANT) ||
                plant->HasPropertyOrParent(PROPERTY_PREDATOR_PLANT)) {
                const int type = world->GetBlockIndexAt(cell.x, cell.y);
                world->DestroyBlock(cell.x, cell.y, type, 0, 0, false, DropsWhenDigging(type));
            }
    // Set before the look for dwarves, so a failed look also waits its half second. UpdateWild
    // uses the same timer, so a beholder that wakes here also waits that long before its first
    // drift.
    wakeTimer = WAKE_CHECK;
    if (!FindNearestVisibleDwarf()) return false;
    dormant = false;
    return true;
}

// Idle leads to a new goal. A stopped walk either ends, when its cell is reached or unset, and a
// new goal is chosen in a later frame, or is taken up again once goToDelay has run out.
void Beholder::UpdateWave() {
    if (state == AIAction::None) ChooseWaveGoal();
    if ((job != AIAction::Wander && job != AIAction::Roam) || state != AIAction::Stopped) return;
    if (cellPair.IsZero() || cellPair == cell) {
        SetState(AIAction::None);
        return;
    }
    if (goToDelay > 0.0f || !world) return;
    walkOrigin = GridFloodFill(*world, walkOrigin);
    // Names the base version on purpose of the call: the override would send it through
    // GoToCellOnMonsterPath instead.
    Creature::GoToCell(cellPair, false);
}

// One drift passes through three states: idle or stopped queues a search, WaitForPath polls it,
// and Walk only watches for crowding. Any job, such as an attack, suspends the whole cycle.
void Beholder::UpdateWild() {
    if (job != AIAction::None) return;
    if (state == AIAction::None || state == AIAction::Stopped) {
        if (wakeTimer > 0.0f) return;
        pathMan = new PathMan(this);
        auto* request = new PathStructTyped<PathBeholderWalk>(this, cell, vec2<int>());
        request->SetGoal(vec2<int>(), 1);
        request->maker = new PathBeholderWalk(this, request->container.Get(), walkSign);
        pathMan->requests.push_back(request);
        SetState(AIAction::WaitForPath);
        // Turned after the maker has copied the sign, so the next drift goes the other way whether
        // or not this search finds a path. The pause also counts from this moment, not from
        // arrival.
        walkSign = static_cast<int8_t>(-walkSign);
        wakeTimer = TOUR_PAUSE;
    } else if (state == AIAction::WaitForPath) {
        // With no search left to poll, the wait would never end, so it falls back to idle and
        // queues a new one.
        if (!pathMan) {
            SetState(AIAction::None);
            return;
        }
        bool done = false;
        // The finished request is held here until the branch ends, so it outlasts GoToTarget; the
        // path manager is dropped only after that call.
        std::unique_ptr<PathStruct> finished = pathMan->PollFront(done);
        if (done) {
            GoToTarget();
            pathMan.Reset();
        }
    } else if (state == AIAction::Walk) {
        MonstersManager* monsters = MonstersManager::PeekInstance();
        if (monsters && monsters->IsCrowded(this, KIND)) StartTimedAction(CROWD_PAUSE, job, state, false);
    }
}

void Beholder::UpdateTargetPoint() {
    // The hover cell, not the body's centre, is what the path was made for.
    AdvancePastPointAt(HoverCell());
}

void Beholder::UpdateMovement() {
    landed = 1;
    AI::UpdateMovement();
}

void Beholder::UpdateGoTo() {
    TakeHoverCell();
    AI::UpdateGoTo();
}

// Deep water below the cell counts as a floor, at the same level 3 at which GroundDistance takes
// it for ground. Both must agree, or paths would cross water the hover does not hold it above.
bool Beholder::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    if (WaterAt(vec2<int>(x, y + 1)) >= 3) return true;
    return Monster::IsWalkableCell(x, y, standFlag, diagonalBelow);
}

// Water at level 3 may still be entered, anything above it not. From the horizon row down, a wild
// beholder is held to cells marked by the generator, while wave members may go anywhere that is
// open. The last test keeps room for the upper half of the body.
bool Beholder::CanEnterCell(int x, int y, const vec2<int>& from) {
    if (WaterAt(vec2<int>(x, y)) > 3) return false;
    if (!Monster::CanEnterCell(x, y, from)) return false;
    if (!speciesFlag && world && y >= world->horizonRow && !world->TestCellFlag(x, y, CELL_GEN_MARK)) return false;
    return world && !world->IsBlocked(x, y - 1, false, false, vec2<int>(x, y));
}

bool Beholder::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    (void)cur;
    return true;
}

bool Beholder::GoToCell(const vec2<int>& target_, bool force) { return GoToCellOnMonsterPath(target_, force); }

// True means a search was queued, not that a way exists. The rolled length takes its side from
// walkDirection: a roll of 5 with -1 gives -5, a tour to the left. The direction turns after each
// queued tour, separately from walkSign, which serves the wild drift.
bool Beholder::WalkAround(int minDistance, int maxDistance, bool force) {
    if (walkDelay > 0.0f && !force) return false;
    SetJob(AIAction::Wander);
    walkDelay = Config::Instance()->doagaintime;
    walkOrigin = cell;
    walkMin = minDistance;
    walkMax = maxDistance;
    pathMan = new PathMan(this);
    auto* request = new PathStructTyped<PathBeholderWalkDist>(this, cell, vec2<int>());
    request->SetGoal(vec2<int>(), 1);
    request->maker =
        new PathBeholderWalkDist(this, request->container.Get(), RandomRange(minDistance, maxDistance) * walkDirection);
    pathMan->requests.push_back(request);
    SetState(AIAction::WaitForPath);
    walkDirection = -walkDirection;
    return true;
}

bool Beholder::IsNearWorker(int radius_) { return speciesFlag || Creature::IsNearWorker(radius_); }

void Beholder::AttackStep() { Beetle::BlockedPathStep(*this); }

// An attack under way is not broken off for a new attacker, and one already remembered is ignored.
// Otherwise the attacker becomes the target and the current activity is dropped.
void Beholder::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    Creature::OnDamage(attacker, amount, damageKind);
    if (job == AIAction::Attack || (attacker && target.Get() == attacker)) return;
    if (IsTargetRemembered(attacker)) return;
    target = attacker;
    ReturnToIdle();
}

void Beholder::ChooseWaveGoal() {
    if (IsPathPending(this) || !world) return;
    std::vector<vec2<int>> candidates;
    if (world->houses)
        for (const Ref<House>& house : world->houses->houses) {
            if (!house) continue;
            const vec2<int> at = house->centre.IsZero() ? house->start : house->centre;
            candidates.push_back(GridFloodFill(*world, at));
        }
    // Warehouses count only when no house gave a candidate. If houses exist but all were refused,
    // it goes on a short tour and not to a warehouse.
    if (candidates.empty())
        for (const ItemEntity* store : world->warehouses) {
            if (!store || store->removed) continue;
            const vec2<int> at = store->GetCell();
            if (!world->TestCellFlag(at.x, at.y, CELL_UNREVEALED)) candidates.push_back(at);
        }
    const vec2<int>* goal = nullptr;
    int best = 0;
    for (const vec2<int>& candidate : candidates) {
        bool refused = false;
        for (const vec2<int>& r : refusedGoals) refused = refused || r == candidate;
        if (refused) continue;
        const int distance = CellDistanceSq(candidate);
        if (!goal || distance < best) {
            // Points into candidates, which must not grow or be reordered until the request has
            // been made. On equal distances the earlier candidate stays.
            goal = &candidate;
            best = distance;
        }
    }
    if (!goal) {
        WalkAround(4, 6, false);
        return;
    }
    PurgeFinished();
    PathMonster* maker = new PathMonster(this, path.Get());
    if (PathInstance* request = AddRequest(maker, cell, *goal, 1))
        request->SetResultCallback(this, &Beholder::OnWaveGoalPath);
    SetJob(AIAction::Roam);
    SetState(AIAction::WaitForPath);
}

// A failed search is not always a refusal: with 12 points left, the partial path is walked to get
// closer, while with 5 or fewer the goal is put on the list that ChooseWaveGoal skips.
void Beholder::OnWaveGoalPath(bool found, PathMaker* maker) {
    PathContainer* result = maker && maker->container ? maker->container.Get() : path.Get();
    if (!found && (!result || result->PointCount() <= REFUSE_POINTS)) {
        if (result) refusedGoals.push_back(result->goal);
        return;
    }
    if (result) path = result;
    SetState(AIAction::Walk);
}

// --- the record ---

void Beholder::Save(engFile& stream) {
    // Load reads these fields in the same order, ahead of the Monster part. A walk sign of -1 is
    // stored as the byte 255 and cast back on reading.
    WriteUInt8(stream, dormant ? 1 : 0);
    WriteUInt8(stream, static_cast<uint8_t>(walkSign));
    WriteFloat(stream, wakeTimer);
    if (stream.IsValid()) WriteInt32(stream, kRecordMarker);
    Monster::Save(stream);
}

bool Beholder::Load(engFile& stream) {
    // Read into locals first, so a short or refused record leaves the beholder's own fields as
    // they were. An infinite timer is refused because it would never run out.
    uint8_t asleep = dormant ? 1 : 0;
    uint8_t sign = static_cast<uint8_t>(walkSign);
    float timer = wakeTimer;
    if (!ReadUInt8(stream, &asleep) || !ReadUInt8(stream, &sign) || !ReadFloat(stream, &timer)) {
        LogBeholder("short record");
        return false;
    }
    int32_t marker = 0;
    if (stream.IsValid() && !ReadInt32(stream, &marker)) {
        LogBeholder("short record");
        return false;
    }
    const int8_t direction = static_cast<int8_t>(sign);
    // A writer never writes other values: the record is refused, not
    // patched.
    if (asleep > 1 || (direction != 1 && direction != -1) || !std::isfinite(timer)) {
        LogBeholder("record holds a dormant flag, walk direction or wake timer no beholder has");
        return false;
    }
    dormant = asleep != 0;
    walkSign = direction;
    wakeTimer = timer;
    return Monster::Load(stream);
}
