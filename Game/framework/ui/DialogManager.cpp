/*
 * Keeps the list of dialogs and routes input, drags and drawing through it. A pointer event is
 * first offered to the dialogs from the top down, then moves the drag state along whether or not a
 * dialog took it: a press records the point, a move far enough away asks the dialogs for an item,
 * and a release offers that item to the dialogs under the pointer. The list does not own its
 * dialogs, and their callbacks can change it, so loops that call into them go by index.
 */
#include "framework/ui/DialogManager.h"

#include <algorithm>

#include "IEngine.h"
#include "framework/media/engImage.h"
#include "framework/ui/engLayout.h"

namespace {

// The shorter side of a drag icon is drawn 10 pixels larger, up to 80.
constexpr int kIconLargestSide = 80;
constexpr int kIconGrowth = 10;
constexpr int kIconShadowShift = 8;
constexpr int kIconShadowAlpha = 75;

}  // namespace

void DialogManager::Add(Dialog* dialog) {
    if (!dialog) return;
    // The new dialog is not in the list yet, so its own flag is untouched; its Open switches that
    // on.
    for (Dialog* below : dialogs)
        if (!below->keepInput) below->inputActive = false;
    dialogs.push_back(dialog);
}

void DialogManager::Remove(Dialog* dialog) {
    const auto found = std::find(dialogs.begin(), dialogs.end(), dialog);
    if (found == dialogs.end()) return;
    dialogs.erase(found);
    if (dialogs.empty()) return;
    // Runs whichever dialog was removed, not just for the top one. The base OnActivate clears the
    // stored result of the dialog that is now last.
    Dialog* top = dialogs.back();
    top->inputActive = true;
    top->OnActivate();
}

bool DialogManager::IsDragParty(const Dialog* dialog) {
    return dialog->IsShown() && dialog->inputActive && dialog->acceptsDrops;
}

bool DialogManager::IsRegistered(const DialogDrag* party) const {
    // Compares addresses without following party, so it can be asked about a dialog that has
    // already been destroyed.
    for (const Dialog* dialog : dialogs)
        if (static_cast<const DialogDrag*>(dialog) == party) return true;
    return false;
}

// ---- Input --------------------------------------------------------------------------

bool DialogManager::OnPointer(int kind, int x, int y) {
    bool taken = false;
    // By index: a dialog's input may open or close dialogs.
    for (size_t i = dialogs.size(); i-- > 0;) {
        // The list may have shrunk during the previous call, leaving this index past its end.
        if (i >= dialogs.size()) continue;
        Dialog* dialog = dialogs[i];
        if (dialog->IsShown() && dialog->inputActive && dialog->OnInput(kind, x, y)) {
            taken = true;
            break;
        }
    }
    const vec2<int> point(x, y);
    switch (kind) {
        case IEngine::MOUSE_LEFT_DOWN:
            pressed = true;
            pressPoint = point;
            // An empty item is what allows DragMove to begin a new drag, so it is cleared at each
            // press.
            item = DragItem();
            break;
        case IEngine::MOUSE_LEFT_UP: EndDrag(point); break;
        case IEngine::MOUSE_DRAG: DragMove(point); break;
        default: break;
    }
    lastPoint = point;
    return taken;
}

void DialogManager::OnKey(int key, bool down) {
    // Unlike a pointer event, a key does not stop at the first dialog: each shown and active one
    // receives it.
    for (size_t i = dialogs.size(); i-- > 0;) {
        if (i >= dialogs.size()) continue;
        Dialog* dialog = dialogs[i];
        if (dialog->IsShown() && dialog->inputActive) dialog->OnKey(key, down);
    }
}

void DialogManager::OnChar(int character) {
    for (size_t i = dialogs.size(); i-- > 0;) {
        if (i >= dialogs.size()) continue;
        Dialog* dialog = dialogs[i];
        if (dialog->IsShown() && dialog->inputActive && dialog->handlesInput && dialog->GetLayout())
            dialog->GetLayout()->Char(character);
    }
}

// ---- Drag and drop ------------------------------------------------------------------

