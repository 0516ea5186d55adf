// The combat layer: every creature and every dwarf is an agent that is also
// an attack target. It answers the target's questions from the agent.
#pragma once

#include <string>

#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"

class Battle : public AI, public IEnemyBase {
public:
    Battle(World* world, const std::string& kindName);

    // The target's view of the agent.
    int GetKind() override { return 0; }
    const HashStringBase<32>& GetName() override { return name; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    bool IsAlive() override { return !removed && !IsInactive(); }
    // The target's slots every agent answers from its own state.
    int GetState() override { return state; }
    int GetJob() override { return job; }
    vec2<int> GetSize() override { return vec2<int>(width, height); }
    int8_t GetDirection() override { return facing; }
    float GetHealth() override { return health; }
    float GetMaxHealth() override { return maxHealth; }
    // A cell-sized square centred on the position.
    BBox GetBoundingBox() override;
    // Until the combat layer has them.
    float GetAttack() override { return 0.0f; }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}
};
