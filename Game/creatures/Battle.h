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
};
