/*
 * Finds two buttons of the layout by name and writes their world position to the out parameter;
 * without a layout or the named object it writes a default vec2, so no old value is left in out.
 */
#include "ui/FastPanelDialog.h"

#include "creatures/AI.h"
#include "dwarves/CharTask.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engTimer.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/ui/engLayoutHint.h"
#include "framework/ui/engLayoutObject.h"
#include "ui/LayoutHintInGameObj.h"

void FastPanelDialog::GetInventoryButtonPosition(vec2<float>& out) const {
    engLayoutObject* found = layout ? layout->FindObject("inventory") : nullptr;
    out = found ? found->GetWorldPosition() : vec2<float>();
}

void FastPanelDialog::GetCharactersButtonPosition(vec2<float>& out) const {
    engLayoutObject* found = layout ? layout->FindObject("characters") : nullptr;
    out = found ? found->GetWorldPosition() : vec2<float>();
}
