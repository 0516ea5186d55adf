// A goblins' camp's save record under the version the input's first three
// bytes choose: a first byte below 128 picks an old version from 60 to 99
// (nothing of the camp, the building's record, or the camp value before
// it), any other the version the next two bytes choose as for every record.
// What loads is written again and must load to the same values, with the
// maximum health the type's; then the camp runs a few frames while the raid's
// stash changes and breaks with a stash that names resources and none.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "monsters/GoblinCommander.h"
#include "objects/DynamicEntity.h"
#include "objects/GoblinsCampEntity.h"
#include "world/World.h"

namespace {

bool SameCamp(const GoblinsCampEntity& a, const GoblinsCampEntity& b) {
    return std::memcmp(&a.health, &b.health, sizeof a.health) == 0 &&
           std::memcmp(&a.maxHealth, &b.maxHealth, sizeof a.maxHealth) == 0 && a.campValue == b.campValue &&
           a.id == b.id && a.cell == b.cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static const Ref<Item> type(new Item());
    if (size < 3) return 0;
    CurrentWorld = level;
    SaveVersion = fuzzsupport::OldOrChosenVersion(data, 40);
    fuzzsupport::PutInput(L"saves/goblinscamp.sav", data + 3, size - 3);
    const Ref<GoblinsCampEntity> camp = fuzzsupport::LoadWriteReload<GoblinsCampEntity>(
        L"saves/goblinscamp.sav", [] { return new GoblinsCampEntity(type.Get()); }, SameCamp);
    if (!camp) return 0;
    if (!std::isfinite(camp->health) || camp->maxHealth != GoblinsCampEntity::DEFAULT_HEALTH) std::abort();

    GoblinCommander* raid = GoblinCommander::Instance();
    raid->stash.clear();
    for (int frame = 0; frame < 4; ++frame) {
        camp->Update(0.5f);
        raid->stash.push_back(static_cast<int32_t>(data[1]) - 2);
    }
    if (camp->lootCount != 3) std::abort();
    camp->OnBreak();
    if (!camp->removed) std::abort();
    raid->stash.clear();
    level->objects.clear();
    level->dynamicObjects.clear();
    return 0;
}
