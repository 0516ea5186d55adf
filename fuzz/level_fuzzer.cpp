// Level files: the input as a campaign level, read and completed from the
// shipped planet list and templates.
#include <cstdint>

#include "GameData.h"
#include "data/LevelConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    fuzzsupport::PutInput(L"levels/1.xml", data, size);
    LevelConfig* level = new LevelConfig();
    level->LoadFile("levels/1.xml");
    DifficultyIndex(level->difficulty);
    level->IsTreeMode();
    return 0;
}
