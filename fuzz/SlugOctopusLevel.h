// The small level of the slug and octopus target and its seeds: a slug and
// an octopus kind with their spawn elements, stone from row 8 down with a
// closed pocket in it, made current over the quiet engine. Never destroyed.
#pragma once

#include "CreatureRecords.h"
#include "FuzzLevel.h"

namespace fuzzsupport {

inline const char* const kSlugOctopusKinds =
    "<creatures>"
    "<creature name='slug'><params><ai value='slug'/><height value='14'/><width value='26'/>"
    "<healt value='20'/><climbs_speed value='20'/><tour_time value='5-10'/></params></creature>"
    "<creature name='octopus'><params><ai value='octopus'/><height value='40'/><width value='40'/>"
    "<healt value='60'/><walk_speed value='60'/><radius value='6'/><attack value='6'/></params></creature>"
    "<spawn name='slug'><params><spawn_time value='3'/><spawn_radius value='3'/><volume_kill value='9'/>"
    "<volume_kill_time value='1-2'/></params></spawn>"
    "<spawn name='octopus'><params><width_for_one value='8'/></params></spawn>"
    "</creatures>";

inline void LaySlugOctopusGround(::World& level) {
    LayCreatureGround(level, [](int x, int y) { return y >= 8 && !(y == 9 && x >= 4 && x < 6); });
}

inline ::World* NewSlugOctopusLevel() {
    ::World* level = NewCreatureLevel(kSlugOctopusKinds, "<blocks><block name='stone' file='gfx/stone'/></blocks>");
    LaySlugOctopusGround(*level);
    return level;
}

inline MonstersManager* FreshSlugOctopusRegistry(::World& level) {
    return FreshRegistry(level, [](::World& at) { LaySlugOctopusGround(at); });
}

}  // namespace fuzzsupport
