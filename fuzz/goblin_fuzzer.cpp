// A goblin's record, read by a goblin the registry made on a small level.
// The first byte picks the save version from the versions around the
// record's gates. What loads under the current version is written, loaded
// into a fresh goblin and written again: the two writes must agree. The
// goblin then runs a few frames, and its position and velocity must stay
// numbers.
#include <cstdint>
#include <string>

#include "CreatureRecords.h"
#include "GoblinLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/Goblin.h"
#include "monsters/MonstersManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewGoblinLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = fuzzsupport::kGoblinVersions[data[0] % fuzzsupport::kGoblinVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (MonstersManager* manager = fuzzsupport::ReloadedRecord<Goblin>(
            bytes, [] { return fuzzsupport::FreshGoblinRegistry(*level); }, "goblin"))
        fuzzsupport::RunFinite(*manager);
    SaveVersion = SAVE_FORMAT_VERSION;
    return 0;
}
