// The small level of the beholder target and its seeds: a beholder kind,
// stone ground with a marked dark room cut in below the horizon (row 7) and
// a warehouse on the surface for a wave goal. Made current over the quiet
// engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzLevel.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/WorldCell.h"

namespace fuzzsupport {

inline const char* const kBeholderKinds =
    "<creatures>"
    "<creature name='beholder'><params><ai value='beholder'/><height value='36'/><width value='32'/>"
    "<healt value='80'/><walk_speed value='30'/><climbs_speed value='30'/><radius value='4'/>"
    "<attack value='14'/></params></creature>"
    "</creatures>";

// The save versions the target reads under, the first byte picking one:
// both sides of the creature record's gates, then the current one.
inline const int32_t kBeholderVersions[] = {78, 79, 130, 131, 151, 152, 188, 189, 251, 252, SAVE_FORMAT_VERSION};
constexpr size_t kBeholderVersionCount = sizeof(kBeholderVersions) / sizeof(kBeholderVersions[0]);

// Stone from row 7 down but for the room (columns 14 to 19, rows 7 to 9),
// whose cells are marked and dark. Laid again before each input.
inline void LayBeholderGround(::World& level) {
    LayCreatureGround(
        level, [](int x, int y) { return y >= 10 || (y >= 7 && !(x >= 14 && x < 20)); },
        [](::World& at) {
            for (int y = 7; y < 10; ++y)
                for (int x = 14; x < 20; ++x) at.CellAt(x, y)->flags |= CELL_GEN_MARK | CELL_UNREVEALED;
        });
}

inline ::World* NewBeholderLevel() {
    ::World* level = NewCreatureLevel(kBeholderKinds, "<blocks><block name='stone' file='gfx/stone'/></blocks>");
    LayBeholderGround(*level);
    static Ref<ItemEntity> store;
    store = new ItemEntity();
    store->cell = vec2<int>(3, 6);
    level->warehouses.push_back(store.Get());
    return level;
}

}  // namespace fuzzsupport
