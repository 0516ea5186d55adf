// The goblin shaman stays at the goblins' camp: it paces its row a few
// columns around the camp, stands in its attack pose while a dwarf is in
// sight and runs a little way when hurt. It never fights; the goblins near
// it strike harder and move faster.
#pragma once

#include <cstdint>

#include "creatures/PathMakers.h"
#include "monsters/Monster.h"

class GoblinShaman : public Monster {
public:
    static constexpr int32_t KIND = 0x8C12;
    // How much faster it runs when hurt.
    static constexpr float ESCAPE_SPEED = 1.3f;
    // The longest pause between two walks, in seconds.
    static constexpr float MAX_PAUSE = 3.0f;

    GoblinShaman(const HashStringBase<32>& typeName, const vec2<int>& cell) : Monster(typeName, cell, KIND) {}

    void Update(float dt) override;
    void LoadParams(engXmlNode& element) override;
    int GetKind() override { return KIND; }
    // Hurt, it runs faster than it walks. The creature's frame resets the
    // factor of the blocks it stands in, so the run is applied here.
    float GetSpeed() override { return AI::GetSpeed() * (job == AIAction::Escape ? ESCAPE_SPEED : 1.0f); }
    // Hurt while not walking, it runs; it never turns on the attacker.
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    // The camp's cell, looked up while none is known; (0, 0) without a camp.
    vec2<int> GetHomeCell();
    // A pacing walk of 2 or 3 columns around the camp.
    void StartWalk();
    // The walk the search settled on, found or not.
    void OnWalkPathReady(bool found, PathMaker* maker);

    // Fields, in order. Not saved: the camp is found again after a load.
    vec2<int> homeCell;
    int32_t campRadius = 5;
    int32_t reserved = 0;

private:
    // The first dwarf within sight, in roster order.
    bool SeesDwarf();
};

// The shaman's pacing: sideways along its row to the walkable cell within
// range of the centre farthest from both the centre and the shaman.
class PathGoblinShamanWalk : public PathMonster {
public:
    PathGoblinShamanWalk(AI* owner, PathContainer* container, int32_t range_, const vec2<int>& centre_);

    int StepCost(PathPoint* from, PathPoint* to) override;
    int Heuristic(PathPoint* node, PathPoint* goal) override;
    bool IsPassable(const vec2<int>& cell, const vec2<int>& from) override;
    PathPoint* PickFallback() override;

    int32_t range = 2;
    vec2<int> centre;
};
