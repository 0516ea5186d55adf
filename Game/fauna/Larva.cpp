/*
 * Runs a creature that sleeps inside a block and, once awake, crawls along floors, walls and
 * ceilings, turning at their corners. Update is the frame: it picks the animation and target,
 * tests for death, digs, crawls, and lets physics move the body last. The side it clings to and
 * its direction (-1 or +1) are the shared state; the rotation, facing, box and neighbouring cells
 * follow from them. Corner turns span several frames, and Crawl holds the body to a stored corner
 * point while their animation plays. Save and Load must keep the same field order.
 */
#include "fauna/Larva.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/CanDigs.h"
#include "data/BlockType.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "data/ValueRange.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/IAnimation.h"
#include "session/GameSaveHeader.h"
#include "session/Sounds.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

void LogLarva(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Larva: " + text));
}

constexpr float kPi = 3.14159265358979f;

// Indexed by side, then by direction (0 for -1, 1 for +1).
constexpr Larva::Turn kOuter[4][2] = {
    {{Larva::RIGHT_WALL, -1}, {Larva::LEFT_WALL, -1}},
    {{Larva::RIGHT_WALL, 1}, {Larva::LEFT_WALL, 1}},
    {{Larva::FLOOR, -1}, {Larva::CEILING, -1}},
    {{Larva::FLOOR, 1}, {Larva::CEILING, 1}},
};
// Used when a block stands ahead. With y growing downwards, a larva on the floor moving left (-1)
// meets a wall on its left and goes on as LEFT_WALL, -1, which is upwards.
constexpr Larva::Turn kInner[4][2] = {
    {{Larva::LEFT_WALL, 1}, {Larva::RIGHT_WALL, 1}},
    {{Larva::LEFT_WALL, -1}, {Larva::RIGHT_WALL, -1}},
    {{Larva::CEILING, 1}, {Larva::FLOOR, 1}},
    {{Larva::CEILING, -1}, {Larva::FLOOR, -1}},
};

// A side outside 0 to 3 reads the FLOOR row, so a lookup stays inside the tables.
int SideIndex(int32_t side) { return side >= 0 && side < 4 ? side : Larva::FLOOR; }
// A direction of 0 counts as -1 here.
int DirectionIndex(int32_t direction) { return direction > 0 ? 1 : 0; }

bool IsZero(const vec2<float>& v) { return v.x == 0.0f && v.y == 0.0f; }

}  // namespace

// Collision, falling and crushing start switched off because a sleeping larva sits inside a solid
// block; Wake switches them on.
Larva::Larva(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    canDigs = Ref<CanDigs>(new CanDigs(this));
    drawLayer = DRAW_LAYER;
    collides = 0;
    falls = 0;
    mayBeCrushed = 0;
}

Larva::~Larva() = default;

// Used when the surface ends. A larva on the floor moving right (+1) goes over the edge and down
// the block's right face, so the block is now on its left: LEFT_WALL, +1.
Larva::Turn Larva::OuterTurn(int32_t from, int32_t dir) { return kOuter[SideIndex(from)][DirectionIndex(dir)]; }
Larva::Turn Larva::InnerTurn(int32_t from, int32_t dir) { return kInner[SideIndex(from)][DirectionIndex(dir)]; }

// Derives everything that depends on the side. The direction must already be the new one, since
// facing is computed from it. A value out of range changes nothing.
void Larva::SetSide(int32_t value) {
    if (value < CEILING || value > RIGHT_WALL) return;
    side = value;
    // A change of side counts as a new cell for TryDig, even if the larva stays in the same one.
    cellChanged = 1;
    const float w = static_cast<float>(baseWidth);
    const float h = static_cast<float>(baseHeight);
    switch (side) {
    case CEILING:
        rotation = 180.0f;
        // The rotation by 180 degrees also mirrors left and right, so moving right on the ceiling
        // needs facing -1.
        facing = direction <= 0 ? 1 : -1;
        break;
    case FLOOR:
        rotation = 0.0f;
        facing = direction > 0 ? 1 : -1;
        break;
    case LEFT_WALL:
        rotation = -90.0f;
        facing = direction > 0 ? 1 : -1;
        break;
    default:
        rotation = 90.0f;
        facing = direction < 1 ? 1 : -1;
        break;
    }
    // On a wall the body stands on end: with a base of 40 by 20, width becomes 20, height 40 and
    // the box 20 by 40. The base sizes themselves stay untouched, so repeated turns don't add up.
    // BOX_THICKNESS applies on the floor and ceiling only.
    if (OnWall()) {
        width = baseHeight;
        height = baseWidth;
        box.SetCentreSize(box.centre, vec2<float>(h, w));
    } else {
        width = baseWidth;
        height = baseHeight;
        box.SetCentreSize(box.centre, vec2<float>(w, h * BOX_THICKNESS));
    }
}

