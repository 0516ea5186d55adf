/*
 * Keeps the interface's skeleton buttons in a vector and finds them through a map from key to
 * position. Update runs the delays, advances the skeletons and turns a reported end into a call to
 * the button's owner; DrawButtonFor paints the skeletons anchored to one layout object. The map
 * and the vector must change together, since each map value is an index into the vector.
 */
#include "ui/SpineLayoutManager.h"

#include <algorithm>
#include <string>

#include "Platform.h"
#include "framework/core/Colors.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/SpineAnimationEntity.h"
#include "framework/media/SpineAnimator.h"
#include "framework/ui/engLayoutObject.h"
#include "skeleton/AnimationState.h"
#include "skeleton/SkeletonData.h"

namespace {

float HorizontalScale(const engLayoutObject& anchor) { return anchor.GetWorldMatrix().m00; }

// A chain "a|b|c" starts again with its first part.
std::string FirstPart(const HashStringBase<32>& animation) {
    std::string name = animation.ToString();
    // Leading bars are passed over: "|a|b" gives first 1 and bar 2, so "a" is returned. An empty
    // name, or one made of bars alone, gives an empty string.
    const size_t first = name.find_first_not_of('|');
    if (first == std::string::npos) return std::string();
    const size_t bar = name.find('|', first);
    return name.substr(first, bar == std::string::npos ? std::string::npos : bar - first);
}

}  // namespace

bool SpineLayoutManager::KeyOrder::operator()(const HashStringBase<32>& a, const HashStringBase<32>& b) const {
    // The hash decides first, so text is compared only when two hashes are equal; a collision
    // between different names still yields two separate keys.
    if (a.hash != b.hash) return a.hash < b.hash;
    return Platform::string_compare(a.text, b.text, false) < 0;
}

SpineLayoutManager::SpineLayoutManager() { buttons.reserve(10); }

SpineButton* SpineLayoutManager::Add(std::string key, SpineButton* button) {
    if (!button) return nullptr;
    // Held from here on, also when the key is refused below.
    Ref<SpineButton> held(button);
    button->key = HashStringBase<32>(key);
    const auto found = keys.find(button->key);
    if (found != keys.end()) {
        // The position is unchanged, so the map needs no update; the assignment lets go of the
        // button held there before.
        buttons[static_cast<size_t>(found->second)] = held;
        return button;
    }
    // The size before push_back is the index the new button is about to get.
    keys[button->key] = static_cast<int>(buttons.size());
    buttons.push_back(held);
    return button;
}

void SpineLayoutManager::Remove(const HashStringBase<32>& key) {
    const auto found = keys.find(key);
    if (found == keys.end()) return;
    // The index is copied out because erasing the entry invalidates the iterator.
    const int index = found->second;
    keys.erase(found);
    // The button may be the one whose callback is running: it goes last.
    Ref<SpineButton> removed = buttons[static_cast<size_t>(index)];
    buttons.erase(buttons.begin() + index);
    // Erasing from the vector moves later buttons down by one, and their map values must follow.
    // With main 0, quit 1 and tf 2, removing quit turns the value of tf from 2 into 1.
    for (auto& entry : keys)
        if (entry.second >= index) --entry.second;
}

void SpineLayoutManager::RemoveOwnedBy(const void* owner) {
    // Keys are gathered first, because Remove erases from the map and renumbers it, which must not
    // happen while this loop walks it.
    std::vector<HashStringBase<32>> owned;
    for (const auto& entry : keys)
        if (buttons[static_cast<size_t>(entry.second)]->callbackOwner == owner) owned.push_back(entry.first);
    for (const HashStringBase<32>& key : owned) Remove(key);
}

SpineButton* SpineLayoutManager::Find(const HashStringBase<32>& key) const {
    const auto found = keys.find(key);
    return found == keys.end() ? nullptr : buttons[static_cast<size_t>(found->second)].Get();
}

void SpineLayoutManager::Play(const HashStringBase<32>& key, const HashStringBase<32>& animation, bool loop,
                              float delay) {
    if (SpineButton* button = Find(key)) button->Play(delay, animation, loop);
}

HashStringBase<32> SpineLayoutManager::GetAnimation(const HashStringBase<32>& key) const {
    const SpineButton* button = Find(key);
    return button ? button->currentAnimation : HashStringBase<32>();
}

