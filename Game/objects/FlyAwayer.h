// A floating text in the world that rises, fades and goes (a skill gain over
// a dwarf, the mana of a cast). For now its text, colour, place and time;
// its rise, fade and drawing come with the world objects.
#pragma once

#include <string>

#include "framework/core/Colors.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class FlyAwayer : public ReferenceCount {
public:
    FlyAwayer(const std::string& text_, const TBaseColor3<int>& color_) : text(text_), color(color_) {}

    void Start(const vec2<float>& at) {
        position = at;
        started = true;
    }
    void SetPosition(const vec2<float>& at) { position = at; }
    // True once it has gone (3 s after its start; at once if never started).
    bool Update(float dt) {
        if (!started) return true;
        elapsed += dt;
        return elapsed >= 3.0f;
    }

    std::string text;
    TBaseColor3<int> color;
    vec2<float> position;
    float elapsed = 0.0f;
    bool started = false;
};
