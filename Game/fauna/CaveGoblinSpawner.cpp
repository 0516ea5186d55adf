/*
 * Turns caves into goblin settlements and keeps them populated. LoadParams arms the spawner, and
 * the next Update clears its lists and picks caves: a biome level without pvp builds its named
 * caves at once, other levels keep candidates until a dwarf comes near. Building one carves the
 * room, sets out its objects and adds a record that lasts as long as the main building. From then
 * on a flood fill spread over frames sets how many goblins the settlement may hold, and a timed
 * pass spawns them. Save and Load carry the records, but not a count in progress.
 */
#include "fauna/CaveGoblinSpawner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "creatures/IEnemyBase.h"
#include "data/BlockType.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "dwarves/Worker.h"
#include "fauna/CaveGoblin.h"
#include "framework/core/BaseIdentifierItem.h"
#include "framework/core/engLog.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/XmlAttributeReaders.h"
#include "monsters/MonstersManager.h"
#include "monsters/StolenStock.h"
#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/WorldRecords.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/Trees.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
const HashStringBase<32> kGoblinName("cave_goblin");
const HashStringBase<32> kWarriorName("cave_goblin_warrior");
const HashStringBase<32> kBarrackCave("cave_goblin_barrac");
const HashStringBase<32> kFarmCave("cave_goblin_farm");
const HashStringBase<32> kGraveCave("cave_goblin_grave");

// A biome level plays its named caves; a pvp match counts as a normal level.
bool IsBiomeWithoutPvp() {
    // Without a LevelConfig the answer is false, so the level is treated as a normal one.
    const LevelConfig* level = LevelConfig::PeekInstance();
    return level && level->isBiome && !level->pvp;
}

void LogRefusal(const std::string& text) { engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, text)); }

// Floors before the cast because a plain cast cuts towards zero: -0.5 becomes -1 here, not 0.
int FloorInt(float v) { return static_cast<int>(std::floor(v)); }


bool HoldsUnbreakable(const World& world, int x, int y) {
    const WorldCell* cell = world.CellAt(x, y);
    return cell && cell->fg >= 0 && TypeHasProperty(cell->fg, PROPERTY_NO_BREAK);
}

bool HoldsBlock(const World& world, int x, int y) {
    const WorldCell* cell = world.CellAt(x, y);
    return cell && cell->fg >= 0;
}

// A fence or gravestone plot: how many fit, and their lengths (4 or more).
std::vector<int> PlotLengths(int roomWidth) {
    // Starts from one or two plots and drops to what fits at five cells each. A room 12 wide has 7
    // to share, so two plots (10) fall back to one; below 10 wide none fits and the list is empty.
    int c = RandomRange(1, 2);
    const int a = roomWidth - 5;
    while (a < 5 * c && c > 0) --c;
    std::vector<int> out;
    if (c <= 0) return out;
    const int s = (a - c) / c;
    // For 17 wide and two plots the share is (12 - 2) / 2 = 5; for 15 wide it is 4. The loop above
    // leaves at least 5 cells per plot, so the share never falls under 4.
    const int l = std::min(s, 5);
    for (int i = 0; i < c; ++i) {
        const int length = RandomRange(4, l);
        if (length >= 4) out.push_back(length);
    }
    return out;
}

// One thing to set on the floor: either a block type repeated over the width, or an item with
// block left at -1. Position is its middle, counted from the left end of the whole row.
struct Placement {
    int block = -1;
    const Item* item = nullptr;
    int width = 0;
    int position = 0;
};

}  // namespace

// --- settlement ---

float CaveGoblinSettlement::WarriorChanceOf(int32_t kind) {
    switch (kind) {
        case CAVE_GOBLIN_BARRACK: return 0.8f;
        case CAVE_GOBLIN_FARM: return 0.2f;
        case CAVE_GOBLIN_GRAVE: return 0.5f;
        default: return 1.0f;
    }
}