void Larva::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (element.IsValid()) {
        const IntRange tour = RoundRange(ReadParamRange(element, "params/tour_time", FloatRange{60.0f, 300.0f}));
        tourTimeMin = tour.low;
        tourTimeMax = tour.high;
        digInterval = ReadParamFloat(element, "params/dig_interval", 60.0f);
        digDamage = ReadParamFloat(element, "params/dig_damage", 1.0f);
    }
    // Taken even without a valid element, from the box as the base class left it. Fractions are
    // cut off.
    baseWidth = static_cast<int32_t>(box.size.x);
    baseHeight = static_cast<int32_t>(box.size.y);
}

// Shifts the point by half the difference between the upright height and the current one. With a
// base of 40 by 20 this is 0 on the floor and (20 - 40) / 2 = -10 on a wall. A zero point without
// an animation stays zero, so callers can still recognise it as missing.
void Larva::GetAnimationPoint(vec2<float>& out, const std::string& bone, int index, int dir) {
    AI::GetAnimationPoint(out, bone, index, dir);
    if (IsZero(out) && !AnimationAt(index)) return;
    out.y += static_cast<float>(baseHeight - height) / 2.0f;
}

void Larva::OnSignal(const std::string& key) {
    if (asleep && key == "wake") {
        Wake();
        return;
    }
    Monster::OnSignal(key);
}

// A hit knocks the larva off a wall or ceiling: with its side set to FLOOR, the support test in
// Update looks at the cell below. During a turn the side is kept, because the body is being held
// to the corner for that turn.
void Larva::OnDamage(IEnemyBase* attacker, float amount, int damageKind) {
    if (asleep) Wake();
    if (!IsTurning()) SetSide(FLOOR);
    // Calls Creature directly and so passes over any handling in Monster.
    Creature::OnDamage(attacker, amount, damageKind);
}

void Larva::ReturnToIdle() {
    SetState(AIAction::Attack);
    SetJob(AIAction::Attack);
}

void Larva::AttackStep() {
    if (state == AIAction::Fall) return;
    Monster::AttackStep();
}

// Clears the flag first, so a second call returns at once. The block around the larva must go
// before collision and crushing are enabled, or Update would find it in a blocked cell and kill
// it. It then drops in state None and starts to walk when landed.
void Larva::Wake() {
    if (!asleep) return;
    asleep = 0;
    if (world && world->IsInGrid(cell.x, cell.y)) world->DestroyBlock(cell.x, cell.y, -1, 0, 0, false, true);
    digTimer = digInterval;
    mayBeCrushed = 1;
    collides = 1;
    falls = 1;
    SetState(AIAction::None);
}

// --- cells ---

vec2<int> Larva::AheadCell() const {
    return OnWall() ? vec2<int>(cell.x, cell.y + direction) : vec2<int>(cell.x + direction, cell.y);
}

vec2<int> Larva::SupportCell() const {
    switch (side) {
    case CEILING: return {cell.x, cell.y - 1};
    case LEFT_WALL: return {cell.x - 1, cell.y};
    case RIGHT_WALL: return {cell.x + 1, cell.y};
    default: return {cell.x, cell.y + 1};
    }
}

