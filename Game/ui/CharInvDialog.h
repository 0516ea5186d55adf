// The dwarves and their equipment. Its pages come with the inventories.
#pragma once

#include "framework/ui/Dialog.h"

class CharInvDialog : public Dialog {
public:
    CharInvDialog() : Dialog(true, "ui_char_info") {}
};
