// Changes of a 500 × 500 level: destroying a dirt block, a lamp among 1,000
// lights and a 400-row column; the falling passes with 100 blocks falling;
// the landing search over an open level; the placement test of a masked
// block; the underground caves of 20 zones and the dark background scan.
// Each prints its figure beside its budget ("printed" ones have none).
#include <benchmark/benchmark.h>

#include "data/BlockType.h"
#include "framework/core/Random.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "world/GridAlgorithms.h"
#include "world/World.h"

namespace {

constexpr int kSize = 500;
constexpr int kSurface = 60;

// The index is the vector's size before the push, so it equals the type's position in blockTypes.
// Cells store that index, so reading it after the push would make each one point one type too far.
BlockType* MakeType(World& world, const char* name, std::initializer_list<int> properties) {
    BlockType* type = new BlockType();
    type->index = static_cast<int32_t>(world.blockTypes.size());
    type->name = HashStringBase<32>(name);
    for (int id : properties) type->properties.bits.Set(id);
    world.blockTypes.push_back(type);
    return type;
}

// The world with the indices of the types registered in it. The fields start at -1, the value
// these benchmarks also write into a cell to empty it, so an index is usable only after BuildLevel
// has filled it.
struct Level {
    Ref<World> world;
    int dirt = -1;
    int lamp = -1;
    int column = -1;
    int columnPart = -1;
    int sand = -1;
    int masked = -1;
    int resource = -1;
};

// Sky over a surface at row 60, dirt below, one resource that dirt drops.
Level BuildLevel() {
    Level level;
    level.world = new World();
    World& world = *level.world;
    // CurrentWorld is set before any type or cell is made; the Ref in the returned Level is what
    // carries the world to the caller.
    CurrentWorld = &world;
    world.resources.resize(1);
    world.resources[0].index = 0;
    world.resources[0].name = HashStringBase<32>("dirt");
    level.resource = 0;
    BlockType* dirt = MakeType(world, "dirt", {PROPERTY_DIRT});
    dirt->drops.push_back({0, 1, 100.0f});
    dirt->primaryResourceIndex = 0;
    level.dirt = dirt->index;
    level.lamp = MakeType(world, "lamp", {PROPERTY_LIGHT})->index;
    BlockType* column = MakeType(world, "pillar", {});
    column->containerKind = CONTAINER_COLUMN;
    BlockType* part = MakeType(world, "pillar_part", {});
    // The part names its column twice, by index and by pointer. Both must refer to the same type,
    // so the column has to be registered first.
    part->parentIndex = column->index;
    part->parent = column;
    level.column = column->index;
    level.columnPart = part->index;
    BlockType* sand = MakeType(world, "sand", {PROPERTY_CAN_FALL, PROPERTY_NO_BREAK_FALL});
    level.sand = sand->index;
    world.sandType = sand->index;
    BlockType* masked = MakeType(world, "frame", {});
    masked->ontop = true;
    // Nine entries for a mask of side 3 (3 × 3 = 9); changing the side means changing the list
    // with it.
    masked->buildMask = {8, 0, 8, 0, 0, 0, 8, 1, 8};
    masked->buildMaskSize = 3;
    level.masked = masked->index;
    world.InitGrid(kSize, kSize);
    world.horizonRow = kSurface;
    // Rows 60 to 499 are filled, 440 × 500 = 220,000 cells, written straight into the grid rather
    // than through SetBlock. InitGrid has to come first, as CellAt needs the cells.
    for (int y = kSurface; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) world.CellAt(x, y)->fg = static_cast<int16_t>(level.dirt);
    world.InitSpecialBlocks();
    // A fixed seed makes the random draws that follow repeat from run to run. Benchmarks that draw
    // their own set-up seed again.
    SeedRandom(7u);
    return level;
}

void BM_DestroyDirtBlock(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    const int x = 250, y = 300;
    long n = 0;
    for (auto _ : state) {
        world.DestroyBlock(x, y, -1, 0, 0, false, true);
        // The block is put back inside the timed stretch, so the figure covers destroying,
        // restoring and clearing the fall checks. Pausing the timer on each pass would weigh
        // heavily on a cost of microseconds.
        world.SetBlock(x, y, level.dirt, false);
        world.fallChecks.clear();
        // What the destroyed blocks leave in dynamicObjects is thrown away off the clock after
        // iterations 1024, 2048 and so on, which bounds the list without a pause per iteration.
        if (++n % 1024 == 0) {
            state.PauseTiming();
            world.dynamicObjects.clear();
            state.ResumeTiming();
        }
    }
    // The budget is only a counter printed beside the time; going over it fails nothing.
    state.counters["budget_us"] = 20.0;
}
BENCHMARK(BM_DestroyDirtBlock)->Unit(benchmark::kMicrosecond);

void BM_DestroyLampAmong1000Lights(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    SeedRandom(11u);
    for (int i = 0; i < 1000; ++i) {
        StaticLight light;
        light.x = RandomBelow(kSize);
        light.y = RandomBelow(kSize);
        light.radius = 4;
        // The middle of a 40-unit cell: column 250 gives 250 × 40 + 20 = 10020.
        light.centreX = static_cast<float>(light.x * 40 + 20);
        light.centreY = static_cast<float>(light.y * 40 + 20);
        world.staticLightRecords.push_back(light);
    }
    StaticLight lamp;
    lamp.x = 250;
    lamp.y = 200;
    lamp.radius = 4;
    for (auto _ : state) {
        // The lamp's cell and its light record are both restored off the clock, since the destroy
        // is meant to find both. The record is appended, so it lies behind the 1,000 others, the
        // far end for a search from the front.
        state.PauseTiming();
        world.SetBlock(lamp.x, lamp.y, level.lamp, false);
        world.staticLightRecords.push_back(lamp);
        state.ResumeTiming();
        world.DestroyBlock(lamp.x, lamp.y, -1, 0, 0, false, false);
        world.fallChecks.clear();
    }
    state.counters["budget_us"] = 0.0;  // printed
}
BENCHMARK(BM_DestroyLampAmong1000Lights)->Unit(benchmark::kMicrosecond);

void BM_Destroy400RowColumn(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    const int x = 100;
    for (auto _ : state) {
        state.PauseTiming();
        // Rows 80 to 479 become column parts again, 400 in all. The strike at row 300 leaves 220
        // parts above it and 179 below, so both directions have work. Refilling and clearing the
        // last run's leftovers stay off the clock.
        for (int y = 80; y < 480; ++y) world.CellAt(x, y)->fg = static_cast<int16_t>(level.columnPart);
        world.dynamicObjects.clear();
        world.fallChecks.clear();
        state.ResumeTiming();
        world.DestroyBlock(x, 300, -1, 0, 0, false, true);
    }
    state.counters["budget_ms"] = 10.0;
}
BENCHMARK(BM_Destroy400RowColumn)->Unit(benchmark::kMillisecond);

void BM_FallingPasses100Blocks(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    // An open shaft of 100 columns: the sand falls from row 0 towards 59.
    auto start = [&]() {
        // Emptying the list first means a restart leaves exactly 100 records, one for each column
        // from 100 to 199. Each record goes from row 0 to row 1, so the sand is placed at row 0
        // and the cell beneath is opened to match.
        world.fallingBlocks.clear();
        for (int i = 0; i < 100; ++i) {
            const int x = 100 + i;
            world.SetBlock(x, 0, level.sand, false);
            world.SetBlock(x, 1, -1, false);
            FallingBlockRecord record;
            record.fromX = record.toX = x;
            record.fromY = 0;
            record.toY = 1;
            record.timer = -1.0f;
            world.fallingBlocks.push_back(record);
        }
    };
    start();
    for (auto _ : state) {
        world.UpdateFalling(0.001f);
        world.fallChecks.clear();
        // As soon as one record has left the list, say 99 remain, the whole set is started again
        // off the clock, so each timed step begins with at least 100 blocks falling.
        if (world.fallingBlocks.size() < 100) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
    }
    state.counters["budget_ms"] = 0.2;
}
BENCHMARK(BM_FallingPasses100Blocks)->Unit(benchmark::kMillisecond);

void BM_FloodFillOpenLevel(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    // The dirt is removed as well, leaving all 250,000 cells without a foreground block, so no
    // block stops the fill from the centre.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) world.CellAt(x, y)->fg = -1;
    // DoNotOptimize keeps the unused result alive, so the compiler cannot drop the work that
    // produces it.
    for (auto _ : state) benchmark::DoNotOptimize(GridFloodFill(world, vec2<int>(250, 250)));
    state.counters["budget_ms"] = 20.0;
}
BENCHMARK(BM_FloodFillOpenLevel)->Unit(benchmark::kMillisecond);

void BM_PlacementTestMasked(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    // Row 59 is the last one above the surface: the tested cell is empty and has dirt directly
    // below it at row 60.
    world.SetBlock(250, 59, -1, false);
    for (auto _ : state) benchmark::DoNotOptimize(world.CanPlaceBlockAt(250, 59, level.masked, -1));
    state.counters["budget_us"] = 5.0;
}
BENCHMARK(BM_PlacementTestMasked)->Unit(benchmark::kMicrosecond);

void BM_UndergroundCaves20Zones(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    UndergroundLayer fill;
    fill.backgrounds = {1, 2, 3};
    UndergroundLayer edge;
    edge.backgrounds = {4};
    edge.mask = 0x02;
    world.undergroundLayers = {fill, edge};
    SeedRandom(5u);
    for (int i = 0; i < 20; ++i) {
        ZoneRecord zone;
        // The zones step diagonally down the level, from (25, 100) for the first to (443, 423) for
        // the last, which is still inside the 500 × 500 grid.
        zone.box = BBox(vec2<float>(static_cast<float>(25 + 22 * i), static_cast<float>(100 + 17 * i)),
                        vec2<float>(30.0f, 20.0f));
        // Zones 0, 5, 10 and 15 are named iceCave and the other 16 hollow, so both names are
        // present in one run.
        zone.nameHash = HashStringBase<32>(i % 5 == 0 ? "iceCave" : "hollow").hash;
        world.zones.push_back(zone);
    }
    for (auto _ : state) {
        // Seeding again in each iteration gives each generation the same sequence of random
        // numbers.
        SeedRandom(5u);
        world.GenerateUndergroundCaves();
    }
    state.counters["budget_ms"] = 0.0;  // printed
}
BENCHMARK(BM_UndergroundCaves20Zones)->Unit(benchmark::kMillisecond);

void BM_CollectDarkBackgroundCells(benchmark::State& state) {
    Level level = BuildLevel();
    World& world = *level.world;
    const int wall = MakeType(world, "wall", {})->index;
    // Every third row from 60 and every second column are opened: 147 rows × 250 columns = 36,750
    // cells with a back wall, no foreground and no flags, scattered among solid dirt.
    for (int y = kSurface; y < kSize; y += 3)
        for (int x = 0; x < kSize; x += 2) {
            world.CellAt(x, y)->fg = -1;
            world.CellAt(x, y)->bg = static_cast<int16_t>(wall);
            world.CellAt(x, y)->flags = 0;
        }
    std::vector<vec2<int>> out;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later passes need not grow it again, and the
        // cells counter shows one pass rather than a running total.
        out.clear();
        world.CollectDarkBackgroundCells(0, out);
    }
    state.counters["cells"] = static_cast<double>(out.size());
    state.counters["budget_ms"] = 0.0;  // printed
}
BENCHMARK(BM_CollectDarkBackgroundCells)->Unit(benchmark::kMillisecond);

}  // namespace
