// The game's skeletal animations, declared in "data/SpineAnimations.xml": one
// SpineAnimation per entry (a skeleton with how it is scaled, mirrored,
// timed, offset and mixed, its named events and per-animation settings), and
// the SpineAnimator registry that finds entries, makes live entities of them
// and advances every live entity each frame.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/HashStringBase.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

namespace skel {
class AnimationStateData;
class SkeletonData;
}  // namespace skel
class engXmlNode;
class SpineAnimationEntity;

struct SpineAnimationSettings {
    float timeScale = 0.0f;
    float forSpeed = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

struct SpineEventDef {
    std::string name;
    int32_t frame = 0;  // at 30 frames per second
    std::string forAnimation;  // empty: every animation
};

class SpineAnimation : public ReferenceCount {
public:
    SpineAnimation();
    ~SpineAnimation() override;
    SpineAnimation(const SpineAnimation&) = delete;
    SpineAnimation& operator=(const SpineAnimation&) = delete;

    // Reads one entry element; its tag is the name.
    void Read(const engXmlNode& node);

    // Loads the skeleton data once. False for good once the file is missing
    // or fails to read.
    bool EnsureLoaded();
    // Drops the skeleton data with everything made from it (the shared mix
    // table and event list), so the next use reads the file again.
    void Unload();
    // The animation's settings; a zeroed record is added for an unknown name.
    SpineAnimationSettings& GetSettings(const char* animationName);
    // The settings when the entry has some for the name, else null.
    const SpineAnimationSettings* FindSettings(const char* animationName) const;

    // "path" trimmed of "/" then "\" at both ends, "/" and "json".
    std::string SkeletonFileName() const;
    skel::SkeletonData* GetSkeletonData() const { return skeletonData.get(); }
    // The mix times between the entry's animations, built on first use and
    // shared by every entity of the entry: they never change once loaded.
    std::shared_ptr<skel::AnimationStateData> GetMixTable();

    HashStringBase<32> name;
    float scale = 1.0f;
    bool mirror = false;
    // By the hash of the animation name, in insertion order.
    std::vector<std::pair<HashStringBase<32>, SpineAnimationSettings>> settings;
    std::vector<SpineEventDef> events;
    std::vector<std::pair<std::string, std::string>> mixes;
    float timeScale = 1.0f;
    int32_t forSpeed = 0;
    vec2<float> offset;
    bool mixAll = false;
    float mixTime = 0.2f;
    std::unique_ptr<skel::SkeletonData> skeletonData;
    std::shared_ptr<skel::AnimationStateData> mixTable;
    // The events every entity of the entry listens for, made by the first.
    std::shared_ptr<const std::vector<struct SpineEventInstance>> eventTable;
    bool loaded = false;
    bool exists = false;
    std::string path;
    std::string json;
};

class SpineAnimator : public ReferenceCount, public IInstance<SpineAnimator> {
public:
    static constexpr const char* FILE_NAME = "data/SpineAnimations.xml";

    // Registers itself as the instance, then reads the file.
    SpineAnimator();
    ~SpineAnimator() override;
    SpineAnimator(const SpineAnimator&) = delete;
    SpineAnimator& operator=(const SpineAnimator&) = delete;

    // The first entry of that name (hash and text ignoring case); null for
    // an empty or unknown name.
    SpineAnimation* FindAnimation(const HashStringBase<32>& name) const;
    // A new entity on the entry, listed for UpdateAll; null for no entry.
    // The caller holds it by Ref.
    SpineAnimationEntity* CreateEntity(SpineAnimation* data);
    void UpdateAll(float dt);

    // Called by an entity as it goes.
    void RemoveEntity(SpineAnimationEntity* entity);

    std::vector<Ref<SpineAnimation>> animations;
    // Not counted: entities leave the list in their destructor.
    std::vector<SpineAnimationEntity*> entities;
};
