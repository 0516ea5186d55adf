/*
 * Poses a skeleton at one moment of an animation. Mix wraps the time of a looping animation and
 * hands it to the timelines in stored order, so a later timeline works on what an earlier one
 * left. The blending timelines find the key in force with Locate, ease towards the next one
 * through its Curve and move the bone or slot by alpha; attachments and draw order switch whole,
 * through LocateStep. Keys must be sorted by time.
 */
#include "skeleton/Animation.h"

#include <algorithm>
#include <cmath>

#include "skeleton/Skeleton.h"

namespace skel {
namespace {

float Bezier(float t, float p1, float p2) {
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Rotations take the short way round.
float Wrap180(float degrees) {
    // fmod leaves less than one full turn either way, so a single correction is enough: from 170
    // to -170 the difference of -340 becomes 20.
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    return degrees;
}

// The index of the last key at or before the time, with the eased progress
// towards the next key; progress 0 at the last key.
template <typename Key>
size_t Locate(const std::vector<Key>& keys, float time, float* percent) {
    // Finds the first key after the time, so the key before it is in force, and the last one wins
    // among equal times. With keys at 0, 1 and 3, time 2 gives index 1 and linear progress 0.5.
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const Key& key) { return t < key.time; });
    // A time before the first key would wrap this below zero, so the timelines return early in
    // that case.
    const size_t index = static_cast<size_t>(after - keys.begin()) - 1;
    *percent = 0;
    if (index + 1 < keys.size()) {
        const float span = keys[index + 1].time - keys[index].time;
        const float linear = span > 0 ? (time - keys[index].time) / span : 0;
        *percent = keys[index].curve.Apply(std::clamp(linear, 0.0f, 1.0f));
    }
    return index;
}

template <typename Key>
size_t LocateStep(const std::vector<Key>& keys, float time) {
    const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                        [](float t, const Key& key) { return t < key.time; });
    return static_cast<size_t>(after - keys.begin()) - 1;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

float Curve::Apply(float percent) const {
    switch (kind) {
    case Kind::Linear:
        return percent;
    case Kind::Stepped:
        return 0;
    case Kind::Bezier: {
        // x(t) rises monotonically for control x in 0..1: find t by halving.
        float low = 0, high = 1, t = percent;
        // Each pass halves the range that holds t; 24 passes narrow it to about 6e-8, near the
        // precision of a float at 1.
        for (int i = 0; i < 24; ++i) {
            t = (low + high) / 2;
            if (Bezier(t, cx1, cx2) < percent) low = t;
            else high = t;
        }
        return Bezier(t, cy1, cy2);
    }
    }
    return percent;
}

void RotateTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
    if (keys.empty() || time < keys.front().time) return;
    Bone& bone = skeleton.bones[boneIndex];
    float percent = 0;
    const size_t i = Locate(keys, time, &percent);
    float angle = keys[i].angle;
    if (i + 1 < keys.size()) angle += Wrap180(keys[i + 1].angle - keys[i].angle) * percent;
    const float target = bone.data.rotation + angle;
    // Mixing the shorter turn can leave a rotation beyond 360: at alpha 1 a bone at 350 with
    // target 10 ends at 370.
    bone.rotation += Wrap180(target - bone.rotation) * alpha;
}

void TranslateTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
    if (keys.empty() || time < keys.front().time) return;
    Bone& bone = skeleton.bones[boneIndex];
    float percent = 0;
    const size_t i = Locate(keys, time, &percent);
    const Key& key = keys[i];
    const Key& next = i + 1 < keys.size() ? keys[i + 1] : key;
    const float vx = Lerp(key.x, next.x, percent), vy = Lerp(key.y, next.y, percent);
    if (kind == Kind::Translate) {
        bone.x += (bone.data.x + vx - bone.x) * alpha;
        bone.y += (bone.data.y + vy - bone.y) * alpha;
    } else {
        bone.scaleX += (bone.data.scaleX * vx - bone.scaleX) * alpha;
        bone.scaleY += (bone.data.scaleY * vy - bone.scaleY) * alpha;
    }
}

void ColorTimeline::Apply(Skeleton& skeleton, float time, float alpha) const {
    if (keys.empty() || time < keys.front().time) return;
    Slot& slot = skeleton.slots[slotIndex];
    float percent = 0;
    const size_t i = Locate(keys, time, &percent);
    const Color& a = keys[i].color;
    const Color& b = i + 1 < keys.size() ? keys[i + 1].color : a;
    slot.color.r += (Lerp(a.r, b.r, percent) - slot.color.r) * alpha;
    slot.color.g += (Lerp(a.g, b.g, percent) - slot.color.g) * alpha;
    slot.color.b += (Lerp(a.b, b.b, percent) - slot.color.b) * alpha;
    slot.color.a += (Lerp(a.a, b.a, percent) - slot.color.a) * alpha;
}

// A slot holds one attachment, so there is nothing to blend: alpha is ignored and the switch is
// complete even at the start of a mix.
void AttachmentTimeline::Apply(Skeleton& skeleton, float time, float) const {
    if (keys.empty() || time < keys.front().time) return;
    const Key& key = keys[LocateStep(keys, time)];
    skeleton.slots[slotIndex].attachment = key.none ? nullptr : skeleton.GetAttachment(slotIndex, key.name);
}

void DrawOrderTimeline::Apply(Skeleton& skeleton, float time, float) const {
    if (keys.empty() || time < keys.front().time) return;
    const Key& key = keys[LocateStep(keys, time)];
    // An empty order puts slot i at place i; any other must give a valid slot index for each place
    // in drawOrder.
    for (size_t i = 0; i < skeleton.drawOrder.size(); ++i)
        skeleton.drawOrder[i] = &skeleton.slots[key.order.empty() ? i : static_cast<size_t>(key.order[i])];
}

void Animation::Mix(Skeleton& skeleton, float time, bool loop, float alpha) const {
    // fmod by zero would give NaN, hence the duration test. A time of exactly the duration wraps
    // to 0, so the loop shows its start there.
    if (loop && duration > 0) time = std::fmod(time, duration);
    for (const auto& timeline : timelines) timeline->Apply(skeleton, time, alpha);
}

const EventTimeline* Animation::GetEventTimeline() const {
    for (const auto& timeline : timelines)
        if (auto* events = dynamic_cast<const EventTimeline*>(timeline.get())) return events;
    return nullptr;
}

}  // namespace skel
