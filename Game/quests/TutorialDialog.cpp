/*
 * Drives the tutorial window for one step at a time: it shows the guide figure, fades in the text
 * and buttons, and places a pointer over an object in another dialog. A step ends either through a
 * click judged in OnInput or through a closing event that the layout listener flags and the next
 * Update acts on. Both ways lead to CompleteStep, which marks the step done and then lets a
 * waiting step take over this window or asks to close it. The step must be in currentStep before
 * Open, which reads it at once. Tutorial().showing tells the rest of the tutorial code which
 * window is up, so Hide and the destructor clear it.
 */
#include "quests/TutorialDialog.h"

#include <IEngine.h>

#include <string>

#include "framework/core/engLocal.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutRequest.h"
#include "framework/ui/engLayoutSpine.h"
#include "session/Game.h"
#include "session/NotifyManager.h"
#include "session/ProfileAccess.h"
#include "ui/FastPanelDialog.h"

namespace {

// ShowStep hides these before it shows a panel, so a step's panel has to be one of them for the
// next step to take it off again.
const char* const kFigures[] = {"warrior", "scientist"};
constexpr float kFigureChangeSeconds = 0.5f;
constexpr float kFadeSeconds = 0.9f;
constexpr float kCloseDelay = 2.0f;
constexpr float kCloseFadeSeconds = 0.5f;

// Does nothing for a null object or one that is not a spine, so callers can pass a lookup's result
// unchecked.
void PlaySpine(engLayoutObject* object, const char* animation) {
    auto* spine = dynamic_cast<engLayoutSpine*>(object);
    if (!spine) return;
    // Stopped first so that the same animation starts over.
    spine->SetPlay(false);
    spine->SetLoop(false);
    spine->SetAnimation(animation);
    spine->SetPlay(true);
}

void ShowDownPanel(bool value) {
    Game* game = Game::PeekInstance();
    if (game && game->hud) game->hud->ShowDownPanel(value);
}

// The hash settles most cases; the text is compared as well so that two names with colliding
// hashes do not pass for one step.
bool SameName(const HashStringBase<32>& a, const HashStringBase<32>& b) {
    return a.hash == b.hash && StringCompareNoCase(a.c_str(), b.c_str()) == 0;
}

}  // namespace

TutorialDialog::TutorialDialog() : Dialog(false, "ui_tutorial") {
    if (layout) layout->SetListener(new TutorialLayoutListener());
}

TutorialDialog::~TutorialDialog() {
    if (layout) layout->SetListener(nullptr);
    // Hide may have cleared this already and another window may have registered since, so the
    // entry is cleared only if it is still this one.
    if (Tutorial().showing == this) Tutorial().showing = nullptr;
}

void TutorialDialog::Open() {
    // The lower panel stays up when the step points into "ui_game"; for other steps it goes until
    // Hide brings it back.
    if (StringCompareNoCase(currentStep.arrowDestLayout.c_str(), "ui_game") != 0) ShowDownPanel(false);
    Dialog::Open();
    if (layout) {
        layout->SetPosition(vec2<float>(0.0f, 0.0f));
        layout->Update(0.0f);
    }
    Relayout();
    ShowStep();
}

// The skip box writes its value into the profile switch for the step's class, important or
// ordinary. While that switch is set, StartTutorialStep refuses steps of the class; the step on
// screen is not ended here.
int TutorialDialog::OnButton(const engLayoutRequest& event) {
    if (event.kind == engLayoutRequest::KIND_VALUE && event.IsFrom("skip")) {
        bool value = false;
        if (event.value.ToBool(value) && g_ProfileAccess.tutorialSwitch) {
            if (bool* target = g_ProfileAccess.tutorialSwitch(currentStep.important)) *target = value;
        }
    }
    return 0;
}

int TutorialDialog::Update(float dt) {
    clickDelay -= dt;
    if (completePending) {
        // Cleared before completing: CompleteStep can put a new step in this window, and a flag
        // left set would complete that one in the next Update.
        completePending = false;
        CompleteStep();
    }
    return Dialog::Update(dt);
}

int TutorialDialog::Hide() {
    ShowDownPanel(true);
    Tutorial().showing = nullptr;
    return Dialog::Hide();
}

