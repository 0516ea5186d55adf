/*
 * Grows the plant colonies of the level and seeds new plants in the dark. Process drives it: it
 * sorts newly made plants into colonies, ages the recent growth points and the colony timers, lets
 * colonies whose wait is over grow a cell, and last runs the two spawn steps. A grown or seeded
 * cell only gets its block and instance here; its plant reaches a colony in a later Process by way
 * of newPlants. A plant's colony field mirrors its colony's place in the vector, so code that
 * moves a colony must renumber its members.
 */
#include "world/nature/CreepPlantsManager.h"

#include <algorithm>
#include <string>

#include "data/Config.h"
#include "data/LevelConfig.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "world/DynamicLighting.h"
#include "world/World.h"
#include "world/houses/Houses.h"
#include "world/nature/BlocksManager.h"
#include "world/nature/CreepPlants.h"
#include "world/water/Water.h"

namespace {

constexpr int32_t SECTION_END = 0x7fffffff;

// Wide: loaded points may lie anywhere.
int64_t DistanceSq(const vec2<int>& a, const vec2<int>& b) {
    const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// A touching plant is the same cell or one of the four neighbours.
bool Touches(const vec2<int>& a, const vec2<int>& b) { return DistanceSq(a, b) <= 1; }

// Every joining plant widens the area by one cell on each side, whether or
// not it extended it.
void GrowArea(BBox& area, const vec2<int>& cell) {
    area.AddPoint(vec2<float>(static_cast<float>(cell.x), static_cast<float>(cell.y)));
    area.SetSize(area.size.x + 2.0f, area.size.y + 2.0f);
}

// A cheap test that spares AssignPlant the walk over a distant colony's members. The edges count
// as inside. The box does not shrink when plants leave, so a hit proves nothing until a member
// really touches.
bool InArea(const BBox& area, const vec2<int>& cell) {
    const float x = static_cast<float>(cell.x), y = static_cast<float>(cell.y);
    return area.valid && area.min.x <= x && x <= area.max.x && area.min.y <= y && y <= area.max.y;
}

bool CanGrow(BasePlant* plant, std::vector<vec2<int>>& scratch) {
    plant->CollectGrowCells(scratch);
    return !scratch.empty();
}

const LevelConfig& Level() { return *LevelConfig::Instance(); }

void LogLoad(const std::string& why) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "plants: " + why));
}

}  // namespace

// Does not ask whether a block already stands in the cell, so candidates must come in empty, as
// CollectPlantSpawnCells delivers them. The height limit is whole-number arithmetic: in a map of
// 200 rows, row 160 passes and row 161 does not. A missing manager skips its test, but a missing
// world refuses the cell.
bool IsCellFreeForGrowth(const vec2<int>& cell) {
    World* world = CurrentWorld;
    if (!world) return false;
    // The lowest fifth of the map stays free.
    if (cell.y > world->height * 80 / 100) return false;
    if (Water* water = Water::PeekInstance())
        if (water->HasLevel(cell, 4)) return false;
    if (world->TestCellFlag(cell.x, cell.y, CELL_GEN_EMPTIED | CELL_GEN_EMPTIED_ALT)) return false;
    if (world->CellHasAnyProperty(cell.x, cell.y, false, {PROPERTY_PYRAMID_BLOCK})) return false;
    for (const Ref<ItemEntity>& object : world->objects)
        if (object && object->OccupiesCell(cell)) return false;
    if (AIManager* workers = AIManager::PeekInstance())
        if (workers->FindWorkerAt(cell)) return false;
    if (MonstersManager* monsters = MonstersManager::PeekInstance())
        if (monsters->FindCreatureAt(cell)) return false;
    return true;
}

void CreepPlantsManager::Save(engFile& stream) const {
    WriteInt32(stream, static_cast<int32_t>(recentGrowth.size()));
    for (const RecentGrowth& point : recentGrowth) {
        WriteInt32(stream, point.x);
        WriteInt32(stream, point.y);
        WriteFloat(stream, point.timer);
    }
    WriteInt32(stream, SECTION_END);
}

