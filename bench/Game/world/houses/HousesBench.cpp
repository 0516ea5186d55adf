// The room search of a 400-cell house (18 × 18 inside its walls, back walls
// behind, a totem in it) on a 500 × 500 level: the mean cost of one frame of
// the search, beside the number of frames it takes. Printed, no budget.
#include <benchmark/benchmark.h>

#include <chrono>

#include "data/BlockType.h"
#include "data/Config.h"
#include "data/Item.h"
#include "objects/TotemEntity.h"
#include "session/EventsManager.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

constexpr int kSize = 500;
constexpr int kSurface = 60;

// As the index is taken before the push, it matches the type's place in blockTypes, which is what
// the cells store.
BlockType* MakeType(World& world, const char* name, int layer) {
    BlockType* type = new BlockType();
    type->index = static_cast<int32_t>(world.blockTypes.size());
    type->name = HashStringBase<32>(name);
    type->drawLayer = layer;
    world.blockTypes.push_back(type);
    return type;
}

void BM_RoomSearch400Cells(benchmark::State& state) {
    Ref<World> world(new World());
    CurrentWorld = world.Get();
    const int stone = MakeType(*world, "stone", DRAW_LAYER_NORMAL)->index;
    const int back = MakeType(*world, "back", DRAW_LAYER_BACK)->index;
    world->InitGrid(kSize, kSize);
    world->horizonRow = kSurface;
    for (int y = kSurface; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) world->CellAt(x, y)->fg = static_cast<int16_t>(stone);
    // Walls from (240, 40) to (259, 59): 20 × 20 = 400 cells, 18 × 18 inside.
    for (int y = 40; y < 60; ++y)
        for (int x = 240; x < 260; ++x) {
            WorldCell& cell = *world->CellAt(x, y);
            // The outer ring is stone without a back wall, the inside is open with one: (240, 50)
            // is wall, (250, 50) is room. That makes 76 wall cells around 324 inside, and the
            // floor at row 59 rests on the ground at row 60.
            const bool wall = x == 240 || x == 259 || y == 40 || y == 59;
            cell.fg = static_cast<int16_t>(wall ? stone : -1);
            cell.bg = static_cast<int16_t>(wall ? -1 : back);
        }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) world->CellAt(x, y)->flags = 0;
    world->InitSpecialBlocks();
    // The totem at (250, 50) is at most 10 columns or rows from a wall, within the radius of 20,
    // and the 324 inside cells are well above the minimum area of 12.
    Config::Instance()->housetotemradius = 20;
    Config::Instance()->houseminarea = 12;
    Ref<Item> totemType(new Item());
    totemType->bits.Set(PROPERTY_TOTEM);
    Ref<TotemEntity> totem(new TotemEntity(totemType.Get()));
    totem->MoveToCell(250, 50);
    world->objects.push_back(Ref<ItemEntity>(totem.Get()));
    // The pointer is not kept; ClearInstance at the end is the counterpart of this line.
    new EventsManager(nullptr);
    Houses& houses = *world->houses;

    double frames = 0.0;
    double seconds = 0.0;
    size_t cells = 0;
    for (auto _ : state) {
        houses.StartSearch(false, 250, 50);
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        // Each Rebuild counts as one frame, and the loop runs until the search at the front stops.
        // The front must therefore be the search just started, which is why the list is emptied
        // after each iteration.
        while (houses.searches.front()->running) {
            houses.Rebuild();
            ++n;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += n;
        state.PauseTiming();
        // The area has to be read before the houses are cleared below.
        cells = static_cast<size_t>(houses.houses.front()->area);
        houses.searches.clear();
        // Items are unbound while their house is still in the list, and the totem's own link is
        // dropped too, so the next search starts with no house left from this one.
        for (Ref<House>& house : houses.houses) house->UnbindItems();
        houses.houses.clear();
        totem->house.Reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
    // The mean of one frame over all iterations, from the time spent in the Rebuild loop alone: 10
    // frames in 0.0002 s would give 20 µs. The check avoids dividing by zero when no frame ran.
    state.counters["frame_us"] = frames > 0 ? seconds / frames * 1e6 : 0.0;
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["budget_us"] = 0.0;  // printed
    // CurrentWorld is emptied while the local Ref still holds the world, so it does not outlast
    // it.
    world->objects.clear();
    CurrentWorld = nullptr;
    EventsManager::ClearInstance();
}
BENCHMARK(BM_RoomSearch400Cells)->Unit(benchmark::kMicrosecond);

}  // namespace
