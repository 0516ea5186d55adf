#include "quests/TutorialSteps.h"

TutorialState& Tutorial() {
    static TutorialState state;
    return state;
}

void LoadTutorialSteps() {}
void LoadTutorialLocale() {}
void RelocalizeTutorial() {}
int FindTutorialStep(const HashStringBase<32>& name) {
    (void)name;
    return -1;
}
bool StartTutorialStep(int index) {
    (void)index;
    return false;
}
bool StartTutorialStepByName(const HashStringBase<32>& name) { return StartTutorialStep(FindTutorialStep(name)); }
bool StartTutorialStepOnQuest(const HashStringBase<32>& questName) {
    (void)questName;
    return false;
}
void MarkTutorialStepDone(const HashStringBase<32>& name) { (void)name; }
void ResetTutorial() {}
void UpdateTutorial() {}
int QueueTutorialStep(const TutorialStep& step) {
    (void)step;
    return -1;
}
void PopTutorialQueue() {}
