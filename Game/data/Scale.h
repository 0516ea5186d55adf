// The zoom of the world view: a small table of zoom factors and the one in
// use, and how much detail the world draws at that zoom. Factor 5 is the
// free zoom that wheel and pinch rewrite.
#pragma once

#include <cstdint>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class Scale : public ReferenceCount, public IInstance<Scale> {
public:
    static constexpr int FREE_ZOOM = 5;

    Scale() = default;
    Scale(const Scale&) = delete;
    Scale& operator=(const Scale&) = delete;

    float GetZoom() const { return factors[index >= 0 && index < 6 ? index : 0]; }

    // Full detail is kept while forced here or by the user setting;
    // otherwise detail drops at zoom 0.4 and fine detail at 0.59 and below.
    bool IsDetailReduced() const;
    bool ShowDetail() const;
    bool ShowFineDetail() const;

    float factors[6] = {1.0f, 1.5f, 0.8f, 0.3f, 5.0f, 1.0f};
    int32_t index = 0;
    // Full detail at every zoom.
    bool forceDetail = false;

private:
    bool DetailForced() const;
};
