// A machine of two skeletons, one behind and one in front of the creatures,
// that looks "on" while its cell is open and "off" otherwise, with particle
// effects bound to bones of its back skeleton, some shown while on, the
// others while off. The looks and effects come from the type's texts:
// "front_spine" with "front_on" and "front_off", "back_spine" with
// "back_on" and "back_off", and "effects", a ',' list of bone\effect\on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/ItemEntity.h"

class SpineAnimationEntity;

class DeviceEntity : public ItemEntity {
public:
    explicit DeviceEntity(const Item* type);
    ~DeviceEntity() override;

    static constexpr int STATE_NONE = 0;
    static constexpr int STATE_ON = 1;
    static constexpr int STATE_OFF = 2;
    static constexpr int FRONT_LAYER = 87;
    static constexpr int EFFECT_LAYER = 13;

    struct Effect {
        int32_t slot = -1;
        // Shown while the device is on; else while it is off.
        bool on = false;
    };
    // One look of a skeleton, started again each time it ends while active.
    struct Player {
        SpineAnimationEntity* skeleton = nullptr;
        std::string animation;
        bool active = false;
    };

    // Makes the skeletons and starts the effects the first time the type's
    // graphics are ready; answers whether they are.
    bool Precache() override;
    bool Update(float dt) override;
    // The back skeleton and the effects of the current look.
    void Render(const vec2<float>& scroll) override;
    // The front skeleton.
    void RenderFront(const vec2<float>& scroll);
    void DrawImages(const vec2<float>& scroll) override;

    std::vector<Effect> effects;
    Player frontOn, frontOff, backOn, backOff;
    int32_t state = STATE_NONE;
    Ref<SpineAnimationEntity> front;
    Ref<SpineAnimationEntity> back;

private:
    void SwitchOn();
    void SwitchOff();
    // Where the skeletons stand: the position, half a cell lower.
    vec2<float> Anchor() const;
    bool ready_ = false;
};
