// The sand scorpion: a dwarf finishing a dig of sand near the surface may
// uncover one. It fights like any monster, fights back whoever hurts it,
// never climbs straight up and, sent home, stays at the cell where it
// appeared.
#pragma once

#include <cstdint>

#include "monsters/Monster.h"

class Scorpion : public Monster {
public:
    static constexpr int32_t KIND = 0x8C18;
    static constexpr float SPAWN_PAUSE = 60.0f;
    static constexpr float APPEAR_TIME = 0.6f;

    Scorpion(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~Scorpion() override;

    void Update(float dt) override;
    void SetCell(int x, int y) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    Ref<IEnemyBase> FindCandidate() override { return FindNearestVisibleDwarf(); }
    // The walk home.
    void Expire() override;
    void OnDamage(IEnemyBase* attacker, float amount, int damageKind) override;

    void OnHomePath(bool found, PathMaker* maker);

    // Called by the dig task when a dwarf has dug out the cell, before the
    // block goes.
    static void TrySpawnFromSand(const vec2<int>& cell);

    // Kept unused: the path search asks the agent's own tests.
    bool IsHomeWalkable(int x, int y, bool home);
    bool CanHoldHere(int x, int y, bool flag);

    // Fields, in order.
    vec2<int> homeCell;
};
