// An object whose state is set by the message "state" of other objects and
// scripts (the second form of the switched object). Its states are the type's
// own state list; it starts in the first of them.
#pragma once

#include <string>

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class MsgStateEntity : public ItemEntity, public StateEntity {
public:
    explicit MsgStateEntity(const Item* type);
    ~MsgStateEntity() override;

    bool Update(float dt) override;
    // "state": the value's text is the state; other keys are ignored.
    void HandleMessage(const std::string& key, const EntityMessage& value) override;
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;

    SpineAnimationEntity* Spine();
    Ref<SpineAnimationEntity> spine;
    // Set until the first update switches to the first state.
    bool startPending = true;

protected:
    bool PrecacheOwner() override;
    SpineAnimationEntity* OwnerAnimation() override { return Spine(); }

private:
    bool spineTried_ = false;
};
