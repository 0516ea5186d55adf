// The small level of the beetle target and its seeds: a beetle kind with its
// spawn element and a nest object type, stone ground with a cave area, made
// current over the quiet engine. Never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzLevel.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace fuzzsupport {

inline const char* const kBeetleKinds =
    "<creatures>"
    "<creature name='beetle'><params><ai value='beetle'/><height value='24'/><width value='24'/>"
    "<healt value='30'/><walk_speed value='50'/><attack value='4'/><radius value='6'/>"
    "<brood_radius value='8'/></params></creature>"
    "<spawn name='beetle'><params><spawn_time value='1'/><spawn_radius value='4'/></params></spawn>"
    "</creatures>";

// The versions on both sides of the block's gates, then the current one.
inline const int32_t kBeetleVersions[] = {84, 85, 93, 94, 146, 147, SAVE_FORMAT_VERSION};
constexpr size_t kBeetleVersionCount = sizeof(kBeetleVersions) / sizeof(kBeetleVersions[0]);

// Stone from row 8 down, the air above, and one plain cave area over it.
inline void LayBeetleGround(::World& level) {
    LayCreatureGround(level, [](int, int y) { return y >= 8; });
    level.zones.clear();
    ZoneRecord area;
    area.box = BBox(vec2<float>(12.0f, 6.0f), vec2<float>(4.0f, 3.0f));
    level.zones.push_back(area);
}

// One dwarf of the colony on the ground, so that nests have a brood.
inline void PlaceBeetleDwarf(::World& level) {
    AIManager* board = AIManager::Instance();
    if (!board->workers.empty()) return;
    Ref<Worker> dwarf(new Worker(&level, true, "worker"));
    dwarf->cell = dwarf->rawCell = vec2<int>(4, 7);
    dwarf->position = vec2<float>(4.5f * 32.0f, 7.5f * 32.0f);
    board->workers.push_back(dwarf);
}

inline ::World* NewBeetleLevel() {
    ::World* level = NewCreatureLevel(kBeetleKinds, "<blocks><block name='stone' file='gfx/stone'/></blocks>");
    LayBeetleGround(*level);
    return level;
}

}  // namespace fuzzsupport
