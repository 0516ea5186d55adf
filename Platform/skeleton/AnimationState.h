// Playback of animations on track 0 with mixing: the mix durations between
// animations, the playing entry and the queue behind it.
#pragma once

#include <map>
#include <memory>
#include <utility>

namespace skel {

class Animation;
class Skeleton;
class SkeletonData;

class AnimationStateData {
public:
    explicit AnimationStateData(SkeletonData& data) : skeletonData(data) {}

    // False when either name is unknown.
    bool SetMixByName(const char* from, const char* to, float duration);
    void SetMix(const Animation* from, const Animation* to, float duration);
    // The pair's duration, else the default.
    float GetMix(const Animation* from, const Animation* to) const;

    SkeletonData& skeletonData;
    float defaultMix = 0;

private:
    std::map<std::pair<const Animation*, const Animation*>, float> mixes_;
};

struct TrackEntry {
    Animation* animation = nullptr;
    bool loop = false;
    float time = 0;     // since the entry started
    float endTime = 0;  // the animation's duration
    float delay = 0;    // for a queued entry: the time of the entry before it at which it starts
    // While mixing in from the entry before: its progress and length.
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<TrackEntry> next;      // the queue
    std::unique_ptr<TrackEntry> previous;  // the entry being mixed out
};

class AnimationState {
public:
    explicit AnimationState(AnimationStateData& data) : data(data) {}

    // Replaces track 0's entry and drops its queue; the old entry mixes out
    // over the pair's mix duration. Null for a null animation.
    TrackEntry* SetAnimation(Animation* animation, bool loop);
    // Queues behind the last entry of track 0. With delay <= 0 the entry
    // starts when the one before reaches its end time less the mix between
    // them (plus the delay); on an empty track it starts at once.
    TrackEntry* AddAnimation(Animation* animation, bool loop, float delay);
    void ClearTracks();
    // Advances the times. A non-looping entry that had reached its end time
    // by the previous update, with nothing queued, leaves the track.
    void Update(float delta);
    void Apply(Skeleton& skeleton) const;

    // 0 before anything was set, then 1 (track 0 may be empty again).
    int TracksCount() const { return used_ ? 1 : 0; }
    TrackEntry* GetCurrent() const { return current_.get(); }

    AnimationStateData& data;
    void* rendererObject = nullptr;  // the program's own use

private:
    void Start(std::unique_ptr<TrackEntry> entry);

    std::unique_ptr<TrackEntry> current_;
    bool used_ = false;
};

}  // namespace skel
