// The frostlings of a level: their camp near the colony, the group kept up
// to size, the dawn hunt, the hoard of stolen resources and the hostility
// clock that decides whether they attack the dwarves. One set of values per
// process, saved in the creature section.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/vec2.h"

class engFile;
class engXmlNode;

class FrostlingSpawner {
public:
    // Records from these versions on hold the hostility countdown and the
    // dwarf-killed flag.
    static constexpr int32_t COUNTDOWN_FROM_VERSION = 136;
    static constexpr int32_t KILLED_FROM_VERSION = 137;
    static constexpr int32_t MIN_GROUP = 4;

    // "params/spawn_count", a percentage of the living dwarves.
    static inline int32_t spawnCount = 0;
    // "params/distance", columns from the colony centre.
    static inline int32_t distance = 20;
    // "params/respawn_time", whole game days.
    static inline int32_t respawnDaysLow = 2;
    static inline int32_t respawnDaysHigh = 3;
    static inline float hostilityTime = 300.0f;
    static inline float spawnTime = 300.0f;
    static inline float campSearchCountdown = 0.0f;
    static inline float respawnCountdown = 0.0f;
    // (0, 0): no camp.
    static inline vec2<int> campCell;
    static inline bool hostile = false;
    static inline float hostilityCountdown = 0.0f;
    static inline bool dwarfKilled = false;
    static inline bool dawnHuntSent = false;
    static inline uint8_t reserved = 0;
    static inline std::vector<int32_t> hoard;

    static void Reset();
    static void LoadParams(const engXmlNode& node);
    static void Update(float dt);
    static void FindCampPlace();
    // fromFrostling: a frostling was hit, which also starts the kill count
    // afresh.
    static void MakeHostile(bool fromFrostling);
    static void OnDwarfKilled() { dwarfKilled = true; }
    static void OnCampDestroyed();
    static void AddToHoard(const std::vector<int32_t>& indices);
    static void Save(engFile& stream);
    // False at the first missing field or a hoard count the stream cannot
    // hold.
    static bool Load(engFile& stream);

    // max(4, living dwarves × spawn count / 100).
    static int32_t GroupLimit(int32_t livingDwarves);
    static bool HasCamp() { return campCell.x != 0 || campCell.y != 0; }
};
