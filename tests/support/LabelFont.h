// A font that keeps the narrow texts it is asked to draw: what the debug
// labels over agents say.
#pragma once

#include <string>
#include <vector>

#include "framework/media/engFont.h"

namespace testsupport {

class LabelFont : public engFont {
public:
    bool DrawTransformed(const vec2<float>& pos, const char* text, float angle, const vec2<float>& scale) override {
        (void)pos;
        (void)angle;
        (void)scale;
        texts.push_back(text);
        return true;
    }
    std::vector<std::string> texts;
};

}  // namespace testsupport
