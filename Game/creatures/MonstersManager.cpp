#include "creatures/MonstersManager.h"

#include "creatures/Creature.h"
#include "data/XmlLoader.h"

Creature* MonstersManager::CreateCreature(const HashStringBase<32>& typeName, const vec2<int>* cell, int) {
    if (typeName.text[0] == 0 || !XmlLoader::Instance()->GetCreatureNode(typeName).IsValid()) return nullptr;
    Ref<Creature> creature(new Creature(typeName, cell ? *cell : vec2<int>()));
    creatures.push_back(creature);
    return creature.Get();
}

void MonstersManager::RemoveAllMonsters() { creatures.clear(); }

bool MonstersManager::IsSupportCreatureAt(const vec2<int>& cell) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->standOn && !creature->removed && creature->GetCell() == cell) return true;
    return false;
}
