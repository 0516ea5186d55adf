// The base of the cave goblins' buildings: an attackable object whose
// health comes from its type's "healt", that may let creatures out when hit
// and leaves its construction materials when it breaks.
#pragma once

#include <string>
#include <vector>

#include "objects/BattleEntity.h"

class CaveGoblinsBuildingEntity : public BattleEntity {
public:
    static constexpr float DEFAULT_HEALTH = 50.0f;

    explicit CaveGoblinsBuildingEntity(const Item* type);

    bool Update(float dt) override;
    bool OnBreak() override;
    int GetKind() override { return KIND_BUILDING; }
    // The type's image width (60 without a type) by 60.
    vec2<int> GetSize() override;
    void OnDamage(IEnemyBase* attacker, float amount, int flag) override;
    // The maximum is taken from the type again after a good read.
    bool Load(engFile& stream) override;

    // Creates the listed creatures at the building's cell, then forgets them.
    void ReleaseCreatures();

    // The type's "healt", 50 without a type.
    float TypeHealth() const;

    // Creature type names let out on the next hit; nothing fills it yet.
    std::vector<std::string> releaseList;
};