bool CreepPlantsManager::Load(engFile& stream) {
    int32_t count = 0;
    // 12 is the size of a record: two integers and a float. A refused count keeps the old points,
    // while a read that fails inside the loop leaves the points loaded so far.
    if (!ReadRecordCount(stream, &count, 12)) {
        LogLoad("recent growth count beyond the section");
        return false;
    }
    recentGrowth.clear();
    for (int32_t i = 0; i < count; ++i) {
        RecentGrowth point;
        if (!ReadInt32(stream, &point.x) || !ReadInt32(stream, &point.y) || !ReadFloat(stream, &point.timer))
            return false;
        recentGrowth.push_back(point);
    }
    // The end word is not checked.
    int32_t endWord = 0;
    ReadInt32(stream, &endWord);
    return true;
}

void CreepPlantsManager::Process(float elapsed) {
    for (BasePlant* plant : newPlants) AssignPlant(plant);
    newPlants.clear();

    // An expired point is overwritten by the last one and the index stays put, because the point
    // moved in has not been aged yet.
    for (size_t i = 0; i < recentGrowth.size();) {
        recentGrowth[i].timer -= elapsed;
        if (recentGrowth[i].timer > 0.0f) {
            ++i;
            continue;
        }
        recentGrowth[i] = recentGrowth.back();
        recentGrowth.pop_back();
    }

    std::vector<vec2<int>> candidates;
    for (size_t g = 0; g < colonies.size();) {
        PlantColony& colony = colonies[g];
        colony.growTimer -= elapsed;
        if (colony.growTimer > 0.0f) {
            ++g;
            continue;
        }
        const int n = static_cast<int>(colony.plants.size());
        // The wait grows with the square of the size: with a coefficient of 2, a colony of 3 waits
        // 18 seconds and one of 10 waits 200. Set before the exits below, it also applies after a
        // failed attempt.
        colony.growTimer = static_cast<float>(n * n) * Level().plantsLevelCoef;
        // A new colony starts with the wait of one plant, however many join it afterwards. In the
        // first step an expired timer is only replaced by the wait that fits the size.
        if (firstStep) {
            ++g;
            continue;
        }
        if (n == 0) {
            // The last colony moves into this slot, so the index must not advance and the
            // reference must not be used any more.
            EraseColony(static_cast<int>(g));
            continue;
        }
        candidates.clear();
        // Draws members at random, repeats included, until one offers cells; a colony of 5 gets at
        // most 15 draws. Inactive members use up a draw too, so the few active ones can be missed.
        for (int tries = 0; tries < n + 10 && candidates.empty(); ++tries) {
            BasePlant* plant = colony.plants[static_cast<size_t>(RandomRange(0, n - 1))];
            if (plant->active) plant->CollectGrowCells(candidates);
        }
        // A colony with nowhere to grow ends the whole step: later colonies,
        // the spawns and the end of the first step wait for the next one.
        if (candidates.empty()) return;
        const int blockType = colony.blockType;
        while (!candidates.empty()) {
            const vec2<int> cell = candidates[static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())))];
            auto first = std::find(candidates.begin(), candidates.end(), cell);
            *first = candidates.back();
            candidates.pop_back();
            if (IsCellFreeForGrowth(cell)) {
                GrowPlantAt(cell, blockType);
                break;
            }
        }
        ++g;
    }

    SpawnPredatorPlant(elapsed);
    SpawnCreepPlant(elapsed);
    firstStep = 0;
}

void CreepPlantsManager::GrowPlantAt(const vec2<int>& cell, int typeIndex) {
    World* world = CurrentWorld;
    if (!world) return;
    world->SetBlock(cell.x, cell.y, typeIndex, true);
    // The new plant registers itself and joins its colony in the next step.
    if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->GetOrCreate(cell, typeIndex, false);
    recentGrowth.push_back(RecentGrowth{cell.x, cell.y, Config::Instance()->grownnewplanttime});
}

