// The clan reached a new level. Its rewards come with the menus.
#pragma once

#include "framework/ui/Dialog.h"

class LevelUpDialog : public Dialog {
public:
    LevelUpDialog() : Dialog(true, "mess_levelup") {}
};
