#include "fauna/Fish.h"

#include "creatures/AI.h"

Fish::Fish(const HashStringBase<32>& typeName, const vec2<int>& cell, int32_t kind) : Creature(typeName, cell, kind) {
    // Nothing attacks fish.
    if (EnemyManager* enemies = EnemyManager::PeekInstance()) enemies->RemoveTarget(this);
}

void Fish::Hook(const vec2<float>& point) {
    SetState(AIAction::FishState);
    position = point;
    velocity = vec2<float>();
    dryTimer = 0.0f;
}

void Fish::SwimTo(const vec2<int>& goal) { swimGoal = goal; }