// ---- Showing ------------------------------------------------------------------------

Dialog* TutorialDialog::TargetDialog() const {
    if (currentStep.arrowDestLayout.text[0] == 0) return nullptr;
    DialogManager* manager = DialogManager::PeekInstance();
    Dialog* target = manager ? manager->FindDialog(currentStep.arrowDestLayout.ToString()) : nullptr;
    return target && target->GetLayout() ? target : nullptr;
}

// Runs twice when the step changes. With "a" on screen and "b" current, the first call plays the
// hide animation, records "b" as shown and posts itself; the second, 0.5 s later, finds the names
// equal and shows "b". A fresh window has an empty shownStep and shows its step directly.
void TutorialDialog::ShowStep() {
    if (!layout) return;
    for (const char* figure : kFigures) layout->ShowByVar(figure, false);
    for (const char* pointer : POINTER_OBJECTS) layout->ShowByVar(pointer, false);

    if (shownStep.name.text[0] != 0 && !SameName(shownStep.name, currentStep.name)) {
        // The figure leaves first; the new step comes back after the change.
        for (const char* name : kFigures) {
            engLayoutObject* figure = layout->FindObject(name);
            if (!figure) continue;
            PlaySpine(figure->FindByVar("spine"), "hide");
            for (const char* part : {"text", "close_tut", "skip"})
                if (engLayoutObject* object = figure->FindByVar(part)) object->SetAlpha(0.0f);
        }
        if (NotifyManager* notes = NotifyManager::PeekInstance())
            notes->Post(new Notify<TutorialDialog>(this, &TutorialDialog::ShowStep, kFigureChangeSeconds), true);
        // Without this the delayed call would see a different name again and repeat the hiding
        // instead of showing the step.
        shownStep = currentStep;
        return;
    }

    shownStep = currentStep;
    engLayoutObject* figure = currentStep.panel.empty() ? nullptr : layout->FindObject(currentStep.panel);
    // A step without a panel, or with one the layout lacks, leaves figures and pointers hidden.
    if (!figure) return;
    RaiseOverLaterDialogs();
    figure->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
    PlaySpine(figure->FindByVar("spine"), "show");
    // Alpha drops to zero right away, not when the animation begins, so a part with a delay is not
    // seen while it waits. Null is accepted because a figure may lack a part.
    const auto fadeIn = [this](engLayoutObject* object, float delay, float seconds) {
        if (!object) return;
        object->SetAlpha(0.0f);
        engLayoutAnimation fade;
        engLayoutAnimation::Value* value = fade.AddValueEased(engLayoutAnimation::PROP_FADE, "SineIn");
        value->SetStart(0.0f);
        value->SetEnd(1.0f);
        value->SetDelay(delay);
        value->SetTime(seconds);
        layout->AddAnimation(fade, 0, object);
    };
    if (engLayoutObject* text = figure->FindByVar("text")) {
        text->SetAlpha(0.0f);
        text->ApplyRequest(
            engLayoutRequest(nullptr, engLayoutRequest::KIND_VALUE, "", TaggedValue::FromString(currentStep.text)));
        fadeIn(text, 0.0f, kFadeSeconds);
    }
    fadeIn(figure->FindByVar("skip"), 0.0f, kFadeSeconds);
    // The button starts to appear after 2 s, the same span as CLICK_DELAY. After a step change the
    // figure comes 0.5 s late, so the button then starts about 2.5 s after the step began.
    fadeIn(figure->FindByVar("close_tut"), kCloseDelay, kCloseFadeSeconds);

    if (Dialog* target = TargetDialog()) {
        engLayoutObject* dest = target->GetLayout()->FindObject(currentStep.arrowDest.ToString());
        const int type = currentStep.arrowType;
        engLayoutObject* pointer =
            type >= 0 && type < POINTER_COUNT ? layout->FindObject(POINTER_OBJECTS[type]) : nullptr;
        // The pointer needs both a target object and a valid arrowType; otherwise the step is
        // shown without one.
        if (dest && pointer) {
            pointer->SetFlag(engLayoutObject::FLAG_VISIBLE, true);
            pointer->SetWorldPosition(dest->GetWorldPosition());
        }
    }
    layout->ClearEvents();
    layout->Update(0.0f);
}

