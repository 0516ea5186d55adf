/*
 * Flies the octopus through the sky along planned paths, plans its nests and grazing trips, and
 * creates new ones. Think adds tasks only when the queue is empty; Update runs them and turns the
 * current path into a velocity toward one waypoint at a time, which UpdateTargetPoint moves on as
 * the body reaches path cells. The nest field links the parts: TryBuildNest works while it is 0,
 * the message sent at the end of that flight fills it, and GetNestCell clears it when the nest
 * can't be found. Spawn is static and shares only the spawner's countdown and width setting.
 */
#include "monsters/Octopus.h"

#include <algorithm>
#include <cmath>

#include "creatures/AI_Tasks.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "fauna/FlyPaths.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/media/IAnimation.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "world/GridAlgorithms.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

constexpr int GOTO_FLAGS = 1;

// Every live target of the nest kind.
std::vector<IEnemyBase*> CollectNestTargets() {
    // Stays empty without an EnemyManager, so callers then see a world without nests. The pointers
    // hold no reference; use them at once and don't keep them.
    std::vector<IEnemyBase*> nests;
    if (EnemyManager* enemies = EnemyManager::PeekInstance()) enemies->CollectNests(nests);
    return nests;
}

}  // namespace

Octopus::Octopus(const HashStringBase<32>& typeName, const vec2<int>& at) : Animal(typeName, at, KIND) {
    // The task queue drives it, not the creature's own path jobs.
    roams = 0;
    falls = 0;
}

Octopus::~Octopus() = default;

// Rows count downward, so a smaller y is higher: with horizonRow 100 the sky is row 90 and above.
// Without a world no row is sky, which makes the move tests below refuse everything.
bool Octopus::IsSkyRow(int y) const { return world && y <= world->horizonRow - 10; }

// --- the cell tests ---

bool Octopus::IsWalkableCell(int x, int y, bool standFlag, bool diagonalBelow) {
    (void)x;
    (void)y;
    (void)standFlag;
    (void)diagonalBelow;
    // A flyer needs no ground under it, so any cell will do here; solid cells are kept out by
    // CanEnterCell and the row limit by the move tests.
    return true;
}

// A flyer never enters solid cells: without the block test it would fly
// through the ground between two sky cells.
bool Octopus::CanEnterCell(int x, int y, const vec2<int>& from) { return y > 1 && !IsCellBlocked(x, y, true, from); }

bool Octopus::CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cur;
    return IsSkyRow(cand.y);
}

bool Octopus::CanDropTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cur;
    return IsSkyRow(cand.y);
}

bool Octopus::CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) {
    (void)cur;
    return IsSkyRow(cand.y);
}

bool Octopus::CanGoUp(const vec2<int>& cand, const vec2<int>& cur) {
    // Both cells beside a diagonal step must be free, or the body would cut through a corner. From
    // (4, 10) to (5, 9) these are (5, 10) and (4, 9).
    return IsSkyRow(cand.y) && !IsCellBlocked(cand.x, cur.y, true, cur) && !IsCellBlocked(cur.x, cand.y, true, cur);
}

bool Octopus::CanGoDown(const vec2<int>& cand, const vec2<int>& cur) { return CanGoUp(cand, cur); }

// --- the frame ---

