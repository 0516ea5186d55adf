// The level the vampire guard target and its seeds share: the monsters'
// small level with a guard, a dead lord and the zombie and skeleton they
// raise, and three portal-block recipes for the guards to carry. Never
// destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MonstersLevel.h"
#include "session/GameSaveHeader.h"

namespace fuzzsupport {

inline const char* const kGuardKinds =
    "<creatures>"
    "<creature name='vampire_guard'><params><ai value='vampire_guard'/><height value='28'/><width value='20'/>"
    "<healt value='200'/><walk_speed value='40'/><attack value='8'/><radius value='6'/></params></creature>"
    "<creature name='vampire_lord'><params><ai value='vampire_guard'/><height value='28'/><width value='20'/>"
    "<healt value='300'/><radius value='6'/><dead_lord value='true'/></params></creature>"
    "<creature name='zombie'><params><ai value='zombie'/><healt value='30'/><height value='28'/></params></creature>"
    "<creature name='skeleton'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='100'/><walk_speed value='50'/></params></creature>"
    "</creatures>";

// The guard types, in the order a record's type byte names them.
inline const char* const kGuardTypes[] = {"vampire_guard", "vampire_lord"};

// The save versions the target reads under: around the record's gate, then
// the current one.
inline const int32_t kGuardVersions[] = {166, 167, 168, 169, SAVE_FORMAT_VERSION};
constexpr size_t kGuardVersionCount = sizeof(kGuardVersions) / sizeof(kGuardVersions[0]);

inline ::World* NewVampireGuardLevel() {
    ::World* level = NewMonstersLevel();
    QuietWorld& quiet = World();
    quiet.world.engine.PutFile(L"data/creatures.xml", kGuardKinds);
    quiet.world.engine.PutFile(L"data/rodad_resources.xml",
                               "<resources><resource name='crystal'/><resource name='recipe'/></resources>");
    quiet.world.engine.PutFile(L"data/resource_bind.xml", "<binds></binds>");
    quiet.world.engine.PutFile(L"data/recipes.xml",
                               "<recipes><recipe name='gate1' produce='crystal' search_group='portal_block'/>"
                               "<recipe name='gate2' produce='crystal' search_group='portal_block'/>"
                               "<recipe name='gate3' produce='crystal' search_group='portal_block'/></recipes>");
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    level->LoadResourceBinds("data/rodad_resources.xml");
    level->LoadRecipes("data/recipes.xml");
    return level;
}

}  // namespace fuzzsupport
