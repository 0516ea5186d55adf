/*
 * Runs a dialog from its construction to its result. The constructor loads the layout and
 * registers with the manager, Open resets the state, centres the layout and starts the opening
 * animation, and Update then turns layout events into a result. Results reach the owner in two
 * ways: those of events go through the callback and the return value, while keys and close
 * requests are only seen in what Update returns. The remaining methods place anchored objects
 * after a change of screen size and help derived dialogs with groups of buttons and hit tests.
 */
#include "framework/ui/Dialog.h"

#include <cmath>

#include "framework/core/AppContext.h"
#include "framework/core/SharedNames.h"
#include "framework/core/engLocal.h"
#include "framework/ui/DeviceClass.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutButton.h"

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr float kFadeSeconds = 0.2f;

// A hash with its top bit set becomes a negative int, so results are tested against 0 for being
// different, not for being greater.
int Result(uint32_t hash) { return static_cast<int>(hash); }

bool NameIs(const engLayoutRequest& event, const char* word) {
    return StringCompareNoCase(event.name.c_str(), word) == 0;
}

// An unclick of a button the pointer still rests on: the press was let go
// over it, not dragged off it.
bool IsReleaseOver(const engLayoutRequest& event) {
    return event.IsUnclick() && event.sender && event.sender->IsHovered();
}

vec2<float> ScreenSize() {
    if (!g_AppContext) return vec2<float>();
    const int* screen = g_AppContext->GetScreenSize();
    return vec2<float>(static_cast<float>(screen[0]), static_cast<float>(screen[1]));
}

}  // namespace

Dialog::Dialog(bool animated_, const std::string& layoutName_)
    : layoutName(layoutName_), animated(animated_) {
    if (!layoutName.empty()) {
        layout = new engLayout();
        const std::string phoneName = layoutName + "_iphone";
        const bool phone = g_DeviceClass.UsesPhoneLayouts();
        // The plain layout is the fallback of a phone only; elsewhere the plain name was already
        // the first try.
        if (!layout->Load(phone ? phoneName : layoutName) && phone) layout->Load(layoutName);
    }
    // Registering already takes the input from the dialogs below, even though this one stays
    // hidden and inactive until Open.
    DialogManager::Instance()->Add(this);
}

Dialog::~Dialog() {
    // The manager may be gone before the dialog. When it exists, Remove also activates the dialog
    // now on top.
    if (DialogManager* manager = DialogManager::PeekInstance()) manager->Remove(this);
    delete layout;
    layout = nullptr;
    layoutName.clear();
    resultCallback.Reset();
}

void Dialog::SetResultCallback(ResultCallback* callback) { resultCallback.Reset(callback); }

// ---- Opening and closing ------------------------------------------------------------

void Dialog::Open() {
    result = 0;
    // A dialog opened again after "cancel" or "no" must not answer at once.
    closeRequested = false;
    if (shown) return;
    shadow = layout ? layout->FindObject("shad") : nullptr;
    if (shadow) shadow->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
    shown = true;
    inputActive = true;
    if (!layout) return;

    const vec2<float> screen = ScreenSize();
    const vec2<float>& s = layout->GetScale();
    const vec2<float>& z = layout->GetSize();
    // Half the drawn size, rounded to a whole pixel. A layout 801 wide at scale 1 gives 401, so on
    // a screen 1024 wide its left edge lands at 512 - 401 = 111.
    const int hx = static_cast<int>(std::floor(s.x * z.x * 0.5f + 0.5f));
    const int hy = static_cast<int>(std::floor(s.y * z.y * 0.5f + 0.5f));
    const vec2<float> centred(static_cast<float>(static_cast<int>(screen.x) / 2 - hx),
                              static_cast<float>(static_cast<int>(screen.y) / 2 - hy));
    layout->SetPosition(centred);

    if (animated) {
        // Starts fully transparent, matching the start value of the fade.
        layout->SetAlpha(0.0f);
        engLayoutAnimation opening;
        engLayoutAnimation::Value* fade =
            opening.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
        fade->SetStart(0.0f);
        fade->SetEnd(1.0f);
        fade->SetTime(kFadeSeconds);
        if (openMode == 1) {
            engLayoutAnimation::Value* zoom =
                opening.AddValueEased(engLayoutAnimation::PROP_SCALE, "SineOut");
            zoom->SetStart(0.0f);
            zoom->SetEnd(s.x);
            zoom->SetTime(zoomTime);
            engLayoutAnimation::Value* slide =
                opening.AddValueEased(engLayoutAnimation::PROP_POS, "SineOut");
            slide->SetStart(zoomStart);
            slide->SetEnd(centred);
            slide->SetTime(zoomTime);
        }
        layout->AddAnimation(opening, 0, layout);
    }
    layout->LoadAll();
    // Events queued before this point are dropped, so the first Update does not answer to
    // something that happened before the dialog opened.
    layout->ClearEvents();
    openedScale = layout->GetScale();
}

int Dialog::Hide() {
    shown = false;
    return userValue;
}

// ---- Frame --------------------------------------------------------------------------

int Dialog::OnButton(const engLayoutRequest& /*event*/) { return 0; }

