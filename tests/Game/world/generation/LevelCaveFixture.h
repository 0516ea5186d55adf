// A small generated level for the island, tunnel, cave and camp phases: the
// block types, objects and creatures those phases name, a size template and a
// level file, seeded generators.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "creatures/Creature.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "monsters/MonstersManager.h"
#include "world/generation/LevelGenerator.h"

namespace cavetest {

// Prepares a small level for tests of the generator's phases and offers the counters they judge
// results by. The two strings declare blocks and creatures under the names that the tests look up;
// CaveLevelTest loads them with items, a size template and a level file, then fixes the seeds. A
// test either adjusts config and calls Run for a whole level, or lays out its own cells and calls
// one phase. Afterwards it counts what appeared with Count, Creatures, Objects or Zone.
inline const char* kCaveBlocks =
    "<block name='clay' file='gfx/clay' properties='land'/>"
    "<block name='granite' file='gfx/granite' properties='no_break'/>"
    "<block name='sand' file='gfx/sand' properties='sand,can_fall'/>"
    "<block name='sea' file='gfx/sea' properties='sea_water,no_break'/>"
    "<block name='ice' file='gfx/ice' properties='ice'/>"
    "<block name='frost_core' file='gfx/ice' properties='ice,biome1'/>"
    "<block name='frost_rim' file='gfx/ice' properties='ice,biome1'/>"
    "<block name='dirt_stalactite' file='gfx/st'/>"
    "<block name='dirt_stalagmite' file='gfx/sm'/>"
    "<block name='dirt_roots_down' file='gfx/r'/>"
    "<block name='down_roots1' file='gfx/r' through='true'/>"
    "<block name='down_roots2' file='gfx/r' through='true'/>"
    "<block name='down_roots3' file='gfx/r' through='true'/>"
    "<block name='dragon_cave_skeleton' file='gfx/b' through='true'/>"
    "<block name='dragon_cave_nest' file='gfx/n' through='true'/>"
    "<block name='tricky_toki' file='gfx/t' through='true'/>"
    "<block name='obsidian_ground' file='gfx/o'/>"
    "<block name='biome1_liana' file='gfx/l' through='true'/>"
    "<block name='biome1_liana_frozen' file='gfx/l' through='true'/>"
    "<block name='biome1_ice_stolb' file='gfx/p'/>"
    "<block name='biome1_ice_stolb_rail' file='gfx/p'/>"
    "<block name='biome1_ice_stolb_rail_left' file='gfx/p'/>"
    "<block name='biome1_ice_stolb_rail_right' file='gfx/p'/>"
    "<block name='biome1_ice_stolb_vagonetka' file='gfx/p'/>"
    "<block name='biome1_lesa_trunk' file='gfx/p'/>"
    "<block name='biome1_lesa_left' file='gfx/p'/>"
    "<block name='biome1_lesa_right' file='gfx/p'/>"
    "<block name='biome1_lesa_trunk_rail' file='gfx/p'/>"
    "<block name='biome1_lesa_trunk_rail_left' file='gfx/p'/>"
    "<block name='biome1_lesa_trunk_rail_right' file='gfx/p'/>"
    "<block name='biome1_lesa_trunk_vagonetka' file='gfx/p'/>"
    "<block name='ice_platform' file='gfx/i' through='true'/>"
    "<block name='ice_platform_left' file='gfx/i' through='true'/>"
    "<block name='ice_platform_right' file='gfx/i' through='true'/>"
    "<block name='ice_staging' file='gfx/i' through='true'/>"
    "<block name='ice_staging_cont' file='gfx/i' through='true'/>"
    "<block name='ice_biome3' file='gfx/i'/>"
    "<block name='elf_fence' file='gfx/f' through='true'/>"
    "<block name='torch_ice' file='gfx/f' through='true'/>"
    "<block name='elven_flag' file='gfx/f' through='true'/>"
    "<block name='elven_shield' file='gfx/f' through='true'/>"
    "<block name='pine' file='gfx/tree' properties='tree'/>";

// The three elf kinds share one ai value, so tests have to tell them apart by name.
inline const char* kCaveCreatures =
    "<creatures><creature name='dragon_guard'><params><ai value='vampire_guard'/></params></creature><creature "
    "name='elf_witch'><params><ai value='elf'/></params></creature><creature name='elf_archer'><params><ai "
    "value='elf'/></params></creature>"
    "<creature name='elf_spearman'><params><ai value='elf'/></params></creature><creature "
    "name='yeti_biome'><params><ai value='yeti_new'/></params></creature></creatures>";

class CaveLevelTest : public worldtest::WorldTest {
protected:
    // Leaves defaults in place so that Run works without more setup. A test that needs something
    // else changes config, or calls Templates or Level again, before it runs the generator.
    CaveLevelTest() {
        LoadFixtureBlocks(kCaveBlocks);
        PutFile("data/items.xml",
                "<items><item name='crystal' properties='biome1_crystal'/><item name='tower' properties='stay_tower'/>"
                "<item name='hut' properties='std_building'/></items>");
        world->LoadItems("data/items.xml");
        PutFile("data/creatures.xml", kCaveCreatures);
        config = new LevelConfig();
        // Must match the name of the element that Templates writes inside sizes.
        config->sizeTemplate = "test";
        config->coastline = IntRange{3, 8};
        config->coastlineLimit = 1000;
        config->dirtWaveFreq = 4;
        config->dirtWaveSlope = 5;
        config->dirtWaveAmp = 10;
        config->dirtWaveNoise = 4;
        config->lanscapeTemplate = "plains";
        config->temperatureClass = 1;
        config->temperatureLine = 1000;
        config->mountainsSpace = FloatRange{-20.0f, -20.0f};
        config->flyIslandsHeight = IntRange{2, 6};
        config->flyIslandsWidth = IntRange{5, 15};
        config->movesLength = IntRange{5, 15};
        config->caveHeight = IntRange{2, 6};
        config->caveWidth = IntRange{5, 15};
        config->caveWithStoneRatio = 0.5f;
        config->caveDirtFloor = IntRange{10, 50};
        config->caveUpBorder = 10;
        config->caveBorder = 6;
        Templates("160,100");
        Level("horizont='30' startpoint='0'");
        LevelGenerator::SetFixedSeeds(7, 3030);
    }
    // Seeds and frozen types would otherwise carry over into later tests. A test that stops at a
    // failed ASSERT never reaches its own FrozenBlockTypes.clear(), so the list is emptied here as
    // well.
    ~CaveLevelTest() override {
        LevelGenerator::ClearFixedSeeds();
        FrozenBlockTypes.clear();
    }

