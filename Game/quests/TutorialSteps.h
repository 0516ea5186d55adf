// The tutorial's steps, looked up and started by name. For now the calls
// that the game makes; the steps and their dialog come with the tutorial.
#pragma once

struct TutorialStep;

// Loads the step list when it is empty.
inline void LoadTutorialSteps() {}
// The step of that name; null when none.
inline TutorialStep* FindTutorialStep(const char* name) {
    (void)name;
    return nullptr;
}
inline void StartTutorialStep(TutorialStep* step) { (void)step; }
// Loads the steps when needed and starts the named one; a step already done
// or a name that is no step does nothing.
inline void StartTutorialStepByName(const char* name) {
    LoadTutorialSteps();
    if (TutorialStep* step = FindTutorialStep(name)) StartTutorialStep(step);
}
// The tutorial's tick in every played frame: the next queued step once the
// window has gone, and "first_tool" once the club can be crafted.
inline void UpdateTutorial() {}
// After a change of language: the locale table read again and every step's
// text set again; there are no steps to set yet.
inline void RelocalizeTutorial() {}
