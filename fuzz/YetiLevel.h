// The level the yeti target and its seeds share: the monsters' small level
// with a yeti kind and two resources a carried load may name. Never
// destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "MonstersLevel.h"
#include "session/GameSaveHeader.h"

namespace fuzzsupport {

inline const char* const kYetiKinds =
    "<creatures>"
    "<creature name='yeti'><params><ai value='yeti_new'/><height value='56'/><width value='28'/>"
    "<healt value='90'/><walk_speed value='40'/><climbs_speed value='40'/><attack value='10'/>"
    "<skins value='white,grey'/><free_skin value='wild'/><pet_skin value='pet'/></params></creature>"
    "</creatures>";

// The save versions the target reads the creature record under: around the
// gates of the creature record the yeti's is, then the current one.
inline const int32_t kYetiVersions[] = {154, 155, 191, 192, SAVE_FORMAT_VERSION};
constexpr size_t kYetiVersionCount = sizeof(kYetiVersions) / sizeof(kYetiVersions[0]);

inline ::World* NewYetiLevel() {
    ::World* level = NewMonstersLevel();
    QuietWorld& quiet = World();
    quiet.world.engine.PutFile(L"data/creatures.xml", kYetiKinds);
    quiet.world.engine.PutFile(L"data/rodad_resources.xml",
                               "<resources><resource name='wood'/><resource name='stone'/></resources>");
    quiet.world.engine.PutFile(L"data/resource_bind.xml", "<binds></binds>");
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    level->LoadResourceBinds("data/rodad_resources.xml");
    return level;
}

}  // namespace fuzzsupport