// The grid corner where the supporting face meets the leading edge of the cell. For cell (3, 5)
// with size 32, on the floor and moving right, this is (4 * 32, 6 * 32) = (128, 192).
vec2<float> Larva::CornerPoint() const {
    const float size = static_cast<float>(CellSize());
    int x = 0, y = 0;
    if (!OnWall()) {
        x = direction >= 0 ? cell.x + 1 : cell.x;
        y = side == FLOOR ? cell.y + 1 : cell.y;
    } else {
        x = side == RIGHT_WALL ? cell.x + 1 : cell.x;
        y = direction >= 0 ? cell.y + 1 : cell.y;
    }
    return {static_cast<float>(x) * size, static_cast<float>(y) * size};
}

// Passes the larva's own cell as the one it comes from. Without a world nothing is blocked.
bool Larva::Blocked(const vec2<int>& at) {
    return world && world->IsBlocked(at.x, at.y, true, false, cell);
}

// A turn counts as support, since the body swings around the corner and its cell may have no block
// on the expected side.
bool Larva::HasSupport() { return Blocked(SupportCell()) || IsTurning(); }

// Only a blocked cell with a known block type qualifies. The brick and stone properties rule it
// out even when they come from a parent type.
bool Larva::Diggable(const vec2<int>& at) {
    if (!world || !Blocked(at)) return false;
    const BlockType* type = world->GetBlockTypeAt(at.x, at.y);
    if (!type) return false;
    if (type->HasAnyPropertyOrParent({PROPERTY_BRICKEN, PROPERTY_STONY, PROPERTY_STONE})) return false;
    return world->GetCellActionCode(at, 3) != 0;
}

// Looks for a living dwarf in the same column, level with the larva or lower, with an open line
// between them, and asks for a fall. Collision is off during a turn, so no turn is cut short. Step
// 5 of the same frame still clears the request if landed is set.
void Larva::CheckDwarfBelow() {
    if (side == FLOOR || !collides || !world) return;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return;
    for (const Ref<Worker>& worker : board->workers) {
        AI* dwarf = worker.Get();
        if (!dwarf || !dwarf->active || dwarf->IsDeadOrDying()) continue;
        if (dwarf->cell.x != cell.x || dwarf->cell.y < cell.y) continue;
        if (!GridLineWalk(world, dwarf->cell, cell)) continue;
        falls = 1;
        return;
    }
}

// Takes the first match in the board's order, not the nearest. The reach is one cell size on each
// axis separately: with size 32, offsets of 32 and 32 are within it, 33 and 0 are not. The line
// and diagonal tests then keep it from reaching through blocks.
Ref<IEnemyBase> Larva::FindCandidate() {
    if (IsTurning()) return nullptr;
    AIManager* board = AIManager::PeekInstance();
    if (!board || !world) return nullptr;
    const float size = static_cast<float>(CellSize());
    for (const Ref<Worker>& worker : board->workers) {
        Worker* dwarf = worker.Get();
        if (!dwarf || dwarf->IsInactive() || dwarf->IsUnavailable()) continue;
        if (std::fabs(dwarf->position.x - position.x) > size || std::fabs(dwarf->position.y - position.y) > size)
            continue;
        if (!GridLineWalk(world, cell, dwarf->cell) || !IsDiagonalOpen(cell, dwarf->cell)) continue;
        return Ref<IEnemyBase>(dwarf);
    }
    return nullptr;
}

// --- the frame ---

void Larva::UpdateAsleep(float dt) {
    // The block it sleeps in has gone, or the cell is outside the grid, so there is nothing left
    // to sleep in.
    if (!world || !world->IsInGrid(cell.x, cell.y) || world->CellAt(cell.x, cell.y)->fg < 0) {
        Wake();
        return;
    }
    // Out of view and with no worker around, a sleeper costs no further work this frame.
    if (!IsInView(0.55f, false) && !IsNearWorker(5)) return;
    positionBeforeStep = position;
    const vec2<float> centre = CellCentre(cell);
    position = vec2<float>(centre.x, centre.y - box.size.y / 2.0f);
    PlaceBox();
    OnAnimationEvent(dt);
    if (IsNearWorker(3)) Wake();
}

