// What a won wave pays the clan on the shipped level table, through the
// real Game: the attack over, its monsters gone, the clan rises one level
// from whatever experience it had within its level, never two or more.
#include <gtest/gtest.h>

#include <string>

#include "LogLines.h"
#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "monsters/MonstersWaves.h"

namespace {

using gametest::PlayingGameTest;

class WaveVictoryLevels : public PlayingGameTest {};

TEST_F(WaveVictoryLevels, AWaveWonRaisesTheClanOneLevelFromAnywhereInItsLevel) {
    Load();
    Play();
    // A wave with no dwarf left is lost, not won.
    ASSERT_NE(WaitForFirstDwarf(), nullptr);
    CharLevels* clan = CharLevels::Instance();
    const std::vector<CharLevelRecord> table = clan->levelTable;
    ASSERT_GE(table.size(), 4u);
    const int first = LevelConfig::Instance()->monstersWaveLevel;
    for (int level = first; level + 1 < static_cast<int>(table.size()); ++level) {
        // Just in and just short of the next level.
        for (const int into : {0, table[static_cast<size_t>(level)].threshold -
                                          table[static_cast<size_t>(level - 1)].threshold - 1}) {
            SCOPED_TRACE("level " + std::to_string(level) + " +" + std::to_string(into));
            clan->Reset();
            clan->LevelUp(table[static_cast<size_t>(level - 1)].threshold + into);
            ASSERT_EQ(clan->level, level);
            MonstersWaves* waves = MonstersWaves::Instance();
            waves->active = true;
            waves->state = MonstersWaves::ATTACK;
            waves->countdown = 1000.0f;
            waves->monsters.clear();
            waves->victoryTimer = MonstersWaves::VICTORY_DELAY;
            testsupport::LogLines log;
            for (int frames = 0; frames < 60 * 10 && waves->state == MonstersWaves::ATTACK; ++frames) Step(1);
            ASSERT_NE(waves->state, MonstersWaves::ATTACK) << "the wave was not won";
            EXPECT_EQ(clan->level, level + 1);
            // The player's log: the win, then the one level it brought.
            EXPECT_EQ(log.CountContaining(L"The wave ended: won."), 1u);
            EXPECT_EQ(log.CountContaining(L"The clan reached level "), 1u);
            EXPECT_EQ(log.CountContaining(L"The clan reached level " + std::to_wstring(level + 1) + L"."), 1u);
        }
    }
}

}  // namespace
