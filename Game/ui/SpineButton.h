// A layout object dressed in a skeletal animation: the button owns one live
// skeleton, follows its anchor object's place, scale, colour and alpha, plays
// named animations on request (at once or after a delay) and tells its owner
// when a requested animation has played to its end. Clicks stay the dialog's:
// it asks for a "push" animation and acts when the end is reported.
#pragma once

#include <string>

#include "framework/core/Delegates.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"

class SpineAnimationEntity;
class engLayoutObject;

class SpineButton : public ReferenceCount {
public:
    // The skeleton is the registry's entry of that name (cut to 31
    // characters); without one the button never draws, advances or ends.
    SpineButton(engLayoutObject* anchor, std::string skeletonName);
    SpineButton(const SpineButton&) = delete;
    SpineButton& operator=(const SpineButton&) = delete;
    ~SpineButton() override;

    // Method takes the finished animation's name, or that name and the
    // button's key; both are called with the same (name, key) pack.
    template <class Owner, class Method>
    void SetEndCallback(Owner* owner, Method method) {
        endCallback.Reset(new Container<Owner, Method>(owner, method));
        callbackOwner = owner;
    }

    // Nothing at all for the animation already current, even after its end.
    // A delay above 0 only schedules it; otherwise it starts now and the end
    // is awaited. "a|b|c" plays a and b once each, then loops c.
    void Play(float delay, const HashStringBase<32>& animation, bool loop);

    // Called by the skeleton when its animation reaches an end.
    void OnSkeletonEnd() { endSeen = true; }

    OwnedPtr<IContainer> endCallback;
    void* callbackOwner = nullptr;
    Ref<SpineAnimationEntity> skeleton;
    engLayoutObject* anchor = nullptr;
    HashStringBase<32> key;
    HashStringBase<32> currentAnimation;
    bool waitingForEnd = false;
    float delay = 0.0f;
    HashStringBase<32> pendingAnimation;
    bool pendingLoop = false;
    bool active = false;
    // The skeleton reported an end during the manager's current update.
    bool endSeen = false;
};
