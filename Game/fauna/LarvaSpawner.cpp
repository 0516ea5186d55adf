/*
 * Places a level's sleeping larvae in one burst. Loading the creature parameters raises the
 * pending flag, and the first update that finds the monster registry, the world and the larva kind
 * enabled lowers it again, so later updates do nothing until parameters are loaded anew. That
 * update turns the population share into a count and draws random deep cells until the count runs
 * out.
 */
#include "fauna/LarvaSpawner.h"

#include "data/BlockType.h"
#include "data/ParamReaders.h"
#include "data/PropertyKeywords.h"
#include "fauna/Larva.h"
#include "framework/core/Random.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "world/LevelPrism.h"
#include "world/World.h"

void LarvaSpawner::Reset() {
    spawnDepth = 0.0f;
    spawnPopulation = 0.0f;
    CreatureSpawners::larvaFlag = 0;
}

void LarvaSpawner::LoadParams(const engXmlNode& element) {
    if (!element.IsValid()) return;
    spawnDepth = ReadParamPercent(element, "params/spawn_deep");
    spawnPopulation = ReadParamPercent(element, "params/spawn_population");
    CreatureSpawners::larvaFlag = 1;
}

bool LarvaSpawner::IsPending() { return CreatureSpawners::larvaFlag != 0; }

// The product is formed in double and truncated: 200 by 100 cells at a population of 0.5 gives 100
// larvae.
int32_t LarvaSpawner::Count(int32_t worldWidth, int32_t worldHeight) {
    return static_cast<int32_t>(static_cast<double>(worldWidth) * spawnPopulation * worldHeight * 0.01);
}

bool LarvaSpawner::CanHold(const World& world, const vec2<int>& at) {
    if (!world.IsInGrid(at.x, at.y)) return false;
    const WorldCell* cell = world.CellAt(at.x, at.y);
    if (!cell || cell->fg < 0 || !(cell->flags & CELL_UNREVEALED)) return false;
    const BlockType* type = world.GetBlockTypeAt(at.x, at.y);
    return type && !type->through && type->drawLayer > 1 && !type->HasParent() &&
           HasAnyProperty(type->properties, {PROPERTY_DIRT});
}

void LarvaSpawner::Update(float dt) {
    (void)dt;
    MonstersManager* monsters = MonstersManager::PeekInstance();
    World* world = CurrentWorld;
    if (!monsters || !world || !monsters->IsCreatureEnabled(HashStringBase<32>("larva"))) return;
    if (!IsPending()) return;
    CreatureSpawners::larvaFlag = 0;
    int32_t count = Count(world->width, world->height);
    // Rows grow downwards from the horizon: a height of 400, a depth of 50 and a horizon at row
    // 100 give row 300 as the shallowest.
    const int minRow = static_cast<int>(world->height * spawnDepth * 0.01f + static_cast<float>(world->horizonRow));
    if (count < 1) return;
    const LevelPrism* prism = LevelPrism::PeekInstance();
    int retries = 0;
    while (count > 0) {
        const int y = RandomRange(minRow, world->height - BOTTOM_MARGIN);
        const vec2<int> extent = prism ? prism->RowBounds(y) : vec2<int>();
        const vec2<int> at(RandomRange(extent.x + SIDE_MARGIN, extent.y - SIDE_MARGIN), y);
        bool placed = false;
        if (CanHold(*world, at))
            if (auto* larva = dynamic_cast<Larva*>(monsters->CreateCreature(HashStringBase<32>("larva"), &at, 1))) {
                larva->asleep = 1;
                placed = true;
            }
        // The retries are shared by the whole batch. Once they are spent, a failed draw uses up
        // one larva like a success does, so the loop ends even in a world with no fitting cell.
        if (!placed && retries < MAX_RETRIES) {
            ++retries;
            continue;
        }
        --count;
    }
}
