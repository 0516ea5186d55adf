/*
 * Handles the world's teardown, its resource stock and the objects that lie about as dropped
 * resources. Destroyed blocks go through DropsOfBlock to DropsAt, which rolls the type's drop
 * records and creates an object for each unit through CreateDroppedResource. CollectDroppedAt
 * later takes such an object from its cell and reports its resource, leaving the addition to stock
 * to the caller. Stock changes go through ChangeResourceAmount, which enforces the limits and
 * notifies the game.
 */
#include "world/World.h"

#include <algorithm>
#include <cmath>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/Scale.h"
#include "framework/core/Random.h"
#include "framework/core/engLocal.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleEmitterRef.h"
#include "net/OnlineAchievements.h"
#include "net/NetworkHelper.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"
#include "world/nature/Trees.h"
#include "world/water/Water.h"

World* CurrentWorld = nullptr;

bool NetSendEnabled = true;
uint8_t SystemBlockChange = 0;
uint8_t BlockFallFlag = 0;

World::World() = default;

// The emitters, block types and gradient are held by raw pointer and owned here. Pointers
// elsewhere that lead back to this world are nulled only if they still name it, so that a newer
// world's links survive.
World::~World() {
    Clear(true);
    delete dayNightGradient;
    for (engParticleEmitterRef* emitter : highlightEmitters) delete emitter;
    for (BlockType* type : blockTypes) delete type;
    if (CurrentWorld == this) CurrentWorld = nullptr;
    // The level's Water may outlive its grid.
    if (Water* water = Water::PeekInstance(); water && water->world == this) water->world = nullptr;
    if (Frustum* frustum = Frustum::PeekInstance(); frustum && frustum->world == this) frustum->world = nullptr;
}

int World::GetResourceAmount(int resource) const {
    if (!IsValidTypeIndex(resources, resource)) return 0;
    return resources[static_cast<size_t>(resource)].GetStockCount();
}

// False means nothing was changed: zero delta, unknown resource, unavailable record or too little
// stock. True does not promise the full delta, since the cap may swallow part of it.
bool World::ChangeResourceAmount(int resource, int delta, bool clearNew) {
    if (delta == 0 || !IsValidTypeIndex(resources, resource)) return false;
    ResourceType& record = resources[static_cast<size_t>(resource)];
    const int old = GetResourceAmount(resource);
    // Added in 64 bits, so a large delta cannot overflow before the range test.
    const int64_t next = int64_t{old} + delta;
    if (next < 0 || !record.available) return false;

    if (record.properties.bits.Has(PROPERTY_ADD_RES)) {
        // Each resource of a chain gives its unit once: a chain that comes
        // back to a resource already giving would never end.
        static std::vector<int> giving;
        const EntityMessage& named = record.properties.FindValue(PROPERTY_ADD_RES).value;
        const int other = FindResourceIndex(HashStringBase<32>(named.text));
        // Pushed before the recursion so the nested call can see it. If A names B and B names A, A
        // gives B one unit, and B then finds A in the list and stops.
        giving.push_back(resource);
        if (std::find(giving.begin(), giving.end(), other) == giving.end()) ChangeResourceAmount(other, 1, true);
        giving.pop_back();
    }
    // An endless resource keeps its stock once it has any; from 0, a first gain is still stored
    // below.
    if (record.IsInfinite() && old > 0) return true;

    const bool biome = LevelConfig::Instance()->isBiome;
    const bool money = record.properties.bits.Has(PROPERTY_MONEY);
    // The signed delta is added, so spending lowers the match count again.
    if (MatchStatsActive && biome && (record.application == APPLICATION_MINING || money))
        MatchResourceCounter[resource] += delta;

    // The achievement tests use the sum before the cap is applied.
    if (next > 998) OnlineAchievements::Unlock(1, "ACH_COLLECT_999_RESOURCES", false);
    if (next > 99 && record.name == HashStringBase<32>("bone")) OnlineAchievements::Unlock(2, "ACH_COLLECT_100_BONES", false);
    if (next > 99 && record.name == HashStringBase<32>("brains"))
        OnlineAchievements::Unlock(5, "ACH_COLLECT_100_BRAINS", false);
    if (next > 199 && record.name == HashStringBase<32>("gold")) OnlineAchievements::Unlock(17, "ACH_DWARF_GOLD", false);

    int64_t cap = GameSettings::Instance()->maxResourcesCount;
    // A biome level replaces the configured limit. With a cap of 200, stock 198 plus 5 is stored
    // as 200.
    if (biome) cap = record.properties.bits.Has(PROPERTY_DIRT) ? 50 : 200;
    record.stock = static_cast<int32_t>(std::min(cap, next));
    if (delta > 0 && clearNew) record.neverGained = false;
    resourcesChanged = true;
    if (Game* game = Game::PeekInstance()) {
        game->NotifyStorageChanged(resource);
        if (money) game->NotifyResourcesChanged();
    }
    return true;
}

