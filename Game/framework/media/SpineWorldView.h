// What skeletons drawn into the world need of the game: the light at a world
// point, the world's view position and the zoom factor. The framework knows
// no game, so the game sets these at start; unset, the light is white, the
// view sits at the origin and the zoom is 1.
#pragma once

#include "framework/core/Colors.h"
#include "framework/core/vec2.h"

struct SpineWorldView {
    TBaseColor3<int> (*lightColorAt)(const vec2<float>& worldPoint) = nullptr;
    vec2<float> (*viewPosition)() = nullptr;
    float (*zoom)() = nullptr;

    TBaseColor3<int> LightColorAt(const vec2<float>& p) const {
        return lightColorAt ? lightColorAt(p) : TBaseColor3<int>(255, 255, 255);
    }
    vec2<float> ViewPosition() const { return viewPosition ? viewPosition() : vec2<float>(); }
    float Zoom() const { return zoom ? zoom() : 1.0f; }
};

inline SpineWorldView g_SpineWorldView;
