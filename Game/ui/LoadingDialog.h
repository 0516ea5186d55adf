// The loading screen: one of its background pictures, chosen at random, and
// a progress bar.
#pragma once

#include "framework/ui/Dialog.h"

class LoadingDialog : public Dialog {
public:
    LoadingDialog();

    // Shows one of the first (count - 1) children of "backgrounds", scaled
    // to the screen's height, and hides the others of those.
    void Open() override;
    // The bar's value becomes percent / 100; the last loading steps pass 100.
    void SetProgress(float percent);
};
