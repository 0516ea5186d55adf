// An enemy building: idle, shaken when attacked, and its death, after which
// it goes and leaves its materials. Its skin is drawn at random from its
// type's "random_skin" list. The peer is sent its state instead of its
// health, so both sides play the same animation.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/BattleEntity.h"
#include "objects/StateEntity.h"

class SpineAnimationEntity;

class StandartEnemyBuilding : public BattleEntity, public StateEntity {
public:
    explicit StandartEnemyBuilding(const Item* type);
    ~StandartEnemyBuilding() override;

    static constexpr int STATE_COUNT = 3;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"on_attack", false, "idle"},
        {"idle", true, ""},
        {"death", false, ""},
    };
    static constexpr HashStringBase<32> STATE_ON_ATTACK{"on_attack"};
    static constexpr HashStringBase<32> STATE_IDLE{"idle"};
    static constexpr HashStringBase<32> STATE_DEATH{"death"};

    // Back to "idle" with a skin drawn from the type's "random_skin".
    void ResetAppearance() override;
    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    // Plays its death instead of going at once: always false.
    bool OnBreak() override;
    // "state": switches to the named state.
    void HandleMessage(const std::string& key, const EntityMessage& value) override;

    int GetKind() override { return KIND_BUILDING; }
    int GetThreatClass() override { return 8; }
    int GetSide() override { return SIDE_HOSTILE; }
    vec2<int> GetSize() override;
    void OnDamage(IEnemyBase* attacker, float amount, int flag) override;
    // The current state's hash; fewer than 4 bytes are ignored.
    void ApplySyncData(const void* data, unsigned size) override;
    int GetSyncData(std::vector<uint8_t>& out, unsigned maxSize) override;
    // Only the copy of a building the sender owns takes its state.
    bool ApplyPeerSyncData(const NetMessage& message, bool fromHost) override;

    // The skeleton, made from the type on first use; null without one.
    SpineAnimationEntity* Spine();

protected:
    SpineAnimationEntity* OwnerAnimation() override { return Spine(); }

private:
    // The skeleton plays an animation it knows.
    bool PlaysKnownAnimation();
    Ref<SpineAnimationEntity> spine_;
    bool spineTried_ = false;
};

// Each side of the type's picture taken to the nearest int.
vec2<int> RoundedTypeSize(const Item& type);
// The state of a building as four bytes of sync data; shared by the
// buildings that send their state instead of their health.
int PutStateSyncData(const StateEntity& states, std::vector<uint8_t>& out, unsigned maxSize);
// Applies a peer's state hash to a building copy the sender owns; false,
// with a log line, otherwise.
bool ApplyPeerStateSync(BattleEntity& building, const NetMessage& message);
