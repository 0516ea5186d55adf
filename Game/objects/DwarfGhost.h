// The ghost of a dead dwarf: it shows up ("arrive"), then flies on a turning
// course to the soul keeper (in a multiplayer level to the home cell), fades
// out there and tells its dwarf that the soul has arrived ("soul_keep").
// Without a keeper it flies up out of the world and goes once out of view.
#pragma once

#include <cstdint>

#include "framework/core/AnimationContainer.h"
#include "objects/ItemEntity.h"
#include "objects/StateEntity.h"

class AnimationBase;
class SpineAnimationEntity;

class DwarfGhost : public ItemEntity, public StateEntity, public AnimationContainer {
public:
    explicit DwarfGhost(const Item* type);
    ~DwarfGhost() override;

    static constexpr int STATE_COUNT = 2;
    static constexpr StateRecord STATES[STATE_COUNT] = {
        {"arrive", false, "fly"},
        {"fly", true, ""},
    };
    static constexpr HashStringBase<32> STATE_ARRIVE{"arrive"};
    static constexpr HashStringBase<32> STATE_FLY{"fly"};
    static constexpr int DRAW_LAYER = 87;
    // Pixels a second, and the squared distance within which the ghost
    // starts to fade.
    static constexpr float SPEED = 80.0f;
    static constexpr int FADE_DISTANCE_SQ = 28900;
    static constexpr float FADE_TIME = 0.7f;

    // The place in the world; the fades' own position is not used.
    using ItemEntity::position;

    // The ghost's place among the ghosts of workers lost away, from 1; 0
    // for others.
    float number = 0.0f;

    // "id": binds the ghost to its dead dwarf (an integer; a float is
    // truncated; anything else gives 0).
    void HandleMessage(const std::string& key, const EntityMessage& value) override;
    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    void DrawImages(const vec2<float>& scroll) override;
    // The dwarf's identifier and the state, then the object's record.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // The heading from the ghost to the point in degrees: 0 up, 90 left, 270
    // right. Without a distance there is none: the current angle is kept.
    static float HeadingTo(const vec2<float>& delta, float current);
    // The drawing angle turned towards the heading by one frame.
    static float TurnTowards(float angle, float heading, float dt);

    float delay = 0.0f;
    // (0, 0): not set yet.
    vec2<float> target;
    int32_t targetId = 0;
    vec2<float> velocity;
    bool done = false;

    // The skeleton, made from the type on first use; null without one.
    SpineAnimationEntity* Spine();

protected:
    SpineAnimationEntity* OwnerAnimation() override { return Spine(); }

private:
    bool FadeFinished() const;
    Ref<AnimationBase> fade_;
    Ref<SpineAnimationEntity> spine_;
    bool spineTried_ = false;
};
