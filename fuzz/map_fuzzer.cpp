// Level map files: the whole map and its preview read from the input into a
// World that knows a few block and item types; then read again as a
// predefined room is, with the level as its source, its segments arranged
// and stamped into the level.
#include <cstdint>

#include "FuzzSupport.h"
#include "objects/ItemEntity.h"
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
    static World* target = [] {
        auto* world = new World();
        world->gameMode = 0;
        CurrentWorld = world;
        world->LoadBlocks("data/blocks.xml");
        world->LoadItems("data/items.xml");
        world->InitGrid(60, 40);
        CurrentWorld = level;
        return world;
    }();
    fuzzsupport::PutInput(L"levels/input.map", data, size);
    level->LoadMapFile(nullptr, L"levels/input.map");
    level->LoadMapFilePreview(L"levels/input.map");

    Ref<World> room(new World());
    room->ResetView();
    room->gameMode = 0;
    if (room->LoadMapFilePreview(L"levels/input.map") && room->LoadMapFile(target, L"levels/input.map")) {
        room->ArrangeSegments();
        CurrentWorld = target;
        target->StampRoom(30, 20, *room);
        target->objects.clear();
        CurrentWorld = level;
    }
    return 0;
}
