// The small level the goblin targets and their seeds share: the goblin and
// its shaman with the raid's spawn element, a camp item, two resources and
// stone ground, made current over the quiet engine. Never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzLevel.h"
#include "data/ResourceType.h"
#include "data/XmlLoader.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace fuzzsupport {

inline const char* const kGoblinKinds =
    "<creatures>"
    "<creature name='goblin'><params><ai value='goblin'/><height value='40'/><width value='20'/>"
    "<healt value='40'/><walk_speed value='60'/><attack value='5'/><radius value='6'/><wait_time value='10'/>"
    "<attack_healt value='50%'/><camp_fight_radius value='5'/><tour_distance value='2-3'/></params></creature>"
    "<creature name='goblin_shaman'><params><ai value='goblin_shaman'/><height value='40'/>"
    "<healt value='30'/></params></creature>"
    "<spawn name='goblin'><params><level value='0'/><spawn_count value='50%'/><distance value='6'/>"
    "<success_raid_time value='1'/><killed_raid_time value='1'/><raid_time value='1-2'/></params></spawn>"
    "</creatures>";

// The save versions the goblin targets read under: both sides of the
// record's name and colour gate, of the colour form's gates and of the
// stash's hash gate, then the current one.
inline const int32_t kGoblinVersions[] = {90, 91, 145, 146, 197, 198, 229, 230, 259, 260, SAVE_FORMAT_VERSION};
constexpr size_t kGoblinVersionCount = sizeof(kGoblinVersions) / sizeof(kGoblinVersions[0]);

// Stone from row 8 down, the air above. Laid again before each input: a
// goblin may build its ladders.
inline void LayGoblinGround(::World& level) {
    LayCreatureGround(level, [](int, int y) { return y >= 8; });
}

inline ::World* NewGoblinLevel() {
    ::World* level =
        NewCreatureLevel(kGoblinKinds,
                         "<blocks><block name='stone' file='gfx/stone'/>"
                         "<block name='goblin_ladder' file='gfx/ladder' through='true' properties='ladder'/>"
                         "</blocks>");
    level->trackedCell = vec2<int>(3, 7);
    for (const char* name : {"wood", "stone_block"}) {
        ResourceType type;
        type.index = static_cast<int32_t>(level->resources.size());
        type.name = HashStringBase<32>(name);
        type.stock = 4;
        level->resources.push_back(type);
    }
    LayGoblinGround(*level);
    return level;
}

}  // namespace fuzzsupport
