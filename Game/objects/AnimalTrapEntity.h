// A cage that closes over an animal standing on its cell, keeps it while it
// lives and opens again once it is gone; it wears out after a number of
// catches. Live animal traps are listed so a creature can ask for the one at
// its cell.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/AnimationContainer.h"
#include "framework/core/CacheContainer.h"
#include "objects/ItemEntity.h"

class SpineAnimationEntity;

class AnimalTrapEntity : public ItemEntity, public AnimationContainer, public CacheContainer<AnimalTrapEntity> {
public:
    explicit AnimalTrapEntity(const Item* type);
    ~AnimalTrapEntity() override;

    bool IsAtCell(const vec2<int>& at) override { return GetCell() == at; }

    enum : int32_t { STATE_NONE = 0, STATE_OPEN = 1, STATE_CLOSING = 2, STATE_CLOSED = 3, STATE_OPENING = 4 };
    static constexpr float ARM_SECONDS = 5.0f;

    // Closed over its cell and still in the world.
    bool IsShut() const { return !removed && state == STATE_CLOSED; }

    // Needs the graphics and a new state; plays the state's animation.
    void SetTrapState(int32_t newState);
    // The state's name; empty for none.
    std::string GetLabel() const override;
    // A state by name; a name that is no state changes nothing.
    void SetLabel(const std::string& label) override;
    static const char* StateName(int32_t state);

    bool Update(float dt) override;
    void UpdateAnimations(float dt) override { Update(dt); }
    // The back pass goes on the object's own layer, the front pass over the
    // creatures, so a caught animal shows inside the cage.
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override { RenderPass(scroll, -1); }
    // Pass 0 the back slots, 1 the front slots, -1 all of them.
    void RenderPass(const vec2<float>& scroll, int pass);
    static constexpr int FRONT_LAYER = 87;
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    SpineAnimationEntity* Spine();

    int32_t state = STATE_NONE;
    // The identifier of the creature it holds; 0 none.
    uint32_t ownerIdentifier = 0;
    // Seconds before an open trap can catch.
    float armDelay = 0.0f;
    // Carried in the record; cleared whenever the trap opens.
    uint8_t flag = 0;
    int32_t catches = 0;
    Ref<SpineAnimationEntity> spine;

private:
    void PlayStateAnimation(int32_t which);
    bool AnimationFinished();
    bool spineTried_ = false;
};
