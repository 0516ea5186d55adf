// A standing enemy tower: idle, shaken when attacked, and its death, after
// which it stays as a ruin ("death_idle"). Its top is solid ground for
// movers: the tower is a collision object from construction on. The peer is
// sent its state instead of its health.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/BattleEntity.h"
#include "objects/CollisionManager.h"
#include "objects/StateEntity.h"

class SpineAnimationEntity;

class StayTower : public BattleEntity, public CollisionObject, public StateEntity {
public:
    explicit StayTower(const Item* type);
    ~StayTower() override;

    // Rows above the tower's cell to its solid top.
    static constexpr int TOP_ROWS = 2;
    // Solid (first word 1) at the cell two rows above the tower's while the
    // tower is not playing its death; 0 elsewhere.
    CollisionHit& TestCell(const vec2<int>& cell) override;

    static constexpr int STATE_COUNT = 4;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"on_attack", false, "idle"},
        {"idle", true, ""},
        {"death", false, "death_idle"},
        {"death_idle", true, ""},
    };
    static constexpr HashStringBase<32> STATE_ON_ATTACK{"on_attack"};
    static constexpr HashStringBase<32> STATE_IDLE{"idle"};
    // A destroyed tower requests "death" unless it is already dying or dead.
    static constexpr HashStringBase<32> STATE_DEATH{"death"};
    static constexpr HashStringBase<32> STATE_DEATH_IDLE{"death_idle"};

    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    // Stays as a ruin: always false.
    bool OnBreak() override;
    // "init": to "idle".
    void OnSignal(const std::string& key) override;

    int GetKind() override { return KIND_BUILDING; }
    int GetThreatClass() override { return 4; }
    int GetSide() override { return SIDE_NEUTRAL; }
    vec2<int> GetSize() override;
    void OnDamage(IEnemyBase* attacker, float amount, int flag) override;
    // The current state's hash; fewer than 4 bytes are ignored.
    void ApplySyncData(const void* data, unsigned size) override;
    int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) override;
    // Only the copy of a tower the sender owns takes its state.
    bool ApplyPeerSyncData(const NetMessage& message, bool fromHost) override;

    // The skeleton, made from the type on first use; null without one.
    SpineAnimationEntity* Spine();

protected:
    SpineAnimationEntity* OwnerAnimation() override { return Spine(); }

private:
    Ref<SpineAnimationEntity> spine_;
    bool spineTried_ = false;
};
