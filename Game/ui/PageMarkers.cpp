/*
 * Brings a row of page markers to the wanted number by cloning a hidden template child or by
 * removing and deleting surplus copies. The template itself stays in the row, so it is left out of
 * both the count and the removal.
 */
#include "ui/PageMarkers.h"

#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutObject.h"
#include "framework/ui/engLayoutRequest.h"

engLayoutObject* FitPageMarkers(engLayout* layout, engLayoutObject* pages, int pageCount) {
    if (!pages) return nullptr;
    engLayoutObject* templ = pages->FindChild("template");
    if (!templ) templ = pages->FindByVar("template");
    if (!templ) return nullptr;
    templ->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(false));
    // One page or none needs 0 markers, three pages need 3.
    const int wanted = pageCount > 1 ? pageCount : 0;
    // Markers are every child but the template.
    int markers = pages->GetChildCount() - 1;
    while (markers < wanted) {
        engLayoutObject* copy = templ->Clone();
        if (!copy) break;
        pages->AddChild(copy, false, true);
        copy->Init();
        copy->LoadAll();
        copy->ApplyValue(engLayoutRequest::KIND_VISIBLE, TaggedValue::FromBool(true));
        ++markers;
    }
    // Running from the end keeps the lower indexes valid as children leave; with 5 markers and 3
    // wanted, the last two copies go.
    for (int i = pages->GetChildCount() - 1; markers > wanted && i >= 0; --i) {
        engLayoutObject* marker = pages->GetChild(i);
        if (marker == templ) continue;
        if (layout) layout->ForgetObjects(marker);
        pages->RemoveChild(marker, false);
        marker->Release();
        delete marker;
        --markers;
    }
    return templ;
}
