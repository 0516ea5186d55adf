// The cave god's or the god altar's save record (the first byte chooses
// which), under the version its next two bytes choose; what loads is written
// again and must load to the same fields, then the object runs a few frames
// on a small level with the god's deeds (sand, forest, gifts, blows) done
// at its loaded radii.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/CaveGodEntity.h"
#include "objects/DynamicEntity.h"
#include "objects/GodAltarEntity.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

void CheckGod(const Item* type) {
    const Ref<CaveGodEntity> god = fuzzsupport::LoadWriteReload<CaveGodEntity>(
        L"saves/cavegod.sav", [type] { return new CaveGodEntity(type); },
        [](const CaveGodEntity& a, const CaveGodEntity& b) {
            return a.sandRadius == b.sandRadius && a.forestRadius == b.forestRadius && a.angerCount == b.angerCount;
        });
    if (!god) return;
    if (god->arrived || god->ready || god->visible) std::abort();
    for (const char* event : {"hit", "gift", "left", "right", "quake"}) god->OnSpineEvent(event);
    god->arrived = god->ready = 1;
    for (int frame = 0; frame < 5; ++frame) god->Update(0.5f);
}

void CheckAltar(const Item* type) {
    const Ref<GodAltarEntity> altar = fuzzsupport::LoadWriteReload<GodAltarEntity>(
        L"saves/cavegod.sav", [type] { return new GodAltarEntity(type); },
        [](const GodAltarEntity& a, const GodAltarEntity& b) {
            return a.progress == b.progress && a.duration == b.duration && a.stage == b.stage &&
                   a.godRefused == b.godRefused;
        });
    if (!altar) return;
    if (altar->stage < 0 || altar->stage > 5 || !(altar->progress < altar->duration)) std::abort();
    for (int frame = 0; frame < 5; ++frame) altar->Update(0.5f);
    (void)altar->Chance();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = [] {
        fuzzsupport::World();
        auto* level = new World();
        level->InitGrid(24, 16);
        return level;
    }();
    if (size < 3) return 0;
    CurrentWorld = world;
    // Held here: each object takes a count of its type and drops it.
    static const Ref<Item> type = [] {
        Ref<Item> made(new Item());
        for (const char* key : {"hit", "gift", "left", "right"})
            made->params.Get(HashStringBase<32>(std::string(key) + "_event")) = key;
        made->params.Get(HashStringBase<32>("earthquake_event")) = "quake";
        return made;
    }();
    SaveVersion = fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/cavegod.sav", data + 3, size - 3);
    if (data[0] & 1)
        CheckAltar(type.Get());
    else
        CheckGod(type.Get());
    world->dynamicObjects.clear();
    return 0;
}
