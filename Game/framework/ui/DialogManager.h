// The stack of registered dialogs in the order they were made (the last is
// on top): input goes from the top down, drawing from the bottom up, and
// drags carry items from one dialog to another.
#pragma once

#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/ui/Dialog.h"

class DialogManager : public ReferenceCount, public IInstance<DialogManager> {
public:
    // A drag starts beyond this squared distance from the press.
    static constexpr int DRAG_START_SQUARED = 8;

    DialogManager() = default;
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // The dialogs below lose their input unless they keep it.
    void Add(Dialog* dialog);
    // The new top dialog becomes active again.
    void Remove(Dialog* dialog);
    // True when a dialog took the event.
    bool OnPointer(int kind, int x, int y);
    void OnKey(int key, bool down);
    void OnChar(int character);
    void Draw();
    // By the layout name, exactly; the first from the bottom.
    Dialog* FindDialog(const std::string& layoutName) const;
    // Every dialog, shown or not, is laid out again for the current screen.
    void RelayoutAll();

    void DragMove(const vec2<int>& point);
    void EndDrag(const vec2<int>& point);

    bool IsDragging() const { return dragging; }
    bool IsPressed() const { return pressed; }
    const DragItem& GetItem() const { return item; }
    const vec2<int>& GetLastPoint() const { return lastPoint; }

    // Not owned: a dialog leaves the list when it is destroyed.
    std::vector<Dialog*> dialogs;

private:
    // Shown, taking input and taking part in drag and drop.
    static bool IsDragParty(const Dialog* dialog);
    bool IsRegistered(const DialogDrag* party) const;

    vec2<int> pressPoint;
    vec2<int> lastPoint;
    bool pressed = false;
    bool dragging = false;
    DragItem item;
};
