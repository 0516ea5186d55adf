/*
 * Keeps a level stocked with little dragons once Release has been called. Release sets out a flock
 * along a row near the bottom of the world, and from then on Update ages the living dragons,
 * brings in a single one out of view when none is left, and lays eggs while some live. DragonCount
 * serves both as the flock's size and as the cap on eggs. The two timers and the released flag are
 * saved; the dragons are looked up in the monster registry each time.
 */
#include "fauna/LittleDragonSpawner.h"

#include <algorithm>

#include "data/BlockType.h"
#include "data/PropertyKeywords.h"
#include "dwarves/CharLevels.h"
#include "fauna/LittleDragon.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"
#include "world/World.h"

namespace {

const HashStringBase<32> kDragonName("little_dragon");

// The live dragons, in the registry's order.
std::vector<LittleDragon*> LiveDragons() {
    std::vector<LittleDragon*> out;
    const MonstersManager* registry = MonstersManager::PeekInstance();
    if (!registry) return out;
    std::vector<Ref<Creature>> found;
    registry->CollectByKind(LittleDragon::KIND, found);
    for (const Ref<Creature>& creature : found)
        if (auto* dragon = dynamic_cast<LittleDragon*>(creature.Get())) out.push_back(dragon);
    return out;
}

bool IsFreeCell(const World& world, int x, int y) {
    const WorldCell* c = world.CellAt(x, y);
    return c && c->fg < 0;
}

}  // namespace

void LittleDragonSpawner::Reset() {
    released = 0;
    checkTimer = CHECK_PERIOD;
    // A zero egg timer makes the first update after the release try for an egg, or for a dragon if
    // none lives.
    eggTimer = 0.0f;
    eggInterval = 10.0f;
    riseDivisor = 3.0f;
}

int32_t LittleDragonSpawner::DragonCount() {
    const World* world = CurrentWorld;
    const CharLevels* clan = CharLevels::PeekInstance();
    const int32_t width = world ? world->width : 0;
    const int32_t level = clan ? clan->level : 0;
    // Both divisions drop the remainder: a width of 430 and a clan level of 7 give 8 + 2 = 10. A
    // missing world or clan adds 0.
    return width / 50 + level / 3;
}

int32_t LittleDragonSpawner::CountDragons() {
    const MonstersManager* registry = MonstersManager::PeekInstance();
    return registry ? registry->CountByKind(LittleDragon::KIND) : 0;
}

int32_t LittleDragonSpawner::SpawnRow() {
    const World* world = CurrentWorld;
    return world ? world->height - 5 : 0;
}

vec2<int> LittleDragonSpawner::RowColumns(int32_t row) {
    const LevelPrism* prism = LevelPrism::PeekInstance();
    const vec2<int> bounds = prism ? prism->RowBounds(row) : vec2<int>();
    // Callers rely on x being the lower column, so the bounds are put in order here.
    return vec2<int>(std::min(bounds.x, bounds.y), std::max(bounds.x, bounds.y));
}

// Spreads n columns evenly with both ends included: 3 to 100 for four dragons gives 3, 35, 67 and
// 100. A single dragon takes the first column, which also avoids dividing by n - 1 = 0. If last
// lies before first, the span is 0 and they all share the first column.
std::vector<int32_t> LittleDragonSpawner::FlockColumns(int32_t first, int32_t last, int32_t n) {
    std::vector<int32_t> columns;
    if (n <= 0) return columns;
    const int64_t span = std::max<int64_t>(0, static_cast<int64_t>(last) - first);
    for (int32_t i = 0; i < n; ++i)
        columns.push_back(n == 1 ? first : static_cast<int32_t>(first + span * i / (n - 1)));
    return columns;
}

void LittleDragonSpawner::Release() {
    if (released) return;
    // Set before the checks, so the flock gets one chance only. If dragons already live or the
    // world is absent, no flock comes, but Update still starts its work.
    released = 1;
    MonstersManager* registry = MonstersManager::PeekInstance();
    const World* world = CurrentWorld;
    if (!registry || !world || !LiveDragons().empty()) return;
    const int32_t row = SpawnRow();
    const vec2<int> columns = RowColumns(row);
    // The flock stays on the row's playable columns and inside the world.
    const int32_t last = std::min(columns.y, world->width - 1);
    for (int32_t x : FlockColumns(columns.x + 3, last, DragonCount())) {
        const vec2<int> at(x, row);
        registry->CreateCreature(kDragonName, &at, 1);
    }
}

