// A compass's save record (found flag and angle from version 76, then the
// lifetime, expired flag and object base) under the version the input's
// second and third bytes choose, or under version 75 when the first byte is
// odd; what loads is written again and must load to the same fields, then
// the compass runs past its search on a small level with an unexplored
// area, its angle staying within a turn.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzLevel.h"
#include "data/Item.h"
#include "framework/core/engFile.h"
#include "objects/MCompas.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace {

bool SameCompass(const MCompas& a, const MCompas& b) {
    return a.targetFound == b.targetFound && a.angle == b.angle &&
           std::memcmp(&a.lifetime, &b.lifetime, sizeof a.lifetime) == 0 && a.expired == b.expired && a.id == b.id &&
           a.cell == b.cell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = [] {
        World* made = fuzzsupport::NewSmallLevel();
        for (int y = 2; y < 5; ++y)
            for (int x = 3; x < 7; ++x) made->SetCellFlags(x, y, CELL_GEN_MARK | CELL_UNREVEALED);
        return made;
    }();
    static const Ref<Item> type(new Item());
    if (size < 3) return 0;
    CurrentWorld = level;
    level->compassTargets = {{4, 3}, {20, 12}};
    SaveVersion = data[0] & 1 ? MCompas::SAVE_VERSION_ANGLE - 1 : fuzzsupport::ChosenVersion(data + 1);
    fuzzsupport::PutInput(L"saves/compass.sav", data + 3, size - 3);
    const Ref<MCompas> compass = fuzzsupport::LoadWriteReload<MCompas>(
        L"saves/compass.sav", [] { return new MCompas(type.Get()); }, SameCompass);
    if (!compass) return 0;
    if (compass->angle <= -360 || compass->angle >= 360) std::abort();
    compass->searchTime = MCompas::SEARCH_DELAY;
    for (int frame = 0; frame < 8; ++frame) {
        compass->Update(0.5f);
        if (compass->angle <= -360 || compass->angle >= 360) std::abort();
    }
    return 0;
}
