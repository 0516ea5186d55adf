// The experience and level of the player's clan. Game events pay experience
// by rule; experience raises the level through a threshold table. For now
// the rules and thresholds are filled by their callers (the data files come
// with the clan's own code), and a level-up reaches only the recipe book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engFile;

struct CharLevelRecord {
    int32_t number = 0;
    // Total experience needed to reach this row's level.
    int32_t threshold = 0;
    int32_t multiplier = 1;
};

struct ExpRule {
    std::string cmd;
    // Paid the first time the event occurs, and every later time.
    int32_t first = 0;
    int32_t value = 0;
    bool firstPending = true;
};

class CharLevels : public ReferenceCount, public IInstance<CharLevels> {
public:
    CharLevels() = default;
    CharLevels(const CharLevels&) = delete;
    CharLevels& operator=(const CharLevels&) = delete;

    // Pays the experience of an event (size -1: no size) and levels up.
    void AddExperience(const std::string& event, float count, int size);
    // Adds experience and raises the level while thresholds are reached.
    void LevelUp(int amount);

    // Its section of the game file, for now the level and the experience
    // with an end word; false on a short read.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);
    // Back to level 1 without experience, as after a save that failed to load.
    void Reset() {
        level = 1;
        experience = 0;
    }

    int32_t level = 1;
    int32_t experience = 0;
    // Row i describes level i + 1.
    std::vector<CharLevelRecord> levelTable;
    std::vector<ExpRule> expRules;
};
