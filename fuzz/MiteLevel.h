// The small level the mite target and its seeds share: the mite and the
// scorpion with their spawn elements, stone ground with a tree of four rows
// and a sand block on the surface, made current over the quiet engine.
// Never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzLevel.h"
#include "data/BlockType.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"

namespace fuzzsupport {

inline const char* const kMiteKinds =
    "<creatures>"
    "<creature name='mite'><params><ai value='mite'/><height value='16'/><width value='20'/>"
    "<healt value='15'/><walk_speed value='65'/><attack value='3'/><radius value='5'/></params></creature>"
    "<creature name='scorpion'><params><ai value='scorpion'/><height value='20'/><width value='30'/>"
    "<healt value='40'/><walk_speed value='55'/><attack value='11'/><radius value='6'/></params></creature>"
    "<spawn name='mite'><params><tree_height value='3'/><distance value='3'/></params></spawn>"
    "<spawn name='scorpion'><params><chance value='10%'/></params></spawn>"
    "</creatures>";

// The save versions the mite target reads under: both sides of each gate of
// the creature record behind the species' own fields, then the current one.
inline const int32_t kMiteVersions[] = {144, 145, 188, 189, 191, 192, 256, 257, SAVE_FORMAT_VERSION};
constexpr size_t kMiteVersionCount = sizeof(kMiteVersions) / sizeof(kMiteVersions[0]);

// Stone from row 8 down, a tree of four rows standing on it at column 14 and
// sand on the surface at column 18. Laid again before each input: a run may
// dig or build.
inline void LayMiteGround(::World& level) {
    LayCreatureGround(
        level, [](int, int y) { return y >= 8; },
        [](::World& at) {
            const int tree = at.FindBlockTypeIndex(HashStringBase<32>("tree"));
            const int sand = at.FindBlockTypeIndex(HashStringBase<32>("sand"));
            for (int y = 4; y < 8; ++y) at.CellAt(14, y)->fg = static_cast<int16_t>(tree);
            at.CellAt(18, 7)->fg = static_cast<int16_t>(sand);
        });
}

inline ::World* NewMiteLevel() {
    ::World* level = NewCreatureLevel(kMiteKinds,
                                      "<blocks><block name='stone' file='gfx/stone'/>"
                                      "<block name='tree' file='gfx/tree' through='true' properties='tree'/>"
                                      "<block name='sand' file='gfx/sand' properties='sand'/></blocks>");
    if (BlockType* tree = level->GetBlockType(level->FindBlockTypeIndex(HashStringBase<32>("tree"))))
        tree->containerKind = CONTAINER_COLUMN;
    LayMiteGround(*level);
    return level;
}

}  // namespace fuzzsupport
