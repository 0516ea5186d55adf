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

class RotateTimeline : public Timeline {
public:
    struct Key { float time; float angle; Curve curve; };
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    int boneIndex = 0;
    std::vector<Key> keys;  // angles add to the setup rotation
};

// Translate keys add to the setup position; scale keys multiply the setup
// scale.
class TranslateTimeline : public Timeline {
public:
    struct Key { float time; float x, y; Curve curve; };
    enum class Kind { Translate, Scale };
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    Kind kind = Kind::Translate;
    int boneIndex = 0;
    std::vector<Key> keys;
};

class ColorTimeline : public Timeline {
public:
    struct Key { float time; Color color; Curve curve; };
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    int slotIndex = 0;
    std::vector<Key> keys;
};

class AttachmentTimeline : public Timeline {
public:
    struct Key { float time; std::string name; bool none; };
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    int slotIndex = 0;
    std::vector<Key> keys;
};

class DrawOrderTimeline : public Timeline {
public:
    // order: slot indices in draw order; empty for the setup order.
    struct Key { float time; std::vector<int> order; };
    void Apply(Skeleton& skeleton, float time, float alpha) const override;
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    std::vector<Key> keys;
};

// Named events at moments of the animation. The runtime only keeps them;
// the program decides when they fire.
class EventTimeline : public Timeline {
public:
    struct Key {
        float time;
        const EventData* data;
        int intValue;
        float floatValue;
        std::string stringValue;
    };
    void Apply(Skeleton&, float, float) const override {}
    float Duration() const override { return keys.empty() ? 0 : keys.back().time; }
    std::vector<Key> keys;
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
