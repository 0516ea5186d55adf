// The fish spawner: once per process, driven by the monsters registry's
// frame. Every "spawn_time" seconds it puts one fish of a fitting kind into
// a random pond of the level that has room for it (one fish per "range"
// water cells, at most ten), deep kinds into ponds well below the surface
// and shallow kinds into the others; every four seconds it thins out the
// ponds that hold more fish than their cells allow and the one-row puddles.
// It has no saved state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class engXmlNode;

class FishSpawner {
public:
    // Seconds between two pond checks.
    static constexpr float CHECK_PERIOD = 4.0f;
    // Fish a pond takes from the spawner at most.
    static constexpr int MAX_SPAWN_PER_POND = 10;
    // A pond whose top row lies more rows than this below the surface row
    // takes the deep kinds.
    static constexpr int DEEP_ROWS = 4;

    struct Kind {
        std::string name;
        uint8_t deep = 0;
    };

    // "params/spawn_time" and "params/range" of the element (when given),
    // then the fish kinds of "data/creatures.xml". A range below 1 switches
    // the spawner off (the capacities divide by it), with a log line.
    static void LoadParams(const engXmlNode& element);
    // Only while there are kinds.
    static void Update(float dt);
    // Kills the fish of every pond beyond its capacity, and those in
    // one-row puddles.
    static void CheckPonds();
    // One fish into one pond that has room, when any has.
    static void SpawnOne();
    // Back to the program-start values.
    static void Reset();

    // Water cells per fish.
    static inline int32_t range = 0;
    static inline float spawnTime = 0.0f;
    static inline float countdown = 0.0f;
    static inline float checkTimer = 0.0f;
    static inline std::vector<Kind> kinds;
};
