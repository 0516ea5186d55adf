// The base of every window of the game: a counted object that owns one
// layout loaded by name, registers itself with the DialogManager, opens
// centred on the screen with an optional fade (and zoom), turns the layout's
// button events into a result and closes on request. Every dialog is also a
// drag-and-drop party (DialogDrag); DragItem is what travels in a drag.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Delegates.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"
#include "framework/media/engSprite.h"

class DialogDrag;
class engLayout;
class engLayoutButton;
class engLayoutObject;
class engLayoutRequest;

class DragItem {
public:
    DragItem() = default;

    // Anything but 0 is an item being dragged.
    bool IsEmpty() const { return kind == 0; }

    int32_t kind = 0;
    DialogDrag* source = nullptr;
    std::string name;
    // Their meaning is the source's.
    int32_t values[3] = {0, 0, 0};
    // Drawn under the pointer; copies of the item share it.
    SharedRef<engSprite> icon;
    int32_t firstIndex = -1;
    int32_t secondIndex = -1;
};

class DialogDrag {
public:
    DialogDrag() = default;
    virtual ~DialogDrag() = default;

    virtual std::string GetDragName() { return "DialogDrag"; }
    // The item under the point; an empty item when there is nothing to drag.
    virtual DragItem BeginDrag(const vec2<int>& /*point*/) { return DragItem(); }
    // True when the dialog takes drops at the point.
    virtual bool HitTest(const vec2<int>& /*point*/) { return false; }
    // False ends the drag.
    virtual bool CanDrag(const DragItem& /*item*/, const vec2<int>& /*point*/) { return true; }
    // True accepts the drop.
    virtual bool Drop(const DragItem& /*item*/, const vec2<int>& /*point*/) { return false; }
    // Told to the source after a target accepted its item.
    virtual void OnDropped(const DragItem& /*item*/, DialogDrag* /*target*/,
                           const vec2<int>& /*point*/) {}

    bool acceptsDrops = true;
};

class Dialog : public ReferenceCount, public DialogDrag {
public:
    // Results: name hashes of "ok", "cancel", "new", "retry"; 0 is none.
    using ResultCallback = IContainer;

    // On phones the "_iphone" variant of the layout is tried first.
    Dialog(bool animated, const std::string& layoutName);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    // Leaves the manager, whose new top dialog becomes active.
    ~Dialog() override;

    virtual void Open();
    // The result of an event of the dialog's own buttons; 0 here.
    virtual int OnButton(const engLayoutRequest& event);
    // The result of this update (events first, then the stored one).
    virtual int Update(float dt);
    virtual void Draw();
    virtual bool OnInput(int kind, int x, int y);
    // Enter stores "ok", Escape "cancel".
    virtual void OnKey(int key, bool down);
    // The dialog is the top one again.
    virtual void OnActivate() { result = 0; }
    // Returns the user value.
    virtual int Hide();
    // The next Update answers "cancel".
    virtual void RequestClose() { closeRequested = true; }
    // After the screen size changed.
    virtual void Relayout();
    // After a change of language.
    virtual void RefreshTexts();

    // Every button among the button's siblings: checked only the button.
    void CheckOnly(engLayoutButton* button);
    void UncheckOthers(engLayoutObject* container, engLayoutButton* except);
    void UncheckAllByVar(const char* var);
    // Some object below object (the layout when null) whose tree is hit at
    // the point has exactly that var.
    bool IsPointOverVar(const vec2<int>& point, const std::string& var,
                        engLayoutObject* object = nullptr);
    // "retry" for the release of a hovered "retry" button, else 0.
    int OnRetryButton(const engLayoutRequest& event);

    // Owned; called with (this dialog, result) for results of events.
    void SetResultCallback(ResultCallback* callback);
    engLayout* GetLayout() const { return layout; }
    const std::string& GetLayoutName() const { return layoutName; }
    bool IsShown() const { return shown; }
    int GetResult() const { return result; }
    bool IsCloseRequested() const { return closeRequested; }

    bool inputActive = false;
    // Stays input-active when another dialog opens above it.
    bool keepInput = false;
    // 1: the layout also zooms and slides in from zoomStart when opening.
    int32_t openMode = 0;
    vec2<float> zoomStart;
    float zoomTime = 0.0f;
    int32_t userValue = 0;
    bool handlesInput = true;

protected:
    // Marks the children of container that are buttons, then forgets the
    // events that made.
    void CheckButtons(engLayoutObject* container, const engLayoutButton* only, bool onlyOne);

    OwnedPtr<ResultCallback> resultCallback;
    std::string layoutName;
    engLayout* layout = nullptr;
    bool shown = false;
    bool animated = false;
    bool closeRequested = false;
    int32_t result = 0;
    engLayoutObject* shadow = nullptr;
    vec2<float> openedScale;
};

// The plain animated dialog of questions.
class YesNoDialog : public Dialog {
public:
    explicit YesNoDialog(const std::string& layoutName) : Dialog(true, layoutName) {}
};
