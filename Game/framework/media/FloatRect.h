// An axis-aligned rectangle in float pixels.
#pragma once

struct FloatRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
