// The skeleton animations attached to layout objects (animated buttons).
#pragma once

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class SpineLayoutManager : public ReferenceCount, public IInstance<SpineLayoutManager> {
public:
    SpineLayoutManager() = default;
    SpineLayoutManager(const SpineLayoutManager&) = delete;
    SpineLayoutManager& operator=(const SpineLayoutManager&) = delete;

    // Advances every attached animation, with the frame time before the
    // game speed.
    void Update(float dt);
    // Every attached animation takes the position of its layout object again
    // after the window's size changed.
    void Rescale();
};