void Larva::Update(float dt) {
    if (!active) return;
    if (asleep) {
        UpdateAsleep(dt);
        return;
    }
    // A long frame is cut to 0.1 s, so one of 0.5 s moves the larva no further than one of 0.1 s.
    if (dt > 0.1f) dt = 0.1f;
    // 1. Value animations, affects and the life timer.
    UpdateAnimations(dt);
    AffecterContainer::Update(dt);
    // Exactly -1 means an unlimited life; such a value is not counted down.
    if (lifeTime != -1.0f) {
        lifeTime -= dt;
        if (lifeTime <= 0.0f) Die();
    }
    // 2. Timed actions and the end of a death.
    UpdateTimedAction(dt);
    // The animation step sets deathDone, so the final removal comes on a later frame than the end
    // of the death animation.
    if (state == AIAction::Dead && deathDone) {
        AI::Die();
        return;
    }
    // 3.
    OnProjectileHit();
    OnAnimationEvent(dt);
    CheckDwarfBelow();
    ChooseTarget(dt);
    // 4.
    if (state == AIAction::Dead) {
        falls = 1;
        return;
    }
    // None becomes Walk again in step 10 of this frame if the larva is landed.
    if (state == AIAction::Arrive) SetState(AIAction::None);
    // 5.
    if (state == AIAction::None || state == AIAction::Attack)
        falls = 1;
    else if (landed)
        falls = 0;
    // 6. Crushed by a block, or out of the grid (any side, not only below).
    if (world) {
        // While a turn is held at a corner the centre may lie in a blocked cell; Crawl clears
        // collides for that time, which keeps this test from killing the larva.
        if (collides && mayBeCrushed && world->IsBlocked(cell.x, cell.y, true, false, vec2<int>())) {
            Die();
            return;
        }
        if (!world->IsInGrid(cell.x, cell.y)) {
            Die();
            return;
        }
    }
    // 7, 8.
    if (state == AIAction::Walk) TryDig(dt);
    if (state == AIAction::Dig) UpdateDig();
    // 9.
    if (state == AIAction::Attack && target) {
        if (IAnimation* animation = AnimationAt(animationIndex))
            if (animation->GetEvent() == "attack") {
                // Clearing the event makes each stroke of the animation strike once.
                animation->ClearEvent();
                AttackBuilding();
            }
    }
    // 10.
    lastRouteCell = cell;
    if (landed && state == AIAction::None) SetState(AIAction::Walk);
    // 11. Landing on a dwarf.
    if (state == AIAction::Fall)
        if (AIManager* board = AIManager::PeekInstance())
            if (Worker* dwarf = board->FindWorkerAt(cell))
                if (target.Get() != static_cast<IEnemyBase*>(dwarf)) {
                    SetJob(AIAction::Attack);
                    target = Ref<IEnemyBase>(dwarf);
                    dwarf->OnDamage(this, attack, 0);
                }
    // 12.
    const vec2<int> now = CellOfPoint(position);
    cellChanged = now != cell ? 1 : 0;
    cell = rawCell = now;
    // 13.
    if (state == AIAction::Walk) Crawl(dt);
    // 14. Letting go.
    if (!falls && !HasSupport()) {
        SetJob(AIAction::None);
        falls = 1;
        SetState(AIAction::None);
        if (side != FLOOR) SetSide(FLOOR);
    }
    if (state == AIAction::Fall) {
        if (side != FLOOR) SetSide(FLOOR);
        collides = 1;
    }
    // 15.
    UpdatePhysics(dt);
    EnergyUI::Update(dt, health);
    if (health <= 0.0f) Die();
}

// The timer may run on below zero: the attempt waits for the next change of cell outside a turn.
// It restarts even if neither cell can be dug, so a failed attempt also costs a full interval. The
// cell ahead is preferred to the supporting one.
void Larva::TryDig(float dt) {
    digTimer -= dt;
    if (digTimer > 0.0f || !collides || !cellChanged) return;
    digTimer = digInterval;
    for (const vec2<int>& at : {AheadCell(), SupportCell()}) {
        if (!Diggable(at)) continue;
        velocity = vec2<float>();
        canDigs->StartDig(at);
        SetState(AIAction::Dig);
        return;
    }
}

