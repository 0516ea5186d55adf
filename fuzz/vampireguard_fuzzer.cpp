// A vampire guard's record through the creature load, and the creature
// section holding guards (whose load hands the portal recipes to guards
// that carry none). The first byte chooses: its low bit the reader (0 the
// section through the registry, 1 one guard's record, the next byte naming
// its type), the rest the save version around the record's gate. What loads
// under the current version is written, loaded again and written again: the
// two writes must agree. The loaded guards then run a few frames and die,
// handing out what they carry; no position or velocity may stop being a
// number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VampireGuardLevel.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonSpawner.h"
#include "monsters/VampireGuard.h"
#include "monsters/ZombieSpawner.h"
#include "session/GameSaveHeader.h"

namespace {

MonstersManager* FreshRegistry(::World& level) {
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    EnemyManager::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = &level;
    fuzzsupport::LayMonstersGround(level);
    for (Recipe& recipe : level.recipes) recipe.enabled = false;
    SeedRandom(7);
    return new MonstersManager();
}

bool IsFiniteVec(const vec2<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void CheckFinite(const Creature& creature) {
    if (!IsFiniteVec(creature.position) || !IsFiniteVec(creature.velocity)) std::abort();
}

std::string SavedSection(const MonstersManager& manager) {
    engMemoryFile out;
    manager.Save(out);
    return out.Bytes();
}

void RunAndKill(MonstersManager& manager) {
    for (int frame = 0; frame < 6; ++frame) {
        manager.Update(0.1f);
        for (const Ref<Creature>& creature : manager.creatures) CheckFinite(*creature);
    }
    for (const Ref<Creature>& creature : manager.creatures)
        if (auto* guard = dynamic_cast<VampireGuard*>(creature.Get())) guard->Die();
}

void Section(::World& level, const std::string& bytes) {
    MonstersManager* manager = FreshRegistry(level);
    engMemoryFile in(bytes);
    if (!manager->Load(in)) return;
    for (const Ref<Creature>& creature : manager->creatures) CheckFinite(*creature);
    if (SaveVersion != SAVE_FORMAT_VERSION) return;
    const std::string first = SavedSection(*manager);
    manager = FreshRegistry(level);
    engMemoryFile back(first);
    if (!manager->Load(back)) std::abort();
    if (SavedSection(*manager) != first) std::abort();
    RunAndKill(*manager);
}

VampireGuard* NewGuard(MonstersManager& manager, const char* type) {
    const vec2<int> cell(6, 7);
    auto* guard = dynamic_cast<VampireGuard*>(manager.CreateCreature(HashStringBase<32>(type), &cell, 0));
    if (!guard) std::abort();
    return guard;
}

std::string SavedRecord(VampireGuard& guard) {
    engMemoryFile out;
    guard.Save(out);
    return out.Bytes();
}

void Record(::World& level, const char* type, const std::string& bytes) {
    MonstersManager* manager = FreshRegistry(level);
    VampireGuard* guard = NewGuard(*manager, type);
    engMemoryFile in(bytes);
    if (!guard->Load(in)) return;
    if (!IsFiniteVec(guard->position) || !IsFiniteVec(guard->velocity)) return;
    if (SaveVersion != SAVE_FORMAT_VERSION) return;
    const std::string first = SavedRecord(*guard);
    manager = FreshRegistry(level);
    VampireGuard* again = NewGuard(*manager, type);
    engMemoryFile back(first);
    if (!again->Load(back)) std::abort();
    if (SavedRecord(*again) != first) std::abort();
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
