// The block-world data: World::Draw of a full screen of bordered cells
// into the render queue; loading the shipped blocks file with every
// picture sequence it probes; and one frame of the farms with 50 areas.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "RecordingEngine.h"
#include "ShippedEngine.h"
#include "TestSupport.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "data/Border.h"
#include "data/Farms.h"
#include "data/SoundBinder.h"
#include "data/XmlLoader.h"
#include "framework/core/engFile.h"
#include "framework/core/engLocal.h"
#include "monsters/MonstersManager.h"
#include "session/Animator.h"
#include "session/Messager.h"
#include "session/Render.h"
#include "session/Sounds.h"
#include "world/World.h"
#include "world/generation/PlanetTypes.h"
#include "world/nature/BlocksManager.h"
#include "world/water/Water.h"

namespace {

// Measures three costs of the block world: queueing a screen, loading the block definitions and
// updating farms. Each benchmark builds its own World, publishes it through CurrentWorld, and does
// its setup before the timed loop. Afterwards it sets CurrentWorld to null, drops its World
// reference and calls this function, in that order. The managers cleared here are program-wide
// singletons, so without this step the definitions and objects of one benchmark would carry over
// into the next.
void ClearBlockData() {
    FarmManager::ClearInstance();
    MonstersManager::ClearInstance();
    EnemyManager::ClearInstance();
    SoundBinder::ClearInstance();
    Borderer::ClearInstance();
    Sounds::ClearInstance();
    Render::ClearInstance();
    Animator::ClearInstance();
    XmlLoader::ClearInstance();
    PlanetTypes::ClearInstance();
    Messager::ClearInstance();
    Frustum::ClearInstance();
    BlocksManager::ClearInstance();
    Water::ClearInstance();
}

// Turns a block name into the index that cells store, by way of the name's hash. It gives -1 when
// no such type is loaded, so call it only after the blocks are in place.
int16_t TypeIndex(const char* name) {
    const BlockType* type = FindBlockTypeByHash(HashStringBase<32>(name).hash);
    return type ? static_cast<int16_t>(type->index) : -1;
}

// 60 × 34 cells: sky over hills of earth and rock with water pools, walls
// behind, snow and grass on the surface; borders of every kind the shipped
// data uses (a rim on all sides, grass on top, an animated row).
void BM_DrawABorderedScreen(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    SetEngineInterface(&engine);
    // The pictures only have to exist under the names the two XML texts use; their contents are
    // the letters "png", not image data.
    for (const char* file : {"gfx/rim.png", "gfx/grass.png", "gfx/grass1.png", "gfx/snow.png", "gfx/tile.png"})
        engine.PutFile(testsupport::Wide(file), "png");
    engine.PutFile(L"data/borders.xml",
                   "<borders><border name='rim'><layers><layer name='rim' align='1234' align_front='1234'"
                   " align_back='1'><file path='gfx/rim'/></layer></layers></border>"
                   "<border name='grass' align='1' align_back='1'><files><file path='gfx/grass'/>"
                   "<file path='gfx/grass1'/></files></border>"
                   "<border name='snow_surface' align='1'><files><file path='gfx/snow'/></files></border></borders>");
    // The border names here must match entries in the borders text above, and the block names must
    // match the TypeIndex calls below.
    engine.PutFile(L"data/blocks.xml",
                   "<blocks><block name='dirt' file='gfx/tile' border='rim' grass_border='grass'/>"
                   "<block name='stone' file='gfx/tile' border='rim'/>"
                   "<block name='water' file='gfx/tile' draw_layer='front' border='rim'/>"
                   "<block name='stone_wall' file='gfx/tile' border='rim'/></blocks>");
    Ref<World> world(new World());
    world->gameMode = 1;
    world->blockSize = 40;
    // The viewport covers the grid exactly: 60 * 40 = 2400 and 34 * 40 = 1360 pixels.
    world->viewportSize = vec2<int>(2400, 1360);
    CurrentWorld = world.Get();
    world->LoadBlocks("data/blocks.xml");
    const int16_t dirt = TypeIndex("dirt"), stone = TypeIndex("stone"), water = TypeIndex("water"),
                  wall = TypeIndex("stone_wall");
    world->InitGrid(60, 34);
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 60; ++x) {
            WorldCell& cell = *world->CellAt(x, y);
            cell.flags = 0;
            // A repeatable spread of values without a random generator, cut to one byte: x = 59, y
            // = 33 gives 413 + 99 = 512, which wraps to 0.
            cell.variants = static_cast<uint8_t>((x * 7 + y * 3) & 0xff);
            // The hills are steps three cells wide that repeat every nine columns: x = 0 to 2
            // starts at row 10, 3 to 5 at row 11, 6 to 8 at row 12.
            const int surface = 10 + (x % 9) / 3;
            if (y < surface) continue;
            cell.bg = wall;
            // Flags and wall are set before the cave test, so a cave cell on the surface keeps
            // both and lacks only its foreground.
            if (y == surface) cell.flags |= (x % 5 == 0) ? CELL_SNOW_SURFACE : CELL_MARK;
            if ((x + y) % 11 == 0) continue;  // caves
            // Four rows of earth from the surface down, then patches six cells wide and five high,
            // with water in every fourth patch along a row. At y = 30, x = 12 gives 2 + 6 = 8 and
            // is water, while x = 18 gives 3 + 6 = 9 and is stone.
            cell.fg = y < surface + 4 ? dirt : ((x / 6 + y / 5) % 4 == 0 ? water : stone);
        }
    world->snowBorder = Borderer::Instance()->Find(HashStringBase<32>("snow_surface"));
    world->horizonRow = 40;
    world->UpdateViewport();
    Render& render = *Render::Instance();
    size_t queued = 0;
    for (auto _ : state) {
        // Emptying the queue each time keeps it from growing over the iterations. The clearing and
        // the counting below are part of the measured time.
        render.Clear();
        world->Draw();
        queued = 0;
        for (const auto& layer : render.layers) queued += layer.size();
        benchmark::DoNotOptimize(queued);
    }
    state.counters["entries"] = static_cast<double>(queued);
    render.Clear();
    // CurrentWorld is set to null before the reference is dropped, so it does not outlast the
    // world it points to.
    CurrentWorld = nullptr;
    world.Reset();
    ClearBlockData();
    // The engine is a local object, so the global pointer to it must be gone before the function
    // returns.
    SetEngineInterface(nullptr);
}
BENCHMARK(BM_DrawABorderedScreen)->Unit(benchmark::kMicrosecond);

