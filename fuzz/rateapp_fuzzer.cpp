// The rating prompt's record: the input as "rateApp.xml" in the user folder,
// read as the game starts (a record of another program version is cleared
// and written back); written, it must read back the same.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "framework/core/RatePromptSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::RecordingEngine& engine = fuzzsupport::World().world.engine;
    engine.strings[IEngine::STRING_APP_VERSION] = L"1.2.3";
    // The real engine lower-cases a name below the user folder when it opens
    // it, as the game's copy expects; the recording engine does so only for
    // relative names, so the user folder is the current one here.
    engine.strings[IEngine::STRING_USER_FOLDER] = L"";
    engine.files.clear();
    fuzzsupport::PutInput(L"rateApp.xml", data, size);
    RatePromptSettings::ClearInstance();
    RatePromptSettings& first = *RatePromptSettings::Instance();
    if (!first.Save()) std::abort();
    const int count = first.count;
    const int never = first.never;
    const bool hasLater = first.hasLater;
    const int32_t later = hasLater ? first.later.GetTimestamp() : 0;
    RatePromptSettings::ClearInstance();
    RatePromptSettings& again = *RatePromptSettings::Instance();
    if (again.count != count || again.never != never || again.hasLater != hasLater ||
        (hasLater && again.later.GetTimestamp() != later))
        std::abort();
    RatePromptSettings::ClearInstance();
    return 0;
}
