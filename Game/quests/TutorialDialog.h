// The tutorial window over the running game (layout "ui_tutorial"). For now
// the dialog the game keeps and updates; its steps, figures and pointing
// hands come with the tutorial. Each step sets up the pointing figures of its
// layout, sending the same request to each of them in this order.
#pragma once

#include <string>

#include "framework/ui/Dialog.h"

class TutorialDialog : public Dialog {
public:
    static constexpr int POINTER_COUNT = 8;
    static constexpr const char* POINTER_OBJECTS[POINTER_COUNT] = {
        "hand_left_up",  "hand_right_up",  "hand_left_down",  "hand_right_down",
        "arrow_left_up", "arrow_right_up", "arrow_left_down", "arrow_right_down",
    };

    TutorialDialog() : Dialog(false, "ui_tutorial") {}

    // The layout name of the dialog the current step keeps from closing.
    std::string blockDialog;
};
