// The tutorial's steps: read once from "data/tutorial.xml" with their texts
// from "data/tutorial_locale.csv", started by name from all over the game,
// shown one at a time by the tutorial dialog; the others wait in a queue.
// A step is shown at most once per game: a done step is not found by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/HashStringBase.h"

class TutorialDialog;
class engXmlNode;

struct TutorialStep {
    HashStringBase<32> name;
    // Starts when the step of this name is completed.
    HashStringBase<32> startOnClose;
    // Starts when the quest of this name is completed.
    HashStringBase<32> startOnTaskCompleted;
    // "any": a click completes the step.
    HashStringBase<32> close;
    // A layout event of this object in this layout completes the step.
    HashStringBase<32> closeEventLayout;
    HashStringBase<32> closeEvent;
    // The figure that speaks: "warrior" or "scientist".
    std::string panel;
    // The pointer picture, an index of TutorialDialog::POINTER_OBJECTS.
    int32_t arrowType = 1;
    // The dialog (by layout name) and object the pointer points at.
    HashStringBase<32> arrowDestLayout;
    HashStringBase<32> arrowDest;
    // Does not start while the step of this name is not done.
    HashStringBase<32> need;
    // The text from the locale table.
    std::string text;
    bool done = false;
    // A click away from the target is swallowed.
    bool catchMouse = true;
    // The layout name of a dialog that may not close while the step shows.
    std::string blockDialog;
    // Which of the profile's two tutorial switches applies.
    bool important = false;
};

// The module's state, kept for the whole run.
struct TutorialState {
    std::vector<TutorialStep> steps;
    std::map<uint32_t, std::string> locale;
    std::vector<HashStringBase<32>> queue;
    // The dialog now showing; null when none.
    TutorialDialog* showing = nullptr;
    // A missing or broken step file was logged; tried again on every lookup.
    bool loadFailureReported = false;
};
TutorialState& Tutorial();

// Loads the locale table and the steps when the list is empty.
void LoadTutorialSteps();
void LoadTutorialLocale();
// After a change of language: the locale table read again and every step's
// text set again.
void RelocalizeTutorial();
// The index of the first step of that name that is not done; -1 when none.
int FindTutorialStep(const HashStringBase<32>& name);
bool StartTutorialStep(int index);
bool StartTutorialStepByName(const HashStringBase<32>& name);
// The first not-done step that waits for the completion of that quest.
bool StartTutorialStepOnQuest(const HashStringBase<32>& questName);
void MarkTutorialStepDone(const HashStringBase<32>& name);
// Empties the queue and makes every step startable again.
void ResetTutorial();
// The tutorial's tick in every played frame: the next queued step once the
// window has gone, and "first_tool" once the club can be crafted.
void UpdateTutorial();
// The queue length before appending; -1 when the name is queued already.
int QueueTutorialStep(const TutorialStep& step);
void PopTutorialQueue();

// ---- Readers and helpers beside the operations above ----------------------------

// One step element of "data/tutorial.xml" (its text is not set here).
TutorialStep ParseTutorialStep(const engXmlNode& node);
// Lines of "data/tutorial_locale.csv" into the table: "name;text", later
// lines replacing earlier ones; other lines are ignored.
void ParseTutorialLocale(const std::vector<std::string>& lines, std::map<uint32_t, std::string>& table);
// The completion chain: the first not-done step waiting for the completed
// one that starts; false when none does.
bool StartTutorialStepsAfter(const HashStringBase<32>& completed);
// Set once the level-up has started "expedition_begin_1" in this run.
inline bool g_TutorialExpeditionShown = false;
