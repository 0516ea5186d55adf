// What the fuzz targets of the creature readers share: a fresh registry over
// their small level, the round trip of a record through a creature the
// registry makes or of the whole creature section, and the frames after it,
// in which no position or velocity may stop being a number.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include "GoblinLevel.h"
#include "MonstersLevel.h"
#include "creatures/Creature.h"
#include "creatures/IEnemyBase.h"
#include "framework/core/Random.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/GoblinCommander.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonSpawner.h"
#include "session/GameSaveHeader.h"

namespace fuzzsupport {

inline bool IsFiniteVec(const vec2<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

inline void CheckFinite(const Creature& creature) {
    if (!IsFiniteVec(creature.position) || !IsFiniteVec(creature.velocity)) std::abort();
}

// A few frames of the registry, every creature checked after each.
inline void RunFinite(MonstersManager& manager) {
    for (int frame = 0; frame < 6; ++frame) {
        manager.Update(0.1f);
        for (const Ref<Creature>& creature : manager.creatures) CheckFinite(*creature);
    }
}

// A fresh registry with the spawners at their start, the level's ground
// laid again (a run may have built or dug) and the random seeded, so the
// same input runs the same frames.
template <class Reset>
MonstersManager* FreshRegistry(::World& level, Reset&& resetKinds) {
    MonstersManager::ClearInstance();
    MonstersWaves::ClearInstance();
    EnemyManager::ClearInstance();
    CreatureSpawners::ResetAll();
    CurrentWorld = &level;
    resetKinds(level);
    SeedRandom(7);
    return new MonstersManager();
}

// Over the level of NewMonstersLevel: the skeleton spawner at its start too.
inline MonstersManager* FreshMonstersRegistry(::World& level) {
    return FreshRegistry(level, [](::World& at) {
        skeletonSpawner = SkeletonSpawnerState();
        LayMonstersGround(at);
    });
}

// Over the level of NewGoblinLevel: no raid yet.
inline MonstersManager* FreshGoblinRegistry(::World& level) {
    return FreshRegistry(level, [](::World& at) {
        GoblinCommander::ClearInstance();
        LayGoblinGround(at);
    });
}

template <class T>
std::string Saved(T& object) {
    engMemoryFile out;
    object.Save(out);
    return out.Bytes();
}

// A creature of the type made by the registry on the ground, as a load
// finds it; the fuzzer stops when the registry makes none of T.
template <class T>
T* NewCreature(MonstersManager& manager, const char* type) {
    const vec2<int> cell(6, 7);
    auto* made = dynamic_cast<T*>(manager.CreateCreature(HashStringBase<32>(type), &cell, 0));
    if (!made) std::abort();
    return made;
}

// The record read by a creature of the type in the registry fresh() makes.
// One that loads under the current version is written, read by another in
// a second fresh registry and written again: the two writes must agree, or
// the fuzzer stops. The second registry, to run; null when the record
// stopped earlier.
template <class T, class Fresh>
MonstersManager* ReloadedRecord(const std::string& bytes, Fresh&& fresh, const char* type) {
    MonstersManager* manager = fresh();
    T* creature = NewCreature<T>(*manager, type);
    engMemoryFile in(bytes);
    if (!creature->Load(in)) return nullptr;
    // The record alone lets a number that is none through: the registry
    // drops such a creature (the section's round trip shows it).
    if (!IsFiniteVec(creature->position) || !IsFiniteVec(creature->velocity)) return nullptr;
    if (SaveVersion != SAVE_FORMAT_VERSION) return nullptr;
    const std::string first = Saved(*creature);
    manager = fresh();
    T* again = NewCreature<T>(*manager, type);
    engMemoryFile back(first);
    if (!again->Load(back)) std::abort();
    if (Saved(*again) != first) std::abort();
    return manager;
}

// The creature section read by the registry fresh() makes; every creature
// it loads must have numbers for its position and velocity. What loads
// under the current version is written, read by a second fresh registry
// and written again: the two writes must agree, or the fuzzer stops. The
// second registry, to run; null when the section stopped earlier.
template <class Fresh>
MonstersManager* ReloadedSection(const std::string& bytes, Fresh&& fresh) {
    MonstersManager* manager = fresh();
    engMemoryFile in(bytes);
    if (!manager->Load(in)) return nullptr;
    for (const Ref<Creature>& creature : manager->creatures) CheckFinite(*creature);
    if (SaveVersion != SAVE_FORMAT_VERSION) return nullptr;
    const std::string first = Saved(*manager);
    manager = fresh();
    engMemoryFile back(first);
    if (!manager->Load(back)) std::abort();
    if (Saved(*manager) != first) std::abort();
    return manager;
}

}  // namespace fuzzsupport
