// The tasks scripted creatures and objects queue on their task managers:
// waiting, setting a job and state or a facing, messages to an object,
// walking to a cell or an item, digging one cell, stepping to a cell's edge,
// climbing, following an animation's bone, teleporting, and the cave god's
// turning of sand into land and forest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "creatures/AI_Task.h"
#include "creatures/PathCalcContainer.h"
#include "framework/core/EntityMessage.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/SpineAniWrapper.h"

class CanDigs;
class DynamicEntity;
class MsgExchange;
class PathMaker;
class World;

class AI_TaskWait : public AI_TaskInterface {
public:
    explicit AI_TaskWait(float duration_) { duration = duration_; }
    int OnUpdate(float dt) override;
};

class AI_TaskIdle : public AI_TaskBaseCommon {
public:
    AI_TaskIdle(float duration_, AI* owner_) {
        duration = duration_;
        owner = owner_;
    }
    int OnStart() override;
    int OnUpdate(float dt) override;
};

class AI_TaskSetState : public AI_TaskBaseCommon {
public:
    AI_TaskSetState(AI* owner_, int job_, int state_) : job(job_), state(state_) { owner = owner_; }
    // Over at once: a bound failure callback runs although the work is done.
    int OnStart() override;
    int OnUpdate(float) override { return 1; }

    int32_t job;
    int32_t state;
};

class AI_TaskSetWay : public AI_TaskBaseCommon {
public:
    AI_TaskSetWay(AI* owner_, int8_t direction_) : direction(direction_) { owner = owner_; }
    int OnStart() override;
    int OnUpdate(float) override { return 1; }

    int8_t direction;
};

class AI_TaskSendMessage : public AI_TaskInterface {
public:
    AI_TaskSendMessage(MsgExchange* target_, std::string name_) : target(target_), name(std::move(name_)) {}
    int OnUpdate(float dt) override;

    MsgExchange* target;
    std::string name;
};

class AI_TaskSendMessageValue : public AI_TaskSendMessage {
public:
    AI_TaskSendMessageValue(MsgExchange* target_, std::string name_, EntityMessage value_)
        : AI_TaskSendMessage(target_, std::move(name_)), value(std::move(value_)) {}
    int OnUpdate(float dt) override;

    EntityMessage value;
};

// Walks to a cell with a path request of its own; 180 s without arriving
// fail.
class AI_TaskGoto : public AI_TaskBaseCommon, public PathCalcContainer {
public:
    static constexpr float TIME_LIMIT = 180.0f;

    AI_TaskGoto(AI* owner_, PathMaker* maker_, const vec2<int>& target_, int job_, uint8_t flags_);
    ~AI_TaskGoto() override;

    int OnStart() override;
    int OnUpdate(float dt) override;
    // The search ended; a partial path is walked.
    virtual void OnPathResult(bool found, PathMaker* maker);

    // Until handed to the request.
    Ref<PathMaker> maker;
    vec2<int> target;
    int32_t job;
    uint8_t flags;
    std::unique_ptr<IContainer> onNoPath;
    std::unique_ptr<IContainer> onArrive;

protected:
    // 0 while the owner still walks the task's job, else -1.
    int Walking() const;
};

// Walks to an item and picks it up.
class AI_TaskCollectResources : public AI_TaskGoto {
public:
    AI_TaskCollectResources(AI* owner_, PathMaker* maker_, DynamicEntity* item_, const vec2<float>& offset_);
    ~AI_TaskCollectResources() override;

    int OnUpdate(float dt) override;
    void OnFail() override;

    Ref<DynamicEntity> item;
    vec2<float> offset;
    // Invoked with an Arguments1<DynamicEntity*> pack holding the item.
    std::unique_ptr<IContainer> onPickUp;

private:
    void ReleaseItem();
};

class AI_TaskDig : public AI_TaskBaseCommon {
public:
    AI_TaskDig(float power_, AI* owner_, const vec2<int>& cell_);
    ~AI_TaskDig() override;

    // Over at once when there is nothing to dig.
    int OnStart() override;
    int OnUpdate(float dt) override;

    float power;
    vec2<int> cell;
    int32_t stateAfter = 0;
    Ref<CanDigs> digger;

private:
    int Finish();
};

