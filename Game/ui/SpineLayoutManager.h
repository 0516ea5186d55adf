// The skeleton animations attached to layout objects (animated buttons).
#pragma once

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class SpineLayoutManager : public ReferenceCount, public IInstance<SpineLayoutManager> {
public:
    SpineLayoutManager() = default;
    SpineLayoutManager(const SpineLayoutManager&) = delete;
    SpineLayoutManager& operator=(const SpineLayoutManager&) = delete;

    // Every attached animation takes the position of its layout object again.
    void Rescale();
};
