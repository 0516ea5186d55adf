// The tornado's save record (its own fields, the carried records, then the
// object base), read into a 40 × 30 desert level; what loads is written again
// and must load to the same fields and records, then the tornado runs a few
// frames over the level, binding its links, moving and taking things.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "data/BlockType.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "world/World.h"
#include "world/nature/TornadoEntity.h"
#include "world/water/Water.h"

namespace {

// The lambda runs on the first call only, so each later input gets the same level, with whatever
// earlier runs changed in it.
World& Level() {
    static World* level = [] {
        World* made = new World();
        made->InitGrid(40, 30);
        made->horizonRow = 20;
        made->blockSize = 40;
        CurrentWorld = made;
        // The cells set below store 0 as their fg or bg, which is the index given to this block
        // type.
        auto* block = new BlockType();
        block->index = 0;
        made->blockTypes.push_back(block);
        // Ground from row 20 down, some of it built, with water above.
        for (int y = 20; y < 30; ++y)
            for (int x = 0; x < 40; ++x) made->CellAt(x, y)->fg = 0;
        for (int x = 0; x < 40; x += 3) {
            made->CellAt(x, 19)->bg = 0;
            made->CellAt(x, 19)->water = 0x1f;
            made->CellAt(x + 1, 18)->fg = 0;
            made->CellAt(x + 1, 18)->flags = CELL_BUILT;
        }
        made->ComputeUsedBounds();
        new Water();
        Item* tornado = new Item();
        tornado->bits.Set(PROPERTY_TORNADO);
        // The level's list holds a reference to the type, so it outlives the tornadoes made from
        // it; the entry point takes it back as items[0].
        made->items.push_back(Ref<Item>(tornado));
        return made;
    }();
    return *level;
}

// Compares representations, not values: a NaN read from the input matches its own copy, which ==
// would deny, while 0.0 and -0.0 count as different.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The list sizes are compared before any element, so the loops below can index both sides by the
// first one's size. Order matters: record i must match record i.
bool Same(const TornadoEntity& a, const TornadoEntity& b) {
    if (!SameBits(a.strength, b.strength) || !SameBits(a.speed, b.speed) || !SameBits(a.phase, b.phase) ||
        !SameBits(a.height, b.height) || !SameBits(a.baseRadius, b.baseRadius) || !SameBits(a.lifetime, b.lifetime) ||
        a.debris.size() != b.debris.size() || a.pendingLinks.size() != b.pendingLinks.size())
        return false;
    for (size_t i = 0; i < a.debris.size(); ++i) {
        const TornadoDebris& x = *a.debris[i];
        const TornadoDebris& y = *b.debris[i];
        if (!SameBits(x.height, y.height) || !SameBits(x.alpha, y.alpha) || !SameBits(x.angle, y.angle) ||
            !SameBits(x.spin, y.spin) || !SameBits(x.release, y.release) || !SameBits(x.size, y.size))
            return false;
    }
    // Links are compared as loaded, before any Update has run on either tornado.
    for (size_t i = 0; i < a.pendingLinks.size(); ++i)
        if (a.pendingLinks[i].creature != b.pendingLinks[i].creature ||
            a.pendingLinks[i].object != b.pendingLinks[i].object)
            return false;
    return a.position == b.position;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    World& world = Level();
    fuzzsupport::PutInput(L"saves/tornado.sav", data, size);
    const Item* type = world.items[0].Get();
    Ref<TornadoEntity> tornado(new TornadoEntity(type));
    engFile in(L"saves/tornado.sav", engFile::MODE_MEMORY);
    // Input that does not load is simply rejected; from here on, a failure to write or read back
    // is a finding.
    if (!tornado->Load(in)) return 0;
    {
        // The inner scope destroys the writer before the same path is opened for reading.
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        if (!tornado->Save(out)) std::abort();
    }
    Ref<TornadoEntity> again(new TornadoEntity(type));
    engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
    if (!again->Load(back) || !Same(*tornado, *again)) std::abort();
    // The reloaded tornado is the one that runs, for 5 × 0.25 = 1.25 units of time.
    for (int frame = 0; frame < 5; ++frame) {
        // Zeroed before each step, so no frame starts with time left over from the last.
        again->captureTimer = 0.0f;
        again->Update(0.25f);
    }
    // The level is shared between inputs, so objects left in this list would carry over into the
    // next run.
    world.dynamicObjects.clear();
    return 0;
}
