// The settings window: volumes, language, resolution and full screen.
#pragma once

#include "framework/ui/Dialog.h"

class OptionsDialog : public Dialog {
public:
    OptionsDialog() = default;

    // The full-screen switch follows the application's window mode.
    void RefreshFullscreen();

    bool fullscreenSwitch = false;
};
