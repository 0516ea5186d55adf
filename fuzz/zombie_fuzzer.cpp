// A zombie's record read through the creature load, over the small level of
// the creature-section target. The first byte picks the save version from
// the table of the gates the record and the creature record behind it know
// (the colours from 88, the digging state before 189). What loads under the
// current version is written, loaded into a fresh zombie and written again:
// the two writes must agree. The loaded zombie then runs a few frames and
// may reach no position or velocity that is not a number.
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
#include "monsters/SkeletonSpawner.h"
#include "monsters/Zombie.h"
#include "session/GameSaveHeader.h"

namespace {

const int32_t kZombieVersions[] = {78, 79, 87, 88, 89, 130, 131, 151, 152, 188, 189, 251, 252, SAVE_FORMAT_VERSION};
constexpr size_t kZombieVersionCount = sizeof(kZombieVersions) / sizeof(kZombieVersions[0]);

MonstersManager* FreshRegistry(::World& level) {
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    EnemyManager::ClearInstance();
    CreatureSpawners::ResetAll();
    skeletonSpawner = SkeletonSpawnerState();
    CurrentWorld = &level;
    fuzzsupport::LayMonstersGround(level);
    SeedRandom(7);
    return new MonstersManager();
}

// The level's zombie kind ("ghoul"), made by the registry on the ground.
Zombie* NewZombie(MonstersManager& manager) {
    const vec2<int> cell(6, 7);
    Zombie* made = dynamic_cast<Zombie*>(manager.CreateCreature(HashStringBase<32>("ghoul"), &cell, 0));
    if (!made) std::abort();
    return made;
}

std::string SavedRecord(Zombie& zombie) {
    engMemoryFile out;
    zombie.Save(out);
    return out.Bytes();
}

bool IsFiniteVec(const vec2<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ::World* level = fuzzsupport::NewMonstersLevel();
    AIManager::Instance();
    if (size < 1) return 0;
    SaveVersion = kZombieVersions[data[0] % kZombieVersionCount];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    MonstersManager* manager = FreshRegistry(*level);
    Zombie* zombie = NewZombie(*manager);
    engMemoryFile in(bytes);
    const bool loaded = zombie->Load(in);
    const bool current = SaveVersion == SAVE_FORMAT_VERSION;
    SaveVersion = SAVE_FORMAT_VERSION;
    // The record alone lets a number that is none through: the registry
    // drops such a creature.
    if (!loaded || !current || !IsFiniteVec(zombie->position) || !IsFiniteVec(zombie->velocity)) return 0;
    const std::string first = SavedRecord(*zombie);
    manager = FreshRegistry(*level);
    Zombie* again = NewZombie(*manager);
    engMemoryFile back(first);
    if (!again->Load(back)) std::abort();
    if (SavedRecord(*again) != first) std::abort();
    for (int frame = 0; frame < 6; ++frame) {
        manager->Update(0.1f);
        for (const Ref<Creature>& creature : manager->creatures)
            if (!IsFiniteVec(creature->position) || !IsFiniteVec(creature->velocity)) std::abort();
    }
    return 0;
}
