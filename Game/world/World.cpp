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
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "session/Game.h"

World* CurrentWorld = nullptr;

bool NetSendEnabled = true;
uint8_t SystemBlockChange = 0;
uint8_t BlockFallFlag = 0;

World::World() = default;

World::~World() {
    Clear(true);
    delete dayNightGradient;
    for (engParticleEmitterRef* emitter : highlightEmitters) delete emitter;
    for (BlockType* type : blockTypes) delete type;
    if (CurrentWorld == this) CurrentWorld = nullptr;
}

int World::GetResourceAmount(int resource) const {
    if (!IsValidTypeIndex(resources, resource)) return 0;
    return resources[static_cast<size_t>(resource)].GetStockCount();
}

bool World::ChangeResourceAmount(int resource, int delta, bool clearNew) {
    if (delta == 0 || !IsValidTypeIndex(resources, resource)) return false;
    ResourceType& record = resources[static_cast<size_t>(resource)];
    const int old = GetResourceAmount(resource);
    const int64_t next = int64_t{old} + delta;
    if (next < 0 || !record.available) return false;

    if (record.properties.bits.Has(PROPERTY_ADD_RES)) {
        // Each resource of a chain gives its unit once: a chain that comes
        // back to a resource already giving would never end.
        static std::vector<int> giving;
        const EntityMessage& named = record.properties.FindValue(PROPERTY_ADD_RES).value;
        const int other = FindResourceIndex(HashStringBase<32>(named.text));
        giving.push_back(resource);
        if (std::find(giving.begin(), giving.end(), other) == giving.end()) ChangeResourceAmount(other, 1, true);
        giving.pop_back();
    }
    if (record.IsInfinite() && old > 0) return true;

    int64_t cap = GameSettings::Instance()->maxResourcesCount;
    if (LevelConfig::Instance()->isBiome) cap = record.properties.bits.Has(PROPERTY_DIRT) ? 50 : 200;
    record.stock = static_cast<int32_t>(std::min(cap, next));
    if (delta > 0 && clearNew) record.neverGained = false;
    resourcesChanged = true;
    if (Game* game = Game::PeekInstance()) game->NotifyStorageChanged(resource);
    return true;
}

DynamicEntity* World::CreateDroppedResource(int resource, int recipe) {
    Ref<DynamicEntity> object(new DynamicEntity(resource, recipe));
    dynamicObjects.push_back(object);
    return object.Get();
}

void World::SpawnResourceItems(std::vector<DynamicEntity*>& out, int resource, int recipe, int count,
                               float x, float y, int owner) {
    if (!IsValidTypeIndex(resources, resource)) return;
    const int resourceSize = Config::Instance()->resourcesize;
    float side = static_cast<float>(blockSize) * 0.6f;
    if (recipe == -1 && resourceSize > 0) side = static_cast<float>(resourceSize);
    for (int i = 0; i < count; ++i) {
        DynamicEntity* object = CreateDroppedResource(resource, recipe);
        object->position = vec2<float>(x, y);
        object->size = vec2<float>(side, side);
        const float vx = RandomUnit() * 160.0f - 80.0f;
        const float vy = RandomUnit() * 160.0f - 80.0f;
        object->velocity = vec2<float>(vx, vy);
        object->owner = owner;
        out.push_back(object);
    }
}

void World::SpawnResource(std::vector<DynamicEntity*>& out, int resource, int count, float x, float y,
                          int owner) {
    SpawnResourceItems(out, resource, -1, count, x, y, owner);
}