// Returns true when the cell is new. A cell outside the box also returns true but is not recorded,
// so callers must keep repeated cells inside the box. In a box 101 wide, the cell at (3, 2) is bit
// 205: word 3, bit 13.
bool CaveGoblinSettlement::MarkVisited(int x, int y) {
    const int bx = x - boxOrigin.x, by = y - boxOrigin.y;
    if (bx < 0 || by < 0 || bx >= boxWidth || by >= boxHeight) return true;
    const size_t bit = static_cast<size_t>(by) * static_cast<size_t>(boxWidth) + static_cast<size_t>(bx);
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (visited[bit / 64] & mask) return false;
    visited[bit / 64] |= mask;
    return true;
}

// Runs one count over many calls. The queue, the visited bits and freeCells keep their state
// between frames, and the limit changes only in the call that empties the queue.
void CaveGoblinSettlement::UpdatePopulationLimit(float dt) {
    const World* world = CurrentWorld;
    if (!world) return;
    if (!counting) {
        countdown -= dt;
        if (countdown > 0.0f) return;
        countdown = RECOUNT_DELAY;
        counting = 1;
        freeCells = 0;
        gridWidth = world->width;
        // Widened to 64 bits before the sums and the square, so a large radius does not overflow
        // an int. The absolute value keeps the box the right way round for a negative radius.
        const int64_t r = std::abs(static_cast<int64_t>(CaveGoblinSpawner::checkPopRadius));
        const int64_t x0 = std::max<int64_t>(anchor.x - r, 0), x1 = std::min<int64_t>(anchor.x + r, world->width - 1);
        const int64_t y0 = std::max<int64_t>(anchor.y - r, 0), y1 = std::min<int64_t>(anchor.y + r, world->height - 1);
        boxOrigin = vec2<int>(static_cast<int>(x0), static_cast<int>(y0));
        boxWidth = static_cast<int32_t>(std::max<int64_t>(x1 - x0 + 1, 0));
        boxHeight = static_cast<int32_t>(std::max<int64_t>(y1 - y0 + 1, 0));
        // Rounds up to whole 64-bit words: a 101 by 101 box has 10201 cells and needs 160 words.
        visited.assign((static_cast<size_t>(boxWidth) * static_cast<size_t>(boxHeight) + 63) / 64, 0);
        queue.clear();
        // The anchor is counted even off the world or outside the box.
        const int32_t start = anchor.x + anchor.y * gridWidth;
        MarkVisited(anchor.x, anchor.y);
        queue.push_back(start);
    }
    const int64_t radiusSq = static_cast<int64_t>(CaveGoblinSpawner::checkPopRadius) * CaveGoblinSpawner::checkPopRadius;
    // The cap bounds the work of one frame. What is left in the queue is taken up by the next
    // call.
    for (int taken = 0; taken < CELLS_PER_FRAME && !queue.empty(); ++taken) {
        const int32_t index = queue.front();
        queue.pop_front();
        ++freeCells;
        // Undoes x + y * gridWidth: with a width of 200, index 605 is column 5, row 3. gridWidth
        // must therefore stay the same for the whole count.
        const int x = index % gridWidth;
        const int y = index / gridWidth;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || nx >= gridWidth || ny < 0 || ny >= world->height) continue;
                const int32_t next = nx + ny * gridWidth;
                // Rows above the horizon are left out, so a cave open to the surface does not
                // count the sky as living space.
                if (ny < world->horizonRow) continue;
                const int64_t ex = nx - anchor.x;
                const int64_t ey = ny - anchor.y;
                if (ex * ex + ey * ey > radiusSq) continue;
                // Tested before marking, so a blocked cell stays unmarked and is looked at again
                // from its other neighbours.
                if (world->IsBlocked(nx, ny, false, false, vec2<int>(-1, -1))) continue;
                // Marking on entry to the queue, not on removal, keeps a cell reached from several
                // neighbours from being queued and counted twice.
                if (!MarkVisited(nx, ny)) continue;
                queue.push_back(next);
            }
        }
    }
    if (!queue.empty()) return;
    int levelLimit = BIOME_LIMIT;
    if (!IsBiomeWithoutPvp()) {
        // Outside such biome levels the clan's level caps the settlement at two goblins per level.
        // Without a CharLevels instance the cap is 0.
        const CharLevels* clan = CharLevels::PeekInstance();
        levelLimit = 2 * (clan ? clan->level : 0);
    }
    // A smaller recount does not lower the limit; only the level cap can. With an old limit of 3,
    // room for 5 and a clan of level 2, the result is min(5, 4) = 4.
    populationLimit = std::min(std::max({populationLimit, freeCells / CELLS_PER_GOBLIN, 0}), levelLimit);
    // The countdown was refilled when this count began and stood still during it, so the full
    // delay runs from here.
    counting = 0;
}

