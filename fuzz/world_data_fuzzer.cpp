// The World's data files that fuzz_blocks does not read: the input's first
// byte picks the file it stands for (resources, planet binds, recipes,
// masks, or the templates that hold the underground layers), the rest is
// its text. The other files are small and fixed, so that recipes, block
// resource lists and resource blocks resolve against real tables.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "data/XmlLoader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"

namespace {

const char* const kFiles[] = {"data/rodad_resources.xml", "data/resource_bind.xml", "data/recipes.xml",
                              "data/masks.xml", "data/templates.xml"};

void PutDefaults() {
    auto put = [](const char* path, const char* text) {
        fuzzsupport::World().world.engine.PutFile(
            std::wstring(path, path + std::char_traits<char>::length(path)), text);
    };
    put("data/templates.xml",
        "<templates><planets><planet id='0' name='usual_medium' default='true'/><planet id='5' name='far'/>"
        "</planets><underground_layers><layer file='gfx/caves/a' mask='0110' empty_mask='1'/>"
        "</underground_layers></templates>");
    put("data/creatures.xml", "<creatures/>");
    put("data/rodad_resources.xml",
        "<resources><resource name='stone' application='block' build='wall'/><resource name='coal'/></resources>");
    put("data/resource_bind.xml", "<binds><bind res='stone' usual_medium='true'/></binds>");
    put("data/recipes.xml", "<recipes><recipe name='coal' resource='coal-2'/></recipes>");
    put("data/items.xml", "<items><item name='torch'/></items>");
    put("data/blocks.xml",
        "<blocks><block name='wall' resource='stone-2-50,coal'/>"
        "<block name='col'><collumn><block name='top'/><block name='bottom'/></collumn></block></blocks>");
    put("data/masks.xml", "<masks><mask name='edge0' file='gfx/masks/m0'/></masks>");
    put("gfx/caves/a1.png", "x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Textures exist only where a file does, as on a real device: the crack
    // frames are counted until one is missing.
    fuzzsupport::World().world.engine.texturesNeedFiles = true;
    PutDefaults();
    const char* file = kFiles[data[0] % (sizeof kFiles / sizeof kFiles[0])];
    fuzzsupport::PutInput(std::wstring(file, file + std::char_traits<char>::length(file)), data + 1, size - 1);

    XmlLoader::ClearInstance();
    PlanetTypes::ClearInstance();
    Messager::ClearInstance();
    Ref<World> world(new World());
    CurrentWorld = world.Get();
    world->parallaxName = HashStringBase<32>("usual_medium");
    world->InitGrid(4, 4);
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadRecipes("data/recipes.xml");
    world->LoadItems("data/items.xml");
    world->LoadBlocks("data/blocks.xml");
    world->LoadMasks("data/masks.xml");
    world->FindItem(HashStringBase<32>("torch"));
    for (size_t r = 0; r < world->resources.size(); ++r) world->BuildResourceBlock(0, 0, static_cast<int>(r), false);
    CurrentWorld = nullptr;
    world.Reset();
    return 0;
}
