// The save slot chooser of the main menu. Its list comes with the menus.
#pragma once

#include "framework/ui/Dialog.h"

class SelectSlotDialog : public Dialog {
public:
    SelectSlotDialog() : Dialog(true, "choose_game") {}
};
