// The tutorial window. Each step sets up the pointing figures of its layout,
// sending the same request to each of them in this order.
#pragma once

class TutorialDialog {
public:
    static constexpr int POINTER_COUNT = 8;
    static constexpr const char* POINTER_OBJECTS[POINTER_COUNT] = {
        "hand_left_up",  "hand_right_up",  "hand_left_down",  "hand_right_down",
        "arrow_left_up", "arrow_right_up", "arrow_left_down", "arrow_right_down",
    };
};
