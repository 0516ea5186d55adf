// A creature that is not a dwarf: for now its type name, where it is, its
// health, the farm-animal flag that the farms set and read, and whether the
// colony owns it.
#pragma once

#include <cstdint>

#include "creatures/IEnemyBase.h"

class Creature : public IEnemyBase {
public:
    Creature(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = 0);

    int GetKind() override { return kind; }
    const HashStringBase<32>& GetName() override { return typeName; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    bool IsAlive() override { return health > 0.0f && !removed; }
    bool IsTame() override { return farmAnimal; }
    int GetThreatClass() override { return 8; }
    // Cells around the creature that a fleeing dwarf keeps away from.
    virtual int GetDangerRadius() { return 3; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    HashStringBase<32> typeName;
    int32_t kind = 0;
    // Pixels of the cell's centre until the creature moves.
    vec2<float> position;
    vec2<int> cell;
    float health = 1.0f;
    bool removed = false;
    // Lives on a farm area; saved with the creature.
    bool farmAnimal = false;
    // The colony owns it (domestic animals).
    uint8_t owned = 0;
    // Whether the species can be shorn, and whether its wool has grown
    // back; the species that grow wool come with the fauna.
    virtual bool CanBeShorn() const { return false; }
    virtual bool IsReadyToShear() const { return false; }

    // Agents may stand on this creature.
    uint8_t standOn = 0;
};
