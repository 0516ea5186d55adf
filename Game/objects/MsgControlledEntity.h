// An object switched by the keyed signals of other objects and scripts: any
// key it receives is taken as the name of its next state. Its states come
// from the type's "states" text ("idle,open-opened,opened,close-idle": a
// name alone loops, "a-b" plays a once and moves on to b).
#pragma once

#include <string>

#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class MsgControlledEntity : public ItemEntity, public StateEntity {
public:
    explicit MsgControlledEntity(const Item* type);
    ~MsgControlledEntity() override;

    // Puts the records of a "states" text into the table.
    static void AddStatesFromText(StateEntity& table, const std::string& text);

    bool Update(float dt) override;
    void OnSignal(const std::string& key) override;
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        (void)key;
        (void)value;
    }
    void DrawImages(const vec2<float>& scroll) override;
    void Render(const vec2<float>& scroll) override;

    SpineAnimationEntity* Spine();
    Ref<SpineAnimationEntity> spine;

protected:
    bool PrecacheOwner() override;
    SpineAnimationEntity* OwnerAnimation() override { return Spine(); }

private:
    bool spineTried_ = false;
};
