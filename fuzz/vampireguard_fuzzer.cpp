// A vampire guard's record through the creature load, and the creature
// section holding guards (whose load hands the portal recipes to guards
// that carry none). The first byte chooses: its low bit the reader (0 the
// section through the registry, 1 one guard's record, the next byte naming
// its type), the rest the save version around the record's gate. What loads
// under the current version is written, loaded again and written again: the
// two writes must agree. The loaded guards then run a few frames and die,
// handing out what they carry; no position or velocity may stop being a
// number.
#include <cstdint>
#include <string>

#include "CreatureRecords.h"
#include "VampireGuardLevel.h"
#include "dwarves/AIManager.h"
#include "monsters/MonstersManager.h"
#include "monsters/VampireGuard.h"
#include "session/GameSaveHeader.h"

namespace {

// The guards hand the portal recipes only to a level that has none enabled.
MonstersManager* Fresh(::World& level) {
    MonstersManager* manager = fuzzsupport::FreshMonstersRegistry(level);
    for (Recipe& recipe : level.recipes) recipe.enabled = false;
    return manager;
}

void RunAndKill(MonstersManager& manager) {
    fuzzsupport::RunFinite(manager);
    for (const Ref<Creature>& creature : manager.creatures)
        if (auto* guard = dynamic_cast<VampireGuard*>(creature.Get())) guard->Die();
}

void Section(::World& level, const std::string& bytes) {
    if (MonstersManager* manager = fuzzsupport::ReloadedSection(bytes, [&] { return Fresh(level); }))
        RunAndKill(*manager);
}

void Record(::World& level, const char* type, const std::string& bytes) {
    if (MonstersManager* manager = fuzzsupport::ReloadedRecord<VampireGuard>(
            bytes, [&] { return Fresh(level); }, type))
        RunAndKill(*manager);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewVampireGuardLevel();
    AIManager::Instance();
    if (size < 2) return 0;
    SaveVersion = fuzzsupport::kGuardVersions[(data[0] >> 1) % fuzzsupport::kGuardVersionCount];
    if (data[0] & 1)
        Record(*level, fuzzsupport::kGuardTypes[data[1] % 2],
               std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    else
        Section(*level, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    SaveVersion = SAVE_FORMAT_VERSION;
    return 0;
}
