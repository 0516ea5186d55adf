// The tutorial's step file "data/tutorial.xml" with the shipped texts'
// format beside it: read as the first lookup reads it, every step looked up
// by its own name and by its need, its texts set again as after a change of
// language, and the queue filled and emptied with the read steps.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "quests/TutorialSteps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    fuzzsupport::PutInput(L"data/tutorial.xml", data, size);
    engine.PutFile(L"data/tutorial_locale.csv", "start;Welcome\nfirst_task;A task\n");
    Tutorial() = TutorialState();
    LoadTutorialSteps();
    for (const TutorialStep& step : Tutorial().steps) {
        if (step.arrowType < 0 || step.arrowType > 7) std::abort();
        const int index = FindTutorialStep(step.name);
        if (index < 0 || Tutorial().steps[static_cast<size_t>(index)].name != step.name) std::abort();
        FindTutorialStep(step.need);
        // No game runs here: nothing can show.
        if (StartTutorialStepByName(step.name)) std::abort();
        QueueTutorialStep(step);
    }
    RelocalizeTutorial();
    while (!Tutorial().queue.empty()) PopTutorialQueue();
    ResetTutorial();
    Tutorial() = TutorialState();
    return 0;
}
