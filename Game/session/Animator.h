// Frame animations: a named Animation of layers, each a horizontal strip of
// frames in one picture (optionally over a tinted mask), played in an order
// of frame numbers with a move table per layer and named events. The
// Animator reads and writes "data/animations.xml", finds animations by name
// and steps the live AnimationEntity objects every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/BBox.h"
#include "session/Sprite.h"

class AnimationEntity;
class engXmlNode;

struct AnimationMove {
    float x = 0.0f;
    float y = 0.0f;
    // Degrees.
    int32_t angle = 0;
    bool show = true;
    uint8_t alpha = 255;

    bool operator==(const AnimationMove& other) const {
        return x == other.x && y == other.y && angle == other.angle && show == other.show && alpha == other.alpha;
    }
    bool operator!=(const AnimationMove& other) const { return !(*this == other); }
};

struct AnimationEvent {
    std::string name;
    // 1-based.
    int32_t frame = 0;
};

struct AnimationLayer {
    HashStringBase<32> name;
    Ref<MaskSprite> sprite;
    vec2<float> scale{1.0f, 1.0f};
    // Frames in the strip.
    int32_t frames = 0;
    bool show = true;
    // Loaded only in the animation editor.
    bool preview = false;
    std::string file;
    std::string mask;
    // Wanted frame height in pixels, 0 for none; applied once as a scale.
    float height = 0.0f;
    bool mirror = false;
    // One per animation frame (index = frame - 1); longer tables are kept
    // for the editor but only the animation's frames are ever drawn.
    std::vector<AnimationMove> moves;
    // The layer's own 1-based frames; empty follows the animation frame.
    std::vector<int32_t> order;
};

class Animation : public ReferenceCount {
public:
    // Frame counts above this come from a broken file, not an animation.
    static constexpr int MAX_FRAMES = 1000;

    // Reads one "ani" element; false (with a log line) when its frame
    // counts are out of range, and the animation must not be used.
    bool LoadXml(const engXmlNode& element, bool editor = false);
    // Writes the animation into an empty "ani" element.
    void SaveXml(engXmlNode& element) const;

    int32_t index = 0;
    int32_t frames = 0;
    // Frames per second; 0 never steps.
    int32_t frameRate = 0;
    HashStringBase<32> name;
    // The order repeats at its end; Play overwrites it.
    bool continuously = true;
    bool isNew = true;
    std::vector<AnimationLayer> layers;
    std::vector<AnimationEvent> events;
    // 1-based frame numbers in play order.
    std::vector<int32_t> order;
    // Entities leave the update list once finished.
    bool remove = false;
    float scale = 1.0f;
    bool needDone = false;
    // For the animation editor.
    BBox bounds;
};

// "1230" is 1, 2, 3, 10; "12,14" is 12, 14; empty is 1..frames.
std::vector<int32_t> ParseAnimationOrder(const std::string& text, int frames);
// The text ParseAnimationOrder reads back as the same order: empty for
// exactly 1..frames.
std::string AnimationOrderText(const std::vector<int32_t>& order, int frames);

class Animator : public ReferenceCount, public IInstance<Animator> {
public:
    static constexpr const char* FILE_NAME = "data/animations.xml";

    // Reads the file.
    explicit Animator(bool editor = false);
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    ~Animator() override;

    // Replaces the list with the animations of the file; a missing or
    // broken file leaves it empty.
    void Load();
    // Writes every animation to the file; false when it cannot be written.
    bool Save();
    // Null for an empty name; else the first with an equal hash and, ignoring
    // case, an equal text.
    Animation* FindAnimation(const HashStringBase<32>& name) const;
    // A new animation read from the element, appended; null when refused.
    Animation* AddAnimation(const engXmlNode& element);
    // Replaces the description of the same name read from the element, in
    // place, so holders keep theirs; appends it when there is none.
    Animation* ReplaceAnimation(const engXmlNode& element);
    // Re-reads the file's first "ani" of the animation's exact name into it;
    // false, the animation untouched, when the file or that element could not
    // be read.
    bool Reload(Animation* animation);
    // A new registered entity, or null for a null or unknown animation.
    AnimationEntity* CreateEntity(Animation* animation);
    AnimationEntity* CreateEntity(const HashStringBase<32>& name);
    // An entity of "beetle_nest_die" at position, played once and left
    // once finished; null when the animation is missing.
    AnimationEntity* PlayBeetleNestDie(const vec2<float>& position);
    void AddEntity(AnimationEntity* entity);
    void RemoveEntity(AnimationEntity* entity);
    // Steps every playing entity; finished entities marked for removal leave
    // the list (they are not destroyed here).
    void UpdateAll(float dt);

    std::vector<Ref<Animation>> animations;
    // Not counted: an entity leaves the list as it goes.
    std::vector<AnimationEntity*> entities;
    // Preview layers are loaded.
    bool editor = false;
};
