/*
 * Drives a cave monster whose fighting, fleeing and healing hang on its health and the light at
 * its cell, together with the spawner that creates it. Each Update moves the base monster, samples
 * darkness, heals and then chooses a target, while IsEnemy and ShouldAvoid split behaviour at
 * attackHealth. GetNeighbours feeds the path search with cells it can climb or walk to. The
 * spawner is one static record shared by the class: LoadSpawnerParams fills its settings,
 * UpdateSpawner counts down, picks a cell and waits for a dwarf, and SaveSpawner and LoadSpawner
 * carry only the changing part.
 */
#include "monsters/BlackFluffy.h"

#include <cmath>
#include <string>

#include "creatures/AIDescription.h"
#include "creatures/PassRights.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "data/BlockType.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "framework/core/MathHelpers.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/StringHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "framework/core/engLog.h"
#include "framework/core/engXml.h"
#include "monsters/Beetle.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/Messager.h"
#include "world/DynamicLighting.h"
#include "world/StaticLights.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

const HashStringBase<32> kFluffyName("black_fluffy");
// The spawner's record: position (8), defined (1), countdown (4).
constexpr int kFluffySpawnerBytes = 13;

void LogFluffySpawner(const std::string& text) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "Black fluffy spawner: " + text));
}

// A null type counts as not having the property, so the result of a block lookup can be passed in
// unchecked.
bool FluffyTypeHas(const BlockType* type, int id) { return type && type->HasPropertyOrParent(id); }

}  // namespace

BlackFluffy::BlackFluffy(const HashStringBase<32>& typeName, const vec2<int>& cell_) : Monster(typeName, cell_, KIND) {
    StopAtDoors();
}

// Turns two percentages into health points: with maxHealth 200, a value of 50 is stored as 100.
// The products are not recomputed later, so maxHealth must have its final value by the time they
// are taken.
void BlackFluffy::LoadParams(engXmlNode& element) {
    Monster::LoadParams(element);
    if (!element.IsValid()) return;
    const std::shared_ptr<const AIDescription> description = DescribeAI(element);
    attackHealth = ReadParamPercent(description->Param("attack_healt"), "") * maxHealth * 0.01f;
    healthRestore = ReadParamPercent(description->Param("healt_restore"), "") * maxHealth * 0.01f;
}

void BlackFluffy::Update(float dt) {
    Monster::Update(dt);
    // Sampled after the base update, so the flag belongs to the cell the monster holds at the end
    // of its step.
    inDarkness = IsCellDark(cell) ? 1 : 0;
    // Healing needs darkness and stops in water. It is scaled by dt and capped: with healthRestore
    // 10, dt 0.5 and maxHealth 100, a health of 97 becomes 100, not 102.
    if (health < maxHealth && inDarkness && !inWater) health = std::min(maxHealth, health + healthRestore * dt);
    ChooseTarget(dt);
}

// The candidate plays no part; only the monster's own health decides. This test and ShouldAvoid
// must stay exact opposites: with attackHealth 50, a health of 50 fights and 49.9 avoids, so no
// value falls into both or neither.
bool BlackFluffy::IsEnemy(IEnemyBase* candidate) {
    (void)candidate;
    return health >= attackHealth;
}

bool BlackFluffy::ShouldAvoid(IEnemyBase* candidate) {
    (void)candidate;
    return attackHealth > health;
}

void BlackFluffy::HandleNonEnemy(IEnemyBase* candidate) {
    (void)candidate;
    AvoidTarget();
}

void BlackFluffy::AttackStep() { Beetle::BlockedPathStep(*this); }

bool BlackFluffy::GoToTarget() {
    moveTimer1 = 0.0f;
    moveTimer2 = 0.0f;
    return true;
}

// Sways the drawing without touching the real position. The offset is 5 * sin(3x) in degrees, so
// it repeats every 120 units of x and peaks at 5 when x is 30. It depends on position.x rather
// than time, so the sway holds still while x does.
void BlackFluffy::DrawEffects(const vec2<float>& offset) {
    vec2<float> shifted = offset;
    const float wave = 5.0f * SinDeg(3.0f * position.x);
    if (state == AIAction::Walk)
        shifted.y += wave;
    else if (state == 9)
        shifted.x += wave;
    Monster::DrawEffects(shifted);
}

