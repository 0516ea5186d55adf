/*
 * Switches a yak between its peaceful life and an attack on the colony, with speciesFlag deciding
 * which side of Update runs. A sent beast goes through parachute, target choice and strike before
 * the common animal update, then is steered to cellPair or around it. The big jump spans several
 * calls: TryBigJump reads the path and sets the launch and the ledge corner, UpdateBigJump pins
 * the body to that corner, and EndBigJump gives falling back. The flags bigJump, onLedge and falls
 * carry it from frame to frame.
 */
#include "fauna/CaveBeast.h"

#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "framework/core/engXml.h"
#include "framework/media/IAnimation.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

// The kinds it hunts: a dwarf, and an opposing player's dwarves in a
// competitive match.
constexpr int KIND_DWARF = 1;
constexpr int KIND_RIVAL_DWARF = 0x8C22;
constexpr int KIND_RIVAL_WORKER = 0x29;

}  // namespace

CaveBeast::CaveBeast(const HashStringBase<32>& typeName, const vec2<int>& cell_)
    : Yak(typeName, cell_, KIND), ParachuteImpl(this) {
    // It floats at the surface.
    swimCapable = 1;
    diving = 0;
}

CaveBeast::~CaveBeast() = default;

const AI::AnimationNameTable& CaveBeast::AnimationNames() {
    // The table is built on the first call and shared by all cave beasts.
    static const AI::AnimationNameTable names = {{HashStringBase<32>("big_jump"), SLOT_BIG_JUMP},
                                                 {HashStringBase<32>("fly"), SLOT_FLY},
                                                 {HashStringBase<32>("landing"), SLOT_LANDING}};
    return names;
}

void CaveBeast::LoadParams(engXmlNode& element) {
    // Like the yak it skips the sheep's parameters.
    LoadAnimalParams(element);
    if (!element.IsValid()) return;
    ReadAttackThreshold(element);
    ParachuteImpl::LoadParams(element);
    // The size must be one past the highest own slot, so a slot added after SLOT_LANDING has to
    // raise it.
    LoadOwnAnimations(element, AnimationNames(), SLOT_LANDING + 1);
}

// --- the path rules ---

bool CaveBeast::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    // With overHigh at 3, a cell with 0, 1 or 2 free cells beneath it passes at once; with 3 the
    // ordinary climb test decides.
    if (FreeCellsBelow(cur, overHigh) < overHigh) return true;
    return CanMoveUp(cand, cur);
}

bool CaveBeast::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    // Once inUse is set, the path may drop any depth, in line with AvoidsFalls answering false.
    return inUse || Animal::CanDropTo(cand, cur);
}

bool CaveBeast::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    return IsWalkableCell(cand.x, cand.y, true, true) || Animal::CanJumpTo(cand, cur);
}

// --- hunting ---

