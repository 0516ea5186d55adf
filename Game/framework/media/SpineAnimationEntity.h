// A playing skeletal animation: one live skeleton of a SpineAnimation entry
// with its animation state, speed and scale, per-slot tint and visibility,
// callbacks that draw chosen slots, entities attached to slots, named events
// counted in frames and a callback when the animation ends. It draws itself
// straight through the engine in screen space.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/Colors.h"
#include "framework/core/Delegates.h"
#include "framework/core/HashStringBase.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

namespace skel {
class Animation;
class AnimationState;
class AnimationStateData;
class Skeleton;
class SkeletonData;
class Skin;
struct TrackEntry;
}  // namespace skel
class IAnimation;
class SpineAnimation;

struct SpineSlotSettings {
    HashStringBase<32> name;
    TBaseColor3<int> tint{255, 255, 255};
    bool visible = true;
};

struct SpineSlotHandler {
    int32_t slot = -1;  // resolved when the entity is created
    HashStringBase<32> name;
    OwnedPtr<IContainer> callback;
};

struct SpineAttachedEntity {
    int32_t slot = -1;  // -1: never drawn
    HashStringBase<32> name;
    Ref<class SpineAnimationEntity> entity;
};

struct SpineEventInstance {
    const skel::Animation* forAnimation = nullptr;
    // A "for" name was given that the skeleton has no animation of.
    bool forMissing = false;
    int32_t frame = 0;
    std::string name;
};

class SpineAnimationEntity : public ReferenceCount {
public:
    // Events and frames count this many frames per second of animation time.
    static constexpr float FRAMES_PER_SECOND = 30.0f;

    // Where a slot handler draws: screen position, scale and angle (degrees).
    struct SlotGeom {
        float x = 0.0f;
        float y = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float angle = 0.0f;
    };

    // Made by SpineAnimator::CreateEntity; nothing is created yet.
    explicit SpineAnimationEntity(SpineAnimation* entry);
    ~SpineAnimationEntity() override;
    SpineAnimationEntity(const SpineAnimationEntity&) = delete;
    SpineAnimationEntity& operator=(const SpineAnimationEntity&) = delete;

    virtual void Draw(const vec2<float>& pos, bool mirror, float angle);
    virtual void SetScale(float s) { scale = s; }

    // Advances the animation by dt; force advances it even while none of
    // its users is active. An entity not yet created stays so.
    virtual void Update(bool force, float dt);
    bool EnsureCreated();
    // Drops the skeleton and its animation state (and the events bound to
    // the skeleton data's animations): the next use creates them again,
    // from data that may have been read anew.
    void ReleaseCreated();

    bool SetAnimation(skel::Animation* animation, bool loop);
    bool SetAnimationByName(const char* name, bool loop);
    // Queued behind the last animation of track 0, to start at its end less
    // the mix between the two.
    bool AddAnimation(skel::Animation* animation, bool loop);
    bool AddAnimationByName(const char* name, bool loop);
    bool ClearTracks();
    bool SetSkin(const std::string& name);
    bool SetAttachment(const std::string& slot, const std::string& attachment);
    bool SetSlotColor(const HashStringBase<32>& slot, const TBaseColor3<int>& tint);
    bool SetSlotVisible(const HashStringBase<32>& slot, bool visible);
    // Keeps a clone of the callback, called with Arguments1<SlotGeom*> in
    // place of the slot's drawing. Only handlers set before the entity is
    // created are bound to their slot.
    void SetSlotHandler(const std::string& slot, IContainer* callback);
    void ClearSlotHandlers();
    void AttachEntity(const HashStringBase<32>& slot, SpineAnimationEntity* child);
    SpineAnimationEntity* GetAttachedEntity(const HashStringBase<32>& slot) const;

    bool IsFinished();
    bool HasAnimation();
    bool IsLooping();
    std::string GetCurrentAnimationName();
    int GetCurrentFrame();
    int GetFrameCount();
    std::vector<std::string> GetAnimationNames();
    std::vector<std::string> GetSkinNames();
    std::vector<std::string> GetEventNames();
    std::vector<std::string> GetSlotNames();
    std::vector<std::string> GetAttachmentNames(int slot);
    std::vector<std::string> GetAttachmentNames(const std::string& slot);
    // The length of that list and its n-th name (null past the end), for
    // callers that would only index it: creatures ask for every slot.
    int CountAttachmentNames(const std::string& slot);
    const std::string* AttachmentNameAt(const std::string& slot, int n);
    int GetDrawIndex(const std::string& slot);
    vec2<float> GetBonePosition(const std::string& bone, int direction, float scale);
    // A new listed entity on the same entry with the same slot settings,
    // attachments and attached entities (cloned); null when it cannot be
    // created. Playback, handlers, speed, scale and callbacks stay behind.
    SpineAnimationEntity* Clone();

    // The wrappers that show this entity; it is advanced only while one of
    // them is active.
    void AddUser(IAnimation* user);
    // Room for that many users, for a loader that knows how many wrappers it makes.
    void ReserveUsers(size_t count) { users.reserve(count); }
    void RemoveUser(IAnimation* user);

    // Null until created.
    skel::SkeletonData* GetSkeletonData();
    skel::Skeleton* GetSkeleton() const { return skeleton.get(); }
    skel::AnimationState* GetState() const { return state.get(); }
    // Track 0's entry; null when not created or the track is empty.
    skel::TrackEntry* GetTrack();
    SpineAnimation* GetEntry() const { return entry.Get(); }

    bool frozen = false;
    bool suspended = false;
    float speed = 1.0f;
    bool created = false;
    bool hasEntry = false;
    std::vector<SpineSlotSettings> slotSettings;
    std::vector<SpineSlotHandler> slotHandlers;
    // Shared with every entity of the entry: bound to its skeleton data.
    std::shared_ptr<const std::vector<SpineEventInstance>> events;
    int32_t lastFrame = -1;
    int32_t currentFrame = -1;
    // The event delivered by the last update.
    std::string currentEvent;
    std::vector<std::string> pendingEvents;
    // Of the current animation; 0 (and (0, 0)) stand for the entry's own.
    float timeScale = 0.0f;
    float forSpeed = 0.0f;
    vec2<float> offset;
    std::vector<SpineAttachedEntity> attached;
    bool stopped = false;
    // Regions take the world's light.
    bool lit = false;
    // Draw range in the draw order; last below 1: to the end.
    int32_t firstDrawPosition = 0;
    int32_t lastDrawPosition = 0;
    // Called at each end of a looping animation, once for a one-shot one.
    OwnedPtr<IContainer> finishedCallback;

private:
    void BuildEvents();
    // Where the slot's attachment names come from; null for no slot.
    const skel::Skin* NamingSkin(int slot);
    bool FiresFor(const SpineEventInstance& event, const skel::Animation* animation) const;
    struct DrawFrame;
    void DrawSlot(const DrawFrame& frame, int position);

    Ref<SpineAnimation> entry;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::shared_ptr<skel::AnimationStateData> stateData;
    std::unique_ptr<skel::AnimationState> state;
    float scale = 1.0f;
    std::vector<IAnimation*> users;
};