// Puts the plant into the first colony of its type that it touches and keeps scanning, since it
// may close a gap to others. If it touches the colonies at 0 and 2, it joins 0 and colony 2 is
// merged into 0. If it touches none, it founds a colony, within the limit for its type.
void CreepPlantsManager::AssignPlant(BasePlant* plant) {
    const vec2<int> cell = plant->Cell();
    std::vector<vec2<int>> scratch;
    int typeCount = 0;
    int joined = -1;
    for (size_t g = 0; g < colonies.size();) {
        PlantColony& colony = colonies[g];
        if (colony.blockType != plant->typeIndex) {
            ++g;
            continue;
        }
        ++typeCount;
        const bool touched = InArea(colony.area, cell) &&
                             std::any_of(colony.plants.begin(), colony.plants.end(),
                                         [&](BasePlant* member) { return Touches(member->Cell(), cell); });
        if (!touched) {
            ++g;
            continue;
        }
        if (joined < 0) {
            // Process draws only active plants for growth. A flag left true too long costs a
            // wasted draw, but one left false bars the plant from growing, so RemovePlant renews
            // it for the neighbours.
            plant->active = CanGrow(plant, scratch);
            plant->colony = static_cast<int32_t>(g);
            colony.plants.push_back(plant);
            GrowArea(colony.area, cell);
            joined = static_cast<int>(g);
            ++g;
            continue;
        }
        // The plant bridges two colonies: the later one joins the first.
        PlantColony& target = colonies[static_cast<size_t>(joined)];
        for (BasePlant* member : colony.plants) {
            if (std::find(target.plants.begin(), target.plants.end(), member) == target.plants.end())
                target.plants.push_back(member);
            member->colony = joined;
            target.area.AddPoint(vec2<float>(static_cast<float>(member->cellX), static_cast<float>(member->cellY)));
        }
        target.area.SetSize(target.area.size.x + 2.0f, target.area.size.y + 2.0f);
        colony.plants.clear();
        // Erasing at g cannot move the target, whose index is smaller. Whatever colony now sits at
        // g is examined next.
        EraseColony(static_cast<int>(g));
    }
    if (joined >= 0) return;
    // Colonies are counted per block type, predators included. A plant above the limit gets no
    // colony, and Process grows plants only out of colonies.
    if (typeCount >= Level().plantHarmlessMaxPoints) return;
    PlantColony colony;
    colony.plants.push_back(plant);
    GrowArea(colony.area, cell);
    colony.growTimer = Level().plantsLevelCoef;
    colony.blockType = plant->typeIndex;
    plant->colony = static_cast<int32_t>(colonies.size());
    colonies.push_back(std::move(colony));
}

// Must run while the plant still exists, because its cell is read and the lists hold plain
// pointers. The queue is searched too, since a plant can go before its first step. An emptied
// colony stays until its timer runs out in Process.
void CreepPlantsManager::RemovePlant(BasePlant* plant) {
    newPlants.erase(std::remove(newPlants.begin(), newPlants.end(), plant), newPlants.end());
    for (PlantColony& colony : colonies) {
        auto found = std::find(colony.plants.begin(), colony.plants.end(), plant);
        if (found == colony.plants.end()) continue;
        *found = colony.plants.back();
        colony.plants.pop_back();
        std::vector<vec2<int>> scratch;
        for (BasePlant* member : colony.plants)
            if (Touches(member->Cell(), plant->Cell())) member->active = CanGrow(member, scratch);
        return;
    }
}

// Keeps the indexes dense but changes the order: erasing 1 of 4 colonies turns colony 3 into
// colony 1 and renumbers its members to match. An index out of range is ignored.
void CreepPlantsManager::EraseColony(int index) {
    if (index < 0 || static_cast<size_t>(index) >= colonies.size()) return;
    for (BasePlant* member : colonies[static_cast<size_t>(index)].plants)
        if (member->colony == index) member->colony = -1;
    if (static_cast<size_t>(index) + 1 != colonies.size()) {
        colonies[static_cast<size_t>(index)] = std::move(colonies.back());
        for (BasePlant* member : colonies[static_cast<size_t>(index)].plants) member->colony = index;
    }
    colonies.pop_back();
}

// The reach is a circle with its edge included: with a reach of 5, an offset of (3, 4) gives 25
// and is near, while (4, 4) gives 32 and is not.
bool CreepPlantsManager::IsNearRecentGrowth(const vec2<int>& cell) const {
    const int64_t reach = Config::Instance()->grownnewplantdistance;
    for (const RecentGrowth& point : recentGrowth)
        if (DistanceSq(vec2<int>(point.x, point.y), cell) <= reach * reach) return true;
    return false;
}