// The list holds a reference, which keeps the returned raw pointer valid after the local one ends.
// The object has no place or size yet; the callers here set both straight afterwards.
DynamicEntity* World::CreateDroppedResource(int resource, int recipe) {
    Ref<DynamicEntity> object(new DynamicEntity(resource, recipe));
    // Free to be collected from the moment it falls; the stamp starts the
    // wait of an item no one could reach.
    object->stampTime = GameClock;
    object->active = 1;
    dynamicObjects.push_back(object);
    // Filed under the cell of its initial position, so a later move has to go through SetPosition
    // to keep the cell lookup right.
    dynamicCells.File(object.Get(), DynamicObjectCell(*object));
    if (NetSendEnabled) {
        NetAnnounceEntity(object.Get());
        if (Game::PeekInstance() && Game::PeekInstance()->IsNetworkGame())
            object->netOwner = Game::PeekInstance()->localPlayer;
    }
    return object.Get();
}

// Appends to out without clearing it; a count of 0 or less creates nothing.
void World::SpawnResourceItems(std::vector<DynamicEntity*>& out, int resource, int recipe, int count,
                               float x, float y, int owner) {
    if (!IsValidTypeIndex(resources, resource)) return;
    const int resourceSize = Config::Instance()->resourcesize;
    // Recipe items take 0.6 of a block, 19.2 pixels for a block of 32. Plain resources (recipe -1)
    // take the configured size if it is positive.
    float side = static_cast<float>(blockSize) * 0.6f;
    if (recipe == -1 && resourceSize > 0) side = static_cast<float>(resourceSize);
    for (int i = 0; i < count; ++i) {
        DynamicEntity* object = CreateDroppedResource(resource, recipe);
        // The cell too: the colony finds what lies about by cell.
        object->SetPosition(x, y);
        // Through SetExtent: the collision box takes the drawn size.
        object->SetExtent(side, side);
        object->RandomizeVelocity();
        object->owner = owner;
        out.push_back(object);
    }
}

void World::SpawnResource(std::vector<DynamicEntity*>& out, int resource, int count, float x, float y,
                          int owner) {
    SpawnResourceItems(out, resource, -1, count, x, y, owner);
}

void World::SpawnResourceAtCell(std::vector<DynamicEntity*>& out, int x, int y, int resource) {
    // The centre of the cell in pixels: column 3 with blocks of 32 gives 96 + 16 = 112.
    SpawnResource(out, resource, 1, static_cast<float>(x * blockSize + blockSize / 2),
                  static_cast<float>(y * blockSize + blockSize / 2), 0);
}

void World::DropsOfBlock(std::vector<int>& out, int x, int y, int typeIndex, bool withParent) {
    const BlockType* type = GetBlockType(typeIndex);
    if (!type) return;
    const int px = x * blockSize + blockSize / 2;
    const int py = y * blockSize + blockSize / 2;
    DropsAt(out, typeIndex, px, py);
    const BlockType* parent = GetBlockType(type->parentIndex);
    if (withParent && parent && parent->containerKind == CONTAINER_CHILDS) {
        // A separate list is needed because DropsAt clears the one it is given; passing out would
        // lose the block's own drops. A resource dropped by both can appear twice in the joined
        // list.
        std::vector<int> more;
        DropsAt(more, parent->index, px, py);
        out.insert(out.end(), more.begin(), more.end());
    }
}

void World::DropsOfBlockAt(std::vector<int>& out, int x, int y) {
    const BlockType* type = GetBlockTypeAt(x, y);
    // The background block counts only where there is no foreground block.
    if (!type) type = GetBackBlockTypeAt(x, y);
    if (type) DropsOfBlock(out, x, y, type->index, true);
}

