/*
 * Cave goblin buildings take their health from the item type, hand any listed creatures to the
 * monsters manager when hit, and drop their materials on breaking. The main building adds a skin
 * shared through its settlement: its update looks the settlement up by the building's id, draws a
 * skin when the settlement has none, and puts it on the skeleton. When it breaks, the settlement's
 * stock is spawned at the anchor before the materials.
 */
#include "fauna/CaveGoblinsBuildingEntity.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "data/Item.h"
#include "data/PropertyKeywords.h"
#include "fauna/CaveGoblinSpawner.h"
#include "fauna/CaveGoblinsMainBuildingEntity.h"
#include "framework/core/Random.h"
#include "framework/media/SpineAnimationEntity.h"
#include "monsters/MonstersManager.h"
#include "objects/ItemLooks.h"
#include "objects/StandartEnemyBuilding.h"
#include "objects/StateEntity.h"
#include "world/World.h"

CaveGoblinsBuildingEntity::CaveGoblinsBuildingEntity(const Item* type) : BattleEntity(type) {
    releaseList.clear();
    health = maxHealth = TypeHealth();
}

float CaveGoblinsBuildingEntity::TypeHealth() const {
    return item ? item->GetFloat(PROPERTY_HEALT, 0.0f, DEFAULT_HEALTH) : DEFAULT_HEALTH;
}

bool CaveGoblinsBuildingEntity::Update(float dt) { return BattleEntity::Update(dt); }

bool CaveGoblinsBuildingEntity::OnBreak() {
    DropMaterials();
    return true;
}

vec2<int> CaveGoblinsBuildingEntity::GetSize() { return vec2<int>(item ? RoundedTypeSize(*item).x : 60, 60); }

void CaveGoblinsBuildingEntity::OnDamage(IEnemyBase* attacker, float amount, int flag) {
    // Released before the damage is applied, so the creatures come out even if this hit is the
    // last.
    ReleaseCreatures();
    BattleEntity::OnDamage(attacker, amount, flag);
}

bool CaveGoblinsBuildingEntity::Load(engFile& stream) {
    if (!BattleEntity::Load(stream)) return false;
    // Only the maximum is taken anew; health stays as the base load left it.
    maxHealth = TypeHealth();
    return true;
}

void CaveGoblinsBuildingEntity::ReleaseCreatures() {
    MonstersManager* registry = MonstersManager::PeekInstance();
    // The list is emptied before anything is created, so each name is used once. Without a manager
    // the names are dropped too.
    const std::vector<std::string> names = std::move(releaseList);
    releaseList.clear();
    if (!registry) return;
    // Names are cut to 31 characters before hashing: a name of 35 loses its last four.
    for (const std::string& name : names) registry->CreateCreature(HashStringBase<32>(name.substr(0, 31)), &cell, 0);
}

CaveGoblinsMainBuildingEntity::CaveGoblinsMainBuildingEntity(const Item* type) : CaveGoblinsBuildingEntity(type) {
    skin = -1;
}

CaveGoblinsMainBuildingEntity::~CaveGoblinsMainBuildingEntity() = default;

// The skin goes on the skeleton the building is drawn with, made here when
// the update comes before the first drawing.
SpineAnimationEntity* CaveGoblinsMainBuildingEntity::Spine() {
    if (!skeletalAnimation && !spineTried_ && item) {
        // Set before the attempt, so a type that yields no skeleton is not tried again on each
        // update.
        spineTried_ = true;
        skeletalAnimation = MakeItemSpine(item.Get());
    }
    return skeletalAnimation.Get();
}

bool CaveGoblinsMainBuildingEntity::Update(float dt) {
    const bool alive = CaveGoblinsBuildingEntity::Update(dt);
    // Once a skin is set the lookup stops. With no settlement found, skin stays -1 and the next
    // update tries again.
    SpineAnimationEntity* animation = skin == -1 && item ? Spine() : nullptr;
    if (animation) {
        if (CaveGoblinSettlement* settlement = CaveGoblinSpawner::FindSettlementByBuilding(static_cast<int32_t>(id))) {
            if (settlement->skin == -1) settlement->skin = CaveGoblinSpawner::DrawSkin(item.Get());
            skin = settlement->skin;
            // Skeleton skins are named from one: skin 0 selects "1".
            animation->SetSkin(std::to_string(skin + 1));
        }
    }
    return alive;
}

bool CaveGoblinsMainBuildingEntity::OnBreak() {
    World* world = CurrentWorld;
    if (CaveGoblinSettlement* settlement = CaveGoblinSpawner::FindSettlementByBuilding(static_cast<int32_t>(id))) {
        if (world) {
            std::vector<DynamicEntity*> dropped;
            for (int32_t resource : settlement->stock)
                world->SpawnResourceAtCell(dropped, settlement->anchor.x, settlement->anchor.y, resource);
        }
    }
    // Kept as the settlements have always done it: the materials come twice.
    DropMaterials();
    DropMaterials();
    return true;
}
