// The result of a network match. Its tables come with the multiplayer game.
#pragma once

#include "framework/ui/Dialog.h"

class EndNetGameDialog : public Dialog {
public:
    explicit EndNetGameDialog(int value_) : Dialog(true, "ui_pvpstats"), value(value_) {}

    int32_t value = 0;
};