// Appends the cells reachable from node in one step, at most the four straight neighbours. Each
// must be inside the grid, free of doors and holdable; after that the rule depends on direction:
// down is free, up needs a hold or a ledge, and sideways needs footing or a short gap. The parent
// matters because some moves depend on how the node was entered.
void BlackFluffy::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* node, PathPoint* start, PathMaker* maker) {
    if (!node || !world || !maker) return;
    const vec2<int> n = node->Cell();
    const PathPoint* parent = node->parent;
    const bool walkable = IsWalkableCell(n.x, n.y, true, true);
    const bool holds = CanHoldAt(n.x, n.y, true);
    const vec2<int> startCell = start ? start->Cell() : vec2<int>(-1, -1);
    const PathContainer* container = maker->container.Get();
    // Without a container the request counts as flag 1 alone, which decides how the start cell may
    // be entered sideways below.
    const uint8_t requestFlags = container ? container->flags : 1;
    const AIManager* board = AIManager::PeekInstance();
    const int w = world->width;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Skips the centre, where both offsets are zero, and the diagonals, where neither is.
            if ((dx == 0) == (dy == 0)) continue;
            const vec2<int> m(n.x + dx, n.y + dy);
            if (!world->IsInGrid(m.x, m.y)) continue;
            // While escaping, a cell with a worker in it is closed, so the flight path cannot lead
            // through a dwarf.
            if (job == AIAction::Escape && board && board->FindWorkerAt(m)) continue;
            if (FluffyTypeHas(world->GetBlockTypeAt(m.x, m.y), PROPERTY_DOOR)) continue;
            if (!CanHoldAt(m.x, m.y, true)) continue;
            // This tests the neighbour, not the node being expanded, so the special cases below
            // apply to stepping onto the start cell.
            const bool isStart = m == startCell;
            bool accepted = false;
            if (dy > 0) {
                accepted = true;
            } else if (dy < 0) {
                if ((isStart && walkable) || holds) {
                    accepted = true;
                } else if ((parent && parent->y == n.y && (parent->x == n.x - 1 || parent->x == n.x + 1) &&
                            !IsCellBlocked(parent->x, parent->y - 1, true, n)) ||
                           walkable) {
                    // Climbing past an edge needs a side column that is blocked at the node's row
                    // and open one row higher. From (5, 8) up to row 7, column 4 serves if (4, 8)
                    // is blocked and (4, 7) is not; column 6 is tried likewise.
                    for (int side : {-1, 1})
                        if (!IsCellBlocked(n.x + side, m.y, true, n) && IsCellBlocked(n.x + side, n.y, true, n))
                            accepted = true;
                }
            } else if (isStart) {
                // Flag 1 admits a walkable start cell. From a walkable node, flag 2 admits the
                // start cell as it is, and without flag 2 it must be blocked.
                accepted = ((requestFlags & 1) && IsWalkableCell(m.x, m.y, true, true)) ||
                           (walkable && ((requestFlags & 2) || IsCellBlocked(m.x, m.y, true, n)));
            } else if (IsWalkableCell(m.x, m.y, true, true)) {
                accepted = true;
            } else if (!walkable) {
                accepted = false;
            } else if (parent && !(parent->x == n.x && parent->y == n.y + 1)) {
                // The neighbour has no footing here but the node has. Any parent other than the
                // cell directly below the node lets the move through; with no parent, or after a
                // climb from below, the gap test decides.
                accepted = true;
            } else {
                // A landing spot beyond a one-cell gap.
                const int far = n.x + 2 * dx;
                // From (5, 8) moving right, far is 7: there must be support at (7, 9) to land on
                // and none at (7, 8), where the body would be.
                accepted = IsSupportCell(far, m.y + 1, n) && !IsSupportCell(far, m.y, n);
            }
            if (!accepted) continue;
            // The index is row by row, y * width + x, so it is unique for each cell in the grid.
            // GetNode may give no node, and then the neighbour is dropped.
            PathPoint* made = maker->GetNode(m, m.y * w + m.x, node);
            if (!made) continue;
            OnPathStep(m, n, made);
            out.push_back(made);
        }
}

// --- the spawner ---

void BlackFluffy::LoadSpawnerParams(const engXmlNode& element) {
    if (element.IsValid()) {
        spawner.spawnTime = ReadParamFloat(element, "params/spawn_time", 0.0f);
        spawner.spawnPlace = ReadChildValueInt(element, "params/spawn_place", 0);
        spawner.triggerDistance = ReadChildValueInt(element, "params/spawn_radius", 0);
        spawner.maxCount = ReadChildValueInt(element, "params/max_count", 0);
        spawner.keepAway = ReadChildValueInt(element, "params/spawn_radius1", 0);
    }
    // Set outside the check, so an invalid element keeps the present settings but still restarts
    // the wait in full.
    spawner.countdown = spawner.spawnTime;
}