// A pending close request wins over everything else and answers "cancel" without the callback, on
// each update until Open clears it. A dialog without a layout can only give the result stored by
// OnKey.
int Dialog::Update(float dt) {
    if (!shown || !handlesInput) return 0;
    if (closeRequested) return Result(HASH_CANCEL);
    if (!layout) return result;
    layout->Update(dt);
    engLayoutRequest event;
    // One result per update: later events wait for the next one.
    while (layout->PopEvent(event)) {
        // The derived dialog sees the event first. A result other than 0 from it replaces the
        // standard handling of the names below.
        int found = OnButton(event);
        if (found == 0 && IsReleaseOver(event)) {
            // "cancel" and "no" leave found at 0 and only request the close, so the loop goes on
            // and the answer comes with the next Update. The other names give their result now.
            if (NameIs(event, "ok") || NameIs(event, "yes") || NameIs(event, "close"))
                found = Result(HASH_OK);
            else if (NameIs(event, "cancel") || NameIs(event, "no"))
                RequestClose();
            else if (NameIs(event, "new"))
                found = Result(HASH_NEW);
        }
        if (found != 0) {
            if (IContainer* callback = resultCallback.Get()) {
                Arguments2<Dialog*, int> arguments(this, found);
                // The owner may release this dialog here.
                callback->Invoke(&arguments);
            }
            // Returns the local value because the dialog may no longer exist after the callback;
            // no member may be touched from here on.
            return found;
        }
    }
    return result;
}

void Dialog::Draw() {
    if (!shown || !layout || !layout->IsLoaded()) return;
    // The backdrop shows, but is never there for the pointer.
    if (shadow) shadow->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    layout->Draw();
    if (shadow) shadow->SetFlag(engLayoutObject::FLAG_VISIBLE, false);
}

bool Dialog::OnInput(int kind, int x, int y) {
    if (!handlesInput || !layout) return false;
    return layout->OnPointer(kind, vec2<int>(x, y));
}

void Dialog::OnKey(int key, bool down) {
    if (!handlesInput) return;
    if (layout) layout->Key(key, down);
    if (!down) return;
    // The key's result is stored, not delivered: Update returns it once no event gives one of its
    // own, and it stays until Open or OnActivate sets it back to 0.
    if (key == kKeyEnter) result = Result(HASH_OK);
    if (key == kKeyEscape) result = Result(HASH_CANCEL);
}

void Dialog::Relayout() {
    if (!layout) return;
    const vec2<float> screen = ScreenSize();
    const vec2<float>& s = layout->GetScale();
    // Converts screen pixels to layout units. A screen 1024 wide at scale 2 makes the layout 512
    // wide, and "right_align" then sits at x = 512.
    const float w = screen.x / s.x;
    const float h = screen.y / s.y;
    layout->SetSize(w, h);
    const struct {
        const char* var;
        float x, y;
    } anchors[] = {
        {"down_align", w * 0.5f, h},      {"left_align", 0.0f, h * 0.5f},
        {"left_down_align", 0.0f, h},     {"right_down_align", w, h},
        {"right_align", w, h * 0.5f},     {"up_align", w * 0.5f, 0.0f},
        {"center_align", w * 0.5f, h * 0.5f}, {"right_up", w, 0.0f},
    };
    // A layout needs only the anchors it uses; those it lacks are skipped.
    for (const auto& anchor : anchors)
        if (engLayoutObject* object = layout->FindObject(anchor.var))
            object->SetPosition(anchor.x, anchor.y);
}

void Dialog::RefreshTexts() {
    if (layout) layout->RefreshTexts();
}

// ---- Helpers of derived dialogs -----------------------------------------------------

void Dialog::CheckButtons(engLayoutObject* container, const engLayoutButton* only, bool onlyOne) {
    if (!container) return;
    for (int i = 0; i < container->GetChildCount(); ++i) {
        auto* button = dynamic_cast<engLayoutButton*>(container->GetChild(i));
        if (!button) continue;
        // With onlyOne, each button gets a definite state and a null only unchecks them all.
        // Without it, the excepted button keeps the state it has, checked or not.
        if (onlyOne)
            button->SetChecked(button == only);
        else if (button != only)
            button->SetChecked(false);
    }
    // This empties the whole queue, so events that were waiting before the call are lost too.
    if (layout) layout->ClearEvents();
}

void Dialog::CheckOnly(engLayoutButton* button) {
    if (button) CheckButtons(button->GetParent(), button, true);
}

void Dialog::UncheckOthers(engLayoutObject* container, engLayoutButton* except) {
    CheckButtons(container, except, false);
}

void Dialog::UncheckAllByVar(const char* var) {
    if (!layout || !var) return;
    if (engLayoutObject* object = layout->FindObject(var)) CheckButtons(object, nullptr, false);
}

bool Dialog::IsPointOverVar(const vec2<int>& point, const std::string& var,
                            engLayoutObject* object) {
    // The starting object itself is not tested, only what lies below it.
    if (!object) object = layout;
    if (!object) return false;
    for (int i = 0; i < object->GetChildCount(); ++i) {
        engLayoutObject* child = object->GetChild(i);
        // The name and the hit must belong to the same child. When they do not, the search
        // continues in that child's own subtree.
        if (child->GetVar() == var && child->HitTestDeep(point)) return true;
        if (IsPointOverVar(point, var, child)) return true;
    }
    return false;
}

int Dialog::OnRetryButton(const engLayoutRequest& event) {
    // The 0 for other events can be returned straight from an OnButton override, where it lets
    // Update go on to the standard names.
    return IsReleaseOver(event) && NameIs(event, "retry") ? Result(HASH_RETRY) : 0;
}
