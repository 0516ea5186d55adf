// The choice of a custom game: planet, size, humidity and the three modes.
// Its pages come with the menus; the game reads the choice on "start".
#pragma once

#include <string>

#include "framework/ui/Dialog.h"

// What the dialog hands over when it starts a game.
struct CustomGameChoice {
    std::string planet;
    std::string size;
    std::string humidity;
    int32_t techMode = 2;
    int32_t ruleMode = 0;
    int32_t difficulty = 2;
};

class CustomGameDialog : public Dialog {
public:
    explicit CustomGameDialog(int slot_) : Dialog(true, "choose_cusgame"), slot(slot_) {}

    int32_t slot = 0;
    CustomGameChoice choice;
};
