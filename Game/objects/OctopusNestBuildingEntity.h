// The nest of the octopuses: an attackable building of the monsters that
// grows eggs while nobody looks. The octopuses take the eggs to hatch new
// ones at the nest; a nest destroyed with eggs leaves three "egg".
#pragma once

#include <cstdint>
#include <string>

#include "objects/BattleEntity.h"

class OctopusNestBuildingEntity : public BattleEntity {
public:
    static constexpr int KIND_OCTOPUS_NEST = 0x1820;

    explicit OctopusNestBuildingEntity(const Item* type);

    bool Update(float dt) override;
    void TickSecond(float dt) override;
    // Image 1 of the type with eggs, image 0 without, then the hearts.
    void Render(const vec2<float>& scroll) override;
    bool OnBreak() override;

    // "eggs_exist": a boolean sets the eggs, any other value clears them.
    void HandleMessage(const std::string& key, const EntityMessage& value) override;
    EntityMessage QueryValue(const std::string& key) override;

    int GetKind() override { return KIND_OCTOPUS_NEST; }
    int GetSide() override { return SIDE_HOSTILE; }
    vec2<int> GetSize() override;

    // Own fields, then the building's record; the maximum health is the
    // type's again after a load.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Seconds the eggs take to ripen after layTime; 0 once no more hatch.
    float RipeningTime() const;
    bool IsOnScreen() const override;

    uint8_t eggsExist = 0;
    float layTime = 0.0f;
    // Nothing advances it yet, so the eggs always ripen at the first rate.
    int32_t hatchCount = 0;

private:
    float TypeHealth() const;
};
