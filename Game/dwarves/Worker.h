// A dwarf of the colony. For now what a loaded game does with a worker the
// profile lists as lost away from the colony: find it by its identifier,
// put it home, let it die there and fade it out; the dwarf itself comes
// with the dwarves.
#pragma once

#include <cstdint>

#include "creatures/IEnemyBase.h"
#include "framework/core/AnimationContainer.h"

class Worker : public IEnemyBase, public AnimationContainer {
public:
    // The identifier base is built by the most derived class, so the given
    // identifier replaces the drawn one afterwards.
    Worker(uint32_t identifier, const vec2<int>& cell_) : cell(cell_) {
        id = identifier;
        EnemyManager::Instance()->SortTargets();
    }

    int GetKind() override { return 1; }
    vec2<float> GetPosition() override { return position; }
    vec2<int> GetCell() override { return cell; }
    bool IsAlive() override { return !dead; }
    void OnDamage(IEnemyBase*, float, int) override {}
    int GetThreatClass() override { return 2; }
    int GetSide() override { return SIDE_PLAYER; }
    // Target answers until the dwarves give them.
    int GetState() override { return 0; }
    int GetJob() override { return 0; }
    vec2<int> GetSize() override { return vec2<int>(); }
    int8_t GetDirection() override { return 1; }
    float GetHealth() override { return dead ? 0.0f : 1.0f; }
    float GetMaxHealth() override { return 1.0f; }
    float GetAttack() override { return 0.0f; }
    BBox GetBoundingBox() override { return BBox(position, vec2<float>()); }
    void OnProjectileHit() override {}
    void DrawMarker(float, float) override {}

    // Stands the worker on the cell.
    void SetCell(const vec2<int>& cell_) { cell = cell_; }
    // The worker's death; its ghost and the colony's reaction come with
    // the dwarves.
    virtual void Die() { dead = true; }

    vec2<int> cell;
    bool dead = false;
    // Died away from the colony.
    bool diedAway = false;
    // Set once the worker's colour was set by hand.
    bool colorSet = false;
    // Beware objects in the dwarf's column make its escape steps dear.
    uint8_t danger = 0;
};
