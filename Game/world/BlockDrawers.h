// Drawers the world queues for blocks whose picture moves: a skeletal or a
// frame animation per cell. For now what the world's drawing queues; their
// animation instances come with the block drawers.
#pragma once

#include "framework/core/vec2.h"
#include "session/Render.h"

class BlockType;

// The cell and block an animation drawer draws, and whether it plays.
class CellAnimationDrawer : public Drawer {
public:
    CellAnimationDrawer(const vec2<float>& viewOffset_, BlockType* type_, const vec2<int>& cell_, bool play_)
        : viewOffset(viewOffset_), type(type_), cell(cell_), play(play_) {}
    void Draw() override {}

    vec2<float> viewOffset;
    BlockType* type;
    vec2<int> cell;
    bool play;
};

class SpineAnimDrawer : public CellAnimationDrawer {
public:
    using CellAnimationDrawer::CellAnimationDrawer;
};

class AnimDrawer : public CellAnimationDrawer {
public:
    using CellAnimationDrawer::CellAnimationDrawer;
};