// --- spawner ---

void CaveGoblinSpawner::Reset() {
    spawnCaveArea = spawnRadius = checkPopRadius = 0;
    // Update chooses no caves until LoadParams, or a loaded save, sets this again.
    armed = 0;
    checkTimer = respawnTimer = 0.0f;
    candidateCaves.clear();
    settlements.clear();
}

void CaveGoblinSpawner::LoadParams(const engXmlNode& element) {
    if (!element.IsValid()) return;
    spawnCaveArea = ReadChildValueInt(element, "params/spawn_cave_area", 0);
    spawnRadius = ReadChildValueInt(element, "params/spawn_radius", 0);
    checkPopRadius = ReadChildValueInt(element, "params/check_pop_radius", 0);
    checkTimer = 0.0f;
    // Makes the next Update discard all settlements and candidates and choose anew. Parameters
    // must therefore be read before Load, or the loaded settlements would be thrown away.
    armed = 1;
}

int32_t CaveGoblinSpawner::DrawSkin(const Item* type) {
    // Missing or non-numeric text reads as 0 and gives skin 0. A count of 3 draws from 0 to 2.
    const int n = std::atoi(StateEntity::KeyedText(type, HashStringBase<32>("skins_count")).c_str());
    return n >= 1 ? RandomRange(0, n - 1) : 0;
}

// The pointer leads into the settlements list, so it must not be kept across a call that adds or
// removes one.
CaveGoblinSettlement* CaveGoblinSpawner::FindSettlement(int32_t id) {
    for (CaveGoblinSettlement& s : settlements)
        if (s.id == id) return &s;
    return nullptr;
}

CaveGoblinSettlement* CaveGoblinSpawner::FindSettlementByBuilding(int32_t mainBuildingId) {
    for (CaveGoblinSettlement& s : settlements)
        if (s.mainBuildingId == mainBuildingId) return &s;
    return nullptr;
}

Creature* CaveGoblinSpawner::SpawnGoblin(const vec2<int>& cell, float warriorChance) {
    const float r = RandomUnit();
    MonstersManager* registry = MonstersManager::PeekInstance();
    if (!registry) return nullptr;
    // The comparison is strict: with a chance of 0.2, a draw of 0.15 gives a warrior and 0.2 a
    // common goblin.
    return registry->CreateCreature(r < warriorChance ? kWarriorName : kGoblinName, &cell, 0);
}

void CaveGoblinSpawner::ChooseCaves() {
    World* world = CurrentWorld;
    if (!world) return;
    if (!IsBiomeWithoutPvp()) {
        const ItemEntity* portal = nullptr;
        for (const auto& object : world->objects) {
            if (object && object->item && object->item->bits.Has(PROPERTY_LEVEL_PORTAL)) {
                portal = object.Get();
                break;
            }
        }
        for (size_t i = 0; i < world->zones.size(); ++i) {
            ZoneRecord& cave = world->zones[i];
            if (cave.flag) continue;
            if (portal) {
                // Compared as squares, from the cave's centre to the first portal found. Without a
                // portal no cave is turned down for distance.
                const float dx = cave.box.centre.x - static_cast<float>(portal->cell.x);
                const float dy = cave.box.centre.y - static_cast<float>(portal->cell.y);
                if (dx * dx + dy * dy < PORTAL_CLEARANCE_SQ) continue;
            }
            // Takes only caves that are large enough and still unnamed. Naming the cave below
            // claims it, so a later pass over the same zones passes it by.
            if (cave.second < spawnCaveArea || cave.nameHash != 0) continue;
            cave.nameHash = kGoblinName.hash;
            candidateCaves.push_back(static_cast<int32_t>(i));
        }
        return;
    }
    // A settlement's carving may not touch the list, but a copy keeps the
    // walk safe whatever it does.
    const std::vector<ZoneRecord> caves = world->zones;
    for (const ZoneRecord& cave : caves)
        if (cave.nameHash == kBarrackCave.hash || cave.nameHash == kFarmCave.hash || cave.nameHash == kGraveCave.hash)
            GenerateSettlement(cave);
}