void Larva::UpdateDig() {
    canDigs->DigStep();
    // The dig step may itself have ended the dig.
    if (state != AIAction::Dig) return;
    IAnimation* animation = AnimationAt(animationIndex);
    if (!animation || animation->GetEvent() != "attack") return;
    animation->ClearEvent();
    // The monster's dig stroke: the block's sound and the quake at the cell.
    AttackBuilding();
    // Each "attack" event deals digDamage once; a true result ends the dig, and the larva walks on
    // when landed.
    if (canDigs->Update(digDamage)) SetState(AIAction::None);
}

// --- crawling ---

vec2<float> Larva::RotatedPoint(const char* bone, int index) {
    vec2<float> p;
    GetAnimationPoint(p, bone, index, facing);
    const float r = -rotation * kPi / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Puts the "edge2" point of the move animation on the stored corner, so the body doesn't jump when
// the turn's animation gives way to crawling. The new side must be applied first, since rotation
// and facing enter the point. A zero point leaves the position alone.
void Larva::PlaceByEdge2() {
    const vec2<float> p = RotatedPoint("edge2", ANIM_MOVE);
    if (!IsZero(p)) position = cornerPoint - p;
}

bool Larva::TurnDone() const {
    // A turn without its animation ends at once.
    IAnimation* animation = AnimationAt(animationIndex);
    return !animation || animation->IsFinished();
}

void Larva::ApplyTurn(const Turn& turn) {
    // The order matters: SetSide computes facing from the direction.
    direction = turn.direction;
    SetSide(turn.side);
}

void Larva::Crawl(float dt) {
    // 1. Tours and pauses.
    if (!IsTurning()) {
        tourTimer -= dt;
        if (tourTimer <= 0.0f) {
            // Turning back on the same surface only mirrors the body, so facing is flipped without
            // going through SetSide.
            direction = -direction;
            facing = static_cast<int8_t>(-facing);
            tourTimer = static_cast<float>(RandomRange(tourTimeMin, tourTimeMax));
        }
        pauseTimer -= dt;
        if (pauseTimer <= 0.0f) {
            pauseTimer = 1.0f;
            // Drawn once per second of crawling, so about one draw in ten starts a pause, after
            // which the state returns to Walk.
            if (RandomRange(0, 9) == 5) {
                velocity = vec2<float>();
                StartTimedAction(1.0f + 2.0f * RandomUnit(), AIAction::None, AIAction::Walk, false);
                return;
            }
        }
    }
    // 2. Without an animation that advances there is no edge point to
    // follow: the stuck counters stand in for it.
    IAnimation* current = AnimationAt(animationIndex);
    const bool frozen = !current || current->IsFrozen();
    if (!frozen) {
        edgeOffset = RotatedPoint("edge", animationIndex);
        const vec2<float> edge = position + edgeOffset;
        const bool alongX = !OnWall();
        // Compares the leading edge with the corner along the axis of travel. With a corner at x =
        // 128 and direction +1, an edge at 128 has reached an inner corner, but an outer one,
        // tested strictly, only beyond 128.
        auto reached = [&](const vec2<float>& corner, bool strictly) {
            const float at = alongX ? edge.x : edge.y;
            const float mark = alongX ? corner.x : corner.y;
            if (direction > 0) return strictly ? at > mark : at >= mark;
            return strictly ? at < mark : at <= mark;
        };
        if (animationIndex == ANIM_MOVE) {
            const vec2<int> ahead = AheadCell();
            if (Blocked(ahead)) {
                // 3. A wall ahead: the inner corner.
                cornerPoint = CornerPoint();
                // The side stays the old one while the climb plays; step 7 applies the turn at its
                // end. An outer turn does the reverse and applies it at the start.
                if (reached(cornerPoint, false) && animationIndex != ANIM_CLIMB) PlayAnimation(ANIM_CLIMB, false);
            } else {
                // 4. The surface ends: the outer corner.
                vec2<int> diagonal;
                // The cell that would support the next step. From (3, 5) on the floor moving right
                // it is (4, 6); if that is open too, the surface ends here.
                switch (side) {
                case LEFT_WALL: diagonal = {cell.x - 1, cell.y + direction}; break;
                case RIGHT_WALL: diagonal = {cell.x + 1, cell.y + direction}; break;
                case FLOOR: diagonal = {cell.x + direction, cell.y + 1}; break;
                default: diagonal = {cell.x + direction, cell.y - 1}; break;
                }
                if (!Blocked(diagonal)) {
                    // Must be taken before ApplyTurn, which changes the side and direction it
                    // depends on. From cell (3, 5) on the floor moving right it is grid corner (4,
                    // 6); after the turn to LEFT_WALL, +1 the same call would give (3, 6).
                    const vec2<float> corner = CornerPoint();
                    if (reached(corner, true)) {
                        cornerPoint = corner;
                        ApplyTurn(OuterTurn(side, direction));
                        turningOuterCorner = 1;
                        if (animationIndex != ANIM_CLIMB_DOWN) PlayAnimation(ANIM_CLIMB_DOWN, false);
                        // The animation, rotation and facing have all changed, so the offset from
                        // before the turn would misplace the body in step 5.
                        edgeOffset = RotatedPoint("edge", animationIndex);
                    }
                }
            }
        }
        // 5. Held at the corner while turning.
        if (IsTurning()) {
            collides = 0;
            if (!IsZero(edgeOffset)) position = cornerPoint - edgeOffset;
        } else {
            collides = 1;
        }
    }
    // 6. The end of an outer turn.
    if (turningOuterCorner && IsTurning() && TurnDone()) {
        PlaceByEdge2();
        turningOuterCorner = 0;
        PlayAnimation(ANIM_MOVE, true);
    }
    // 7. The inner turn.
    const int32_t stuck = OnWall() ? climbStuck : walkStuck;
    // An inner turn ends with its animation. Without a moving animation, more than 2 on the stuck
    // counter for the current kind of surface is taken as a wall ahead, and the turn happens at
    // once.
    if (!turningOuterCorner && ((frozen && stuck > 2) || (IsTurning() && TurnDone()))) {
        walkStuck = climbStuck = 0;
        ApplyTurn(InnerTurn(side, direction));
        if (animationIndex != ANIM_MOVE) {
            PlayAnimation(ANIM_MOVE, true);
            if (!frozen) PlaceByEdge2();
        }
    }
    // 8.
    cell = rawCell = CellOfPoint(position);
    // Needed for the frozen case, where step 5 is skipped and would not restore it.
    if (!IsTurning()) collides = 1;
    velocity = vec2<float>();
    // No speed during a turn, where the corner alone sets the position. Otherwise the speed runs
    // along the surface: climbSpeed 20 with direction -1 gives -20, which is upwards on a wall and
    // left on the floor or ceiling.
    if (collides) {
        const float speed = static_cast<float>(direction * climbSpeed);
        if (OnWall())
            velocity.y = speed;
        else
            velocity.x = speed;
    }
}

// --- animations ---

void Larva::OnAnimationEvent(float dt) {
    (void)dt;
    previousAnimationIndex = animationIndex;
    // It has no landing animations: the physics' landing marks would hold
    // it still for good.
    landing = 0;
    hardLanding = 0;
    // Starts an animation only on a change; calling this every frame would otherwise restart it
    // every frame.
    auto choose = [this](int index, bool loop) {
        if (animationIndex != index) PlayAnimation(index, loop);
    };
    if (asleep) {
        choose(ANIM_IDLE2, true);
    } else {
        switch (state) {
        case AIAction::Dig:
            if (animationIndex != ANIM_ACTION && animationIndex != ANIM_ACTION_DOWN) choose(ANIM_ACTION, true);
            break;
        case AIAction::Walk:
        case AIAction::AlignToCell:
        case AIAction::StepLeft:
        case AIAction::StepRight:
            // The corner animations belong to Crawl, which waits for their end, so they must not
            // be replaced here.
            if (!IsTurning())
                choose(job == AIAction::Escape && HasAnimation(ANIM_ESCAPE) ? ANIM_ESCAPE : ANIM_MOVE, true);
            break;
        case AIAction::Dead:
            // "dies" to its end, then "dies_end" once; either may be absent.
            if (animationIndex == ANIM_DIES_END) {
                if (!HasAnimation(ANIM_DIES_END) || AnimationFinished(ANIM_DIES_END)) deathDone = true;
            } else if (HasAnimation(ANIM_DIES) && !(animationIndex == ANIM_DIES && AnimationFinished(ANIM_DIES))) {
                choose(ANIM_DIES, false);
            } else if (HasAnimation(ANIM_DIES_END)) {
                choose(ANIM_DIES_END, false);
            } else {
                deathDone = true;
            }
            break;
        case AIAction::Attack:
            choose(ANIM_ACTION, true);
            break;
        case AIAction::TimedAction:
            // The choice is made once, on entering the pause, and then kept. If neither animation
            // exists, ANIM_STOP is asked for anyway.
            if (animationIndex != ANIM_IDLE && animationIndex != ANIM_STOP) {
                int present[2];
                int count = 0;
                for (int index : {ANIM_IDLE, ANIM_STOP})
                    if (HasAnimation(index)) present[count++] = index;
                choose(count ? present[RandomRange(0, count - 1)] : ANIM_STOP, true);
            }
            break;
        default:
            choose(ANIM_STOP, true);
            break;
        }
    }
    RefreshAnimations();
}

// --- the record ---

void Larva::Save(engFile& stream) {
    WriteInt32(stream, side);
    WriteInt32(stream, direction);
    WriteFloat(stream, tourTimer);
    stream.Write(reserved.data(), static_cast<unsigned>(reserved.size()));
    WriteInt32(stream, baseWidth);
    WriteInt32(stream, baseHeight);
    WriteFloat(stream, reservedFloat);
    WriteUInt8(stream, asleep);
    box.Save(stream);
    // The marker tells Load that this layout is in use, and stands directly before the creature
    // record.
    if (stream.IsValid()) WriteInt32(stream, RECORD_MARKER);
    Monster::Save(stream);
}

bool Larva::Load(engFile& stream) {
    // The plain fields go into locals first, so a short record leaves them unchanged in the larva.
    // The box and the digging state are loaded in place.
    int32_t storedSide = 0, storedDirection = 0, storedWidth = 0, storedHeight = 0;
    float storedTour = 0.0f, storedFloat = 0.0f;
    std::array<uint8_t, 8> storedReserved{};
    uint8_t storedAsleep = 0;
    unsigned got = 0;
    if (!ReadInt32(stream, &storedSide) || !ReadInt32(stream, &storedDirection) || !ReadFloat(stream, &storedTour) ||
        stream.Read(storedReserved.data(), static_cast<unsigned>(storedReserved.size()), &got) !=
            storedReserved.size() ||
        !ReadInt32(stream, &storedWidth) || !ReadInt32(stream, &storedHeight) || !ReadFloat(stream, &storedFloat) ||
        !ReadUInt8(stream, &storedAsleep)) {
        LogLarva("short record");
        return false;
    }
    if (!box.Load(stream)) {
        LogLarva("short collision box");
        return false;
    }
    // Save writes no digging state; it is read only for the span of versions whose records hold
    // one.
    if (SaveVersion >= DIGS_FIRST_VERSION && SaveVersion <= DIGS_LAST_VERSION && !canDigs->Load(stream)) {
        LogLarva("short digging state");
        return false;
    }
    // Records of earlier builds go on with the creature record here; its
    // first byte is a flag, 0 or 1, never the marker's first byte 0xFF.
    if (stream.IsValid()) {
        const int at = stream.Tell();
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker)) {
            LogLarva("short record after the collision box");
            return false;
        }
        // The four bytes read belong to the creature record, so the stream goes back to where they
        // began.
        if (marker != RECORD_MARKER && stream.Seek(at, engFile::SEEK_FROM_START) < 0) {
            LogLarva("cannot step back over a record without its marker");
            return false;
        }
    }
    side = storedSide;
    direction = storedDirection;
    tourTimer = storedTour;
    reserved = storedReserved;
    // A stored size of 0 keeps the one already set.
    if (storedWidth != 0) baseWidth = storedWidth;
    if (storedHeight != 0) baseHeight = storedHeight;
    reservedFloat = storedFloat;
    asleep = storedAsleep;
    if (!Monster::Load(stream)) return false;
    // Larvae loaded together would crawl in step.
    if (state == AIAction::Walk) StartTimedAction(RandomUnit(), job, AIAction::Walk, false);
    return true;
}
