#include "ui/FastPanelDialog.h"

#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"

vec2<float> FastPanelDialog::GetButtonPoint(int button) const {
    engLayoutObject* found = layout ? layout->FindObject(button == 1 ? "characters" : "inventory") : nullptr;
    return found ? found->GetWorldPosition() : vec2<float>();
}
