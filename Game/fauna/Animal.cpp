/*
 * Gives animals their common behaviour on top of Creature: flight from threats, getting out of
 * water, making room for their kin and the experience paid for a kill. Each frame runs the base
 * step first and then these reactions, which work on the job, state and path it leaves behind. A
 * flight starts in StartEscape, which queues a PathAnimalEscape search; its callback then either
 * starts the walk or notes the failure that IsCornered reports. The cell tests at the end limit
 * where paths may lead, and two of them read neighbourContext, which must be filled in before they
 * are asked.
 */
#include "fauna/Animal.h"

#include <cstdlib>

#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engXml.h"
#include "monsters/MonstersManager.h"
#include "world/LevelPrism.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr float GIVE_WAY_TIME = 0.7f;
constexpr float LAUNCH_SCALE = 1.312f;
// Water fifths counted at a cell by the deep-water test.
constexpr int DEEP_WATER = 3;

int Sign(int v) { return (v > 0) - (v < 0); }

int DepthAt(const vec2<int>& cell, int limit) { return Water::Instance()->DepthAt(cell, limit); }

}  // namespace

Animal::Animal(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind)
    : Creature(typeName, cell, kind) {
    // Animals float at the surface.
    swimCapable = 1;
    diving = 0;
}

Animal::~Animal() = default;

void Animal::LoadParams(engXmlNode& element) {
    Creature::LoadParams(element);
    if (element.IsValid()) {
        // A description without a key gives 0, not the constructor's value.
        overHigh = ReadChildValueInt(element, "params/over_high", 0);
        jumpDown = ReadChildValueInt(element, "params/jump_down", 0);
        escapeDistance = ReadChildValueInt(element, "params/escape_distance", 0);
    }
    EnergyUI::Create("gfx/characters/extra/heart_yellow");
}

// --- the frame ---

void Animal::Update(float dt) {
    Creature::Update(dt);
    GiveWayToKin();
    PayKillExperience();
    LeaveDeepWater();
    // A flight that has come to a stop is over. The job must be cleared, because StartEscape
    // ignores new threats while it is still Escape.
    if (job == AIAction::Escape && state == AIAction::Stopped) {
        SetJob(AIAction::None);
        SetState(AIAction::None);
    }
    JumpOutOfWater();
}

void Animal::GiveWayToKin() {
    // An animal already in a timed action is left out, or the pause would start afresh in each
    // crowded frame and never end.
    if (job == AIAction::None || job == AIAction::TimedAction || !path || path->PointCount() == 0) return;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    // The present job and state are handed over to be taken up again after the pause.
    if (monsters && monsters->IsCrowded(this, KIND)) StartTimedAction(GIVE_WAY_TIME, job, state, false);
}

void Animal::PayKillExperience() {
    // This runs in each frame that the body lies dead; killPaid makes sure the reward is given
    // once.
    if (state != AIAction::Dead || !killedByPlayer || killPaid) return;
    if (CharLevels* levels = CharLevels::PeekInstance()) levels->AddExperience("kill_animal", 1.0f, -1);
    killPaid = 1;
}

void Animal::LeaveDeepWater() {
    const bool idleInWater =
        (state == AIAction::None || state == AIAction::WaitForPath) && idleTime > 0.5f && waterDepth > 1;
    const bool stoppedInWater = state == AIAction::Stopped && stoppedTime > 1.0f && inWater;
    // A level of 3 or more counts at once, while the two cases above wait, so a short stop in
    // shallower water does not set off a new search.
    const bool deep = waterLevel > 2 && inWater;
    // The search out runs in state 31 and walks on (state 4) once it found
    // a way; entering state 4 at once would leave it unsearched.
    if (idleInWater || stoppedInWater || deep) ReplanPath(nullptr);
}

void Animal::JumpOutOfWater() {
    if (!swimming || state != AIAction::Walk || !path) return;
    const PathPoint* p0 = path->GetPoint(path->index);
    const PathPoint* p1 = path->GetPoint(path->index + 1);
    if (!p0) return;
    const bool up = sensors.waypointAbove;
    const bool side = sensors.needHorizontal;
    int direction = 0;
    // A sideways step is measured from the animal to the next point. For a climb straight up that
    // would give no side, so the step after it decides: from x 7 to x 8 gives 1.
    if (side)
        direction = p0->x - rawCell.x;
    else if (up && p1)
        direction = p1->x - p0->x;
    else
        return;
    vec2<float> jump;
    if (up) {
        if (!p1 || !IsWalkableCell(p1->x, p1->y, false, true)) return;
        const bool bankBeside = IsWalkableCell(rawCell.x + Sign(direction), rawCell.y, false, true);
        // Below level 4 it needs footing right beside it to jump up; from level 4 on it may jump
        // without.
        if (waterLevel < 4 && !bankBeside) return;
        // Negative y leads upward. Level 3 gets the strongest push, and higher water gets less.
        jump = vec2<float>(30.0f, waterLevel == 3 ? -190.0f : waterLevel == 4 ? -175.0f : -160.0f);
    } else if (IsWalkableCell(p0->x, p0->y, false, true) && waterLevel <= 2) {
        jump = vec2<float>(40.0f, -140.0f);
    } else {
        return;
    }
    // Cleared together with the change to Jump below, so the test at the top fails in the next
    // frame and one jump is not launched twice.
    swimming = 0;
    // Only the height is scaled: -140 becomes -183.68. The sideways part stays positive, and its
    // side is kept in jumpDirection.
    launch = vec2<float>(jump.x, jump.y * LAUNCH_SCALE);
    jumpDirection = Sign(direction);
    jumpTimer = 0.2f;
    SwitchState(AIAction::Jump);
}

