// The in-game menu: continue, options, a new game and quitting.
#pragma once

#include "framework/ui/Dialog.h"

class MenuGameDialog : public Dialog {
public:
    MenuGameDialog() : Dialog(true, "ui_gamemenu") {}
};
