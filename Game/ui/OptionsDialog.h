// The settings window: volumes, language, resolution and full screen.
#pragma once

#include "framework/ui/Dialog.h"

class OptionsDialog : public Dialog {
public:
    OptionsDialog() : Dialog(true, "dialog_options") {}

    // The full-screen switch follows the application's window mode.
    void RefreshFullscreen();
    // Writes the settings; after a change of language the text wrapping and
    // every font follow the new language (the fonts read its files again).
    void ApplySettings(bool languageChanged);

    bool fullscreenSwitch = false;
};
