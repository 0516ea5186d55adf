/*
 * Runs the frostlings' camp as a breakable building tied to the shared state of FrostlingSpawner.
 * Drawing starts the camp fire on demand and keeps its handle in fireEffect until the camp breaks
 * or is destroyed. A dwarf's hit turns the frostlings hostile before the base class applies the
 * damage. Breaking scatters the loot at the camp's cell, then tells the spawner, which forgets
 * that cell and starts the wait for the next camp.
 */
#include "fauna/FrostlingCampEntity.h"

#include <cmath>
#include <string>
#include <vector>

#include "data/PropertyKeywords.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "fauna/FrostlingSpawner.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "framework/media/SpineAnimationEntity.h"
#include "session/Effecter.h"
#include "world/World.h"

namespace {
constexpr int KIND_DWARF = 1;
}

FrostlingCampEntity::FrostlingCampEntity(const Item* type) : BattleEntity(type) { health = maxHealth = TypeHealth(); }

FrostlingCampEntity::~FrostlingCampEntity() { StopFire(); }

float FrostlingCampEntity::TypeHealth() const {
    return item ? item->GetFloat(PROPERTY_HEALT, 0.0f, DEFAULT_HEALTH) : DEFAULT_HEALTH;
}

vec2<int> FrostlingCampEntity::GetSize() {
    if (!item) return vec2<int>(40, 40);
    return vec2<int>(static_cast<int>(item->size.x), static_cast<int>(item->size.y));
}

// Setting the handle to -1 makes a second call do nothing, as when the destructor follows OnBreak.
void FrostlingCampEntity::StopFire() {
    if (fireEffect >= 0)
        if (Effecter* effects = Effecter::PeekInstance()) effects->Stop(fireEffect, 30, 3.0f);
    fireEffect = -1;
}

void FrostlingCampEntity::Render(const vec2<float>& scroll) {
    BattleEntity::Render(scroll);
    Effecter* effects = Effecter::PeekInstance();
    if (!effects) return;
    // The fire waits for the first draw that has a skeleton to place it by; a type without a
    // "fire" parameter gets none.
    if (fireEffect < 0 && skeletalAnimation) {
        const std::string* name = item ? item->params.Find(HashStringBase<32>("fire")) : nullptr;
        if (name && !name->empty()) {
            SpineAnimationEntity* skeleton = skeletalAnimation.Get();
            skeleton->Update(true, 0.0f);
            const vec2<float> bone = skeleton->GetBonePosition("fire", 1, 1.0f);
            const float half = static_cast<float>(CurrentWorld ? CurrentWorld->blockSize : 40) / 2.0f;
            const vec2<float> at(position.x + bone.x, position.y + bone.y + half);
            fireEffect = effects->Spawn(*name, at, 1, 0, 0.0f, 93, 0.0f, 1, 0, 0.0f, 0.0f);
        }
    }
    if (fireEffect >= 0) effects->DrawEffect(fireEffect);
}

void FrostlingCampEntity::OnDamage(IEnemyBase* attacker, float amount, int flag) {
    if (attacker && attacker->GetKind() == KIND_DWARF) FrostlingSpawner::MakeHostile(false);
    BattleEntity::OnDamage(attacker, amount, flag);
}

bool FrostlingCampEntity::OnBreak() {
    if (World* world = CurrentWorld) {
        std::vector<DynamicEntity*> dropped;
        const int wood = world->FindResourceIndex(HashStringBase<32>("wood"));
        if (wood >= 0) world->SpawnResourceAtCell(dropped, cell.x, cell.y, wood);
        for (const int32_t resource : FrostlingSpawner::hoard)
            if (world->GetResource(resource)) world->SpawnResourceAtCell(dropped, cell.x, cell.y, resource);
        std::vector<int> loot;
        CollectCraftedRecipes(loot);
        int goods = 0;
        // Draws without putting back, so the loop ends even when few products qualify. A refused
        // product uses up its entry but not a place among the goods: of 7 entries with 2 refused,
        // the other 5 fall.
        while (!loot.empty() && goods < LOOT_GOODS) {
            const size_t pick = static_cast<size_t>(RandomBelow(static_cast<int>(loot.size())));
            const int recipe = loot[pick];
            loot.erase(loot.begin() + static_cast<std::ptrdiff_t>(pick));
            int product = -1;
            for (const Recipe& entry : world->recipes)
                if (entry.index == recipe) product = entry.product;
            const ResourceType* type = world->GetResource(product);
            if (!type || type->properties.bits.Has(PROPERTY_NO_SHOP)) continue;
            world->SpawnResourceAtCell(dropped, cell.x, cell.y, product);
            ++goods;
        }
    }
    StopFire();
    removed = 1;
    FrostlingSpawner::OnCampDestroyed();
    return true;
}

bool FrostlingCampEntity::Load(engFile& stream) {
    // A NaN or infinite health fails the load and brings the old value back, though the rest of
    // the base record has been read by then.
    const float keptHealth = health;
    if (!BattleEntity::Load(stream)) return false;
    maxHealth = TypeHealth();
    if (std::isfinite(health)) return true;
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_ERROR, "FrostlingCampEntity::Load() health is not a number"));
    health = keptHealth;
    return false;
}
