#include "ui/LoadingDialog.h"

#include "framework/core/AppContext.h"
#include "framework/core/Random.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutBar.h"
#include "framework/ui/engLayoutObject.h"

LoadingDialog::LoadingDialog() : Dialog(false, "loading") {}

void LoadingDialog::Open() {
    Relayout();
    Dialog::Open();
    engLayoutObject* backgrounds = layout ? layout->FindByVar("backgrounds") : nullptr;
    if (!backgrounds) return;
    const int choices = backgrounds->GetChildCount() - 1;
    if (choices < 1) return;
    const int chosen = RandomBelow(choices);
    for (int i = 0; i < choices; ++i)
        backgrounds->GetChild(i)->SetFlag(engLayoutObject::FLAG_VISIBLE, i == chosen);
    const float pictureHeight = backgrounds->GetChild(chosen)->GetSize().y;
    if (pictureHeight > 0.0f && g_AppContext)
        backgrounds->SetScale(static_cast<float>(g_AppContext->GetScreenSize()[1]) / pictureHeight);
}

void LoadingDialog::SetProgress(float percent) {
    if (auto* bar = dynamic_cast<engLayoutBar*>(layout ? layout->FindByVar("bar") : nullptr))
        bar->SetValue(percent * 0.01f);
}
