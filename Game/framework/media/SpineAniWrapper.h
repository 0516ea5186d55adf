// The animation interface over skeletal animations: a SpineAniWrapper plays
// one named animation of a shared SpineAnimationEntity (several wrappers,
// one per job, share an entity; the one that plays decides what it shows),
// and a SpineAniWrapperMulti plays one of several animations chosen at random
// by weight, or a sequence of them. Also the game's attachment loader, which
// gives the registry's skeletons their pictures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/IAnimation.h"
#include "framework/media/SpineAnimationEntity.h"
#include "skeleton/Attachments.h"

namespace skel {
class Animation;
}

class SpineAniWrapper : public IAnimation, public ReferenceCount {
public:
    // Joins the entity's users.
    SpineAniWrapper(SpineAnimationEntity* entity, const std::string& name);
    ~SpineAniWrapper() override;
    SpineAniWrapper(const SpineAniWrapper&) = delete;
    SpineAniWrapper& operator=(const SpineAniWrapper&) = delete;

    void Draw(const vec2<float>& pos, float scale, bool mirror, int angle) override;
    // Switches to the next animation name once the current one has finished.
    void Update(float dt) override;
    bool IsSkeletal() override { return true; }
    const std::string& GetEvent() override;
    void ClearEvent() override;
    void Play(bool loop) override;
    void Stop() override;
    // Also ends a looping animation after its running cycle.
    bool IsFinished() override;
    bool IsActive() override;
    bool IsStopped() override;
    bool IsLooping() override;
    void SetStopped(bool stopped) override;
    void SetFrozen(bool frozen) override;
    bool IsFrozen() override;
    void SetSuspended(bool suspended) override;
    virtual void SetAnimationName(const std::string& name);
    // This wrapper's animation is the one on the entity's track 0.
    virtual bool IsCurrent();

    vec2<float> GetBonePosition(const std::string& bone, int direction, float scale);

    float speed = 1.0f;
    bool active = false;
    Ref<SpineAnimationEntity> entity;
    std::string animationName;
    // Set by users; played (looping) once the current animation finished.
    std::string nextAnimationName;

protected:
    skel::Animation* Resolve(const std::string& name);
    // The animation of track 0, or null.
    const skel::Animation* TrackAnimation();

    // animationName resolved in the entity's skeleton; null until then.
    skel::Animation* animation = nullptr;
};

class SpineAniWrapperMulti : public SpineAniWrapper {
public:
    SpineAniWrapperMulti(SpineAnimationEntity* entity, std::vector<std::string> names, bool randomMode,
                         std::vector<int32_t> weights);
    ~SpineAniWrapperMulti() override;

    void Update(float dt) override;
    void Play(bool loop) override;
    // A list of names; a leading "&" switches to sequence mode, "|" to random.
    void SetAnimationName(const std::string& listText) override;
    bool IsCurrent() override;

    bool randomMode;
    std::vector<std::string> names;
    std::vector<int32_t> weights;
    // Resolved from the names by the first Play; unknown names give null.
    std::vector<skel::Animation*> animations;
    bool loop = false;
};

// "run,walk-3": names with optional weights (1 when absent, 0 when not a
// number); empty items dropped.
void ParseSpineAnimationList(const std::string& listText, std::vector<std::string>& names,
                             std::vector<int32_t>& weights);
// A random-mode wrapper over the listed animations; null without an entity.
SpineAniWrapperMulti* CreateSpineAniWrapperMulti(SpineAnimationEntity* entity, const std::string& listText);
// Draws from GlobalRandom: with the weights normalised and sorted ascending,
// the first whose running sum exceeds the draw. All weights zero: a uniform
// pick. Null for an empty list.
skel::Animation* WeightedChoice(std::vector<std::pair<skel::Animation*, float>> choices);

// Gives attachments the pictures "folder/name": regions load at their first
// draw (a missing one still makes an empty region), meshes at once (a
// missing one fails the skeleton).
class GameSpineAttachmentLoader : public skel::AttachmentLoader {
public:
    explicit GameSpineAttachmentLoader(const char* folder);
    std::string folder;
};

skel::AttachmentLoader* CreateGameSpineAttachmentLoader(const char* folder);