void TutorialDialog::RaiseOverLaterDialogs() {
    DialogManager* manager = DialogManager::PeekInstance();
    // The last dialog in the list counts as the top one, so nothing is moved when this window is
    // already there.
    if (!manager || !IsShown() || manager->dialogs.empty() || manager->dialogs.back() == this) return;
    // A dialog opened after the window would cover it and take every click
    // before it, so that its steps could never complete.
    manager->Remove(this);
    manager->Add(this);
    // OnInput passes nothing to the base dialog while this flag is off, so it is set again after
    // the move.
    inputActive = true;
    Game* game = Game::PeekInstance();
    if (game && game->hud && (game->mode == GameMode::Play || game->mode == GameMode::Inventory))
        game->hud->inputActive = true;
}

// ---- Input and completion -----------------------------------------------------------

bool TutorialDialog::OnInput(int kind, int x, int y) {
    // A step the press of this click completed leaves with the next frame:
    // the click's release goes on to what the press reached.
    if (currentStep.done) return false;
    const vec2<int> point(x, y);
    static const HashStringBase<32> any("any");
    const bool click = kind == IEngine::MOUSE_LEFT_DOWN || kind == IEngine::MOUSE_LEFT_UP;
    // For a step closed by "any", clicks outside the skip box are settled here and do not reach
    // Dialog::OnInput; clicks on the box do, so it can still be ticked.
    if (click && currentStep.close == any && !IsPointOverVar(point, "skip")) {
        if (kind == IEngine::MOUSE_LEFT_UP) {
            // A release 1.5 s after the start finds 0.5 s left and is swallowed without completing
            // the step. Presses on the target below do not wait for this delay.
            if (clickDelay <= 0.0f) CompleteStep();
            return true;
        }
        Dialog* target = TargetDialog();
        if (target) {
            engLayoutObject* dest = target->GetLayout()->FindObject(currentStep.arrowDest.ToString());
            if (dest && dest->HitTestDeep(point)) {
                target->inputActive = true;
                CompleteStep();
                // The press goes on to the target.
                return false;
            }
        }
        // The press missed the target object. With catchMouse it is swallowed and the step stays;
        // without it, a step that has a target dialog completes and lets the press through, and a
        // step with none still swallows it.
        if (currentStep.catchMouse) return true;
        if (target) {
            target->inputActive = true;
            CompleteStep();
            return false;
        }
        return true;
    }
    if (!inputActive) return false;
    return Dialog::OnInput(kind, x, y);
}

// The window holds a copy of the step, so the done mark goes both there and into the shared table.
// The copy's mark lets StartTutorialStep replace the step instead of queueing the new one; the
// table's mark keeps it from being found and started again.
void TutorialDialog::CompleteStep() {
    currentStep.done = true;
    engLog::Instance()->Write(
        engLog::Message(engLog::LEVEL_PLAIN, std::string("Tutorial: ") + currentStep.name.c_str() + " done."));
    for (TutorialStep& step : Tutorial().steps)
        if (step.name.hash == currentStep.name.hash) {
            step.done = true;
            break;
        }
    if (StartTutorialStepsAfter(currentStep.name)) return;
    RequestClose();
}

// Compares the sender's name and its layout's name with the step's closing event; the event's kind
// plays no part. It only sets a flag and answers true on each path. A step with no closing event
// is left to the clicks.
bool TutorialLayoutListener::FilterEvent(const engLayoutRequest& event) {
    TutorialDialog* dialog = Tutorial().showing;
    if (!dialog || !event.sender) return true;
    const HashStringBase<32> sender(event.sender->GetName());
    const engLayout* holder = event.sender->GetLayout();
    const HashStringBase<32> layoutName(holder ? holder->GetName() : std::string());
    const TutorialStep& step = dialog->currentStep;
    if (step.closeEvent.text[0] == 0) return true;
    if (sender.hash == step.closeEvent.hash && layoutName.hash == step.closeEventLayout.hash)
        dialog->completePending = true;
    return true;
}