void Octopus::Update(float dt) {
    // Cleared on each frame before the tasks and the base run, so neither gravity nor a leftover
    // step timer pulls the flyer off its path.
    falls = 0;
    fallTarget = 0;
    moveTimer1 = moveTimer2 = 0.0f;
    AI_TaskManagerV2::Update(dt);
    Animal::Update(dt);
    ChooseTarget(dt);
    if (state == AIAction::Attack && target) {
        if (IAnimation* animation = AnimationAt(animationIndex))
            if (animation->GetEvent() == "attack") {
                // Cleared before the blow, so one "attack" event of the animation deals damage
                // once and not on each frame it stays set.
                animation->ClearEvent();
                target->OnDamage(this, attack, 0);
            }
    }
    // A new flight starts from its own path, not from the last one's waypoint.
    if (state == AIAction::WaitForPath) nextWaypoint = vec2<int>(-1, -1);
    if (state != AIAction::Walk && state != AIAction::Climb) return;
    // Runs before the waypoint is read, so a cell reached in this frame already steers toward the
    // next one.
    UpdateTargetPoint();
    vec2<int> waypoint = nextWaypoint;
    if (waypoint == vec2<int>(-1, -1) && path)
        if (const PathPoint* point = path->GetPoint(path->index)) waypoint = nextWaypoint = point->Cell();
    if (waypoint == vec2<int>(-1, -1)) return;
    const float size = static_cast<float>(CellSize());
    const vec2<float> centre(static_cast<float>(waypoint.x) * size + size * 0.5f,
                             static_cast<float>(waypoint.y) * size + size * 0.5f);
    const vec2<float> d(centre.x - position.x, centre.y - position.y);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    // The squared distance is cut to an integer, so about 5 units from the centre counts as
    // reached. The dt test guards the division below.
    if (static_cast<int>(d.x * d.x + d.y * d.y) > 25 && dt > 0.0f) {
        // Caps the speed so that one frame can't overshoot the centre: with walkSpeed 100, dt 0.1
        // and 6 units to go, min(10, 6) / 0.1 gives 60 instead of 100.
        const float step = std::min(static_cast<float>(walkSpeed) * dt, distance) / dt;
        velocity = vec2<float>(d.x / distance * step, d.y / distance * step);
        return;
    }
    // Reaching a waypoint in the middle of the path changes nothing here: the velocity stays and
    // UpdateTargetPoint picks the next point. Only the goal or the last point stops the flight.
    const bool atGoal = path && (path->goal == waypoint || path->index >= path->PointCount() - 1);
    if (atGoal) {
        velocity = vec2<float>();
        SetState(AIAction::Arrive);
    }
}

void Octopus::UpdateTargetPoint() {
    if (!path || path->PointCount() == 0) return;
    // The box must match the current position before path centres are tested against it.
    PlaceBox();
    const float size = static_cast<float>(CellSize());
    int found = -1;
    for (int i = 0; i < path->PointCount(); ++i) {
        const PathPoint* p = path->points[static_cast<size_t>(i)].Get();
        const float cx = static_cast<float>(p->x) * size + size * 0.5f;
        const float cy = static_cast<float>(p->y) * size + size * 0.5f;
        if (cx >= box.min.x && cx <= box.max.x && cy >= box.min.y && cy <= box.max.y) {
            found = i;
            break;
        }
    }
    // Between two cell centres no point lies in the box; index and waypoint then stay as they are.
    if (found < 0) return;
    // There is no point after the last one, so the waypoint is left alone and Update steers on to
    // its centre.
    if (found == path->PointCount() - 1) {
        path->index = found;
        return;
    }
    // The visit is counted on the point the index still names, so this has to come before the
    // index moves. Standing on point 2 of 6 then makes point 3 the next target.
    if (PathPoint* now = path->GetPoint(path->index)) ++now->visits;
    path->index = found + 1;
    lastRouteCell = cell;
    RefreshWaypoints();
    nextWaypoint = currentPoint ? currentPoint->Cell() : vec2<int>(-1, -1);
}

// --- planning ---

void Octopus::Think() {
    // A plan is several tasks long; adding more while any is left would mix two plans.
    if (!queue.empty()) return;
    if (state == AIAction::Escape || state == AIAction::Attack || state == AIAction::EscapeFromCell) return;
    if (TryBuildNest()) return;
    if (nest != 0 && !captive) {
        const vec2<int> home = GetNestCell();
        // The grazing trip starts only from the nest's own cell: out to a tree, two wandering
        // flights, then home again. Anywhere else, or without a tree cell, the free flight at the
        // end is queued.
        if (!home.IsZero() && cell == home) {
            const vec2<int> pasture = FindPastureCell(home);
            if (!pasture.IsZero()) {
                AddTask(new AI_TaskGoto(this, new FlyPath(this, path.Get()), pasture, AIAction::Roam, GOTO_FLAGS));
                for (int i = 0; i < 2; ++i)
                    AddTask(new AI_TaskGoto(this, new PathOctopusPasture(this, path.Get()), vec2<int>(), AIAction::Roam,
                                            GOTO_FLAGS));
                AddTask(new AI_TaskGoto(this, new FlyPath(this, path.Get()), home, AIAction::Roam, GOTO_FLAGS));
                return;
            }
        }
    }
    AddTask(new AI_TaskGoto(this, new PathFlyFree(this, path.Get(), 0, 6, 8, 0, 0), vec2<int>(), AIAction::Roam,
                            GOTO_FLAGS));
}