// Creates the dropped objects as a side effect; out only tells which resources fell, each listed
// once however many units there are. It is emptied even for an unknown type.
void World::DropsAt(std::vector<int>& out, int typeIndex, int px, int py) {
    out.clear();
    const BlockType* type = GetBlockType(typeIndex);
    if (!type || blockSize <= 0) return;
    const vec2<int> cell(px / blockSize, py / blockSize);
    const bool treeDrop = type->HasPropertyOrParent(PROPERTY_TREE);
    const int resourceSize = Config::Instance()->resourcesize;

    auto dropOne = [&](int r) {
        if (!IsValidTypeIndex(resources, r)) return;
        const ResourceType& resource = resources[static_cast<size_t>(r)];
        // Water with no container in stock to hold it is not dropped as an object: it raises the
        // water level of the cell and is left out of the list.
        if (resource.properties.bits.Has(PROPERTY_WATER) &&
            (!IsValidTypeIndex(resources, resource.containerIndex) || GetResourceAmount(resource.containerIndex) == 0)) {
            Water* water = Water::Instance();
            water->SetLevel(cell, water->PrismLevelAt(cell) + 1);
            water->ActivateCell(cell);
            return;
        }
        DynamicEntity* object = CreateDroppedResource(r, -1);
        object->SetPosition(static_cast<float>(px), static_cast<float>(py));
        object->treeDrop = treeDrop;
        object->SetExtent(static_cast<float>(resourceSize), static_cast<float>(resourceSize));
        object->RandomizeVelocity();
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    auto dropRecord = [&](const BlockDrop& drop) {
        for (int i = 0; i < drop.count; ++i) dropOne(drop.resourceIndex);
    };

    // Exactly one record is drawn, weighted by chance. Chances 1 and 3 total 4: a u of 0.5 picks
    // the first, 2.5 the second. Negative chances count as 0.
    if (type->properties.bits.Has(PROPERTY_EXTRACT_RANDOM)) {
        // Chances that add up to nothing pick no record.
        float total = 0.0f;
        for (const BlockDrop& drop : type->drops) total += std::max(drop.chance, 0.0f);
        if (total <= 0.0f) return;
        const float u = RandomUnit() * total;
        float sum = 0.0f;
        for (const BlockDrop& drop : type->drops) {
            sum += std::max(drop.chance, 0.0f);
            // Without the test for a positive chance, u = 0 would pick a leading record whose
            // chance is 0.
            if (drop.chance > 0.0f && u <= sum) {
                dropRecord(drop);
                return;
            }
        }
        return;
    }
    // Here each record is rolled by itself with its chance in percent, so several may drop, or
    // none.
    for (const BlockDrop& drop : type->drops)
        if (RandomUnit() * 100.0f <= drop.chance) dropRecord(drop);
}

// x and y are a cell, while target is a point in pixels. At most one object is taken per call.
void World::CollectDroppedAt(std::vector<int>& taken, std::vector<int>& containers, const vec2<int>& target, int x,
                             int y) {
    if (blockSize <= 0) return;
    for (const Ref<DynamicEntity>& object : dynamicObjects) {
        // Ends the search after the first catch; a list that already holds something on entry
        // takes nothing.
        if (!taken.empty()) return;
        // The carried flag set below keeps an object in flight from being collected twice.
        if (!object || object->carried || !object->visible || object->fading) continue;
        const vec2<int> cell(static_cast<int>(object->position.x) / blockSize,
                             static_cast<int>(object->position.y) / blockSize);
        if (cell != vec2<int>(x, y)) continue;
        if (!IsValidTypeIndex(resources, object->resourceIndex)) continue;
        const int container = resources[static_cast<size_t>(object->resourceIndex)].containerIndex;
        if (IsValidTypeIndex(resources, container)) {
            // A resource that needs a container is passed over while none is in stock, and the
            // search goes on to the next object. Otherwise one container is spent and reported to
            // the caller.
            if (GetResourceAmount(container) < 1) continue;
            ChangeResourceAmount(container, -1, true);
            containers.push_back(container);
        }
        taken.push_back(object->resourceIndex);
        if (object->fresh) {
            object->fresh = false;
            object->takenAt = GameClock;
        }
        // A 0.2 s flight to the carrier while it fades.
        object->carried = true;
        // Distance over flight time: a target 30 pixels away gives 150 pixels a second, so arrival
        // matches the end of the 0.2 s fade.
        object->velocity = vec2<float>((static_cast<float>(target.x) - object->position.x) / 0.2f,
                                       (static_cast<float>(target.y) - object->position.y) / 0.2f);
        object->FadeOutAndRemove(0.0f, 0.2f);
    }
}
