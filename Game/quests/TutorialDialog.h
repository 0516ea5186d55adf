// The tutorial window over the running game (layout "ui_tutorial"): a guide
// figure with the step's text, a "skip" box, a "close_tut" button and a hand
// or arrow pointing at an object of another dialog. It decides when the step
// is done, chains to the steps waiting for it, and otherwise asks to close.
#pragma once

#include <string>

#include "framework/ui/Dialog.h"
#include "framework/ui/engLayout.h"
#include "quests/TutorialSteps.h"

class TutorialDialog : public Dialog {
public:
    static constexpr int POINTER_COUNT = 8;
    // Indexed by TutorialStep::arrowType.
    static constexpr const char* POINTER_OBJECTS[POINTER_COUNT] = {
        "hand_left_up",  "hand_right_up",  "hand_left_down",  "hand_right_down",
        "arrow_left_up", "arrow_right_up", "arrow_left_down", "arrow_right_down",
    };
    // Seconds after a start during which a release completes nothing.
    static constexpr float CLICK_DELAY = 2.0f;

    TutorialDialog();
    ~TutorialDialog() override;

    void Open() override;
    int OnButton(const engLayoutRequest& event) override;
    int Update(float dt) override;
    bool OnInput(int kind, int x, int y) override;
    int Hide() override;

    // Shows the current step; a different step first hides the figures and
    // comes back 0.5 s later.
    void ShowStep();
    // Marks the current step done, starts the first step waiting for it in
    // this dialog, or asks to close.
    void CompleteStep();

    TutorialStep currentStep;
    // The step whose figure is on screen.
    TutorialStep shownStep;
    float clickDelay = CLICK_DELAY;

    // ---- Added beside the declared shape ----
    // A step copied in after the dialog asked to close keeps it open.
    void KeepOpen() { closeRequested = false; }
    // Set by the layout listener; the step completes in the next Update,
    // outside the layout's own event and animation walks.
    bool completePending = false;
    // The open dialog the step points into, when it has a layout; null otherwise.
    Dialog* TargetDialog() const;
    // Moves the window above dialogs opened after it.
    void RaiseOverLaterDialogs();
};

// Completes the showing step when its closing event comes from its layout.
class TutorialLayoutListener : public engLayout::Listener {
public:
    bool FilterEvent(const engLayoutRequest& event) override;
};
