// A plain message window on "mess_warning"; its dismissing button answers
// "cancel".
#pragma once

#include "framework/ui/Dialog.h"

class WarningDialog : public Dialog {
public:
    WarningDialog() : Dialog(true, "mess_warning") {}
};
