// The overview of the whole level in the in-game panel. For now what the
// game's update calls of it; its samples, marks and drawing come with the
// minimap itself.
#pragma once

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class MiniMap : public ReferenceCount, public IInstance<MiniMap> {
public:
    MiniMap() = default;
    MiniMap(const MiniMap&) = delete;
    MiniMap& operator=(const MiniMap&) = delete;

    // Once a frame while a level is played, with the frame time before the
    // game speed.
    void Update(float dt) { (void)dt; }

    bool shown = true;
};
