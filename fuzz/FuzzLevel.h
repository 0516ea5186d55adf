// Small levels for the fuzz targets of readers that act on a world, made
// current over the quiet engine. Never destroyed.
#pragma once

#include "FuzzSupport.h"
#include "data/XmlLoader.h"
#include "objects/DynamicEntity.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

namespace fuzzsupport {

// 24 x 16 empty cells.
inline ::World* NewSmallLevel() {
    World();
    auto* level = new ::World();
    CurrentWorld = level;
    level->InitGrid(24, 16);
    return level;
}

// The network targets' level: 24 x 16 cells of 32 pixels over a stone and a
// back block type, stone from row 8 down.
inline ::World* NewStoneLevel() {
    QuietWorld& quiet = World();
    quiet.world.engine.PutFile(L"data/blocks.xml",
                               "<blocks><block name='stone' file='gfx/stone'/>"
                               "<block name='back' file='gfx/back' draw_layer='back'/></blocks>");
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    auto* level = new ::World();
    CurrentWorld = level;
    level->blockSize = 32;
    level->LoadBlocks("data/blocks.xml");
    level->InitGrid(24, 16);
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 24; ++x) level->CellAt(x, y)->fg = 0;
    return level;
}

// What a peer may make in the network targets' level: a resource to drop
// (index 0) and two item types, a plain one ("bed") and a building with
// health ("hut").
inline void AddPeerObjectTypes(::World& level) {
    QuietWorld& quiet = World();
    quiet.world.engine.PutFile(L"data/resource_bind.xml", "<binds></binds>");
    quiet.world.engine.PutFile(L"data/peer_resources.xml", "<resources><resource name='stone'/></resources>");
    quiet.world.engine.PutFile(L"data/peer_items.xml",
                               "<items><item name='bed'/><item name='hut' properties='std_building,healt=60'/></items>");
    level.LoadResourceBinds("data/peer_resources.xml");
    level.LoadItems("data/peer_items.xml");
}

// The peers' copies that a run made leave the level, so that runs do not
// pile them up.
inline void DropPeerCopies(::World& level) {
    for (size_t i = level.dynamicObjects.size(); i-- > 0;)
        if (level.dynamicObjects[i]->remote) {
            level.dynamicCells.Remove(level.dynamicObjects[i].Get());
            level.dynamicObjects.erase(level.dynamicObjects.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (auto it = level.objects.begin(); it != level.objects.end();)
        it = (*it)->remote ? level.objects.erase(it) : it + 1;
    level.enemyBuildings.clear();
    level.netCreations.clear();
    level.netChanges.clear();
}

// The creature targets' level: 24 x 12 cells of 32 pixels, the horizon on
// row 7, over the creatures and blocks data given; its ground is laid by
// LayCreatureGround.
inline ::World* NewCreatureLevel(const char* creatures, const char* blocks) {
    QuietWorld& quiet = World();
    quiet.world.engine.PutFile(L"data/creatures.xml", creatures);
    quiet.world.engine.PutFile(L"data/templates.xml", "<templates><planets/></templates>");
    quiet.world.engine.PutFile(L"data/blocks.xml", blocks);
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    auto* level = new ::World();
    CurrentWorld = level;
    level->blockSize = 32;
    level->LoadBlocks("data/blocks.xml");
    level->InitGrid(24, 12);
    level->horizonRow = 7;
    return level;
}

// Every cell of the creature level emptied, stone where stoneAt(x, y)
// holds, then what place(level) puts on it; the shapes follow.
template <class StoneAt, class Place>
void LayCreatureGround(::World& level, StoneAt&& stoneAt, Place&& place) {
    const int stone = level.FindBlockTypeIndex(HashStringBase<32>("stone"));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) {
            WorldCell& cell = *level.CellAt(x, y);
            cell = WorldCell();
            if (stoneAt(x, y)) cell.fg = static_cast<int16_t>(stone);
        }
    place(level);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) level.CellAt(x, y)->shape = level.ComputeShapeAt(x, y);
}

template <class StoneAt>
void LayCreatureGround(::World& level, StoneAt&& stoneAt) {
    LayCreatureGround(level, stoneAt, [](::World&) {});
}

}  // namespace fuzzsupport
