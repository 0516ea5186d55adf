// A mite's or a scorpion's record read through the creature load, over the
// small level of the mite target. The first byte picks the kind (its low
// bit: the mite, with its marker, or the scorpion) and the save version from
// the table of the gates of the creature record behind the home cell. What
// loads under the current version is written, loaded into a fresh creature
// of the kind and written again: the two writes must agree. The loaded
// creature then runs a few frames, walking home to the cell of its record,
// and may reach no position or velocity that is not a number.
#include <cstdint>
#include <string>

#include "CreatureRecords.h"
#include "MiteLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/Mite.h"
#include "monsters/MonstersManager.h"
#include "monsters/Scorpion.h"
#include "session/GameSaveHeader.h"

namespace {

MonstersManager* FreshMiteRegistry(::World& level) {
    return fuzzsupport::FreshRegistry(level, [](::World& at) { fuzzsupport::LayMiteGround(at); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewMiteLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    const bool mite = (data[0] & 1) == 0;
    SaveVersion = fuzzsupport::kMiteVersions[(data[0] >> 1) % fuzzsupport::kMiteVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto fresh = [] { return FreshMiteRegistry(*level); };
    MonstersManager* manager = mite ? fuzzsupport::ReloadedRecord<Mite>(bytes, fresh, "mite")
                                    : fuzzsupport::ReloadedRecord<Scorpion>(bytes, fresh, "scorpion");
    SaveVersion = SAVE_FORMAT_VERSION;
    if (!manager) return 0;
    for (const Ref<Creature>& creature : manager->creatures) creature->Expire();
    fuzzsupport::RunFinite(*manager);
    return 0;
}