Ref<IEnemyBase> CaveBeast::FindCandidate() {
    if (!IsSent()) return nullptr;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    if (!enemies) return nullptr;
    // Distances are compared squared and the limit is exclusive: with radius 8 a target 8 cells
    // straight away is refused and one at 7 passes.
    const int sight = radius * radius;
    IEnemyBase* best = nullptr;
    int bestDistance = 0;
    for (IEnemyBase* candidate : enemies->byAddress) {
        if (!candidate || candidate == this) continue;
        if (!candidate->IsKindAny({KIND_DWARF, KIND_RIVAL_DWARF, KIND_RIVAL_WORKER})) continue;
        if (!candidate->IsAlive() || candidate->IsOutOfReach() || IsTargetRemembered(candidate)) continue;
        // A beast on the player's side leaves alone both dwarves and whatever else answers the
        // player's side.
        if (playerAllied && (candidate->GetKind() == KIND_DWARF || candidate->GetSide() == SIDE_PLAYER)) continue;
        const vec2<int> at = candidate->GetCell();
        const int distance = CellDistanceSq(at);
        if (distance >= sight) continue;
        // A squared distance of 1 is a directly adjacent cell, which needs no line of sight.
        if (distance != 1 && !GridLineWalk(world, cell, at)) continue;
        // The strict comparison keeps the first of equally near candidates.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void CaveBeast::UpdateCombat(float dt) {
    Yak::UpdateCombat(dt);
    ParachuteImpl::UpdateRemote(dt);
}

// --- the frame ---

void CaveBeast::Update(float dt) {
    if (!IsSent()) {
        Yak::Update(dt);
        return;
    }
    inUse = true;
    ParachuteImpl::Update(dt);
    ChooseTarget(dt);
    StrikeOnAttackEvent();
    // Calls the animal's update directly, so the yak's own frame logic is left out while it hunts.
    Animal::Update(dt);
    if (job == AIAction::None) SetState(AIAction::None);
    // Standing idle it follows no path: a waypoint left from a walk that
    // lost its way does not keep it from going back.
    if (state == AIAction::None && idleTime > 0.5f && chuteState != STATE_LANDING && !cellPair.IsZero())
        GoToCell(cellPair, false);
    // At the target cell it strolls about; stopped elsewhere it is sent back. A zero cellPair
    // means no target area is set.
    if (job == AIAction::Roam && state == AIAction::Stopped) {
        if (cell == cellPair)
            WalkAround(5, 10, false);
        else if (!cellPair.IsZero())
            GoToCell(cellPair, false);
    }
}

// --- the big jump ---

int CaveBeast::ClimbCount(int dir) const {
    if (!path) return 0;
    const int column = rawCell.x;
    int lastRow = rawCell.y;
    int count = 0;
    for (int i = path->index < 0 ? 0 : path->index; i < path->PointCount(); ++i) {
        const PathPoint* p = path->points[static_cast<size_t>(i)].Get();
        if (p->x != column) return (p->x > column ? 1 : -1) == dir ? count : 0;
        if (p->y > lastRow) return 0;
        if (p->y < lastRow) {
            ++count;
            lastRow = p->y;
        }
    }
    return 0;
}

bool CaveBeast::TryBigJump() {
    const int left = ClimbCount(-1);
    // The path leaves its column to one side only, so the right is asked only when the left gave
    // nothing.
    const int right = left == 0 ? ClimbCount(1) : 0;
    if (left + right <= 1) return false;
    const int height_ = right >= left ? right : left;
    if (height_ > 3) return false;
    float up = height_ == 2 ? BIG_JUMP_UP_2 : BIG_JUMP_UP_3;
    const PathPoint* point = path ? path->GetPoint(path->index) : nullptr;
    // Starting in water with a next point that is also deep, the upward speed is cut to two
    // thirds: -300 becomes -200 before the launch scale.
    if (inWater && point && WaterStateAt(point->Cell()) > 2) up *= 2.0f / 3.0f;
    launch = vec2<float>(BIG_JUMP_SIDE, up * LAUNCH_SCALE);
    jumpTimer = 0.2f;
    SwitchState(AIAction::Jump);
    // The sideways launch speed stays positive; the side is carried by jumpDirection.
    jumpDirection = left < 1 ? 1 : -1;
    bigJump = 1;
    const float size = static_cast<float>(CellSize());
    // The corner is the near upper edge of the ledge block. From cell (10, 20), a climb of 2 to
    // the right gives the left edge of column 11 and the top of row 19.
    ledgeX = static_cast<float>(rawCell.x + (left < 1 ? 1 : 0)) * size;
    ledgeY = static_cast<float>(rawCell.y - height_ + 1) * size;
    return true;
}

void CaveBeast::StepMove() {
    // The big jump takes the place of this step when a swimming beast has a ledge to climb.
    if (state == AIAction::Walk && swimming && TryBigJump()) return;
    Yak::StepMove();
}

void CaveBeast::EndBigJump() {
    bigJump = 0;
    onLedge = 0;
    // The climb phase turned falling off; without this the beast would stay unable to fall.
    falls = 1;
}

void CaveBeast::UpdateBigJump() {
    IAnimation* current = AnimationAt(animationIndex);
    if (!current) return;
    if (current->IsFrozen()) {
        EndBigJump();
        return;
    }
    vec2<float> edge;
    GetAnimationPoint(edge, "edge", animationIndex);
    if (!onLedge) {
        // True once the animation's "edge" point is level with the corner or above it. With ledgeY
        // 608 and edge.y -30, a body at 640 is still too low and one at 638 takes hold.
        if (ledgeY >= position.y + edge.y) {
            ToggleAnimation(false);
            onLedge = 1;
            falls = 0;
        }
    }
    if (onLedge) {
        // The body hangs by its "edge" point on the corner while it climbs.
        position.x = ledgeX - edge.x;
        position.y = ledgeY - edge.y;
        PlaceBox();
        const vec2<int> now = CellOfPoint(position);
        // The body is placed directly, so the cell and its change flag are updated here too.
        if (now != cell) cellChanged = 1;
        cell = rawCell = now;
    }
    if (animationIndex == SLOT_BIG_JUMP) {
        if (current->IsFinished()) {
            SetState(AIAction::Walk);
            PlayAnimation(2, true);
            EndBigJump();
        } else if (!onLedge && current->GetEvent() == "jump_end") {
            current->ClearEvent();
            // Held in the jump's pose until the body is up at the ledge.
            ToggleAnimation(true);
        }
    } else if (HasAnimation(SLOT_BIG_JUMP)) {
        PlayAnimation(SLOT_BIG_JUMP, false);
    }
}

void CaveBeast::UpdateMovement() {
    if (state == AIAction::Walk) {
        // Tried before the resets below, which would otherwise wipe the jump it has just set up.
        if (AtTargetPoint() && sensors.waypointAbove && TryBigJump()) return;
        // Walking means no big jump is under way, so whatever an interrupted one left is cleared,
        // including its animation.
        bigJump = 0;
        onLedge = 0;
        falls = 1;
        if (animationIndex == SLOT_BIG_JUMP) SetAnimationIndex(2);
    }
    if (bigJump) UpdateBigJump();
    // A rise that the big jump refused, such as a single cell, goes to the ordinary jump.
    if (state == AIAction::Walk && AtTargetPoint() && sensors.waypointAbove && sensors.canClimbHere)
        StartJump();
    else
        Yak::UpdateMovement();
}

// --- animations and drawing ---

void CaveBeast::OnAnimationEvent(float dt) {
    if (IsSent() && inUse && !grounded && HasAnimation(SLOT_FLY)) {
        if (animationIndex != SLOT_FLY) PlayAnimation(SLOT_FLY, true);
    } else if (inUse && chuteState == STATE_LANDING && HasAnimation(SLOT_LANDING)) {
        if (animationIndex != SLOT_LANDING)
            PlayAnimation(SLOT_LANDING, false);
        else if (AnimationFinished(SLOT_LANDING))
            chuteState = STATE_NONE;
    } else if (animationIndex > SLOT_BIG_JUMP) {
        SetAnimationIndex(2);
    }
    Yak::OnAnimationEvent(dt);
}

void CaveBeast::DrawEffects(const vec2<float>& offset) {
    // The parachute's displacement is added to the offset, so everything the yak draws moves with
    // the hanging body.
    const vec2<float> hang = DrawAt(offset);
    Yak::DrawEffects(vec2<float>(offset.x + hang.x, offset.y + hang.y));
}
