// A level map file from the input, then what a new level and play do with
// the map's own content: its segments repeated, caves carved around its
// zones, and blocks dug, built and left to fall at cells the input names.
#include <cstdint>

#include "FuzzSupport.h"
#include "framework/core/Random.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        fuzzsupport::World().world.engine.PutFile(
            L"data/blocks.xml",
            "<blocks><block name='stone' file='gfx/stone'/><block name='dirt' file='gfx/dirt' properties='dirt'/>"
            "<block name='sand' properties='sand,can_fall'/><block name='snow' properties='snow,can_fall,no_break_fall'/>"
            "<block name='slide' properties='can_fall,fall_slips=sand_fall,crash_after_fall'/>"
            "<block name='pillar'><collumn><block name='top'/><block name='bottom'/><block name='trunk'/></collumn>"
            "</block><block name='beam' properties='row_crash'><row><block name='top'/><block name='bottom'/></row>"
            "</block><block name='cap' nodigunder='true' properties='tree_down,crash_up,crash_down'/>"
            "<block name='shelf' backneed='true'/><block name='lava' through='true' properties='lava'/></blocks>");
        fuzzsupport::World().world.engine.PutFile(L"data/items.xml", "<items><item name='chest'/></items>");
        auto* world = new World();
        CurrentWorld = world;
        world->LoadBlocks("data/blocks.xml");
        world->LoadItems("data/items.xml");
        UndergroundLayer fill;
        fill.backgrounds = {0, 1};
        UndergroundLayer edge;
        edge.backgrounds = {2};
        edge.mask = 0x02;
        world->undergroundLayers = {fill, edge};
        return world;
    }();
    fuzzsupport::PutInput(L"levels/input.map", data, size);
    if (!level->LoadMapFile(nullptr, L"levels/input.map")) return 0;
    SeedRandom(1u);
    level->gameMode = 0;
    level->ArrangeSegments();
    level->GenerateUndergroundCaves();
    level->gameMode = 1;
    level->InitSpecialBlocks();
    // The last bytes choose cells and types to change.
    const int types = static_cast<int>(level->blockTypes.size());
    for (size_t i = 0; i + 3 <= size && i < 48; i += 3) {
        const int x = data[size - 1 - i] % (level->width + 2) - 1;
        const int y = data[size - 2 - i] % (level->height + 2) - 1;
        const int pick = data[size - 3 - i];
        if (pick & 1)
            level->DestroyBlock(x, y, -1, pick & 2 ? 5 : 0, 0, pick & 4, true);
        else if (types > 0)
            level->BuildBlock(x, y, (pick >> 1) % types, 0, pick & 2, pick & 4);
    }
    for (int frame = 0; frame < 30; ++frame) level->Update(0.5f);
    return 0;
}
