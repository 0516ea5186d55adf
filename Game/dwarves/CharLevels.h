// The experience and level of the player's clan. Game events pay experience
// by the rules of "data/exp.xml"; experience raises the level through the
// thresholds of "data/char_levels.txt". A level-up reaches the recipe book,
// the tutorial, the achievements, the arrivals of new dwarves, the monster
// waves, the mana and the HUD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engFile;

struct CharLevelRecord {
    // Read and kept; nothing uses it.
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

// Pays first once, when count events of at least count in size were seen.
struct AchiRule {
    std::string cmd;
    int32_t first = 0;
    int32_t count = 0;
    int32_t counter = 0;
    // Saved and loaded; nothing sets it.
    bool done = false;
};

class CharLevels : public ReferenceCount, public IInstance<CharLevels> {
public:
    // Reads the data files.
    CharLevels();
    ~CharLevels() override;
    CharLevels(const CharLevels&) = delete;
    CharLevels& operator=(const CharLevels&) = delete;

    // The three tables from the data files; a missing file leaves its
    // tables empty.
    void LoadData();
    // The level table from the text of "data/char_levels.txt": a line with
    // fewer than three numbers is left out.
    static std::vector<CharLevelRecord> ParseLevelTable(const std::vector<std::string>& lines);

    // Pays the experience of an event (size -1: no size) and levels up.
    void AddExperience(const std::string& event, float count, int size);
    // Adds experience and raises the level while thresholds are reached.
    void LevelUp(int amount);
    // The level and the experience bar on the HUD, without animation.
    void RefreshHud();
    // A new game: level 1, no experience, every rule unpaid and uncounted.
    void Reset();

    // The clan section of the game file; Load is false on the first failed
    // read, and drops stored rule entries beyond the current tables.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    int32_t level = 1;
    int32_t experience = 0;
    // Row i describes level i + 1.
    std::vector<CharLevelRecord> levelTable;
    std::vector<ExpRule> expRules;
    std::vector<AchiRule> achiRules;

private:
    // The experience bar: (experience, next threshold, its span).
    void ShowExpBar() const;
};