void SpineLayoutManager::Update(float dt) {
    // By index: an owner's callback may add or remove buttons.
    for (size_t i = 0; i < buttons.size(); ++i) {
        // This reference keeps the button alive to the end of the pass, even if its own callback
        // removes it from the manager.
        Ref<SpineButton> button = buttons[i];
        if (button->delay > 0.0f) {
            button->delay -= dt;
            // The start comes before the check of active below, so a button whose delay has just
            // run out is advanced in this same frame.
            if (button->delay <= 0.0f) button->Play(0.0f, button->pendingAnimation, button->pendingLoop);
        }
        if (!button->active || !button->skeleton) continue;
        SpineAnimationEntity& skeleton = *button->skeleton;
        // Cleared right before the skeleton advances, so that only an end reported by this step
        // counts.
        button->endSeen = false;
        skeleton.Update(true, dt);
        // Once the end has been delivered, a looping animation keeps advancing but calls nobody
        // again until Play sets the flag anew.
        if (!button->waitingForEnd) continue;
        // The skeleton reports the end when its track's time reaches the end
        // time (each time round for a loop) or the track has no animation.
        if (skeleton.EnsureCreated() && !button->endSeen) continue;
        // Cleared before the callback, which may itself call Play and set the flag for the next
        // animation; clearing it afterwards would lose that animation's end.
        button->waitingForEnd = false;
        if (IContainer* callback = button->endCallback.Get()) {
            // The pack points at the button's own fields. A callback that calls Play on this
            // button changes the name it was given, so it must read the name first.
            Arguments2<HashStringBase<32>*, HashStringBase<32>*> arguments(&button->currentAnimation,
                                                                           &button->key);
            callback->Invoke(&arguments);
        }
    }
}

bool SpineLayoutManager::DrawButtonFor(engLayoutObject* object) {
    if (!object) return false;
    bool drawn = false;
    for (const Ref<SpineButton>& button : buttons) {
        if (!button->active || !button->skeleton || button->anchor != object) continue;
        SpineAnimationEntity& skeleton = *button->skeleton;
        skeleton.SetScale(HorizontalScale(*object));
        // The anchor's colour faded by its alpha.
        const float alpha = object->GetAlpha();
        TBaseColor<float> tint(*object->GetColor());
        // Alpha scales the colour channels as well as the alpha channel: red 0.8 at alpha 0.5
        // becomes 0.4. The clamp keeps the values in range before they are turned into integers.
        tint = TBaseColor<float>(tint.r * alpha, tint.g * alpha, tint.b * alpha, tint.a * alpha);
        tint.Clamp();
        const TBaseColor<int> colour = TBaseColor<int>::FromFloat(tint);
        if (g_Engine) g_Engine->SetColor(colour.r, colour.g, colour.b, colour.a);
        vec2<float> origin;
        object->LocalToWorld(origin, vec2<float>());
        skeleton.Draw(origin, false, 0.0f);
        drawn = true;
    }
    return drawn;
}

void SpineLayoutManager::ReloadSkeletons() {
    // Works in three passes: release the skeletons of all buttons, unload the data no longer in
    // use, then build again. Releasing and rebuilding button by button would find shared data
    // still held by the next button.
    std::vector<SpineAnimation*> entries;
    for (const Ref<SpineButton>& button : buttons) {
        if (!button->skeleton) continue;
        button->skeleton->ReleaseCreated();
        SpineAnimation* entry = button->skeleton->GetEntry();
        if (entry && std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
    }
    // Data is read again only where no other live skeleton still stands on
    // it: dropping it under one would leave that skeleton pointing at freed
    // bones and pictures. Buttons sharing a skeleton drop it once.
    SpineAnimator* animator = SpineAnimator::PeekInstance();
    for (SpineAnimation* entry : entries) {
        bool inUse = false;
        if (animator) {
            for (SpineAnimationEntity* other : animator->entities)
                if (other->created && other->GetEntry() == entry) inUse = true;
        }
        if (inUse || !entry->loaded) continue;
        entry->Unload();
    }
    for (const Ref<SpineButton>& button : buttons) {
        if (!button->skeleton) continue;
        SpineAnimationEntity& skeleton = *button->skeleton;
        if (!skeleton.EnsureCreated()) continue;
        // The animation is set on the skeleton directly, because Play returns early for a name
        // that is already current.
        if (skel::Animation* animation = skeleton.GetSkeletonData()->FindAnimation(FirstPart(button->currentAnimation)))
            skeleton.SetAnimation(animation, button->pendingLoop);
    }
}

void SpineLayoutManager::Rescale() {
    for (const Ref<SpineButton>& button : buttons)
        if (button->skeleton && button->anchor) button->skeleton->SetScale(HorizontalScale(*button->anchor));
}