void CaveGoblinSpawner::CheckDwarves() {
    const MonstersManager* registry = MonstersManager::PeekInstance();
    if (!registry || !registry->IsCreatureEnabled(kGoblinName)) return;
    AIManager* board = AIManager::PeekInstance();
    World* world = CurrentWorld;
    if (!board || !world) return;
    const int64_t radiusSq = static_cast<int64_t>(spawnRadius) * spawnRadius;
    for (const Ref<Worker>& dwarf : board->workers) {
        if (!dwarf) continue;
        for (size_t i = 0; i < candidateCaves.size();) {
            const int32_t index = candidateCaves[i];
            // Candidates are indices into the zones, and a saved list may not match the level.
            // Such an entry is skipped but stays in the list.
            if (index < 0 || static_cast<size_t>(index) >= world->zones.size()) {
                ++i;
                continue;
            }
            // A copy, since the generator changes the world while it still reads the cave.
            const ZoneRecord cave = world->zones[static_cast<size_t>(index)];
            const vec2<int> anchor(FloorInt(cave.box.centre.x + 0.5f), FloorInt(cave.box.centre.y + 0.5f));
            if (dwarf->CellDistanceSq(anchor) <= radiusSq) {
                GenerateSettlement(cave);
                // Removing the entry keeps the cave from being built twice when another dwarf is
                // near. The next candidate slides into this index, so i does not advance.
                candidateCaves.erase(candidateCaves.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
}

void CaveGoblinSpawner::Update(float dt) {
    if (armed) {
        // Cleared first, so the choice is made once for each arming.
        armed = 0;
        settlements.clear();
        candidateCaves.clear();
        ChooseCaves();
    }
    UpdateSettlements(dt);
    checkTimer -= dt;
    if (checkTimer <= 0.0f) {
        checkTimer = CHECK_PERIOD;
        CheckDwarves();
    }
}

void CaveGoblinSpawner::UpdateSettlements(float dt) {
    for (CaveGoblinSettlement& s : settlements) s.UpdatePopulationLimit(dt);
    const EnemyManager* targets = EnemyManager::PeekInstance();
    for (size_t i = 0; i < settlements.size();) {
        // A settlement ends when its main building is gone or dead. This runs before spawning, so
        // a settlement lost this frame gets no new goblins.
        IEnemyBase* building = targets ? targets->FindTarget(static_cast<uint32_t>(settlements[i].mainBuildingId)) : nullptr;
        if (!building || !building->IsAlive())
            settlements.erase(settlements.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    respawnTimer -= dt;
    if (respawnTimer > 0.0f) return;
    respawnTimer = RESPAWN_PASS;
    // Spawning may create settlements' creatures only, never settlements,
    // so indices stay good.
    for (size_t i = 0; i < settlements.size(); ++i) {
        CaveGoblinSettlement* s = &settlements[i];
        // A full settlement stops here, so its respawn timer stands still and a pending fillNow
        // waits until the limit rises above the population.
        if (s->population >= s->populationLimit) continue;
        int count = 0;
        if (s->fillNow) {
            s->fillNow = 0;
            count = s->populationLimit - s->population;
        } else {
            // The pass itself runs about once every RESPAWN_PASS seconds, so the timer is lowered
            // by that step and not by dt. Unlike fillNow, which closes the whole gap at once, this
            // adds one goblin.
            s->respawnTimer -= RESPAWN_PASS;
            if (s->respawnTimer < 0.0f) {
                s->respawnTimer = CaveGoblinSettlement::RESPAWN_PERIOD;
                count = 1;
            }
        }
        for (int n = 0; n < count; ++n) {
            Creature* creature = SpawnGoblin(vec2<int>(s->anchor.x - 1, s->anchor.y), s->warriorChance);
            // Fetched again by index, so the pointer does not depend on what creating a creature
            // did to the list.
            s = &settlements[i];
            auto* goblin = dynamic_cast<CaveGoblin*>(creature);
            // Covers both a failed spawn and a creature of another class; neither is counted as
            // population.
            if (!goblin) continue;
            goblin->settlementId = s->id;
            ++s->population;
            s->members.push_back(static_cast<int32_t>(goblin->id));
        }
    }
}

// --- generator ---

void CaveGoblinSpawner::GenerateSettlement(const ZoneRecord& cave) {
    World* world = CurrentWorld;
    if (!world) return;
    const LevelConfig* level = LevelConfig::PeekInstance();
    // 1. Land types.
    std::vector<int> land = world->BlockTypesWithProperty(PROPERTY_LAND);
    // On this planet the first land type is left out, but only if another remains to fill with.
    if (land.size() >= 2 && level && level->planetId == 1) land.erase(land.begin());
    auto layerAt = [&](int x, int y) { return world->LandTypeAt(vec2<int>(x, y), land); };
    const float cx = cave.box.centre.x;
    const float cy = cave.box.centre.y;
    const int floorRow = cave.first;
    // 2. Room bounds, at least 12 wide.
    int x1 = FloorInt(cave.box.min.x + 0.5f);
    int x2 = FloorInt(cave.box.max.x + 0.5f);
    const int y2 = FloorInt(cave.box.max.y + 0.5f);
    if (x2 - x1 < 12) {
        int n = 12 - (x2 - x1);
        // An odd shortfall is made even so both sides grow alike: a room 7 wide lacks 5, takes 6,
        // and ends up 13 wide.
        if (n % 2) ++n;
        x1 -= n / 2;
        x2 += n / 2;
    }
    const int roomWidth = x2 - x1;
    // 3. The lower half: air above the floor, land below it.
    for (int y = static_cast<int>(cy); y <= y2; ++y) {
        // Reaches one column past each wall. From the floor row down only open cells are filled,
        // so blocks already there stay.
        for (int x = x1 - 1; x <= x2 + 1; ++x) {
            if ((x == x1 || x == x2) && y == floorRow - 1) continue;
            if (y < floorRow)
                world->SetBlock(x, y, -1, true);
            else if (!world->IsBlocked(x, y, false, false, vec2<int>(-1, -1)))
                world->SetBlock(x, y, layerAt(x, y), true);
            world->UpdateCellShapes(x, y);
        }
    }
    // 4. Five exits with ladders.
    const int ladder = world->FindBlockTypeIndex(HashStringBase<32>("cave_ladder"));
    float angle = RandomUnit() * kTwoPi;
    // Brings a full turn back to 0. The exits then lie 72 degrees apart, for example at 0, 72,
    // 144, 216 and 288.
    if (angle >= kTwoPi) angle = 0.0f;
    for (int exit = 0; exit < 5; ++exit, angle += kTwoPi / 5.0f) {
        const float sx = std::cos(angle);
        const float sy = std::sin(angle);
        float x = cx;
        float y = cy;
        // A walk that never meets a block stops at the grid's edge.
        const int maxSteps = world->width + world->height;
        for (int step = 0; step < maxSteps && !world->IsBlocked(static_cast<int>(x), static_cast<int>(y), false, false,
                                                                  vec2<int>(-1, -1));
             ++step) {
            x += sx;
            y += sy;
        }
        // Hangs a ladder from where the ray met the wall down to the floor, so a high exit can be
        // reached. An exit below the floor row skips the loop, and an unbreakable block ends the
        // ladder.
        for (int r = static_cast<int>(y); r <= floorRow; ++r) {
            if (HoldsUnbreakable(*world, static_cast<int>(x), r)) break;
            if (ladder >= 0) world->BuildBlock(static_cast<int>(x), r, ladder, 0, false, false);
        }
        int lastRow = 0;
        // Carves up to six steps onward from the wall in the same direction, stopping at an
        // unbreakable block.
        for (int step = 0; step < 6; ++step) {
            const int rx = FloorInt(x + 0.5f);
            const int ry = FloorInt(y + 0.5f);
            if (HoldsUnbreakable(*world, rx, ry)) break;
            const int ix = static_cast<int>(x);
            const int iy = static_cast<int>(y);
            world->SetBlock(ix, iy, -1, true);
            world->UpdateCellShapes(ix, iy);
            // When the tunnel changes row, the cell above is opened too and a ladder is set, so
            // slopes can be climbed. A level tunnel gets this only at its first step.
            if (ry != lastRow) {
                world->SetBlock(ix, iy - 1, -1, true);
                world->UpdateCellShapes(ix, iy - 1);
                if (ladder >= 0) world->BuildBlock(ix, iy, ladder, 0, false, false);
            }
            lastRow = ry;
            x += sx;
            y += sy;
        }
    }
    // 5. Kind.
    int32_t kind = CAVE_GOBLIN_BARRACK;
    if (IsBiomeWithoutPvp()) {
        if (cave.nameHash == kFarmCave.hash) kind = CAVE_GOBLIN_FARM;
        else if (cave.nameHash == kGraveCave.hash) kind = CAVE_GOBLIN_GRAVE;
    } else {
        // The weights sum to 5, so a farm comes up three times in five and the others once each.
        kind = PickByWeight({{CAVE_GOBLIN_BARRACK, 1.0f}, {CAVE_GOBLIN_FARM, 3.0f}, {CAVE_GOBLIN_GRAVE, 1.0f}});
    }
    // 6. What stands in the room.
    std::vector<Placement> plan;
    // The camp's 4 cells plus one cell of spacing.
    int used = 5;
    plan.push_back({-1, world->FindItemWithProperty(PROPERTY_CAVE_GOBLINS_CAMP), 4, 0});
    if (kind == CAVE_GOBLIN_BARRACK && IsBiomeWithoutPvp()) {
        plan.push_back({-1, world->FindItem(HashStringBase<32>("goblin_chest")), 4, 0});
    } else if (kind == CAVE_GOBLIN_FARM) {
        const int fence = world->FindBlockTypeIndex(HashStringBase<32>("goblins_farm_fence"));
        if (fence >= 0) {
            for (int length : PlotLengths(roomWidth)) {
                plan.push_back({fence, nullptr, length, 0});
                used += length + 1;
            }
        }
    } else if (kind == CAVE_GOBLIN_GRAVE) {
        const int grave = world->FindBlockTypeIndex(HashStringBase<32>("cave_gravestone"));
        if (grave >= 0)
            for (int length : PlotLengths(roomWidth)) plan.push_back({grave, nullptr, length, 0});
    }
    for (int k = 0; k < 3; ++k) {
        // Drawn before the width test, so a hatch that does not fit still uses up its random
        // number.
        const std::string name = "cave_goblins_hatch" + std::to_string(RandomRange(1, 3));
        // The margin grows with k. In a room 12 wide with 5 used, the first hatch needs 7 and the
        // second 7 + 4 = 11; the third would need 9 + 6 = 15 and is left out.
        if (used + 2 + 2 * k > roomWidth) continue;
        plan.push_back({-1, world->FindItem(HashStringBase<32>(name.c_str())), 1, 0});
        used += 2;
    }
    // 7. Shuffled, from the global generator.
    for (size_t i = plan.size(); i > 1; --i) std::swap(plan[i - 1], plan[static_cast<size_t>(RandomBelow(static_cast<int>(i)))]);
    // 8. Positions along the floor.
    int cursor = 0;
    // Each entry takes its width plus one free cell. Widths 4 and 1 get positions 2 and 5 and
    // leave the cursor at 7; half of that, 3, is taken off later, so they stand at -1 and +2 from
    // the cave's centre.
    for (Placement& p : plan) {
        p.position = p.width / 2 + cursor;
        cursor += p.width + 1;
    }
    const int half = cursor / 2;
    // 9. Build.
    const int row = floorRow - 1;
    MonstersManager* registry = MonstersManager::PeekInstance();
    for (const Placement& p : plan) {
        const float offset = static_cast<float>(p.position - half) + cx;
        const int x0 = static_cast<int>(offset);
        const int left = x0 - p.width / 2;
        // Lays solid floor under the object and the free cell after it before anything is placed,
        // so nothing stands over a gap.
        for (int x = left; x <= left + p.width; ++x) world->SetBlock(x, floorRow, layerAt(x, floorRow), true);
        // An item the level does not have leaves item null; its place then gets only floor and
        // perhaps a tree.
        if (p.block < 0 && p.item) {
            ItemEntity* object = world->CreateEntity(p.item, vec2<int>(x0, row));
            // Only the camp object creates a settlement record, and its id becomes the main
            // building that UpdateSettlements watches. If the camp is not created, the carved room
            // stays without a settlement.
            if (object && p.item->bits.Has(PROPERTY_CAVE_GOBLINS_CAMP)) {
                CaveGoblinSettlement s;
                s.id = static_cast<int32_t>(BaseIdentifierItem::GenerateId());
                s.mainBuildingId = static_cast<int32_t>(object->id);
                s.anchor = vec2<int>(x0, row);
                s.kind = kind;
                s.warriorChance = CaveGoblinSettlement::WarriorChanceOf(kind);
                s.area = cave.box;
                s.skin = DrawSkin(p.item);
                settlements.push_back(std::move(s));
            }
        } else if (p.block >= 0) {
            for (int x = left; x < left + p.width; ++x) world->PlaceBlock(x, row, p.block, true);
            if (TypeHasProperty(p.block, PROPERTY_FARM_FENCE) && registry) {
                const vec2<int> at(x0, row);
                // Two fewer animals than fence cells: a plot of 5 gets 3. The farmAnimal mark is
                // what confines a creature to fence cells in the goblins' own path search.
                for (int n = 0; n < p.width - 2; ++n)
                    if (Creature* sheep = registry->CreateCreature(HashStringBase<32>("sheep"), &at, 0)) sheep->farmAnimal = 1;
            }
        }
        // The column just left of the object, which the spacing in the plan leaves free.
        PlantTree(vec2<int>(static_cast<int>(offset - static_cast<float>(p.width / 2) - 1.0f), row));
    }
}

void CaveGoblinSpawner::PlantTree(const vec2<int>& cell) {
    World* world = CurrentWorld;
    if (!world || !world->trees || world->trees->maxHeights.empty()) return;
    const auto& kinds = world->trees->maxHeights;
    // A single kind is taken without a draw, so it uses up no random number.
    const auto& kindPair = kinds.size() == 1 ? kinds.front() : kinds[static_cast<size_t>(RandomBelow(static_cast<int>(kinds.size())))];
    const int type = kindPair.first;
    if (type < 0) return;
    // The inner maximum keeps the range valid when a kind's greatest height is below 1.
    const int height = RandomRange(1, std::max(1, kindPair.second));
    // The whole column is checked before the first block is placed, so a tree is either complete
    // or absent. Rows count downwards, so the trunk grows towards smaller y.
    for (int i = 0; i < height; ++i)
        if (HoldsBlock(*world, cell.x, cell.y - i)) return;
    for (int i = 0; i < height; ++i) world->PlaceBlock(cell.x, cell.y - i, type, true);
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->GetOrCreate(cell, type, true);
    TreeRecord record;
    record.x = cell.x;
    record.y = cell.y;
    record.maxHeight = record.height = height;
    record.typeIndex = type;
    world->trees->AddTree(record);
}

// --- the creature section's block ---

void CaveGoblinSpawner::Save(engFile& stream) {
    // The order and widths here must match Load exactly. A new field needs a version test there,
    // as skin, members and stock have, or older saves would be read out of step.
    WriteUInt8(stream, armed);
    WriteIndexList(stream, candidateCaves);
    WriteInt32(stream, static_cast<int32_t>(settlements.size()));
    for (const CaveGoblinSettlement& s : settlements) {
        WriteInt32(stream, s.id);
        WriteInt32(stream, s.mainBuildingId);
        WriteInt32(stream, s.anchor.x);
        WriteInt32(stream, s.anchor.y);
        WriteInt32(stream, s.population);
        WriteInt32(stream, s.populationLimit);
        WriteFloat(stream, s.respawnTimer);
        WriteUInt8(stream, s.fillNow);
        WriteInt32(stream, s.kind);
        WriteFloat(stream, s.warriorChance);
        WriteInt32(stream, s.skin);
        s.area.Save(stream);
        WriteIndexList(stream, s.members);
        WriteIndexList(stream, s.stock);
    }
}

namespace {

// Fixed fields of a settlement record before its lists.
constexpr int kSettlementBytes = 4 * 6 + 4 + 1 + 4 + 4 + 16;

bool ReadIndexList(engFile& stream, std::vector<int32_t>& out, const char* what) {
    std::string why;
    // The leading :: calls the stream helper, not this wrapper, which only adds the list's name to
    // the logged reason.
    if (::ReadIndexList(stream, out, why)) return true;
    LogRefusal(std::string("CaveGoblinSpawner: ") + what + " " + why);
    return false;
}

}  // namespace

bool CaveGoblinSpawner::Load(engFile& stream) {
    candidateCaves.clear();
    settlements.clear();
    if (!ReadUInt8(stream, &armed)) return false;
    if (!ReadIndexList(stream, candidateCaves, "candidate")) return false;
    int32_t count = 0;
    // The smallest record is 6 * 4 + 4 + 1 + 4 + 4 + 16 = 53 bytes, without skin and lists because
    // old saves lack them. Checking the count against it stops a damaged count before the loop.
    if (!ReadRecordCount(stream, &count, kSettlementBytes)) {
        LogRefusal("CaveGoblinSpawner: settlement count does not fit the file");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        CaveGoblinSettlement s;
        bool ok = ReadInt32(stream, &s.id) && ReadInt32(stream, &s.mainBuildingId) && ReadInt32(stream, &s.anchor.x) &&
                  ReadInt32(stream, &s.anchor.y) && ReadInt32(stream, &s.population) &&
                  ReadInt32(stream, &s.populationLimit) && ReadFloat(stream, &s.respawnTimer) &&
                  ReadUInt8(stream, &s.fillNow) && ReadInt32(stream, &s.kind) && ReadFloat(stream, &s.warriorChance);
        // Saves older than these versions leave skin at its default and the lists empty.
        if (ok && SaveVersion >= 253) ok = ReadInt32(stream, &s.skin);
        ok = ok && s.area.Load(stream);
        if (ok && SaveVersion >= 254) ok = ReadIndexList(stream, s.members, "member");
        if (ok && SaveVersion >= 255) ok = ReadIndexList(stream, s.stock, "stock");
        if (!ok) {
            LogRefusal("CaveGoblinSpawner: short settlement record");
            return false;
        }
        // The population count walks the grid from the anchor's cell index.
        const World* world = CurrentWorld;
        // An anchor past the right edge would turn into a cell of another row: at width 200, (205,
        // 3) gives index 805, which reads back as (5, 4).
        if (world && (s.anchor.x < 0 || s.anchor.y < 0 || s.anchor.x >= world->width || s.anchor.y >= world->height)) {
            LogRefusal("CaveGoblinSpawner: a settlement's anchor lies outside the level");
            return false;
        }
        settlements.push_back(std::move(s));
    }
    return true;
}

// --- weighted draws ---

int32_t PickByNormalizedWeight(std::vector<std::pair<int32_t, float>> pairs) {
    // An empty list yields 0, which a caller cannot tell from an entry whose value is 0.
    if (pairs.empty()) return 0;
    // Smallest first, with ties in the order given. For 0.2, 0.6, 0.2 the order is first, third,
    // second, and a draw of 0.3 passes 0.2 and stops at 0.4, the third entry.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const float r = RandomUnit();
    float sum = 0.0f;
    for (const auto& p : pairs) {
        sum += p.second;
        if (sum > r) return p.first;
    }
    // Reached when rounding leaves the sum at or below the draw; the heaviest entry then wins.
    const auto largest = std::max_element(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return largest->first;
}

int32_t PickByWeight(std::vector<std::pair<int32_t, float>> pairs) {
    float total = 0.0f;
    for (const auto& p : pairs) total += p.second;
    // With a total of 0 nothing is divided. If all weights are 0, the sum never passes the draw
    // and the fallback returns the first entry.
    if (total > 0.0f)
        for (auto& p : pairs) p.second /= total;
    return PickByNormalizedWeight(std::move(pairs));
}
