/*
 * Plays a timed scene: Open centres the layout and starts the sky's fade, Update adds up the time
 * and reports cancel at the end, and OnInput lets a left press end it sooner. Open does not call
 * Dialog::Open, so it sets inputActive itself, while shown is set by Update.
 */
#include "ui/PortalPassingDialog.h"

#include <cmath>

#include "IEngine.h"
#include "framework/core/AppContext.h"
#include "framework/core/SharedNames.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"

PortalPassingDialog::PortalPassingDialog() : Dialog(true, "extra_portal_passing") {}

void PortalPassingDialog::Open() {
    // Shown from the first update on; pointer presses count from now.
    inputActive = true;
    if (!layout || !g_AppContext) return;
    const int* screen = g_AppContext->GetScreenSize();
    const vec2<float>& size = layout->GetSize();
    // Both halves to whole pixels, so that an odd screen keeps the scene sharp.
    const auto half = [](float length) { return std::floor(length * 0.5f + 0.5f); };
    // A screen 1025 wide and a layout 1024 wide give 513 - 512, so x is the whole pixel 1.
    layout->SetPosition(half(static_cast<float>(screen[0])) - half(size.x),
                        half(static_cast<float>(screen[1])) - half(size.y));
    if (engLayoutObject* sky = layout->FindObject("sky")) {
        sky->SetSize(static_cast<float>(screen[0]), static_cast<float>(screen[1]));
        // Matches the start value of the fade, so the sky is already clear before the animation
        // first runs.
        sky->SetAlpha(0.0f);
        engLayoutAnimation fade;
        engLayoutAnimation::Value* value = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
        value->SetStart(0.0f);
        value->SetEnd(1.0f);
        value->SetDelay(0.0f);
        value->SetTime(SKY_FADE_SECONDS);
        layout->AddAnimation(fade, 0, sky);
    }
    layout->LoadAll();
    layout->ClearEvents();
    layout->Update(0.0f);
}

int PortalPassingDialog::Update(float dt) {
    shown = true;
    elapsed += dt;
    // Dialog::Update is skipped on this last call.
    if (elapsed >= SCENE_SECONDS) return static_cast<int>(HASH_CANCEL);
    return Dialog::Update(dt);
}

bool PortalPassingDialog::OnInput(int kind, int x, int y) {
    if (kind == IEngine::MOUSE_LEFT_DOWN) RequestClose();
    return Dialog::OnInput(kind, x, y);
}