void BM_LoadShippedBlocks(benchmark::State& state) {
    ShippedEngine shipped;
    // The sum of the four files' sizes; zero ends the benchmark before any world exists, so that
    // path has nothing to tear down.
    const int64_t bytes = ShippedBytes({"data/blocks.xml", "data/borders.xml", "data/sound_bind.xml", "data/sounds.xml"});
    if (bytes == 0) {
        state.SkipWithError("main.pak is not beside the program");
        return;
    }
    Ref<World> world(new World());
    world->gameMode = 1;
    CurrentWorld = world.Get();
    // Resource bindings and items are loaded once, ahead of the timing, so their cost and their
    // probes stay out of the figures.
    world->LoadResourceBinds("data/rodad_resources.xml");
    world->LoadItems("data/items.xml");
    long probes = 0;
    for (auto _ : state) {
        // The borders and bindings are read once per program; the blocks
        // with every level.
        Borderer::ClearInstance();
        // Dropping these three inside the loop makes every iteration start without borders, sound
        // bindings or sounds, as the first load of a program does.
        SoundBinder::ClearInstance();
        Sounds::ClearInstance();
        const long before = shipped.engine->probes;
        world->LoadBlocks("data/blocks.xml");
        // The engine's counter keeps running, so the difference isolates this load; the value
        // reported is that of the last iteration.
        probes = shipped.engine->probes - before;
        benchmark::DoNotOptimize(world->blockTypes.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["bytes_read"] = static_cast<double>(bytes);
    state.counters["name_probes"] = static_cast<double>(probes);
    state.counters["block_types"] = static_cast<double>(world->blockTypes.size());
    CurrentWorld = nullptr;
    world.Reset();
    ClearBlockData();
}
BENCHMARK(BM_LoadShippedBlocks)->Unit(benchmark::kMillisecond);

// 50 areas of eight farm cells on earth, each with three chickens that
// breed slowly enough that no birth falls into the measurement.
void BM_FarmsUpdateWithFiftyAreas(benchmark::State& state) {
    ShippedEngine shipped;
    Ref<World> world(new World());
    world->gameMode = 1;
    world->blockSize = 40;
    CurrentWorld = world.Get();
    // The order fixes the indices: "farm" becomes 0 and "dirt" becomes 1. The property lines below
    // and the ground cells set to 1 further down depend on it.
    for (const char* name : {"farm", "dirt"}) {
        BlockType* type = new BlockType();
        type->index = static_cast<int32_t>(world->blockTypes.size());
        type->name = HashStringBase<32>(name);
        world->blockTypes.push_back(type);
    }
    world->blockTypes[0]->properties.bits.Set(PROPERTY_FARM);
    world->blockTypes[1]->properties.bits.Set(PROPERTY_DIRT);
    world->InitGrid(500, 22);
    FarmManager* manager = FarmManager::Instance();
    FarmKind& chicken = manager->creatureKinds.GetOrAdd(HashStringBase<32>("chicken").hash);
    chicken.name = HashStringBase<32>("chicken");
    chicken.ratio = 1e-6f;
    std::vector<Ref<Farm>> farms;
    std::vector<Ref<Creature>> animals;
    for (int area = 0; area < 50; ++area) {
        // Ten rows by five columns of areas: area 37 gets row 1 + 7 * 2 = 15 and starts at 3 * 100
        // + 10 = 310. Strips in one row are 92 cells apart and rows are two apart, so no two areas
        // touch. The lowest ground row is 20, inside the grid's 22.
        const int row = 1 + (area % 10) * 2;
        const int first = (area / 10) * 100 + 10;
        for (int x = first; x < first + 8; ++x) {
            farms.push_back(new Farm({x, row}, 0));
            world->CellAt(x, row + 1)->fg = 1;
        }
        for (int i = 0; i < 3; ++i) {
            // Cells first + 2 to first + 4 lie within the strip of eight, so the animals stand on
            // their own area.
            Ref<Creature> animal(new Creature(HashStringBase<32>("chicken"), {first + 2 + i, row}));
            animal->farmAnimal = true;
            animals.push_back(animal);
        }
        // Refreshed once per strip, after its eight farms, its ground and its animals are all in
        // place. The lookup result is used unchecked and relies on the farm just made at the
        // strip's first cell.
        manager->FindFarmAt({first, row})->Refresh();
    }
    for (auto _ : state) manager->UpdateAll(1.0f / 60.0f);
    // Taken from the manager rather than written as 50, so the output shows how many areas it
    // really formed.
    state.counters["areas"] = static_cast<double>(manager->areas.size());
    // The farm and animal references are released while the world and the managers still exist.
    farms.clear();
    animals.clear();
    CurrentWorld = nullptr;
    world.Reset();
    ClearBlockData();
}
BENCHMARK(BM_FarmsUpdateWithFiftyAreas)->Unit(benchmark::kMicrosecond);

}  // namespace
