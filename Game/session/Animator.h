// Frame animations: a named Animation of layers, each a horizontal strip of
// frames in one picture, played in an order of frame numbers; the Animator
// registry finds them by name, reads new ones from "ani" elements and steps
// the live AnimationEntity objects every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "session/Sprite.h"

class AnimationEntity;
class engXmlNode;

struct AnimationLayer {
    HashStringBase<32> name;
    Ref<MaskSprite> sprite;
    // Frames in the strip.
    int32_t frames = 0;
    bool show = true;
    std::string file;
    std::string mask;
};

class Animation : public ReferenceCount {
public:
    // Reads one "ani" element: its numbers, the order and the layers (the
    // "file" strip first, then the "layers" children).
    void LoadXml(const engXmlNode& element);

    int32_t index = 0;
    int32_t frames = 0;
    // Frames per second; 0 never steps.
    int32_t frameRate = 0;
    HashStringBase<32> name;
    // The order repeats at its end; Play overwrites it.
    bool continuously = true;
    std::vector<AnimationLayer> layers;
    // 1-based frame numbers in play order.
    std::vector<int32_t> order;
    // Entities leave the update list once finished.
    bool remove = false;
    float scale = 1.0f;
};

// The longest order an entity can step through.
inline constexpr int MAX_ORDER_LENGTH = 128;
// "1230" is 1, 2, 3, 10; "12,14" is 12, 14; empty is 1..frames (at most
// MAX_ORDER_LENGTH of them).
std::vector<int32_t> ParseAnimationOrder(const std::string& text, int frames);

class Animator : public ReferenceCount, public IInstance<Animator> {
public:
    Animator() = default;
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    ~Animator() override;

    // Null for an empty name; else the first with an equal hash and, ignoring
    // case, an equal text.
    Animation* FindAnimation(const HashStringBase<32>& name) const;
    // A new animation read from the element, appended.
    Animation* AddAnimation(const engXmlNode& element);
    // Replaces the description of the same name read from the element, in
    // place, so holders keep theirs; appends it when there is none.
    Animation* ReplaceAnimation(const engXmlNode& element);
    // A new registered entity, or null for a null animation.
    AnimationEntity* CreateEntity(Animation* animation);
    void AddEntity(AnimationEntity* entity);
    void RemoveEntity(AnimationEntity* entity);
    // Steps every playing entity; finished entities marked for removal leave
    // the list (they are not destroyed here).
    void UpdateAll(float dt);

    std::vector<Ref<Animation>> animations;
    // Not counted: an entity leaves the list as it goes.
    std::vector<AnimationEntity*> entities;
};
