// The closing scene of a campaign world: a sky fades in over the world while
// the Game zooms the view into the portal. The scene ends with "cancel" after
// 17 seconds or at the first press of the left button.
#pragma once

#include "framework/ui/Dialog.h"

class PortalPassingDialog : public Dialog {
public:
    static constexpr float SCENE_SECONDS = 17.0f;
    static constexpr float SKY_FADE_SECONDS = 6.0f;

    PortalPassingDialog();

    // Centred, the sky as large as the screen and fading in; no fade of the
    // dialog itself.
    void Open() override;
    // "cancel" once the scene has run its time.
    int Update(float dt) override;
    // A left press ends the scene at the next update.
    bool OnInput(int kind, int x, int y) override;

    // Seconds since the scene began; the Game zooms during the first six.
    float elapsed = 0.0f;
};
