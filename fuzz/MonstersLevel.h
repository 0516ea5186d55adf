// The small level the creature-section target and its seeds share: the
// three skeleton types, a zombie and a ghost kind with their spawn elements,
// stone ground with two graves on it, made current over the quiet engine.
// Never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzLevel.h"
#include "data/XmlLoader.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace fuzzsupport {

inline const char* const kMonsterKinds =
    "<creatures>"
    "<creature name='skeleton'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='50'/><attack value='5'/><radius value='8'/>"
    "<distance value='1-2'/><tour_distance value='2-4'/></params></creature>"
    "<creature name='skeleton_builder'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='50'/><builder value='3'/><max_hole value='4'/></params></creature>"
    "<creature name='skeleton_shielder'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='120'/><walk_speed value='40'/></params></creature>"
    "<creature name='ghoul'><params><ai value='zombie'/><healt value='30'/><height value='40'/></params></creature>"
    "<creature name='wisp'><params><ai value='ghost'/><healt value='10'/><height value='20'/></params></creature>"
    "<creature name='spider'><params><ai value='spider'/><healt value='30'/><height value='30'/>"
    "<healt_restore value='5%'/><web_max value='6'/></params></creature>"
    "<creature name='worm'><params><ai value='worm'/><healt value='90'/><height value='30'/><width value='60'/>"
    "<distance value='4-8'/><dirtChance value='30%'/></params></creature>"
    "<spawn name='skeleton'><params><spawn_time value='5'/><reborn_max value='4'/>"
    "<shielder_chance value='20%'/><builder_chance value='30%'/></params></spawn>"
    "<spawn name='zombie'><params><spawn_time value='8'/></params></spawn>"
    "</creatures>";

// The skeleton types, in the order a record's type byte names them.
inline const char* const kSkeletonTypes[] = {"skeleton", "skeleton_builder", "skeleton_shielder"};

// The save versions the target reads under, the first byte's upper seven
// bits picking one: those on both sides of each gate of the section's and
// the skeleton record's readers, then the current one.
inline const int32_t kMonsterVersions[] = {78,  79,  94,  95,  96,  97,  130, 131, 134, 135, 140,
                                           141, 148, 149, 151, 152, 162, 163, 164, 165, 166, 167,
                                           174, 175, 188, 189, 198, 199, 251, 252, 255, 256, SAVE_FORMAT_VERSION};
constexpr size_t kMonsterVersionCount = sizeof(kMonsterVersions) / sizeof(kMonsterVersions[0]);

// Stone from row 8 down with a three-cell hole, a grave on each side; the
// air above. Laid again before each input: a run may build or dig.
inline void LayMonstersGround(::World& level) {
    LayCreatureGround(
        level, [](int x, int y) { return y >= 8 && !(y == 8 && x >= 10 && x < 13); },
        [](::World& at) {
            const int grave = at.FindBlockTypeIndex(HashStringBase<32>("grave"));
            at.CellAt(3, 7)->fg = static_cast<int16_t>(grave);
            at.CellAt(19, 7)->fg = static_cast<int16_t>(grave);
        });
}

inline ::World* NewMonstersLevel() {
    ::World* level =
        NewCreatureLevel(kMonsterKinds,
                         "<blocks><block name='stone' file='gfx/stone'/>"
                         "<block name='grave' file='gfx/grave' stayon='true' properties='grave'/>"
                         "<block name='bone_bridge' file='gfx/bones' through='true' stayon='true'/></blocks>");
    LayMonstersGround(*level);
    return level;
}

}  // namespace fuzzsupport
