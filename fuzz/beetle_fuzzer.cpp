// A beetle's record read through the creature load, or the beetle spawner's
// block of the creature section (the nest list), over a small level with a
// beetle kind and a dwarf. The first byte picks which (its lowest bit) and
// the save version (the rest) from the versions around the block's gates.
// What loads under the current version is written, loaded into a fresh
// registry and written again: the two writes must agree. The registry then
// runs a few frames with the nests looked after, and no creature may reach a
// position or velocity that is not a number.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BeetleLevel.h"
#include "CreatureRecords.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/Beetle.h"
#include "monsters/MonstersManager.h"

namespace {

MonstersManager* FreshBeetleRegistry(::World& level) {
    return fuzzsupport::FreshRegistry(level, [](::World& at) {
        Beetle::ResetSpawner();
        fuzzsupport::LayBeetleGround(at);
    });
}

std::string SavedSpawner() {
    engMemoryFile out;
    Beetle::SaveSpawner(out);
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewBeetleLevel();
    AIManager::Instance();
    fuzzsupport::PlaceBeetleDwarf(*level);
    if (size < 1) return 0;
    const bool spawnerBlock = (data[0] & 1) != 0;
    SaveVersion = fuzzsupport::kBeetleVersions[(data[0] >> 1) % fuzzsupport::kBeetleVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    MonstersManager* manager = nullptr;
    if (!spawnerBlock) {
        manager = fuzzsupport::ReloadedRecord<Beetle>(
            bytes, [] { return FreshBeetleRegistry(*level); }, "beetle");
    } else {
        manager = FreshBeetleRegistry(*level);
        engMemoryFile in(bytes);
        if (!Beetle::LoadSpawner(in) || SaveVersion != SAVE_FORMAT_VERSION) {
            manager = nullptr;
        } else {
            const std::string first = SavedSpawner();
            manager = FreshBeetleRegistry(*level);
            engMemoryFile back(first);
            if (!Beetle::LoadSpawner(back)) std::abort();
            if (SavedSpawner() != first) std::abort();
        }
    }
    SaveVersion = SAVE_FORMAT_VERSION;
    if (!manager) return 0;
    for (int look = 0; look < 3; ++look) {
        Beetle::UpdateNests();
        fuzzsupport::RunFinite(*manager);
    }
    return 0;
}
