// A gift box that drops from the sky on a parachute. DynamicItemEntity is a
// world object with a light motion model of its own (it falls, splashes and
// lands); the parcel adds the sway, the parachute and what it holds.
#pragma once

#include <cstdint>

#include "framework/core/AnimationContainer.h"
#include "objects/ItemEntity.h"
#include "session/BBox.h"

class SoundInstance;

class DynamicItemEntity : public ItemEntity {
public:
    explicit DynamicItemEntity(const Item* type);

    bool Update(float dt) override;
    void SetExtent(float w, float h) override;
    // Its own fields (landed, velocity, render layer, acceleration), then the
    // ItemEntity block.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;

    // Pixels per second squared.
    vec2<float> acceleration;
    // The collision box centred on the position.
    BBox bounds;
    vec2<float> velocity;
    // Touched ground from above: the motion is over.
    bool landed = false;
    float fallDistance = 0.0f;
    float maxFallSpeed = 300.0f;
    Ref<SoundInstance> dropSound;
    int32_t splashEffect = -1;

protected:
    bool SaveOwn(engFile& stream) const;
    bool LoadOwn(engFile& stream);
};

class ParcelEntity : public DynamicItemEntity, public AnimationContainer {
public:
    explicit ParcelEntity(const Item* type);

    // The position is the object's; the container's position is the
    // parachute's offset.
    using Entity::position;
    using Entity::SetPosition;

    bool Update(float dt) override;
    void Render(const vec2<float>& scroll) override;
    // The content by its name hash, opened, then the falling part's record.
    bool Save(engFile& stream) const override;
    bool Load(engFile& stream) override;
    // The box is half the extent in each direction.
    void PlaceBox();

    // Index of the contained resource in the World's resource table.
    int32_t content = 0;
    // The side of the next sway, -1 or +1.
    int8_t swayDirection = -1;
    // The box stands on a blocked cell.
    bool touchedDown = false;
    // The parachute has been released.
    bool opened = false;
};
