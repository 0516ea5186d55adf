// A beholder's record read through the creature load, over the small level
// of BeholderLevel.h. The first byte picks the save version from the gates
// of the creature record behind the beholder's own fields. What loads under
// the current version is written, loaded into a fresh beholder and written
// again: the two writes must agree. The loaded beholder then runs a few
// frames (sleeping, hovering, drifting or heading for the warehouse) and
// may reach no position or velocity that is not a number.
#include <cstdint>
#include <string>

#include "BeholderLevel.h"
#include "CreatureRecords.h"
#include "dwarves/AIManager.h"
#include "monsters/Beholder.h"
#include "monsters/MonstersManager.h"
#include "session/GameSaveHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewBeholderLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = fuzzsupport::kBeholderVersions[data[0] % fuzzsupport::kBeholderVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    MonstersManager* manager = fuzzsupport::ReloadedRecord<Beholder>(
        bytes, [] { return fuzzsupport::FreshRegistry(*level, fuzzsupport::LayBeholderGround); }, "beholder");
    SaveVersion = SAVE_FORMAT_VERSION;
    if (manager) fuzzsupport::RunFinite(*manager);
    return 0;
}