    // Takes the size as text, width first, as in 160,100. The loader is dropped after the file is
    // written, so the next read finds the new size instead of a loaded copy.
    void Templates(const std::string& size) {
        PutFile("data/templates.xml", "<templates><sizes><test value='" + size + "'/></sizes></templates>");
        XmlLoader::ClearInstance();
    }
    void Level(const std::string& attributes) {
        PutFile("levels/t.xml", "<levels><level " + attributes + "><blocks/></level></levels>");
    }
    // The status is dropped, so tests go by the returned bool. The generator belongs to the
    // caller, who can inspect it or call single phases on it afterwards.
    bool Run(LevelGenerator& generator) {
        int status = 0;
        return generator.Generate(world.Get(), &status, "levels/t.xml");
    }
    // The biome planet: its frozen ring around the centre.
    void Biome(bool pvp) {
        config->planetId = 5;
        config->isBiome = true;
        config->pvp = pvp;
        config->biome1FrozenRadius = 20;
    }

    // Looks at the foreground layer only and counts cells, so a block type laid over five cells
    // gives 5.
    int Count(const char* block) const {
        const int type = TypeIndex(block);
        return static_cast<int>(
            std::count_if(world->cells.begin(), world->cells.end(), [&](const WorldCell& c) { return c.fg == type; }));
    }
    // With several bits in the mask, a cell counts once if it has any of them: for mask 3, cells
    // with flags 1, 2 and 3 each add one.
    int CountFlag(uint16_t flag) const {
        return static_cast<int>(std::count_if(world->cells.begin(), world->cells.end(),
                                              [&](const WorldCell& c) { return (c.flags & flag) != 0; }));
    }
    // The list belongs to the MonstersManager singleton, not to the world, so a test that builds
    // several caves must clear it in between or earlier creatures are counted again. Empty slots
    // are skipped.
    int Creatures(const char* kind, bool captiveOnly = false) const {
        int n = 0;
        for (const Ref<Creature>& creature : MonstersManager::Instance()->creatures)
            if (creature && creature->name == HashStringBase<32>(kind) && (!captiveOnly || creature->captive)) ++n;
        return n;
    }
    int Objects(const char* item) const {
        int n = 0;
        for (const Ref<ItemEntity>& object : world->objects)
            if (object && object->item && object->item->name == HashStringBase<32>(item)) ++n;
        return n;
    }
    // Returns the first zone whose stored hash equals that of the name, or nullptr if there is
    // none. The pointer leads into the world's own list, so it must not be kept once the zones
    // change.
    const ZoneRecord* Zone(const char* name) const {
        for (const ZoneRecord& zone : world->zones)
            if (zone.nameHash == HashStringBase<32>(name).hash) return &zone;
        return nullptr;
    }

    LevelConfig* config = nullptr;
};

}  // namespace cavetest