bool Octopus::TryBuildNest() {
    if (nest != 0) return false;
    // True tells Think that this frame is taken, so no other flight is queued while the body lines
    // up with its cell.
    if (state == AIAction::AlignToCell || state == AIAction::StepLeft || state == AIAction::StepRight) return true;
    if (!world) return false;
    const std::vector<IEnemyBase*> nests = CollectNestTargets();
    std::vector<vec2<int>> candidates;
    int row = -1;
    bool done = false;
    for (int dy = -5; dy <= 5 && !done; ++dy) {
        for (int dx = -5; dx <= 5; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const vec2<int> at(cell.x + dx, cell.y + dy);
            if (at.y <= 4 || at.y > world->horizonRow - 10) continue;
            const WorldCell* c = world->CellAt(at.x, at.y);
            if (c && c->fg >= 0) continue;
            if (!CanPlaceNest(at.x, at.y)) continue;
            // The first row, from the top, with a buildable cell is the only one used; a buildable
            // cell in a lower row ends the scan. The row is fixed before the spacing test, so if
            // other nests are too close to all of it, no place is found this time.
            if (row < 0) row = at.y;
            if (at.y != row) {
                done = true;
                break;
            }
            bool near = false;
            // Compares squared cells: a nest 6 columns and 8 rows away gives 100 and is far
            // enough, 6 and 7 gives 85 and is too near.
            for (IEnemyBase* other : nests) near = near || (other->GetCell() - at).LengthSquared() < NEST_SPACING_SQ;
            if (!near) candidates.push_back(at);
        }
    }
    if (candidates.empty()) return false;
    const vec2<int> place = candidates[static_cast<size_t>(RandomRange(0, static_cast<int>(candidates.size()) - 1))];
    FlyPath* way = new FlyPath(this, path.Get());
    AddTask(new AI_TaskGoto(this, way, place, AIAction::Roam, GOTO_FLAGS));
    // Queued behind the flight, so the message goes out only if the octopus really stands on the
    // chosen place by then.
    AddTask(new AI_TaskSendMessageAtPos(this, place, "create_nest"));
    AddTask(new AI_TaskIdle((RandomUnit() + 1.0f) * 2.0f, this));
    return true;
}

bool Octopus::CanPlaceNest(int x, int y) {
    if (!world) return false;
    if (world->CellHasAnyProperty(x, y, false,
                                  {PROPERTY_LADDER, PROPERTY_STAGING, PROPERTY_PREDATOR_PLANT, PROPERTY_CREEP_PLANT}))
        return false;
    if (world->FindEntityAtCell(vec2<int>(x, y))) return false;
    const WorldCell* c = world->CellAt(x, y);
    // A negative fg means no block in the cell. Outside the grid CellAt gives null, and the block
    // test below decides alone.
    if (c && c->fg >= 0) return false;
    return world->IsBlocked(x, y + 1, false, false, vec2<int>(x, y));
}

vec2<int> Octopus::GetNestCell() {
    if (nest == 0) return vec2<int>();
    if (EnemyManager* enemies = EnemyManager::PeekInstance())
        if (IEnemyBase* found = enemies->FindTarget(static_cast<uint32_t>(nest))) return found->GetCell();
    // The lookup also changes state: an id that isn't found is dropped, which lets TryBuildNest
    // start over. Don't ask before the nest is registered with the EnemyManager, or a valid id is
    // lost.
    nest = 0;
    return vec2<int>();
}

