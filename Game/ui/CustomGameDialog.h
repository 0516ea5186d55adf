// The choice of a custom game: planet, size, humidity and the three modes.
// Its pages come with the menus; the game reads the choice on "start".
#pragma once

#include <string>

#include "framework/ui/Dialog.h"

class CustomGameDialog : public Dialog {
public:
    explicit CustomGameDialog(int slot_) : Dialog(true, "choose_cusgame"), slot(slot_) {}

    int32_t slot = 0;
    std::string planet;
    std::string size;
    std::string humidity;
    int32_t techMode = 2;
    int32_t ruleMode = 0;
    int32_t difficulty = 2;
};
