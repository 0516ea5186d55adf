#include "ui/FastPanelDialog.h"

#include "creatures/AI.h"
#include "dwarves/CharTask.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/LayoutHintInGameObj.h"

FastPanelDialog::FastPanelDialog() : Dialog(false, "ui_game") {}

FastPanelDialog::~FastPanelDialog() {
    // The effects' stop timers call back into the panel: none may outlive it.
    if (TimerManager* timers = TimerManager::PeekInstance())
        for (const char* name : {"stop", "stop1", "stop2"})
            if (auto* timer = dynamic_cast<engCallMethodTimer<FastPanelDialog>*>(timers->FindTimer(name)))
                timer->Stop(true);
}

void FastPanelDialog::GetInventoryButtonPosition(vec2<float>& out) const {
    engLayoutObject* found = layout ? layout->FindObject("inventory") : nullptr;
    out = found ? found->GetWorldPosition() : vec2<float>();
}

void FastPanelDialog::GetCharactersButtonPosition(vec2<float>& out) const {
    engLayoutObject* found = layout ? layout->FindObject("characters") : nullptr;
    out = found ? found->GetWorldPosition() : vec2<float>();
}
