// The tuning parameters and the templates: the input as "data/world.xml",
// then as the templates file (planet list and templates) a shipped level
// is completed from. The creatures file is fuzz_blocks'.
#include <cstdint>

#include "GameData.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    fuzzsupport::PutInput(L"data/world.xml", data, size);
    Config::Instance()->Load("data/world.xml");

    fuzzsupport::PutInput(L"data/templates.xml", data, size);
    XmlLoader::Instance();
    LevelConfig* level = new LevelConfig();
    level->LoadFile("levels/1.xml");
    return 0;
}
