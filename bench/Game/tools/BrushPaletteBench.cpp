// The editor's brush palette over the shipped "brush" layout and tile
// pictures (main.pak beside the program), on the null device: built from
// 300 block types and 300 item types, one layout each (budget 100 ms), and
// one frame of update and draw with the largest group open (budget 0.5 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "ShippedEngine.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "data/ResourceType.h"
#include "framework/app/engGameApp.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayoutFactory.h"
#include "tools/Brush.h"
#include "tools/WorldEditor.h"
#include "world/World.h"

namespace {

constexpr int kBlocks = 300;
constexpr int kItems = 300;

// The resources, types and items are set up by hand, so their number and grouping do not depend on
// the shipped data. The world holds the block types by raw pointer, and the destructor here
// deletes them; the items are held by Ref and need no such step.
struct Palette {
    Palette() {
        shipped.StartScreen();
        FontRegistry::Instance()->Load();
        world = new World();
        world->resources.resize(3);
        world->resources[0].application = APPLICATION_MINING;
        world->resources[1].application = APPLICATION_BLOCK;
        world->resources[2].application = APPLICATION_FURNITURE;
        for (int i = 0; i < kBlocks; ++i) {
            BlockType* type = new BlockType();
            type->index = i;
            type->name = HashStringBase<32>("block_" + std::to_string(i));
            type->file = "gfx/level_tiles/blocks/rock1";
            // Spreads the blocks evenly over the three applications, 100 each: block_4 gets
            // resource 1, APPLICATION_BLOCK.
            type->primaryResourceIndex = i % 3;
            world->blockTypes.push_back(type);
        }
        for (int i = 0; i < kItems; ++i) {
            Ref<Item> item(new Item());
            item->name = HashStringBase<32>("item_" + std::to_string(i));
            item->file = "gfx/items/bed";
            world->items.push_back(item);
        }
    }
    ~Palette() {
        // The brushes go before the block types they were built from, and the type list is emptied
        // before the world is released so that it holds no deleted pointers.
        editor.rootBrushes.clear();
        for (BlockType* type : world->blockTypes) delete type;
        world->blockTypes.clear();
        world.Reset();
        LayoutFactoryRegistry::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
    }
    // Counts each root and its direct children, nothing deeper.
    size_t Brushes() const {
        size_t count = 0;
        for (const Ref<Brush>& root : editor.rootBrushes) count += 1 + root->children.size();
        return count;
    }

    ShippedEngine shipped;
    Ref<World> world;
    WorldEditor editor;
};

void BM_BrushPaletteBuild(benchmark::State& state) {
    Palette palette;
    for (auto _ : state) {
        palette.editor.BuildPalette(*palette.world);
        benchmark::DoNotOptimize(palette.editor.rootBrushes.data());
    }
    const Brush& items = *palette.editor.rootBrushes.back();
    // 604 brushes are expected: 300 blocks, 300 items and four group roots. Checked after the last
    // build, the sum also fails if repeated builds add to the palette instead of replacing it. The
    // picture of one item stands for the rest.
    if (palette.Brushes() != kBlocks + kItems + 4 || !items.children[0]->GetSprite()->GetImage())
        state.SkipWithError("the palette's pictures did not load (is main.pak beside the program?)");
    state.counters["types"] = kBlocks + kItems;
    state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_BrushPaletteBuild)->Unit(benchmark::kMillisecond);

void BM_BrushPaletteFrame(benchmark::State& state) {
    Palette palette;
    palette.editor.BuildPalette(*palette.world);
    // The fourth root is the last one, the items' group, whose 300 children make it the largest.
    // It is opened before the loop, so no measured frame starts with it closed.
    Brush& open = *palette.editor.rootBrushes[3];
    open.open = 1;
    for (auto _ : state) {
        palette.editor.UpdatePalette(0.016f);
        for (const Ref<Brush>& root : palette.editor.rootBrushes) root->Draw();
    }
    state.counters["shown"] = static_cast<double>(open.children.size());
    state.counters["budget_ms"] = 0.5;
}
BENCHMARK(BM_BrushPaletteFrame)->Unit(benchmark::kMillisecond);

}  // namespace
