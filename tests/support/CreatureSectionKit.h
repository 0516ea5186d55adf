// The creature section of a game file as the registry reads it, written by
// hand for a version: no creatures, every spawner block at rest and fresh
// monster waves. Sections that hold more build on it.
#pragma once

#include <cstdint>
#include <string>

#include "SaveTestKit.h"

namespace creaturesection {

constexpr int32_t kMarker = 0x7fffffff;

// The spawner rows after the creature records, with the version's gates.
inline std::string SpawnerRows(int version) {
    savetest::Bytes b;
    const auto switchBlock = [&b] { b.U8(0).F32(0.0f).I32(kMarker); };
    switchBlock();                // zombie
    b.Raw(std::string(8, '\0'));  // black fluffy
    switchBlock();
    b.U8(0).F32(0.0f).U8(0).I32(kMarker);                      // animals
    switchBlock();                                             // ghost
    b.U8(0).F32(0.0f).Raw(std::string(8, '\0')).I32(kMarker);  // slug
    b.U8(0).F32(0.0f).I32(0).I32(kMarker);                     // skeleton
    // Goblin raid: switch and camp countdown, the raid block (timer, state
    // Waiting, camp cell, empty stash, recheck timer, marker), marker.
    b.U8(0).F32(0.0f).F32(0.0f).I32(2).I32(0).I32(0).I32(0).F32(0.0f).I32(kMarker).I32(kMarker);
    switchBlock();                                             // worm
    b.I32(kMarker);
    switchBlock();                                   // spider
    if (version >= 85) b.U8(0).F32(0.0f).I32(0);     // beetle: ready, countdown, no nests
    if (version >= 95) b.F32(5.0f).F32(0.0f).U8(0);  // little dragon
    if (version >= 135) {
        // Frostlings: reserved byte, camp search countdown, camp cell, hostile,
        // the hostility countdown and the dwarf-killed flag by version, hoard.
        b.U8(0).F32(0.0f).I32(0).I32(0).U8(0);
        if (version >= 136) b.F32(0.0f);
        if (version >= 137) b.U8(0);
        b.I32(0);
    }
    if (version >= 152) b.U8(0);                     // larva
    if (version >= 167) b.U8(1);                     // vampire guards
    if (version >= 252) b.U8(0).I32(0).I32(0);       // cave goblins: not armed, no caves, no settlements
    if (version >= 256) b.F32(0.0f);                 // octopus
    return b.data;
}

// The waves block of fresh waves (nothing scheduled, every count 0) as a
// save of the version holds it.
inline std::string FreshWavesBlock(int version) {
    savetest::Bytes b;
    b.I32(0).I32(0).I32(0).I32(0);        // victims, kills, dwarves, added
    if (version < 175) b.I32(0).I32(0);   // obsolete
    b.U8(0).I32(0).F32(0.0f).F32(0.0f);   // active, state, countdown, total
    if (version < 175) b.I32(0).I32(0);   // the single portal's cell
    b.I32(0).I32(0).U8(0).I32(0);         // base, adjustment, lock, monsters
    if (version >= 149) b.I32(0);         // queue
    if (version >= 166) b.I32(0).I32(0);  // speeds
    if (version >= 175) b.I32(0);         // portals
    b.I32(kMarker);
    return b.data;
}

// A section without creatures.
inline std::string EmptySection(int version) {
    savetest::Bytes b;
    b.I32(0).Raw(SpawnerRows(version)).Raw(FreshWavesBlock(version)).I32(kMarker);
    return b.data;
}

}  // namespace creaturesection
