// A tesla tower's save record under the version the input's first three
// bytes choose: a first byte below 128 picks an old version from 60 to 75
// (the two old ints, the one old int, the int with the object base, or the
// building's record), any other the version the next two bytes choose as for
// every record. What loads is written again and must load to the same
// health, level and cell; then the tower runs a few frames among targets on
// a small level, shooting and losing levels.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "EnemyStub.h"
#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/TeslaTowerEntity.h"
#include "world/World.h"

namespace {

bool SameTower(const TeslaTowerEntity& a, const TeslaTowerEntity& b) {
    return std::memcmp(&a.health, &b.health, sizeof a.health) == 0 &&
           std::memcmp(&a.maxHealth, &b.maxHealth, sizeof a.maxHealth) == 0 && a.level == b.level &&
           a.radius == b.radius && a.id == b.id && a.cell == b.cell;
}

class FuzzTeslaPrey : public EnemyStub {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    static const Ref<Item> type(new Item());
    if (size < 3) return 0;
    CurrentWorld = level;
    SaveVersion = fuzzsupport::OldOrChosenVersion(data, 16);
    fuzzsupport::PutInput(L"saves/tesla.sav", data + 3, size - 3);
    const Ref<TeslaTowerEntity> tower = fuzzsupport::LoadWriteReload<TeslaTowerEntity>(
        L"saves/tesla.sav", [] { return new TeslaTowerEntity(type.Get()); }, SameTower);
    if (!tower) return 0;
    if (!std::isfinite(tower->health) || tower->maxHealth != 50.0f || tower->level != 1) std::abort();

    Ref<FuzzTeslaPrey> near(new FuzzTeslaPrey());
    near->cell = vec2<int>(tower->cell.x + 1, tower->cell.y);
    near->position = level->CellCenter(near->cell);
    level->scroll = vec2<float>(-100000.0f, 0.0f);
    tower->level = 1 + data[1] % 5;
    for (int frame = 0; frame < 6; ++frame) {
        tower->Update(0.5f);
        if (frame == 3) tower->OnDamage(nullptr, tower->health + 1.0f, 0);
    }
    if (tower->level < 1) std::abort();
    tower->target.Reset();
    level->objects.clear();
    return 0;
}
