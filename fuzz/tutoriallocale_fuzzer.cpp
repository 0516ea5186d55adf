// The tutorial's texts "data/tutorial_locale.csv" under a small step file:
// read with the steps, read again as after a change of language, every step
// given the text of its name.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "quests/TutorialSteps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.files.clear();
    engine.PutFile(L"data/tutorial.xml",
                   "<tutorials><tutorial name='start' panel='warrior' close='any'/>"
                   "<tutorial name='first_task' need='start'/></tutorials>");
    fuzzsupport::PutInput(L"data/tutorial_locale.csv", data, size);
    Tutorial() = TutorialState();
    LoadTutorialSteps();
    if (Tutorial().steps.size() != 2) std::abort();
    RelocalizeTutorial();
    for (const TutorialStep& step : Tutorial().steps)
        if (step.text != Tutorial().locale[step.name.hash]) std::abort();
    Tutorial() = TutorialState();
    return 0;
}
