// Animations: timelines of keys over time that pose bones, change slots'
// attachments, colours and draw order, and mark named events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "skeleton/Attachments.h"

namespace skel {

class Skeleton;
struct EventData;

// How a key eases towards the next one.
struct Curve {
    enum class Kind { Linear, Stepped, Bezier };
    Kind kind = Kind::Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;  // Bezier control points
    // Eased progress for a linear progress 0..1.
    float Apply(float percent) const;
};

class Timeline {
public:
    virtual ~Timeline() = default;
    // Poses the skeleton at the time, alpha 1 replacing what is there and
    // less mixing towards it. Before the first key a timeline does nothing.
    virtual void Apply(Skeleton& skeleton, float time, float alpha) const = 0;
    virtual float Duration() const = 0;
};

// A timeline whose keys run forwards in time; it lasts until its last key.
template <typename KeyType>
class KeyedTimeline : public Timeline {
public:
    using Key = KeyType;
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    std::vector<Key> keys;
};

struct RotateKey { float time; float angle; Curve curve; };
struct TranslateKey { float time; float x, y; Curve curve; };
struct ColorKey { float time; Color color; Curve curve; };
struct AttachmentKey { float time; std::string name; bool none; };
// order: slot indices in draw order; empty for the setup order.
struct DrawOrderKey { float time; std::vector<int> order; };
struct EventKey {
    float time;
    const EventData* data;
    int intValue;
    float floatValue;
    std::string stringValue;
};

// Angles add to the setup rotation.
class RotateTimeline : public KeyedTimeline<RotateKey> {
public:
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    int boneIndex = 0;
};

// Translate keys add to the setup position; scale keys multiply the setup
// scale.
class TranslateTimeline : public KeyedTimeline<TranslateKey> {
public:
    enum class Kind { Translate, Scale };
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    Kind kind = Kind::Translate;
    int boneIndex = 0;
};

class ColorTimeline : public KeyedTimeline<ColorKey> {
public:
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    int slotIndex = 0;
};

class AttachmentTimeline : public KeyedTimeline<AttachmentKey> {
public:
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    int slotIndex = 0;
};

class DrawOrderTimeline : public KeyedTimeline<DrawOrderKey> {
public:
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
};

// Named events at moments of the animation. The runtime only keeps them;
// the program decides when they fire.
class EventTimeline : public KeyedTimeline<EventKey> {
public:
    void Apply(Skeleton&, float, float) const override {}
};

class Animation {
public:
    Animation(std::string name, float duration) : name(std::move(name)), duration(duration) {}

    // Poses the skeleton at the time; a looping animation wraps the time
    // into its duration.
    void Apply(Skeleton& skeleton, float time, bool loop) const { Mix(skeleton, time, loop, 1); }
    void Mix(Skeleton& skeleton, float time, bool loop, float alpha) const;
    // Null when the animation has no events.
    const EventTimeline* GetEventTimeline() const;

    const std::string name;
    const float duration;
    std::vector<std::unique_ptr<Timeline>> timelines;
};

}  // namespace skel
