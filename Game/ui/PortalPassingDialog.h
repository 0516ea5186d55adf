// The closing scene of a campaign world: the camera zooms into the portal.
#pragma once

#include "framework/ui/Dialog.h"

class PortalPassingDialog : public Dialog {
public:
    PortalPassingDialog() : Dialog(true, "extra_portal_passing") {}

    int Update(float dt) override {
        elapsed += dt;
        return Dialog::Update(dt);
    }

    // Seconds since the scene began.
    float elapsed = 0.0f;
};
