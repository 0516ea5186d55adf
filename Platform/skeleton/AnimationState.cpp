/*
 * Plays one entry at a time, with a queue behind it and, during a mix, the entry it replaced.
 * Entries own their neighbours through next and previous, so dropping the current entry frees all
 * that hangs on it, and pointers handed out earlier go stale. Update advances the times and starts
 * queued entries; Apply only poses from those times.
 */
#include "skeleton/AnimationState.h"

#include <algorithm>

#include "skeleton/Animation.h"
#include "skeleton/SkeletonData.h"

namespace skel {

bool AnimationStateData::SetMixByName(const char* from, const char* to, float duration) {
    const Animation* a = skeletonData.FindAnimation(from ? from : "");
    const Animation* b = skeletonData.FindAnimation(to ? to : "");
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration) {
    mixes_[{from, to}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    const auto found = mixes_.find({from, to});
    return found == mixes_.end() ? defaultMix : found->second;
}

namespace {

std::unique_ptr<TrackEntry> NewEntry(Animation* animation, bool loop) {
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

}  // namespace

void AnimationState::Start(std::unique_ptr<TrackEntry> entry) {
    used_ = true;
    if (current_) {
        std::unique_ptr<TrackEntry> old = std::move(current_);
        // The old entry loses its queue and its own mix partner, so at most two animations blend;
        // starting a third during a mix drops the oldest at once.
        old->next.reset();
        old->previous.reset();
        entry->mixTime = 0;
        entry->mixDuration = data.GetMix(old->animation, entry->animation);
        // Kept only for a mix longer than zero, because Apply divides by mixDuration whenever
        // there is a previous entry.
        if (entry->mixDuration > 0) entry->previous = std::move(old);
    }
    current_ = std::move(entry);
}

TrackEntry* AnimationState::SetAnimation(Animation* animation, bool loop) {
    if (!animation) return nullptr;
    Start(NewEntry(animation, loop));
    return current_.get();
}

TrackEntry* AnimationState::AddAnimation(Animation* animation, bool loop, float delay) {
    if (!animation) return nullptr;
    if (!current_) {
        Start(NewEntry(animation, loop));
        return current_.get();
    }
    TrackEntry* last = current_.get();
    while (last->next) last = last->next.get();
    auto entry = NewEntry(animation, loop);
    // With an end time of 2 and a mix of 0.5, delay 0 becomes 1.5 and delay -0.25 becomes 1.25.
    if (delay <= 0) delay += std::max(0.0f, last->endTime - data.GetMix(last->animation, animation));
    entry->delay = delay;
    last->next = std::move(entry);
    return last->next.get();
}

void AnimationState::ClearTracks() { current_.reset(); }

void AnimationState::Update(float delta) {
    TrackEntry* entry = current_.get();
    if (!entry) return;
    // Tested before the time advances, so the final pose can still be applied after the update
    // that reaches the end.
    if (!entry->loop && !entry->next && entry->time >= entry->endTime) {
        current_.reset();
        return;
    }
    entry->time += delta;
    if (TrackEntry* previous = entry->previous.get()) {
        previous->time += delta;
        entry->mixTime += delta;
        if (entry->mixTime >= entry->mixDuration) entry->previous.reset();
    }
    if (entry->next && entry->time >= entry->next->delay) {
        // Taken out first, because Start destroys the queue of the entry it replaces. Time
        // overshot is carried over: at 1.6 with a delay of 1.5 the new entry begins at 0.1.
        std::unique_ptr<TrackEntry> next = std::move(entry->next);
        next->time = entry->time - next->delay;
        Start(std::move(next));
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    const TrackEntry* entry = current_.get();
    if (!entry) return;
    if (const TrackEntry* previous = entry->previous.get()) {
        // The outgoing pose goes on in full and the new one is mixed over it.
        previous->animation->Apply(skeleton, previous->time, previous->loop);
        const float alpha = std::min(1.0f, entry->mixTime / entry->mixDuration);
        entry->animation->Mix(skeleton, entry->time, entry->loop, alpha);
    } else {
        entry->animation->Apply(skeleton, entry->time, entry->loop);
    }
}

}  // namespace skel