namespace {

// One spawn step: when the timer runs out, one random dark cell of the rows
// away from recent growth gets the block, or the step retries in 2 s when
// that cell is not free.
void SpawnStep(CreepPlantsManager& manager, float& timer, float elapsed, int reset, int top, int bottom,
               const char* blockName) {
    timer -= elapsed;
    if (timer > 0.0f) return;
    timer = static_cast<float>(reset);
    World* world = CurrentWorld;
    if (!world) return;
    std::vector<vec2<int>> candidates;
    CollectPlantSpawnCells(top, bottom, candidates);
    // A cell near recent growth is dropped and another drawn, whereas a cell that is not free ends
    // the step. The loop ends because each round removes a candidate or returns.
    while (!candidates.empty()) {
        const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int>(candidates.size())));
        const vec2<int> cell = candidates[pick];
        if (manager.IsNearRecentGrowth(cell)) {
            candidates[pick] = candidates.back();
            candidates.pop_back();
            continue;
        }
        if (!IsCellFreeForGrowth(cell)) {
            timer = 2.0f;
            return;
        }
        const int type = world->FindBlockTypeIndex(HashStringBase<32>(blockName));
        world->SetBlock(cell.x, cell.y, type, true);
        if (BlocksManager* blocks = BlocksManager::PeekInstance()) blocks->GetOrCreate(cell, type, false);
        return;
    }
}

}  // namespace

void CreepPlantsManager::SpawnCreepPlant(float elapsed) {
    const World* world = CurrentWorld;
    const int last = world ? world->horizonRow + Level().plantHarmlessDeep - 1 : -1;
    SpawnStep(*this, creepSpawnTimer, elapsed, Level().plantHarmlessSpawnTime, 0, last, "plants");
}

void CreepPlantsManager::SpawnPredatorPlant(float elapsed) {
    const World* world = CurrentWorld;
    const int top = world ? world->horizonRow : 0;
    const int last = world ? world->height - 2 : -1;
    SpawnStep(*this, predatorSpawnTimer, elapsed, Level().plantPredatorSpawnTime, top, last, "predator");
}

void CollectPlantSpawnCells(int top, int bottom, std::vector<vec2<int>>& out) {
    World* world = CurrentWorld;
    if (!world) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, world->height - 1);
    if (top > bottom) return;

    // The cells of closed (valid) houses, marked once per scan.
    std::vector<uint8_t> housed;
    if (world->houses)
        for (const Ref<House>& house : world->houses->houses) {
            if (!house || !house->valid) continue;
            for (const vec2<int>& cell : house->cells) {
                if (!world->IsInGrid(cell.x, cell.y)) continue;
                // The map is made at the first housed cell, so an empty vector means that no
                // closed house covers a cell.
                if (housed.empty()) housed.assign(static_cast<size_t>(world->width) * world->height, 0);
                housed[static_cast<size_t>(world->CellIndex(cell.x, cell.y))] = 1;
            }
        }

    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < world->width; ++x) {
            const int index = world->CellIndex(x, y);
            const WorldCell& c = world->cells[static_cast<size_t>(index)];
            if (c.fg >= 0 || c.bg < 0) continue;
            if (c.flags & (CELL_UNREVEALED | CELL_GEN_MARK)) continue;
            if (!housed.empty() && housed[static_cast<size_t>(index)]) continue;
            const vec2<int> cell(x, y);
            bool nearSpawn = false;
            // The limit of 17 on the squared distance takes in four cells straight out, 16, and
            // (3, 2) with 13, but not (4, 1) with 17.
            for (const AreaPointRecord& point : world->areaPoints)
                if (DistanceSq(vec2<int>(point.x, point.y), cell) < 17) {
                    nearSpawn = true;
                    break;
                }
            if (nearSpawn) continue;
            const vec2<float> centre = world->CellCenter(cell);
            const float point[2] = {centre.x, centre.y};
            const TBaseColor3<int> light = TBaseColor3<int>::AddClamped(
                world->staticLights.LightAt(point), DynamicLighting::SumDynamicLights(*world, point));
            if (light.r != 0 || light.g != 0 || light.b != 0) continue;
            out.push_back(cell);
        }
}