vec2<int> Octopus::FindPastureCell(const vec2<int>& nestCell) {
    if (!world) return vec2<int>();
    std::vector<vec2<int>> found;
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            // The nest's own cell is no pasture, and the zero cell stays free to mean "none" for
            // the caller.
            if (dx == 0 && dy == 0) continue;
            const vec2<int> at(nestCell.x + dx, nestCell.y + dy);
            if (at.y <= 4) continue;
            if (!world->CellHasAnyProperty(at.x, at.y, true, {PROPERTY_TREE})) continue;
            if (world->IsBlocked(at.x, at.y, false, false, at)) continue;
            if (!world->IsBlocked(at.x, at.y + 1, false, false, at)) continue;
            found.push_back(at);
        }
    if (found.empty()) return vec2<int>();
    return found[static_cast<size_t>(RandomRange(0, static_cast<int>(found.size()) - 1))];
}

Ref<IEnemyBase> Octopus::FindTarget() {
    if (captive || state == AIAction::TimedAction) return nullptr;
    AIManager* board = AIManager::PeekInstance();
    if (!board) return nullptr;
    // Squared once, to compare with squared cell distances: a radius of 5 gives 25, so a dwarf 3
    // columns and 4 rows away is just within reach.
    const int reach = radius * radius;
    const vec2<int> home = GetNestCell();
    Ref<IEnemyBase> best;
    int bestDistance = 10000;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf || dwarf->IsInactive() || dwarf->IsOutOfReach()) continue;
        const vec2<int> at = dwarf->GetCell();
        // A dwarf near the nest is taken at once, ahead of nearer ones and without the line of
        // sight or memory tests below. With no nest, home is zero and this is skipped.
        if (!home.IsZero() && (at - home).LengthSquared() <= reach) return dwarf.Get();
        const int distance = CellDistanceSq(at);
        if (distance > reach) continue;
        // A direct neighbour needs no line test; farther dwarves must be in a clear line.
        if (distance != 1 && !GridLineWalk(world, at, cell)) continue;
        if (IsTargetRemembered(dwarf.Get())) continue;
        if (distance < bestDistance) {
            best = dwarf.Get();
            bestDistance = distance;
        }
    }
    return best;
}

void Octopus::HandleMessage(const std::string& key, const EntityMessage& value) {
    (void)value;
    if (key != "create_nest" || !world) return;
    const Item* type = world->FindItemWithProperty(PROPERTY_OCTOPUS_NEST);
    // If nothing was created nest stays 0, so a later Think can plan another place.
    if (ItemEntity* made = world->CreateEntity(type, cell)) nest = static_cast<int32_t>(made->id);
}

// --- the record ---

void Octopus::Save(engFile& stream) {
    // Written ahead of the base's data; Load reads in the same order, so both must change
    // together.
    WriteInt32(stream, nest);
    Animal::Save(stream);
}

bool Octopus::Load(engFile& stream) {
    int32_t identifier = 0;
    if (!ReadInt32(stream, &identifier)) return false;
    if (!Animal::Load(stream)) return false;
    // Set only after the base has loaded, so a failed load leaves the old nest id in place.
    nest = identifier;
    return true;
}

// --- the spawn step ---

void Octopus::SpawnRows(int horizonRow, int& low, int& high) {
    // Sorted because a high horizon swaps the two: horizonRow 100 gives 5 to 90, while 12 gives 2
    // to 5.
    low = std::min(5, horizonRow - 10);
    high = std::max(5, horizonRow - 10);
}

