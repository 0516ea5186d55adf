// The creature section of the game file and a skeleton's record, over a
// small level of stone ground with graves, the three skeleton types, a
// zombie and a ghost kind. The first byte chooses: its low bit the reader
// (0 the whole section through the registry: creature records, every
// spawner block, the skeleton spawner's, the goblin raid's and the wave
// block; 1 one skeleton's record, the next byte naming its type), the rest
// the save version, from a table of the versions around each gate the two
// readers know. What loads under the current version is written, loaded
// into a fresh registry (or skeleton) and written again: the two writes
// must agree. The loaded creatures then run a few frames, and none may
// reach a position or a velocity that is not a number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MonstersLevel.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonCreature.h"
#include "monsters/SkeletonSpawner.h"
#include "session/GameSaveHeader.h"

namespace {

// A fresh registry with the spawners at their start, the level's ground as
// it was laid (a run may have built bridges or dug).
MonstersManager* FreshRegistry(::World& level) {
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    EnemyManager::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = &level;
    fuzzsupport::LayMonstersGround(level);
    // The same input runs the same frames.
    SeedRandom(7);
    return new MonstersManager();
}

std::string SavedSection(const MonstersManager& manager) {
    engMemoryFile out;
    manager.Save(out);
    return out.Bytes();
}

bool IsFiniteVec(const vec2<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void CheckFinite(const Creature& creature) {
    if (!IsFiniteVec(creature.position) || !IsFiniteVec(creature.velocity)) std::abort();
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
    for (int frame = 0; frame < 6; ++frame) {
        manager->Update(0.1f);
        for (const Ref<Creature>& creature : manager->creatures) CheckFinite(*creature);
    }
}

// A skeleton of the type made by the registry on the ground, as a load
// finds it.
SkeletonCreature* NewSkeleton(MonstersManager& manager, const char* type) {
    const vec2<int> cell(6, 7);
    Creature* made = manager.CreateCreature(HashStringBase<32>(type), &cell, 0);
    if (!made) std::abort();
    return static_cast<SkeletonCreature*>(made);
}

std::string SavedRecord(SkeletonCreature& skeleton) {
    engMemoryFile out;
    skeleton.Save(out);
    return out.Bytes();
}

void Record(::World& level, const char* type, const std::string& bytes) {
    MonstersManager* manager = FreshRegistry(level);
    SkeletonCreature* skeleton = NewSkeleton(*manager, type);
    engMemoryFile in(bytes);
    if (!skeleton->Load(in)) return;
    // The record alone lets a number that is none through: the registry
    // drops such a creature (the section's mode shows it).
    if (!IsFiniteVec(skeleton->position) || !IsFiniteVec(skeleton->velocity)) return;
    if (SaveVersion != SAVE_FORMAT_VERSION) return;
    const std::string first = SavedRecord(*skeleton);
    manager = FreshRegistry(level);
    SkeletonCreature* again = NewSkeleton(*manager, type);
    engMemoryFile back(first);
    if (!again->Load(back)) std::abort();
    if (SavedRecord(*again) != first) std::abort();
    for (int frame = 0; frame < 6; ++frame) {
        manager->Update(0.1f);
        for (const Ref<Creature>& creature : manager->creatures) CheckFinite(*creature);
    }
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
