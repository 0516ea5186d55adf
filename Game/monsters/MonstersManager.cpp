#include "monsters/MonstersManager.h"

#include <string>

#include "creatures/BattleMessages.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "world/World.h"

Creature* MonstersManager::CreateCreature(const HashStringBase<32>& typeName, const vec2<int>* cell, int) {
    if (typeName.text[0] == 0 || !XmlLoader::Instance()->GetCreatureNode(typeName).IsValid()) return nullptr;
    Ref<Creature> creature(new Creature(typeName, cell ? *cell : vec2<int>()));
    creatures.push_back(creature);
    return creature.Get();
}

Creature* MonstersManager::ReceiveCreatureSpawn(const NetMessage& message) {
    NetMsgCreatureSpawn spawn;
    if (!spawn.Read(message) || !spawn.create) return nullptr;
    // A peer must not take over one of our own creatures or dwarves.
    const uint32_t identifier = static_cast<uint32_t>(spawn.identifier);
    for (IEnemyBase* target : EnemyManager::Instance()->byIdentifier)
        if (target->id == identifier && !target->remote) {
            RefuseNetMessage("NetMsgCreatureSpawn", "identifier " + std::to_string(identifier) + " names a local object");
            return nullptr;
        }
    if (!Battle::IsInLevel(CurrentWorld, vec2<float>(spawn.x, spawn.y))) {
        RefuseNetMessage("NetMsgCreatureSpawn", "a position off the level");
        return nullptr;
    }
    Creature* copy = CreateCreature(HashStringBase<32>(spawn.kindName), nullptr, 0);
    if (!copy) {
        RefuseNetMessage("NetMsgCreatureSpawn", std::string("unknown creature \"") + spawn.kindName + "\"");
        return nullptr;
    }
    copy->id = identifier;
    copy->OnMessage(MSG_CREATURE_SPAWN, &message);
    copy->remote = true;
    copy->ownerKey = spawn.ownerKey;
    copy->SetPosition(vec2<float>(spawn.x, spawn.y));
    EnemyManager::Instance()->SortTargets();
    return copy;
}

void MonstersManager::RemoveAllMonsters() { creatures.clear(); }

bool MonstersManager::IsSupportCreatureAt(const vec2<int>& cell) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->standOn && !creature->removed && creature->GetCell() == cell) return true;
    return false;
}

Creature* MonstersManager::FindCreatureAt(const vec2<int>& cell) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->IsAlive() && creature->GetCell() == cell) return creature.Get();
    return nullptr;
}

void MonstersManager::CollectByKind(int mask, std::vector<Ref<Creature>>& out) const {
    for (const Ref<Creature>& creature : creatures)
        if (creature && creature->IsAlive() && !creature->IsInactive() && KindMatches(mask, creature->GetKind()))
            out.push_back(creature);
}

int MonstersManager::CountCloserAttackers(Battle* attacker) const {
    IEnemyBase* target = attacker ? attacker->target.Get() : nullptr;
    if (!target) return 0;
    const vec2<float> at = target->GetPosition();
    const auto side = [&](const vec2<float>& p) { return (p.x > at.x) - (p.x < at.x); };
    const int mySide = side(attacker->position);
    const float mine = target->PixelDistanceSq(attacker->position);
    int count = 0;
    for (const Ref<Creature>& other : creatures) {
        if (!other || other.Get() == attacker || other->removed || !other->IsAlive() || other->target.Get() != target)
            continue;
        if (side(other->position) != mySide) continue;
        const float theirs = target->PixelDistanceSq(other->position);
        if (theirs < mine || (theirs == mine && other->state == AIAction::Attack)) ++count;
    }
    return count;
}

void NotifySpiderOfWebHit(const vec2<int>& cell, IEnemyBase* attacker) {
    (void)cell;
    (void)attacker;
}
