// The parachute a creature arrives from the sky with. It arms while its owner
// falls from high up, opens low above the ground, lowers the owner slowly
// with a sideways drift and lands with its own skeletal animation. Its state
// (an int) travels to the peer under KEY_STATE, and the peer's copy follows it.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/NameHash.h"
#include "framework/core/ReferenceCount.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/core/vec2.h"

class Creature;
class engXmlNode;

class ParachuteImpl {
public:
    static constexpr uint32_t KEY_STATE = NameHash("ParachuteState");
    // The states it shows: packed away, floating, landing.
    static constexpr int32_t STATE_NONE = 0;
    static constexpr int32_t STATE_FLOATING = 1;
    static constexpr int32_t STATE_LANDING = 2;
    // Falling with more free cells below than this arms it; it opens once no
    // more than OPEN_BELOW are left.
    static constexpr int ARM_BELOW = 6;
    static constexpr int OPEN_BELOW = 5;
    // Pixels a second.
    static constexpr float SINK_SPEED = 100.0f;
    static constexpr float DRIFT_SPEED = 40.0f;
    // High above the surface the drift looks for open sky.
    static constexpr int HIGH_ROWS = 30;
    static constexpr int DRIFT_LOOK = 5;

    explicit ParachuteImpl(Creature* owner);
    virtual ~ParachuteImpl();

    // The skeleton and its two animations from "params/parachute/spine".
    void LoadParams(const engXmlNode& element);
    // The idle animation looping; floating.
    void StartIdle();
    // The landing animation once; landing.
    void StartLanding();
    // Where the owner hangs: the offset of the skeleton's "end" bone (zero
    // without a skeleton or bones); the skeleton is then placed at
    // (position + (dx, dy)) at the view's zoom.
    vec2<float> GetAttachPoint(const vec2<float>& position, float dx, float dy);
    // Draws the skeleton where GetAttachPoint placed it.
    void Draw();
    // Draws the open parachute over its owner, its lines meeting at the
    // owner's animation point "end", keeping the draw colour; answers the
    // offset the owner then hangs by (zero while it is packed away).
    vec2<float> DrawAt(const vec2<float>& offset);
    // The owner's side, every frame.
    void Update(float dt);
    // The peer's copy: follows the received state; a state other than 0, 1
    // or 2 is refused.
    void UpdateRemote(float dt);

    // Fields, in order.
    Ref<SpineAnimationEntity> skeleton;
    std::string idleAnimation = "main";
    std::string landingAnimation = "landing";
    std::string skeletonName = "parashute";
    bool grounded = true;
    bool landedOnce = false;
    bool inUse = false;
    int32_t chuteState = STATE_NONE;
    Creature* parachutist = nullptr;
    float driftSpeed = 0.0f;
    float driftTimer = 0.0f;
    float driftDirection = 0.0f;

    // Not saved: where the skeleton draws, in zoomed pixels.
    vec2<float> drawPosition;

private:
    // Creates the skeleton when missing; false when there is none to make.
    bool EnsureSkeleton();
    void PublishState();
    void Land();
    void Drift(float dt);
};
