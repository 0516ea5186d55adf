// The campaign's choice of worlds. Its list and unlocking come with the
// menus; the game reads the chosen level and asks for the steps it needs.
#pragma once

#include "framework/ui/Dialog.h"

class ChooseLevelDialog : public Dialog {
public:
    explicit ChooseLevelDialog(int value_) : Dialog(true, "choose_level"), value(value_) {}

    // The next world of the campaign opens for play.
    void UnlockNextPlanet() {}
    // Reads the worlds again and redraws them, keeping the selection.
    void RebuildList() {}

    int32_t value = 0;
    // The level index chosen in the list.
    int32_t chosenLevel = 0;
};
