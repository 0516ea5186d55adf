// A creature of the creature core whose side, threat class, blow and walk
// the test sets, under a chosen identifier (the registry's list order), on
// the monsters registry's list like a creature the game made.
#pragma once

#include <cstdint>

#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "monsters/MonstersManager.h"
#include "world/World.h"

namespace testsupport {

class FoeCreature : public Creature {
public:
    FoeCreature(uint32_t identifier, const vec2<int>& at, int kind_ = 0x8C03)
        : Creature(HashStringBase<32>("foe"), at, kind_) {
        id = identifier;
        EnemyManager::Instance()->SortTargets();
        health = maxHealth = 10.0f;
        width = 26;
        height = 40;
        attack = 1.0f;
        shotTime = 1.0f;
        const float size = CurrentWorld ? static_cast<float>(CurrentWorld->blockSize) : 40.0f;
        position = vec2<float>((static_cast<float>(at.x) + 0.5f) * size, (static_cast<float>(at.y) + 0.5f) * size);
    }
    int GetSide() override { return side; }
    int GetThreatClass() override { return stance; }

    // Listed by the monsters registry, as the game's creatures are.
    static Ref<FoeCreature> Listed(uint32_t identifier, const vec2<int>& at, int kind_ = 0x8C03) {
        Ref<FoeCreature> foe(new FoeCreature(identifier, at, kind_));
        MonstersManager::Instance()->creatures.push_back(Ref<Creature>(foe.Get()));
        return foe;
    }

    int side = SIDE_HOSTILE;
    int stance = 2;
};

// A plain 20 x 46 creature standing in the cell with 10 health, listed by
// the monsters registry.
inline Creature* ListedStandingCreature(int x, int y, int kind = 0x8C03) {
    Ref<Creature> creature(new Creature(HashStringBase<32>("zombie"), {x, y}, kind));
    creature->width = 20;
    creature->height = 46;
    creature->health = creature->maxHealth = 10.0f;
    creature->landed = 1;
    MonstersManager::Instance()->creatures.push_back(creature);
    return creature.Get();
}

}  // namespace testsupport
