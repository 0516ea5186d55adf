/*
 * Builds the button's skeleton and turns a request to play into a scheduled or an immediate start.
 * Play only records state and loads animations into the skeleton; time is advanced elsewhere, by
 * SpineLayoutManager::Update, which counts delay down and calls Play again with a delay of zero.
 * That update also reads active, waitingForEnd and endSeen, so these must be set together with
 * currentAnimation.
 */
#include "ui/SpineButton.h"

#include <string_view>

#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/media/SpineRuntime.h"
#include "framework/ui/engLayoutObject.h"
#include "skeleton/SkeletonData.h"

SpineButton::SpineButton(engLayoutObject* anchor_, std::string skeletonName) : anchor(anchor_) {
    SpineAnimator* animator = SpineAnimator::Instance();
    if (SpineAnimation* data = animator->FindAnimation(HashStringBase<32>(skeletonName)))
        skeleton = animator->CreateEntity(data);
    if (skeleton && anchor) skeleton->SetScale(anchor->GetWorldMatrix().m00);
}

SpineButton::~SpineButton() {
    // The skeleton may outlive the button under another holder: it must not
    // call back into it.
    if (skeleton) skeleton->finishedCallback.Reset();
    skeleton.Reset();
    endCallback.Reset();
}

void SpineButton::Play(float delay_, const HashStringBase<32>& animation, bool loop) {
    if (SpineNamesMatch(animation, currentAnimation)) return;
    // Storing the new delay also drops an older schedule: with zero here, the manager has nothing
    // left to count down.
    delay = delay_;
    if (delay > 0.0f) {
        pendingAnimation = animation;
        pendingLoop = loop;
        return;
    }
    currentAnimation = animation;
    waitingForEnd = true;
    active = true;
    pendingLoop = loop;
    endSeen = false;
    if (!skeleton) return;
    // A one-shot animation drops the skeleton's end callback once it fired.
    if (!skeleton->finishedCallback.IsValid())
        skeleton->finishedCallback.Reset(
            new Container<SpineButton, void (SpineButton::*)()>(this, &SpineButton::OnSkeletonEnd));

    // The parts of a chain, empty ones left out; 31 characters hold at most 16.
    const std::string_view name(currentAnimation.c_str());
    std::string parts[16];
    int count = 0;
    // Splits at each bar, stepping one past it. For "a||b" start goes 0, 2, 3, 5: "a" is kept, the
    // empty piece at 2 is skipped, "b" is kept, and 5 is past the size of 4.
    for (size_t start = 0; start <= name.size();) {
        size_t bar = name.find('|', start);
        if (bar == std::string_view::npos) bar = name.size();
        if (bar > start) parts[count++] = std::string(name.substr(start, bar - start));
        start = bar + 1;
    }
    if (count == 0) return;
    if (count == 1) {
        skeleton->SetAnimationByName(parts[0].c_str(), loop);
        return;
    }
    skeleton->SetAnimationByName(parts[0].c_str(), false);
    if (!skeleton->EnsureCreated()) return;
    skel::SkeletonData* data = skeleton->GetSkeletonData();
    for (int i = 1; i < count; ++i) {
        skel::Animation* part = data->FindAnimation(parts[i]);
        // Only the last part loops, whatever the loop argument says; a part the skeleton data
        // lacks is skipped.
        if (part) skeleton->AddAnimation(part, i == count - 1);
    }
}