void DialogManager::DragMove(const vec2<int>& point) {
    const int dx = point.x - pressPoint.x;
    const int dy = point.y - pressPoint.y;
    // A move of (2, 2) gives 8 and is still a click; (3, 0) gives 9 and counts as a drag. The
    // distance is always measured from the press.
    if (dx * dx + dy * dy <= DRAG_START_SQUARED) return;
    if (dragging) {
        for (size_t i = 0; i < dialogs.size(); ++i) {
            Dialog* dialog = dialogs[i];
            // During a drag only the dialog that offered the item is asked whether it may go on.
            if (!IsDragParty(dialog) || static_cast<DialogDrag*>(dialog) != item.source) continue;
            if (!dialog->CanDrag(item, point)) {
                pressed = false;
                dragging = false;
                return;
            }
        }
        return;
    }
    // The item outlives the end of its drag, so another drag needs a new press first.
    if (!pressed || !item.IsEmpty()) return;
    for (size_t i = 0; i < dialogs.size(); ++i) {
        Dialog* dialog = dialogs[i];
        if (!IsDragParty(dialog)) continue;
        // Asks at the point of the press, where the item was grabbed, not where the pointer has
        // moved since. The first dialog from the bottom that offers something wins.
        DragItem offered = dialog->BeginDrag(pressPoint);
        if (offered.IsEmpty()) continue;
        item = offered;
        dragging = true;
        return;
    }
}

void DialogManager::EndDrag(const vec2<int>& point) {
    if (dragging) {
        for (size_t i = 0; i < dialogs.size(); ++i) {
            Dialog* dialog = dialogs[i];
            if (!IsDragParty(dialog) || !dialog->HitTest(point) || !dialog->Drop(item, point))
                continue;
            // The source may have closed during the drag or inside Drop, so it is looked up in the
            // list before it is told.
            if (item.source && IsRegistered(item.source)) item.source->OnDropped(item, dialog, point);
            break;
        }
    }
    pressed = false;
    dragging = false;
}

// ---- Drawing and layout -------------------------------------------------------------

void DialogManager::Draw() {
    for (size_t i = 0; i < dialogs.size(); ++i)
        if (dialogs[i]->IsShown()) dialogs[i]->Draw();
    if (!dragging || item.IsEmpty() || !item.icon.IsValid()) return;
    engSprite* icon = item.icon.Get();
    icon->Load();
    engImage* image = icon->GetImage();
    if (!image) return;
    const vec2<int>& picture = image->GetSize();
    const int shorter = std::min(picture.x, picture.y);
    if (shorter <= 0) return;
    // A picture of 40 by 60 has the shorter side 40, drawn as 50 at scale 1.25; one of 160 by 200
    // shrinks to 80 at scale 0.5.
    const int side = shorter < kIconLargestSide + 1 ? shorter + kIconGrowth : kIconLargestSide;
    const float scale = static_cast<float>(side) / static_cast<float>(shorter);
    icon->scale = vec2<float>(scale, scale);
    icon->position = vec2<float>(static_cast<float>(lastPoint.x + kIconShadowShift),
                                 static_cast<float>(lastPoint.y + kIconShadowShift));
    // The same sprite is drawn twice: first shifted, black and translucent as the shadow, then in
    // full colour on top. The order matters, and the colour has to be set back before the second
    // draw.
    icon->SetColor(0, 0, 0, kIconShadowAlpha);
    icon->Draw();
    icon->position = vec2<float>(static_cast<float>(lastPoint.x), static_cast<float>(lastPoint.y));
    icon->SetColor(255, 255, 255, 255);
    icon->Draw();
}

Dialog* DialogManager::FindDialog(const std::string& layoutName) const {
    for (Dialog* dialog : dialogs)
        if (dialog->GetLayoutName() == layoutName) return dialog;
    return nullptr;
}

void DialogManager::RelayoutAll() {
    // By index: a relayout may open another dialog.
    for (size_t i = 0; i < dialogs.size(); ++i) {
        Dialog* dialog = dialogs[i];
        dialog->Relayout();
        // Updates the layout here because a hidden dialog's own Update returns before reaching it.
        if (engLayout* layout = dialog->GetLayout()) layout->Update(0.0f);
    }
}
