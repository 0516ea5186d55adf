// The records of the creatures of the dark over a small cave level: the
// first byte picks what is read (a black fluffy's record, a ghost's record,
// the fluffy spawner's block or the ghost spawner's block) and, for the
// creature records, the save version from the gates the creature record
// knows. What loads under the current version is written, loaded again and
// written again: the two writes must agree. The registry, with its spawners
// at night, then runs a few frames in which no position or velocity may
// stop being a number.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CreatureRecords.h"
#include "FuzzLevel.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/BlackFluffy.h"
#include "monsters/Ghost.h"
#include "monsters/MonstersManager.h"
#include "session/GameSaveHeader.h"

namespace {

const char* const kDarkKinds =
    "<creatures>"
    "<creature name='black_fluffy'><params><ai value='black_fluffy'/><height value='28'/><width value='24'/>"
    "<healt value='40'/><walk_speed value='50'/><climbs_speed value='40'/><radius value='6'/>"
    "<attack_healt value='40%'/><healt_restore value='5%'/></params></creature>"
    "<creature name='ghost'><params><ai value='ghost'/><height value='40'/><width value='28'/><healt value='30'/>"
    "<fast_speed value='90'/><slow_speed value='45'/><tour_distance value='2-4'/></params></creature>"
    "<spawn name='black_fluffy'><params><spawn_time value='1'/><spawn_radius value='3'/><max_count value='3'/>"
    "<spawn_radius1 value='2'/></params></spawn>"
    "<spawn name='ghost'><params><spawn_time value='0-2'/></params></spawn>"
    "</creatures>";

const int32_t kDarkVersions[] = {78, 79, 88, 188, 189, SAVE_FORMAT_VERSION};
constexpr size_t kDarkVersionCount = sizeof(kDarkVersions) / sizeof(kDarkVersions[0]);

// Stone below row 8 and around a back-walled cave from row 3 to row 7.
void LayDarkGround(::World& level) {
    fuzzsupport::LayCreatureGround(
        level, [](int x, int y) { return y >= 8 || (y >= 2 && (x == 0 || x == 23 || y == 2)); },
        [](::World& at) {
            const int back = at.FindBlockTypeIndex(HashStringBase<32>("back"));
            for (int y = 3; y < 8; ++y)
                for (int x = 1; x < 23; ++x) at.CellAt(x, y)->bg = static_cast<int16_t>(back);
        });
}

MonstersManager* FreshDarkRegistry(::World& level) {
    BlackFluffy::ResetSpawner();
    Ghost::ResetSpawner();
    return fuzzsupport::FreshRegistry(level, [](::World& at) { LayDarkGround(at); });
}

// A spawner block loaded; what loads is written, loaded and written again.
template <class Kind>
bool ReloadedBlock(const std::string& bytes) {
    engMemoryFile in(bytes);
    if (!Kind::LoadSpawner(in)) return false;
    engMemoryFile first;
    Kind::SaveSpawner(first);
    Kind::ResetSpawner();
    engMemoryFile back(first.Bytes());
    if (!Kind::LoadSpawner(back)) std::abort();
    engMemoryFile second;
    Kind::SaveSpawner(second);
    if (second.Bytes() != first.Bytes()) std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = [] {
        ::World* made =
            fuzzsupport::NewCreatureLevel(kDarkKinds,
                                          "<blocks><block name='stone' file='gfx/stone'/>"
                                          "<block name='back' file='gfx/back' draw_layer='back'/></blocks>");
        LayDarkGround(*made);
        return made;
    }();
    AIManager::Instance();
    if (size < 1) return 0;
    const int what = data[0] & 3;
    SaveVersion = kDarkVersions[(data[0] >> 2) % kDarkVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    MonstersManager* manager = nullptr;
    const auto fresh = [] { return FreshDarkRegistry(*level); };
    if (what == 0) {
        manager = fuzzsupport::ReloadedRecord<BlackFluffy>(bytes, fresh, "black_fluffy");
    } else if (what == 1) {
        manager = fuzzsupport::ReloadedRecord<Ghost>(bytes, fresh, "ghost");
    } else {
        SaveVersion = SAVE_FORMAT_VERSION;
        manager = fresh();
        const bool loaded = what == 2 ? ReloadedBlock<BlackFluffy>(bytes) : ReloadedBlock<Ghost>(bytes);
        if (!loaded) manager = nullptr;
    }
    SaveVersion = SAVE_FORMAT_VERSION;
    if (!manager) return 0;
    level->dayPhase = 3;
    level->phaseTimer = 5.0f;
    fuzzsupport::RunFinite(*manager);
    return 0;
}