// Steps to the left edge (0), the right edge (1) or the centre (2) of the
// owner's column.
class AI_TaskGotoEdge : public AI_TaskBaseCommon {
public:
    AI_TaskGotoEdge(AI* owner_, int side_) : side(side_) { owner = owner_; }
    int OnStart() override;
    int OnUpdate(float dt) override;

    int32_t side;
    int32_t stateAfter = 9;
    int32_t stuck = 0;
    vec2<float> lastPosition;
};

class AI_TaskClimbing : public AI_TaskBaseCommon {
public:
    AI_TaskClimbing(AI* owner_, int side_, const vec2<int>& target_, std::string bone_, int animation_)
        : side(side_), target(target_), bone(std::move(bone_)), animation(animation_) {
        owner = owner_;
    }
    int OnStart() override;
    int OnUpdate(float dt) override;

    int32_t side;
    vec2<int> target;
    std::string bone;
    int32_t animation;
    int32_t direction = 1;
    float targetHeight = 0.0f;
    int32_t savedState = 0;
    int32_t stuck = 0;
    vec2<float> lastPosition;
};

// Holds a bone of an animation on a point while the animation plays.
class AI_TaskFollowToAniPoint : public AI_TaskBaseCommon {
public:
    AI_TaskFollowToAniPoint(AI* owner_, const vec2<float>& anchor_, const vec2<float>& fixed_, std::string bone_,
                            int animation_)
        : anchor(anchor_), fixed(fixed_), bone(std::move(bone_)), animation(animation_) {
        owner = owner_;
    }
    int OnStart() override;
    int OnUpdate(float dt) override;
    void OnFail() override;
    void OnComplete() override;

    vec2<float> anchor;
    vec2<float> fixed;
    std::string bone;
    int32_t animation;
    int32_t savedAnimation = 0;
    uint8_t savedFlag = 0;

private:
    void Restore();
};

class AI_TaskTeleporting : public AI_TaskBaseCommon {
public:
    // The creator sets the duration.
    AI_TaskTeleporting(AI* owner_, const vec2<int>& target_) : target(target_) { owner = owner_; }
    int OnStart() override;
    int OnUpdate(float dt) override;

    vec2<int> target;
};

class AI_TaskCaveGodConvertToDirtAndTrees : public AI_TaskInterface {
public:
    AI_TaskCaveGodConvertToDirtAndTrees(AI* owner_, int startRadius_, int endRadius_, float duration_)
        : startRadius(startRadius_), endRadius(endRadius_) {
        owner = owner_;
        duration = duration_;
    }
    // For an owner that is a placed object rather than an agent: the ring
    // grows around the cell of that world.
    AI_TaskCaveGodConvertToDirtAndTrees(World* world_, const vec2<int>& centre_, int startRadius_, int endRadius_,
                                        float duration_)
        : startRadius(startRadius_), endRadius(endRadius_), world(world_), centre(centre_) {
        duration = duration_;
    }
    int OnStart() override;
    int OnUpdate(float dt) override;

    int32_t startRadius;
    int32_t endRadius;
    int32_t radius = 0;
    // Used without an owner.
    World* world = nullptr;
    vec2<int> centre;
};

// Plays the listed animations looping for a while; fails at once without an
// animation to play.
class AI_TaskSpineAndWait : public AI_TaskInterface {
public:
    AI_TaskSpineAndWait(float duration_, SpineAniWrapper* animation_, std::string names_)
        : animation(animation_), names(std::move(names_)) {
        duration = duration_;
    }
    int OnStart() override;
    int OnUpdate(float dt) override;

    Ref<SpineAniWrapper> animation;
    // Separated by ","; a leading "&" plays them one after another.
    std::string names;
};

// Plays the listed animations once and is done when they have finished (at
// once without an animation).
class AI_TaskSpineAndWaitForDone : public AI_TaskInterface {
public:
    AI_TaskSpineAndWaitForDone(SpineAniWrapper* animation_, std::string names_)
        : animation(animation_), names(std::move(names_)) {}
    int OnStart() override;
    int OnUpdate(float dt) override;

    Ref<SpineAniWrapper> animation;
    std::string names;
};
