#include "fauna/AnimalSpawner.h"

#include "creatures/Creature.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/Random.h"
#include "monsters/MonstersManager.h"

Creature* AnimalSpawner::CreateRandomAnimal(const vec2<int>& cell) {
    if (kinds.empty()) return nullptr;
    const std::string& kind = kinds[static_cast<size_t>(RandomBelow(static_cast<int>(kinds.size())))];
    return MonstersManager::Instance()->CreateCreature(HashStringBase<32>(kind), &cell, 1);
}
