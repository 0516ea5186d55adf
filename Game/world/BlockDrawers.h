// Drawers the world queues for blocks whose picture moves: a frame or a
// skeletal animation per cell. They make a cell's animation the first time
// it is drawn, start and stop it, and drop the animations of the type's
// cells that have left the screen. The border and grass drawers live with
// the borders.
#pragma once

#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "session/Render.h"

class AnimationEntity;
class BlockType;
class SpineAniWrapper;

class AnimDrawer : public Drawer {
public:
    // play false stops the cell's animation, true keeps it looping.
    AnimDrawer(const vec2<float>& scroll, BlockType* type, const vec2<int>& cell, bool play);
    ~AnimDrawer() override;
    void Draw() override;

    vec2<float> scroll;
    Ref<AnimationEntity> animation;
    BlockType* type;
    vec2<int> cell;
};

class SpineAnimDrawer : public Drawer {
public:
    // play true plays the cell's animation once more when it has ended.
    SpineAnimDrawer(const vec2<float>& scroll, BlockType* type, const vec2<int>& cell, bool play);
    ~SpineAnimDrawer() override;
    void Draw() override;

    vec2<float> scroll;
    Ref<SpineAniWrapper> animation;
    BlockType* type;
    vec2<int> cell;
};
