// Every skeleton-animated button of the interface, held under a key chosen
// by the dialog that made it ("main", "quit", "siege" ...). The manager
// advances the buttons once a frame, draws a button when its anchor object
// is drawn, and reloads or rescales them after a change of language or of
// the window's size. A dialog removes its keys before its layout goes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "ui/SpineButton.h"

class engLayoutObject;

class SpineLayoutManager : public ReferenceCount, public IInstance<SpineLayoutManager> {
public:
    // Keys are one name when their hashes agree and their texts match
    // without regard to case.
    struct KeyOrder {
        bool operator()(const HashStringBase<32>& a, const HashStringBase<32>& b) const;
    };

    SpineLayoutManager();
    SpineLayoutManager(const SpineLayoutManager&) = delete;
    SpineLayoutManager& operator=(const SpineLayoutManager&) = delete;

    // Holds the button under the key (cut to 31 characters), replacing and
    // releasing a button held there before. Returns the button.
    SpineButton* Add(std::string key, SpineButton* button);
    // Every other key keeps its button.
    void Remove(const HashStringBase<32>& key);
    // Every button whose end calls back into owner, for an owner that goes
    // without removing its keys; other owners' buttons stay.
    void RemoveOwnedBy(const void* owner);
    void Play(const HashStringBase<32>& key, const HashStringBase<32>& animation, bool loop, float delay);
    // The button's current animation; empty for a key that is not held.
    HashStringBase<32> GetAnimation(const HashStringBase<32>& key) const;
    SpineButton* Find(const HashStringBase<32>& key) const;
    // With the frame time before the game speed: the buttons keep real time.
    void Update(float dt);
    // Draws every button anchored to the object; true when one was drawn.
    bool DrawButtonFor(engLayoutObject* object);
    // After a change of language: each skeleton is read again and shows its
    // current animation from the start.
    void ReloadSkeletons();
    // After the window's size changed: each skeleton takes its anchor's scale.
    void Rescale();

    std::map<HashStringBase<32>, int, KeyOrder> keys;
    std::vector<Ref<SpineButton>> buttons;
};
