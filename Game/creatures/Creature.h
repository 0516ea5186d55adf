// A creature that is not a dwarf: the monsters and animals stand on it. It
// adds to the combat layer the farm-animal handling and the creature's own
// walks (to a cell, or a few cells one way and then the other).
#pragma once

#include <cstdint>

#include "creatures/Battle.h"

class PathMan;

class Creature : public Battle {
public:
    // kind: the species' kind mask, until the species answer it themselves.
    Creature(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind = 0);
    ~Creature() override;

    int GetKind() override { return kind; }
    bool IsTame() override { return farmAnimal != 0; }
    int GetThreatClass() override { return 8; }
    int GetSide() override { return SIDE_NEUTRAL; }
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // Cells around the creature that a fleeing dwarf keeps away from.
    virtual int GetDangerRadius() { return 3; }
    // A path request to the cell (job 39, waiting for the path); refused
    // while the go-to delay runs unless forced.
    virtual bool GoToCell(const vec2<int>& target, bool force);
    // A walk of min..max cells in the walk direction, which turns round for
    // the next walk (job 37); refused while the walk delay runs unless
    // forced.
    virtual bool WalkAround(int minDistance, int maxDistance, bool force);

    int32_t kind = 0;
    // -1 or +1, drawn at construction.
    int32_t walkDirection = 1;
    // Lives on a farm area; saved with the creature.
    uint8_t farmAnimal = 0;
    float goToDelay = 0.0f;
    float walkDelay = 0.0f;
    // The pending go-to or walk-around search, polled by the update.
    Ref<PathMan> pathMan;
    // Where the last walk around started, and its range.
    vec2<int> walkOrigin;
    int32_t walkMin = 0;
    int32_t walkMax = 0;

    // The colony owns it (domestic animals).
    uint8_t owned = 0;
    // Whether the species can be shorn, and whether its wool has grown
    // back; the species that grow wool come with the fauna.
    virtual bool CanBeShorn() const { return false; }
    virtual bool IsReadyToShear() const { return false; }

    // Agents may stand on this creature.
    uint8_t standOn = 0;
};