void Octopus::Spawn() {
    // Reset before any test, so a step that creates nothing also waits the full interval.
    CreatureSpawners::octopusCountdown = SPAWN_INTERVAL;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* world = CurrentWorld;
    static const HashStringBase<32> kOctopus("octopus");
    if (!monsters || !world || !monsters->IsCreatureEnabled(kOctopus)) return;
    EnemyManager* enemies = EnemyManager::PeekInstance();
    const int living = enemies ? EnemyManager::CountOfKind(KIND, enemies->byAddress.data(),
                                                           enemies->byAddress.data() + enemies->byAddress.size())
                               : 0;
    // At least 1, to keep the division below from failing on zero. With a width of 200 and 64
    // columns per octopus, 200 / 64 allows 3.
    const int perOne = std::max(1, static_cast<int>(CreatureSpawners::octopusWidthPerOctopus));
    if (living >= world->width / perOne) return;
    std::vector<IEnemyBase*> withEggs;
    for (IEnemyBase* nestTarget : CollectNestTargets()) {
        const EntityMessage eggs = nestTarget->QueryValue("eggs_exist");
        if (eggs.kind == EntityMessage::KIND_BOOL && eggs.GetBool()) withEggs.push_back(nestTarget);
    }
    if (!withEggs.empty()) {
        IEnemyBase* chosen = withEggs[static_cast<size_t>(RandomRange(0, static_cast<int>(withEggs.size()) - 1))];
        // The eggs are used up before the hatching, so one clutch gives one octopus; nests with
        // eggs go ahead of the free draw.
        chosen->HandleMessage("eggs_exist", EntityMessage::FromBool(false));
        const vec2<int> at = chosen->GetCell();
        monsters->CreateCreature(kOctopus, &at, 1);
        return;
    }
    int low = 0, high = 0;
    SpawnRows(world->horizonRow, low, high);
    const LevelPrism* prism = LevelPrism::PeekInstance();
    for (int draw = 1; draw <= SPAWN_DRAWS; ++draw) {
        const int row = RandomRange(low, high);
        // Without a prism both bounds are 0 and each draw falls in column 0.
        const vec2<int> columns = prism ? prism->RowBounds(row) : vec2<int>();
        const vec2<int> at(RandomRange(columns.x, columns.y), row);
        const WorldCell* c = world->CellAt(at.x, at.y);
        if (c && c->fg >= 0) continue;
        // The last draw only looks.
        if (draw == SPAWN_DRAWS) return;
        monsters->CreateCreature(kOctopus, &at, 1);
        return;
    }
}

// --- the pasture walker and the message task ---

PathOctopusPasture::PathOctopusPasture(AI* owner, PathContainer* container) : PathMaker(owner, container) {
    // Drawn once per walker, so one flight keeps to a single side and doesn't turn back on itself.
    direction = RandomSign();
}

bool PathOctopusPasture::IsPassable(const vec2<int>& cell, const vec2<int>& from) {
    Creature* creature = ownerCreature;
    if (creature && creature->captive) {
        const BlockType* type = world ? world->GetBlockTypeAt(cell.x, cell.y) : nullptr;
        if (!type || !type->HasPropertyOrParent(PROPERTY_FARM_FENCE)) return false;
    }
    if (world && !world->IsBlocked(cell.x, cell.y, false, false, from) &&
        world->IsBlocked(cell.x, cell.y + 1, false, false, cell)) {
        // A free cell right above ground is refused, which keeps the flight off the floor; the
        // exception is a straight climb beside a wall.
        const bool straightUp = cell.x == from.x && cell.y < from.y;
        const bool wallBeside = owner->IsCellBlocked(from.x - 1, from.y, true, from) ||
                                owner->IsCellBlocked(from.x + 1, from.y, true, from);
        if (!straightUp || !wallBeside) return false;
    }
    // The sideways step goes against the sign: with direction 1, from column 10 only columns 10
    // and 9 pass.
    return cell.x == from.x || cell.x == from.x - direction;
}

PathPoint* PathOctopusPasture::PickFallback() {
    PathPoint* chosen = nullptr;
    ForEachNode([&](PathPoint* p) {
        if (!owner->IsWalkableCell(p->x, p->y, true, true)) return;
        // Takes the node with the highest f, the first one on a tie, and null when there are no
        // nodes.
        if (!chosen || p->f > chosen->f) chosen = p;
    });
    return chosen;
}

AI_TaskSendMessageAtPos::AI_TaskSendMessageAtPos(IEnemyBase* target_, const vec2<int>& cell_, std::string message_)
    : target(target_), cell(cell_), message(std::move(message_)) {}

AI_TaskSendMessageAtPos::~AI_TaskSendMessageAtPos() = default;

int AI_TaskSendMessageAtPos::OnStart() {
    // The place is tested once, at the start, with no waiting: an octopus pushed off the cell gets
    // no message and builds no nest there.
    if (!target || target->GetCell() != cell) return 2;
    target->OnSignal(message);
    return 1;
}
