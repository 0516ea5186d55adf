// The player's arrow tower: an attackable building drawn by its skeleton
// that picks the nearest hostile creature in range and in sight, turns its
// bow towards it with an attack animation chosen by the angle, and shoots
// arrows at it. In a network game its animation and facing are mirrored on
// the peer; the other player's tower counts as hostile in a competitive
// match.
#pragma once

#include <cstdint>

#include "objects/BattleEntity.h"

class SpineAnimationEntity;

// The tower's state for the peer: +4 identifier, +8 facing left, +9 the
// animation state.
constexpr uint8_t NET_MSG_ARROW_TOWER = 45;
constexpr size_t NET_MSG_ARROW_TOWER_SIZE = 12;

class ArrowTowerEntity : public BattleEntity {
public:
    static constexpr int KIND_ARROW_TOWER = 0x101B;
    static constexpr int KIND_ARROW_TOWER_PEER = 0x9824;
    static constexpr int KIND_TESLA_TOWER = 0x1019;
    static constexpr int KIND_WORKER = 1;
    enum AnimationState : int32_t {
        STATE_NONE = 0,
        STATE_IDLE = 1,
        STATE_ATTACK = 2,
        STATE_ATTACK_UP1 = 3,
        STATE_ATTACK_UP2 = 4,
        STATE_ATTACK_DOWN1 = 5,
        STATE_ATTACK_DOWN2 = 6,
    };

    explicit ArrowTowerEntity(const Item* type);
    ~ArrowTowerEntity() override;

    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    void DrawImages(const vec2<float>& scroll) override;
    // The tower goes at once.
    bool OnBreak() override;
    bool Load(engFile& stream) override;

    int GetKind() override { return remote ? KIND_ARROW_TOWER_PEER : KIND_ARROW_TOWER; }
    int GetThreatClass() override { return 2; }
    int GetSide() override;
    int GetState() override { return animationState >= STATE_ATTACK ? 25 : 0; }
    vec2<int> GetSize() override { return vec2<int>(60, 60); }
    bool IsHostileTo(IEnemyBase* other) override;
    // Kind 45 from the peer that owns this copy.
    void OnMessage(int kind, const NetMessage* message) override;

    // Plays the state's animation, looping, once the graphics are ready.
    void SetAnimationState(int state);
    // Tells the peer of the animation and facing (kind 45), from the local
    // tower of a running network game only.
    void SendState();
    // The skeleton, made from the item's on first use; null without one.
    SpineAnimationEntity* Spine();
    // The graphics are ready: the tower is drawn and animated.
    bool GraphicsReady() { return Spine() != nullptr; }
    // The attack animation for a target seen from the tower's top.
    static int ChooseAttackState(const vec2<float>& top, const vec2<float>& target);
    // Angle between the horizontal and the line, degrees; negative when
    // there is none (no horizontal offset or no length).
    static float LineAngle(const vec2<float>& from, const vec2<float>& to);
    // Whether the target may be shot at from this tower now.
    bool IsCandidate(IEnemyBase& target);
    // The nearest candidate of the registry, the earlier of equals; null
    // when none.
    IEnemyBase* FindTarget();
    // Applies a peer's kind 45; false (with a log line) when refused.
    bool ApplyPeerState(const NetMessage& message);

    int32_t animationState = STATE_NONE;
    int32_t radius = 5;
    float retargetInterval = 1.0f;
    float retargetTimer = 0.0f;
    Ref<IEnemyBase> target;
    float shotTimer = 0.0f;
    bool stateChanged = false;
    bool facingLeft = false;
    Ref<SpineAnimationEntity> spine;

private:
    void ReadParams();
    bool NearView() const;
    void Shoot();
    bool spineTried_ = false;
};

// Kind 45 from a peer: the state of the tower it names. Only a copy of the
// sender's own tower and only states 1 to 6 are taken; anything else is
// logged and refused (false).
bool ApplyArrowTowerMessage(const NetMessage& message);