// Animals never leap across gaps: their paths hold no gap steps
// (CanJumpTo), so the base step only walks, climbs and falls them.
void Animal::UpdateMovement() { Creature::UpdateMovement(); }

bool Animal::ResumeWalk() {
    // The waypoints of the last path would steer the new one.
    nextWaypoint = secondWaypoint = thirdWaypoint = vec2<int>(-1, -1);
    SetState(AIAction::Walk);
    return true;
}

// --- flight ---

void Animal::StartEscape(IEnemyBase* threat) {
    if (job == AIAction::Escape) return;
    SetJob(AIAction::Escape);
    // Done before the pending test, so that only a request that had to be kept can hold back the
    // new search.
    DropUnkeptRequests();
    if (IsPathPending(this)) return;
    if (PathInstance* request = AddPath(new PathAnimalEscape(this, path.Get(), threat, escapeDistance), cell))
        request->SetResultCallback(this, &Animal::OnEscapePathBuilt);
}

void Animal::OnEscapePathBuilt(bool found) {
    (void)found;
    // The path itself decides, not the flag passed in. A single point is just the place where it
    // stands, so there is nowhere to run.
    if (!path || path->PointCount() <= 1) {
        // Giving up the job lets the next call of StartEscape try again.
        SetJob(AIAction::None);
        escapeFailed = 1;
        return;
    }
    escapeFailed = 0;
    AI::speedFactor = 1.0f;
    ResumeWalk();
}

bool Animal::IsCornered() const { return escapeFailed != 0; }

PathAnimalEscape::PathAnimalEscape(AI* owner, PathContainer* container, IEnemyBase* threat_, int32_t distance)
    : PathMaker(owner, container), threat(threat_), escapeDistance(distance) {}

PathAnimalEscape::~PathAnimalEscape() = default;

PathPoint* PathAnimalEscape::CheckGoal(PathPoint* node, PathPoint* goal) {
    (void)goal;
    // Any cell far enough away will do, and only columns count: with a start at x 20 and a
    // distance of 8, x 12 and x 28 pass while x 13 does not, however far up or down it lies.
    if (!node || std::abs(container->start.x - node->x) < escapeDistance) return nullptr;
    if (threat && node->Cell() == threat->GetCell()) return nullptr;
    return node;
}

// --- the cell tests ---

bool Animal::CanEnterCell(int x, int y, const vec2<int>& from) {
    // Only in flight does it avoid cells where a worker stands.
    if (job == AIAction::Escape)
        if (const AIManager* board = AIManager::PeekInstance())
            if (board->FindWorkerAt(vec2<int>(x, y))) return false;
    if (const LevelPrism* prism = LevelPrism::PeekInstance()) {
        const vec2<int> bounds = prism->RowBounds(y);
        // Both bounds are still allowed: with (10, 50), columns 9 and 51 are refused. Zero bounds
        // set no limit for the row.
        if (!bounds.IsZero() && (x < bounds.x || x > bounds.y)) return false;
    }
    // On land it keeps out of deep water; one already in it swims on.
    if (DepthAt(cell, DEEP_WATER) < DEEP_WATER && DepthAt(vec2<int>(x, y), DEEP_WATER) >= DEEP_WATER) return false;
    return Creature::CanEnterCell(x, y, from);
}

bool Animal::CanMoveUp(const vec2<int>& to, const vec2<int>& from) {
    if (neighbourContext.currentWater >= 4) return true;
    // With overHigh at 2, two free cells beneath already forbid the climb. At 0, the value for a
    // missing key, only the water case above allows one.
    if (FreeCellsBelow(from, overHigh) >= overHigh) return false;
    // It climbs along something: a blocked cell is needed on one side, on the row it starts from.
    return IsCellBlocked(to.x - 1, from.y, true, from) || IsCellBlocked(to.x + 1, from.y, true, from);
}

bool Animal::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cand;
    return FreeCellsBelow(cur, jumpDown) <= jumpDown;
}

bool Animal::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    const NeighbourContext& n = neighbourContext;
    if (n.currentWater > 0 && Water::Instance()->IsCappedAbove(cur) &&
        (WaterStateAt(vec2<int>(cur.x, cur.y + 1)) > 0 || n.currentWater > 2))
        return true;
    if (n.currentStandable) return true;
    const PathContainer* request = n.maker ? n.maker->container.Get() : nullptr;
    // The last case lets a path end on its goal cell though the present cell gives no footing,
    // provided the request carries flag 1 and the goal can be walked on.
    return n.candidateKey == n.goalKey && request && (request->flags & 1) &&
           IsWalkableCell(cand.x, cand.y, true, true);
}