// Adds static and dynamic light at the middle of the cell and requires all three channels to be
// zero. With a block size of 32, column 3 is measured at x = 3 * 32 + 16 = 112. Outside the grid,
// or without a world, the answer is false.
bool BlackFluffy::IsBlackCell(const vec2<int>& cell) {
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return false;
    const float b = static_cast<float>(world->blockSize);
    const float point[2] = {static_cast<float>(cell.x) * b + b * 0.5f, static_cast<float>(cell.y) * b + b * 0.5f};
    const TBaseColor3<int> light = TBaseColor3<int>::AddClamped(world->staticLights.LightAt(point),
                                                                DynamicLighting::SumDynamicLights(*world, point));
    return light.r == 0 && light.g == 0 && light.b == 0;
}

bool BlackFluffy::IsSpawnCell(const vec2<int>& cell) {
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(cell.x, cell.y)) return false;
    if (Water::Instance()->StateAt(cell) > 2) return false;
    if (FluffyTypeHas(world->GetBlockTypeAt(cell.x, cell.y), PROPERTY_LADDER)) return true;
    const BlockType* below = world->GetBlockTypeAt(cell.x, cell.y + 1);
    // The footing is looked for in the row below, first in the block and then in the objects
    // there; a ladder in the cell itself has already been accepted above.
    if ((below && below->stayon) || world->IsBlocked(cell.x, cell.y + 1, false, false, vec2<int>())) return true;
    for (const ItemEntity* object : world->objects.At(vec2<int>(cell.x, cell.y + 1)))
        if (!object->removed && object->HasPropertyAtCell(vec2<int>(cell.x, cell.y + 1), PROPERTY_STAYON)) return true;
    return false;
}

void BlackFluffy::CollectSpawnCells(std::vector<vec2<int>>& out) {
    out.clear();
    World* world = CurrentWorld;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!world || !monsters) return;
    world->CollectDarkBackgroundCells(spawner.spawnPlace, out);
    if (out.empty()) return;
    // The cells too near a live creature, stamped once per creature: the
    // candidates then look up their own cell instead of every creature.
    const int w = world->width;
    const int h = world->height;
    // Kept between calls to reuse its memory. It holds old stamps when keepAway is off, so it may
    // be read only when keepAway is on.
    static std::vector<uint8_t> near;
    const int d = spawner.keepAway;
    const bool keepAway = d > 0;
    if (keepAway) {
        near.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        const int64_t d2 = int64_t{d} * d;
        for (const Ref<Creature>& ref : monsters->creatures) {
            const Creature* c = ref.Get();
            if (!c || c->dead || c->removed) continue;
            const vec2<int> at = c->cell;
            // The box stops at d - 1 because the distance test is strict. With d = 3, offset (2,
            // 2) gives 8 < 9 and is stamped, while (3, 0) gives 9 and stays free. Clamping to the
            // grid keeps the row writes in bounds.
            const int y0 = std::max(0, at.y - d + 1), y1 = std::min(h - 1, at.y + d - 1);
            const int x0 = std::max(0, at.x - d + 1), x1 = std::min(w - 1, at.x + d - 1);
            for (int y = y0; y <= y1; ++y) {
                const int64_t dy = y - at.y;
                uint8_t* row = near.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                for (int x = x0; x <= x1; ++x) {
                    const int64_t dx = x - at.x;
                    if (dx * dx + dy * dy < d2) row[x] = 1;
                }
            }
        }
    }
    // A dropped cell takes the last candidate's place.
    for (size_t i = 0; i < out.size();) {
        const vec2<int> c = out[i];
        // The index is taken before IsSpawnCell checks the grid, so the collected candidates must
        // already lie inside it.
        const bool tooNear =
            keepAway && near[static_cast<size_t>(c.y) * static_cast<size_t>(w) + static_cast<size_t>(c.x)];
        if (!tooNear && IsSpawnCell(c)) {
            ++i;
            continue;
        }
        // The index stays put after the swap, because the cell moved in has not been tested yet.
        // The order of the list is not kept, which is harmless as the caller picks at random.
        out[i] = out.back();
        out.pop_back();
    }
}

