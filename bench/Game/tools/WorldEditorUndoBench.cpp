// The level editor's undo history: 10,000 steps recorded by painting and
// erasing over a 100 × 100 level with 50 objects standing in it, then all
// undone (budget 5 ms), with the bytes the history held printed beside.
#include <benchmark/benchmark.h>

#include <string>

#include "ShippedEngine.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayoutFactory.h"
#include "objects/ItemEntity.h"
#include "tools/Brush.h"
#include "tools/WorldEditor.h"
#include "world/World.h"

namespace {

constexpr int kSide = 100;
constexpr int kSteps = 10000;
constexpr int kObjects = 50;

struct UndoSession {
    UndoSession() {
        shipped.StartScreen();
        world = new World();
        CurrentWorld = world.Get();
        for (const char* name : {"stone", "dirt"}) {
            BlockType* type = new BlockType();
            // The index equals the position in the list, stone 0 and dirt 1, so the size must be
            // read before push_back.
            type->index = static_cast<int32_t>(world->blockTypes.size());
            type->name = HashStringBase<32>(name);
            world->blockTypes.push_back(type);
        }
        world->InitGrid(kSide, kSide);
        item = new Item();
        item->name = HashStringBase<32>("crate");
        for (int i = 0; i < kObjects; ++i) {
            Ref<ItemEntity> object(new ItemEntity(item.Get()));
            // The objects stand on the even columns 0 to 98 of row 7, the row that Record erases
            // along.
            object->SetCell(i * 2, 7);
            world->objects.push_back(object);
        }
        stone = Ref<Brush>(new Brush(BrushTarget{world->blockTypes[0], nullptr, BRUSH_BLOCK}, "", "stone"));
        editor.editWorld = world;
    }
    ~UndoSession() {
        // The history, the brushes and the editor's world reference are let go before the block
        // types are deleted, as the stone brush was made with a pointer to one of them.
        // CurrentWorld is a plain pointer and is cleared before the world's last reference here
        // goes.
        editor.undoHistory.clear();
        editor.currentBrush.Reset();
        editor.editWorld.Reset();
        stone.Reset();
        world->objects.clear();
        for (BlockType* type : world->blockTypes) delete type;
        world->blockTypes.clear();
        if (CurrentWorld == world.Get()) CurrentWorld = nullptr;
        world.Reset();
        LayoutFactoryRegistry::ClearInstance();
        FontRegistry::ClearInstance();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
    }

    // Every third step erases (taking an object off the objects' row), the
    // others paint stone; the row of objects is swept again and again.
    void Record() {
        for (int i = 0; i < kSteps; ++i) {
            // Step 4 paints (28, 0) and step 6 erases at (42, 7). Seven shares no factor with 100,
            // so a hundred steps in a row touch a hundred different columns, while the painted row
            // moves down by one after each hundred steps.
            editor.cursorX = (i * 7) % kSide;
            editor.cursorY = i % 3 == 0 ? 7 : (i / kSide) % kSide;
            editor.currentBrush = i % 3 == 0 ? Ref<Brush>() : stone;
            editor.ApplyBrush();
        }
    }

    ShippedEngine shipped;
    Ref<World> world;
    Ref<Item> item;
    Ref<Brush> stone;
    WorldEditor editor;
};

void BM_WorldEditorUndo(benchmark::State& state) {
    UndoSession session;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        session.Record();
        // Read before the undos empty the history; it counts the records themselves, not spare
        // capacity.
        bytes = session.editor.undoHistory.size() * sizeof(UndoRecord);
        state.ResumeTiming();
        // One undo for each recorded step, which brings the level back for the next iteration's
        // recording; the recording itself is kept out of the time.
        for (int i = 0; i < kSteps; ++i) session.editor.Undo();
        benchmark::DoNotOptimize(session.world->cells.data());
    }
    // Both must hold: no step left over, and the object count back at 50.
    if (!session.editor.undoHistory.empty() || session.world->objects.size() != kObjects)
        state.SkipWithError("the history did not undo back to the start");
    state.counters["steps"] = kSteps;
    state.counters["history_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_step"] = static_cast<double>(sizeof(UndoRecord));
    state.counters["budget_ms"] = 5.0;
}
BENCHMARK(BM_WorldEditorUndo)->Unit(benchmark::kMillisecond);

}  // namespace
