/*
 * Owns the creatures through a list of counted references and answers cell and target queries by
 * scanning it from the front. CreateCreature appends to the list, and both it and the queries hand
 * out plain pointers, so a caller that keeps one past a removal must hold its own reference.
 */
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

// Unlike FindCreatureAt, this asks for standOn and not removed, and never asks IsAlive.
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

int MonstersManager::CountCloserAttackers(Battle* attacker) const {
    IEnemyBase* target = attacker ? attacker->target.Get() : nullptr;
    if (!target) return 0;
    const vec2<float> at = target->GetPosition();
    // Gives -1, 0 or 1. With the target at x 100, an attacker at 130 gets 1 and one at 90 gets -1,
    // so these two never count against each other.
    const auto side = [&](const vec2<float>& p) { return (p.x > at.x) - (p.x < at.x); };
    const int mySide = side(attacker->position);
    const float mine = target->PixelDistanceSq(attacker->position);
    int count = 0;
    for (const Ref<Creature>& other : creatures) {
        if (!other || other.Get() == attacker || other->removed || !other->IsAlive() || other->target.Get() != target)
            continue;
        if (side(other->position) != mySide) continue;
        const float theirs = target->PixelDistanceSq(other->position);
        // At equal distance only a creature in the Attack state counts, so two that are not
        // attacking do not count each other.
        if (theirs < mine || (theirs == mine && other->state == AIAction::Attack)) ++count;
    }
    return count;
}

void NotifySpiderOfWebHit(const vec2<int>& cell, IEnemyBase* attacker) {
    (void)cell;
    (void)attacker;
}
