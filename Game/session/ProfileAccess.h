// What the session needs of the player profile, which the program owns and
// connects at start-up; without it the profile steps do nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class KeyedInts;

struct ProfileAccess {
    // Reads the profile file and applies it.
    void (*load)() = nullptr;
    // True when the profile file was replaced.
    bool (*save)() = nullptr;
    // The profile's farm animal kinds, as name hashes.
    std::vector<uint32_t>* (*farmAnimalKinds)() = nullptr;
    // Name hashes of the creatures the player has met.
    std::vector<int32_t>* (*metCreatures)() = nullptr;
    // The identifiers of the workers lost away from the colony.
    std::vector<int32_t>* (*pendingWorkers)() = nullptr;
    // The save slot in use (0..14; other values name none).
    int32_t* (*currentSlot)() = nullptr;
    // The planet (1..4) of the single save of old versions.
    int32_t* (*gameNumber)() = nullptr;
    // True when that old save of planet n exists and is not empty.
    bool (*HasGameFile)(int n) = nullptr;
    // Seconds played over all games, and adding to them.
    float (*playTime)() = nullptr;
    void (*addPlayTime)(float seconds) = nullptr;
    // Tutorial steps no longer start on their own.
    void (*suppressTutorial)() = nullptr;
    // The profile's switch that stops ordinary tutorial steps (important
    // false) or important ones (true).
    bool* (*tutorialSwitch)(bool important) = nullptr;
    // The parcels the player may still receive: (resource index, limit).
    void (*packageTable)(std::vector<std::pair<int32_t, int32_t>>& out) = nullptr;
    // The optional rooms earlier levels used, by room-name hash.
    KeyedInts* (*usedRooms)() = nullptr;
    // Bought units of a "save_profile" resource, counted by name.
    void (*addSavedResource)(int resourceIndex, int amount) = nullptr;
    // A new level's money is raised to the start amount while this holds.
    bool (*moneyTopUp)() = nullptr;
    // What the profile keeps for every level (its money) goes into the
    // level just made or loaded.
    void (*refreshLevelState)() = nullptr;
    // The money spent in the shop over all games.
    int32_t* (*shopSpent)() = nullptr;
};

inline ProfileAccess g_ProfileAccess;
