#include "objects/GoblinsCampEntity.h"

#include <cmath>
#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/ResourceType.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/Goblin.h"
#include "monsters/GoblinCommander.h"
#include "objects/ItemLooks.h"
#include "session/AnimationEntity.h"
#include "session/Effecter.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/water/Water.h"

GoblinsCampEntity::GoblinsCampEntity(const Item* type) : BattleEntity(type) { health = maxHealth = TypeHealth(); }

GoblinsCampEntity::~GoblinsCampEntity() {
    if (fireEffect >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(fireEffect, 0, 0.0f);
    fireEffect = -1;
}

float GoblinsCampEntity::TypeHealth() const {
    return item ? item->GetFloat(PROPERTY_HEALT, 0.0f, DEFAULT_HEALTH) : DEFAULT_HEALTH;
}

vec2<int> GoblinsCampEntity::GetSize() {
    if (!item) return vec2<int>(40, 40);
    return vec2<int>(static_cast<int>(item->size.x), static_cast<int>(item->size.y));
}

SpineAnimationEntity* GoblinsCampEntity::FireSkeleton() {
    if (skeletalAnimation) return skeletalAnimation.Get();
    // A type with a frame animation too draws that one: its skeleton is
    // made here only for the bone.
    if (!fireSkeletonTried_ && item && !item->spine.empty()) {
        fireSkeletonTried_ = true;
        if (SpineAnimator::PeekInstance()) fireSkeleton_ = MakeNamedSpine(item->spine);
    }
    return fireSkeleton_.Get();
}

void GoblinsCampEntity::StopFire() {
    if (fireEffect >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(fireEffect, 30, 3.0f);
    fireEffect = -1;
}

bool GoblinsCampEntity::Update(float dt) {
    const bool alive = BattleEntity::Update(dt);
    OnProjectileHit();
    const GoblinCommander* raid = GoblinCommander::PeekInstance();
    const int n = raid ? static_cast<int>(raid->stash.size()) : 0;
    if (n != lootCount) {
        lootCount = n;
        // An emptied stash leaves the looks as they were.
        if (n > 0 && frameAnimation) {
            frameAnimation->SetLayerVisible("full", true);
            frameAnimation->SetLayerVisible("empty", false);
            frameAnimation->SetLayerVisible("goblin", false);
        }
    }
    return alive;
}

void GoblinsCampEntity::Render(const vec2<float>& scroll) {
    BattleEntity::Render(scroll);
    const int level = Water::Instance()->StateAt(cell);
    Effecter* effects = Effecter::Instance();
    if (fireEffect < 0 && level < FIRE_WATER_LEVEL) {
        const std::string* name = item ? item->params.Find(HashStringBase<32>("fire")) : nullptr;
        SpineAnimationEntity* skeleton = name && !name->empty() ? FireSkeleton() : nullptr;
        if (skeleton) {
            skeleton->Update(true, 0.0f);
            const vec2<float> bone = skeleton->GetBonePosition("fire", 1, 1.0f);
            const float half = static_cast<float>(CurrentWorld ? CurrentWorld->blockSize : 40) / 2.0f;
            const vec2<float> at(position.x + bone.x, position.y + bone.y + half);
            fireEffect = effects->Spawn(*name, at, 1, 1, 0.0f, drawLayer + 1, 0.0f, 1, 0, 0.0f, 0.0f);
        }
    }
    if (level >= FIRE_WATER_LEVEL && fireEffect >= 0) StopFire();
    if (fireEffect >= 0) effects->DrawEffect(fireEffect);
}

bool GoblinsCampEntity::OnBreak() {
    if (World* world = CurrentWorld) {
        std::vector<DynamicEntity*> dropped;
        const int wood = world->FindResourceIndex(HashStringBase<32>("wood"));
        if (wood >= 0) world->SpawnResourceAtCell(dropped, cell.x, cell.y, wood);
        if (const GoblinCommander* raid = GoblinCommander::PeekInstance())
            for (const int32_t resource : raid->stash)
                if (world->GetResource(resource)) world->SpawnResourceAtCell(dropped, cell.x, cell.y, resource);
        std::vector<const Recipe*> available;
        for (const Recipe& recipe : world->recipes)
            if (recipe.enabled && recipe.allowed && recipe.name.text[0] != 0 && world->GetResource(recipe.product))
                available.push_back(&recipe);
        for (int i = 0; i < BONUS_PRODUCTS && !available.empty(); ++i) {
            const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int>(available.size())));
            const Recipe* recipe = available[pick];
            available.erase(available.begin() + static_cast<std::ptrdiff_t>(pick));
            const ResourceType* product = world->GetResource(recipe->product);
            if (product->properties.bits.Has(PROPERTY_NO_SHOP)) break;
            world->SpawnResourceAtCell(dropped, cell.x, cell.y, recipe->product);
        }
    }
    StopFire();
    removed = 1;
    Goblin::campLostCountdown = CAMP_LOST_DELAY;
    return true;
}

bool GoblinsCampEntity::Save(engFile& stream) const {
    return WriteInt32(stream, campValue) && BattleEntity::Save(stream);
}

bool GoblinsCampEntity::Load(engFile& stream) {
    if (SaveVersion >= CAMP_VALUE_FROM_VERSION && !ReadInt32(stream, &campValue)) return false;
    if (SaveVersion < HEALTH_SAVED_FROM_VERSION) return true;
    const float keptHealth = health;
    if (!BattleEntity::Load(stream)) return false;
    maxHealth = TypeHealth();
    if (std::isfinite(health)) return true;
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "GoblinsCampEntity::Load() health is not a number"));
    health = keptHealth;
    return false;
}
