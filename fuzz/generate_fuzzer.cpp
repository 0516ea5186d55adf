// Level files as the level generator reads them: the input generated into a
// small level over the shipped blocks, items and templates, every phase run,
// its block rules laid as veins with their springs and rocks on the ground.
#include <cstdint>
#include <string>

#include "GameData.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/engFile.h"
#include "world/LevelPrism.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    World* world = scope.world.Get();
    world->viewportSize = vec2<int>(800, 600);
    new Config("data/world.xml");
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    // A size of its own keeps every input quick whatever template it names.
    std::string templates;
    engFile file;
    if (!file.OpenUtf8("data/templates.xml", engFile::MODE_READ)) return 0;
    templates.resize(static_cast<size_t>(file.GetSize()));
    file.Read(templates.data(), templates.size());
    file.Close();
    const size_t sizes = templates.find("<sizes>");
    if (sizes == std::string::npos ||
        !XmlLoader::Instance()->templates.Parse(templates.insert(sizes + 7, "<fuzz value='60,40'/>")))
        return 0;
    fuzzsupport::PutInput(L"levels/fuzz.xml", data, size);
    LevelConfig* config = new LevelConfig("levels/fuzz.xml");
    config->sizeTemplate = "fuzz";
    new Water();
    LevelGenerator::SetFixedSeeds(1, 2);
    LevelGenerator generator(2);
    int status = 0;
    generator.Generate(world, &status, "levels/fuzz.xml");
    LevelGenerator::ClearFixedSeeds();
    Water::ClearInstance();
    LevelPrism::ClearInstance();
    return 0;
}
