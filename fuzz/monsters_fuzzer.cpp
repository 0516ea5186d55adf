// The creature section of the game file and a skeleton's record, over a
// small level of stone ground with graves, the three skeleton types, a
// zombie and a ghost kind. The first byte chooses: its low bit the reader
// (0 the whole section through the registry: creature records, every
// spawner block with the animal spawner's, the skeleton spawner's, the
// goblin raid's and the wave block; 1 one skeleton's record, the next byte
// naming its type), the rest
// the save version, from a table of the versions around each gate the two
// readers know. What loads under the current version is written, loaded
// into a fresh registry (or skeleton) and written again: the two writes
// must agree. The loaded creatures then run a few frames, and none may
// reach a position or a velocity that is not a number.
#include <cstdint>
#include <string>

#include "CreatureRecords.h"
#include "MonstersLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/SkeletonCreature.h"
#include "session/GameSaveHeader.h"

namespace {

MonstersManager* Fresh(::World& level) { return fuzzsupport::FreshMonstersRegistry(level); }

void Section(::World& level, const std::string& bytes) {
    if (MonstersManager* manager = fuzzsupport::ReloadedSection(bytes, [&] { return Fresh(level); }))
        fuzzsupport::RunFinite(*manager);
}

void Record(::World& level, const char* type, const std::string& bytes) {
    if (MonstersManager* manager = fuzzsupport::ReloadedRecord<SkeletonCreature>(
            bytes, [&] { return Fresh(level); }, type))
        fuzzsupport::RunFinite(*manager);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewMonstersLevel();
    AIManager::Instance();
    if (size < 2) return 0;
    SaveVersion = fuzzsupport::kMonsterVersions[(data[0] >> 1) % fuzzsupport::kMonsterVersionCount];
    if (data[0] & 1)
        Record(*level, fuzzsupport::kSkeletonTypes[data[1] % 3],
               std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    else
        Section(*level, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    SaveVersion = SAVE_FORMAT_VERSION;
    return 0;
}
