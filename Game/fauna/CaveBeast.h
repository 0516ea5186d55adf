// The cave beast is a yak that can be sent against the colony. Left alone
// it lives like a yak. Once given a target area it comes down from the sky
// by parachute, hunts the dwarves it sees, walks to the area and roams
// about it, and climbs ledges of two or three cells with a big jump. It
// outlives the wave that sent it.
#pragma once

#include <cstdint>

#include "fauna/Yak.h"
#include "monsters/ParachuteImpl.h"

class CaveBeast : public Yak, public ParachuteImpl {
public:
    static constexpr int32_t KIND = 0x4C1D;
    // Its own animation slots.
    static constexpr int32_t SLOT_BIG_JUMP = 40;
    static constexpr int32_t SLOT_FLY = 41;
    static constexpr int32_t SLOT_LANDING = 42;
    // Launch speeds of the big jump, pixels a second, before the launch
    // scale.
    static constexpr float BIG_JUMP_UP_2 = -300.0f;
    static constexpr float BIG_JUMP_UP_3 = -370.0f;
    static constexpr float BIG_JUMP_SIDE = 40.0f;
    static constexpr float LAUNCH_SCALE = 1.312f;

    CaveBeast(const HashStringBase<32>& typeName, const vec2<int>& cell);
    ~CaveBeast() override;

    void Update(float dt) override;
    void UpdateMovement() override;
    void StepMove() override;
    void OnAnimationEvent(float dt) override;
    bool CanClimbHere() override { return false; }
    void DrawEffects(const vec2<float>& offset) override;
    void LoadParams(engXmlNode& element) override;
    bool AvoidsFalls() override { return !inUse; }
    bool CanMoveTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanDropTo(const vec2<int>& cand, const vec2<int>& cur) override;
    bool CanJumpTo(const vec2<int>& cand, const vec2<int>& cur) override;
    void UpdateCombat(float dt) override;
    Ref<IEnemyBase> FindCandidate() override;
    // A wave's end leaves it where it is.
    void Expire() override {}
    int GetThreatClass() override { return IsSent() ? 2 : 8; }
    int GetSide() override { return playerAllied && !remote ? SIDE_PLAYER : SIDE_HOSTILE; }

    // Sent to a target area (by a wave or a raid).
    bool IsSent() const { return speciesFlag != 0; }
    // Starts the big jump onto a ledge of 2 or 3 cells that its path climbs
    // straight up before stepping aside; false when the path does not.
    bool TryBigJump();
    // Points of the path from its current one that climb its column, when
    // the first point to leave the column goes the direction; else 0.
    int ClimbCount(int direction) const;

    // Fields, in order.
    uint8_t bigJump = 0;
    // The climb phase of the big jump has begun.
    uint8_t onLedge = 0;
    // The world pixel corner of the ledge it climbs onto.
    float ledgeX = 0.0f;
    float ledgeY = 0.0f;

private:
    static const AI::AnimationNameTable& AnimationNames();
    // No sideways move left to the current path point.
    bool AtTargetPoint() const { return !sensors.needHorizontal; }
    void UpdateBigJump();
    void EndBigJump();
};