// Works in two stages that can run in the same call: an elapsed countdown chooses a position, then
// a dwarf's distance from that position triggers the creation. While the kind is disabled the
// early return freezes both the countdown and any chosen position.
void BlackFluffy::UpdateSpawner(float dt) {
    MonstersManager* monsters = MonstersManager::PeekInstance();
    if (!monsters || !CurrentWorld) return;
    if (!monsters->IsCreatureEnabled(monsters->ResolveCreatureBinding(kFluffyName))) return;
    Spawner& s = spawner;
    s.countdown -= dt;
    if (s.countdown <= 0.0f) {
        int living = 0;
        for (const Ref<Creature>& c : monsters->creatures)
            if (c && !c->dead && !c->removed && c->GetKind() == KIND) ++living;
        // At the limit the countdown is not restarted and keeps falling below zero, so a new cell
        // is sought on the first update after the number of living ones drops.
        if (living < s.maxCount) {
            // Restarted before the search, so a failed search also waits a full spawnTime before
            // the next try. A position chosen earlier stays in force in that case.
            s.countdown = s.spawnTime;
            static std::vector<vec2<int>> cells;
            CollectSpawnCells(cells);
            if (cells.empty()) {
                std::string line = LocalizeUtf8("CantFindPosition");
                Messager::Instance()->AddMessage(-1, FormatArg(line, kFluffyName.text), CANT_FIND_CATEGORY);
            } else {
                s.position = cells[static_cast<size_t>(RandomRange(0, static_cast<int>(cells.size()) - 1))];
                s.positionDefined = 1;
                std::string line = LocalizeUtf8("PositionDefined");
                Messager::Instance()->AddMessage(-1, FormatArg(line, kFluffyName.text), DEFINED_CATEGORY);
            }
        }
    }
    if (!s.positionDefined) return;
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return;
    // Squared distances in 64 bits avoid both a square root and overflow of the products.
    const int64_t trigger = int64_t{s.triggerDistance} * s.triggerDistance;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf) continue;
        const vec2<int> at = dwarf->GetCell();
        const int64_t dx = at.x - s.position.x;
        const int64_t dy = at.y - s.position.y;
        if (dx * dx + dy * dy != trigger) continue;
        // Checked again at this moment, since a creature may have entered the cell or light
        // reached it after it was chosen.
        if (!monsters->FindCreatureAt(s.position) && IsBlackCell(s.position)) {
            const vec2<int> where = s.position;
            if (monsters->CreateCreature(kFluffyName, &where, 1)) {
                std::string line = "%1 spawn.";
                Messager::Instance()->AddMessage(-1, FormatArg(line, kFluffyName.text), DEFINED_CATEGORY);
            }
        }
        // The position is used up even if nothing was created, so the next attempt needs a new one
        // from the countdown.
        s.positionDefined = 0;
        break;
    }
}

// The order must match LoadSpawner: 4 + 4 + 1 + 4 = 13 bytes of state, then the marker. The
// settings are left out, as they come from LoadSpawnerParams.
void BlackFluffy::SaveSpawner(engFile& stream) {
    WriteInt32(stream, spawner.position.x);
    WriteInt32(stream, spawner.position.y);
    WriteUInt8(stream, spawner.positionDefined);
    WriteFloat(stream, spawner.countdown);
    WriteInt32(stream, CreatureSpawners::MARKER);
}

bool BlackFluffy::LoadSpawner(engFile& stream) {
    if (stream.IsValid() && stream.GetSize() - stream.Tell() < kFluffySpawnerBytes) {
        LogFluffySpawner("short record.");
        return false;
    }
    // Everything is read into locals and copied to the spawner only after the last check, so a
    // failed load leaves it as it was.
    int32_t x = 0, y = 0;
    uint8_t defined = 0;
    float countdown = 0.0f;
    if (!ReadInt32(stream, &x) || !ReadInt32(stream, &y) || !ReadUInt8(stream, &defined) ||
        !ReadFloat(stream, &countdown)) {
        LogFluffySpawner("short record.");
        return false;
    }
    // A countdown that is NaN or positive infinity would never fall to zero, and no further
    // position would be chosen.
    if (!std::isfinite(countdown)) {
        LogFluffySpawner("the saved countdown is not a number.");
        return false;
    }
    // The marker is skipped, not compared.
    if (stream.IsValid()) {
        int32_t marker = 0;
        if (!ReadInt32(stream, &marker)) {
            LogFluffySpawner("short record.");
            return false;
        }
    }
    spawner.position = vec2<int>(x, y);
    spawner.positionDefined = defined ? 1 : 0;
    spawner.countdown = countdown;
    return true;
}
