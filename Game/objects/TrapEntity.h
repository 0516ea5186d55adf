// A trap that hurts what walks into it: it strikes the first creature of its
// kinds standing on its cell, re-arms after three seconds and fades away once
// its uses are spent.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/AnimationContainer.h"
#include "objects/ItemEntity.h"

class IEnemyBase;
class SpineAnimationEntity;

class TrapEntity : public ItemEntity, public AnimationContainer {
public:
    explicit TrapEntity(const Item* type);
    ~TrapEntity() override;

    static constexpr float REARM_SECONDS = 3.0f;
    // A creature this far or farther from the trap's centre steps past it.
    static constexpr float REACH_PIXELS = 10.0f;

    bool Update(float dt) override;
    void UpdateAnimations(float dt) override { Update(dt); }
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // The item animation, made from the type's skeleton on first use; null
    // without one.
    SpineAnimationEntity* Spine();

    // -1: armed; otherwise seconds until it is.
    float rearmTimer = -1.0f;
    int32_t uses = 0;
    Ref<SpineAnimationEntity> spine;

private:
    bool spineTried_ = false;
};

// Queues the fade of a spent trap and flags it to be removed when done.
void RetireTrap(ItemEntity& trap, AnimationContainer& fader);

// The first of the candidates a trap at the cell and pixel column can strike:
// alive, on its cell, within REACH_PIXELS of it and taken by accept; null if
// none is.
IEnemyBase* FirstTargetInReach(const std::vector<IEnemyBase*>& candidates, const vec2<int>& cell, float x,
                               const std::function<bool(IEnemyBase*)>& accept);