bool LittleDragonSpawner::SpawnOffScreen() {
    MonstersManager* registry = MonstersManager::PeekInstance();
    const World* world = CurrentWorld;
    if (!registry || !world) return false;
    const int32_t row = SpawnRow();
    const vec2<int> columns = RowColumns(row);
    const Frustum* view = Frustum::PeekInstance();
    const float size = static_cast<float>(world->blockSize > 0 ? world->blockSize : 1);
    for (int draw = 0; draw < SPAWN_DRAWS; ++draw) {
        const vec2<int> at(RandomRange(columns.x, columns.y), row);
        const vec2<float> centre((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size);
        // Only cells whose centre is out of view are used; without a view the first draw is taken.
        // When each draw lands in view, the call fails and a later timer tries again.
        if (view && view->IsPointVisible(centre)) continue;
        registry->CreateCreature(kDragonName, &at, 1);
        return true;
    }
    return false;
}

void LittleDragonSpawner::GrowDragons(float dt) {
    // A step of 0 (a paused frame) grows nothing; with a divisor of 0 it
    // would make 0 / 0.
    if (!(dt > 0.0f)) return;
    std::vector<LittleDragon*> dragons = LiveDragons();
    // The dragon with the least health leads and ages at normal speed; the others age by their
    // place in the order. With a divisor of 3, the second gains a third of dt, the fourth all of
    // it and the seventh twice as much. Equal health keeps the registry's order.
    std::stable_sort(dragons.begin(), dragons.end(),
                     [](const LittleDragon* a, const LittleDragon* b) { return a->health < b->health; });
    for (size_t i = 0; i < dragons.size(); ++i) {
        LittleDragon& dragon = *dragons[i];
        if (dragon.riseTimer < dragon.riseTime)
            dragon.riseTimer += i == 0 ? dt : dt * static_cast<float>(i) / riseDivisor;
        // The clamp holds the growth ratio at 1 or less, which limits a dragon to twice its size
        // and fifteen times its base health.
        if (dragon.riseTimer >= dragon.riseTime) dragon.riseTimer = dragon.riseTime;
    }
}

void LittleDragonSpawner::LayEgg() {
    World* world = CurrentWorld;
    if (!world) return;
    std::vector<ItemEntity*> eggs;
    world->CollectEntitiesWithProperty(eggs, PROPERTY_DRAGON_EGG);
    // Laying stops once the world holds as many eggs as the level's dragon count.
    if (static_cast<int32_t>(eggs.size()) >= DragonCount()) return;
    const int32_t row = SpawnRow();
    const vec2<int> columns = RowColumns(row);
    for (int draw = 1; draw <= EGG_DRAWS; ++draw) {
        const vec2<int> at(RandomRange(columns.x, columns.y), row);
        if (!IsFreeCell(*world, at.x, at.y)) continue;
        if (draw == EGG_DRAWS) return;
        world->CreateEntity(world->FindItemWithProperty(PROPERTY_DRAGON_EGG), at);
        const int dirt = world->FindBlockTypeIndex(HashStringBase<32>("dirt4"));
        // The block goes in the cell below the egg, since rows grow downwards. SpawnRow is five
        // short of the height, so that cell is still inside the world.
        if (dirt >= 0) world->SetBlock(at.x, at.y + 1, dirt, true);
        return;
    }
}

// Two timers can bring a dragon back: the periodic check and the egg timer when it finds none
// alive. After a check that found none, the early return leaves the egg timer untouched for that
// step, so the two don't both spawn in one update.
void LittleDragonSpawner::Update(float dt) {
    if (!released) return;
    GrowDragons(dt);
    if (checkTimer <= 0.0f) {
        checkTimer = CHECK_PERIOD;
        if (CountDragons() == 0) {
            SpawnOffScreen();
            return;
        }
    } else {
        checkTimer -= dt;
    }
    eggTimer -= dt;
    if (eggTimer > 0.0f) return;
    eggTimer = eggInterval;
    if (CountDragons() > 0) {
        LayEgg();
    } else {
        eggTimer = 10.0f;
        SpawnOffScreen();
    }
}

void LittleDragonSpawner::Save(engFile& stream) {
    WriteFloat(stream, checkTimer);
    WriteFloat(stream, eggTimer);
    WriteUInt8(stream, released);
}

// Saves older than version 95 have no such record, so nothing is read and the current values stay.
// Otherwise the three values are read into locals first, and a failed read changes no field.
bool LittleDragonSpawner::Load(engFile& stream) {
    if (SaveVersion < 95) return true;
    float check = 0.0f, egg = 0.0f;
    uint8_t flag = 0;
    if (!ReadFloat(stream, &check) || !ReadFloat(stream, &egg) || !ReadUInt8(stream, &flag)) return false;
    checkTimer = check;
    eggTimer = egg;
    released = flag;
    return true;
}
