// Level map files: the whole map and its preview read from the input into a
// World that knows a few block and item types.
#include <cstdint>

#include "FuzzSupport.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World().world.engine.PutFile(
            L"data/blocks.xml", "<blocks><block name='stone' file='gfx/stone'/><block name='dirt' file='gfx/dirt'/></blocks>");
        fuzzsupport::World().world.engine.PutFile(L"data/items.xml",
                                                   "<items><item name='chest'/><item name='lamp' light='3'/></items>");
        auto* world = new World();
        world->gameMode = 0;
        CurrentWorld = world;
        world->LoadBlocks("data/blocks.xml");
        world->LoadItems("data/items.xml");
        return world;
    }();
    fuzzsupport::PutInput(L"levels/input.map", data, size);
    level->LoadMapFile(nullptr, L"levels/input.map");
    level->LoadMapFilePreview(L"levels/input.map");
    return 0;
}
