/*
 * Opens the "loading" layout with one random background fitted to the screen's height, and passes
 * the progress on to its bar.
 */
#include "ui/LoadingDialog.h"

#include "framework/core/AppContext.h"
#include "framework/core/Random.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"

LoadingDialog::LoadingDialog() : Dialog(false, "loading") {}

void LoadingDialog::Open() {
    Relayout();
    Dialog::Open();
    engLayoutObject* backgrounds = layout ? layout->FindObject("backgrounds") : nullptr;
    if (!backgrounds) return;
    const int count = backgrounds->GetChildCount();
    // With a single child there would be no candidate; with two, child 0 is the only one.
    if (count < 2) return;
    // The last child is never chosen nor touched.
    const int chosen = RandomRange(0, count - 2);
    for (int i = 0; i <= count - 2; ++i)
        backgrounds->GetChild(i)->SetFlag(engLayoutObject::FLAG_VISIBLE, i == chosen);
    // The whole group is scaled by the chosen picture: 600 high on a 900 high screen gives 1.5.
    const float pictureHeight = backgrounds->GetChild(chosen)->GetSize().y;
    if (pictureHeight > 0.0f && g_AppContext)
        backgrounds->SetScale(static_cast<float>(g_AppContext->GetScreenSize()[1]) / pictureHeight);
}

void LoadingDialog::SetProgress(float percent) {
    if (layout) layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "bar", TaggedValue(percent * 0.01f));
}
