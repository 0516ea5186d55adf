// The user's settings: the input as "config.xml" and as "lang.txt" in the
// user folder, read and applied at start.
#include <cstdint>

#include "GameData.h"
#include "data/GameSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    fuzzsupport::PutInput(L"/user/config.xml", data, size);
    fuzzsupport::PutInput(L"/user/lang.txt", data, size);
    GameSettings* settings = GameSettings::Instance();
    settings->Apply();
    settings->UpdateLanguageWrap();
    return 0;
}
