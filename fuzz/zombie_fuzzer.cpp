// A zombie's record read through the creature load, over the small level of
// the creature-section target. The first byte picks the save version from
// the table of the gates the record and the creature record behind it know
// (the colours from 88, the digging state before 189). What loads under the
// current version is written, loaded into a fresh zombie and written again:
// the two writes must agree. The loaded zombie then runs a few frames and
// may reach no position or velocity that is not a number.
#include <cstdint>
#include <string>

#include "CreatureRecords.h"
#include "MonstersLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/Zombie.h"
#include "session/GameSaveHeader.h"

namespace {

const int32_t kZombieVersions[] = {78, 79, 87, 88, 89, 130, 131, 151, 152, 188, 189, 251, 252, SAVE_FORMAT_VERSION};
constexpr size_t kZombieVersionCount = sizeof(kZombieVersions) / sizeof(kZombieVersions[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewMonstersLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = kZombieVersions[data[0] % kZombieVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The level's zombie kind is "ghoul".
    MonstersManager* manager = fuzzsupport::ReloadedRecord<Zombie>(
        bytes, [] { return fuzzsupport::FreshMonstersRegistry(*level); }, "ghoul");
    SaveVersion = SAVE_FORMAT_VERSION;
    if (manager) fuzzsupport::RunFinite(*manager);
    return 0;
}
