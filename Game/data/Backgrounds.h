// The parallax backgrounds of a planet. A background definition names one
// image file per layer, each under an element named after the layer.
#pragma once

class Backgrounds {
public:
    static constexpr int LAYER_COUNT = 7;
    // In the order the definition is read.
    static constexpr const char* LAYER_NAMES[LAYER_COUNT] = {
        "day", "sunset", "night", "under1", "under1_color", "under2", "under2_color",
    };
};
