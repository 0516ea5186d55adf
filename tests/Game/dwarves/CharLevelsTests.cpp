// The clan's experience and level: the data files, the rules that pay for
// events, the effects of a level-up and the clan section of the game file.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "WorldFixtures.h"
#include "dwarves/AIManager.h"
#include "framework/core/TimerManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "AchievementsKit.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace {

class CharLevelsTest : public datatest::DataTest {};

TEST_F(CharLevelsTest, ALevelUpReachesTheRecipeBook) {
    SetTechMode(TechTree);
    LoadTables("<resource name='axe'/><resource name='saw'/>",
               "<recipe name='axe' produce='axe'/><recipe name='saw' produce='saw' require='level-2'/>");
    Reciper* book = Reciper::Instance();
    book->techTree[0].push_back(TechNode());
    TechNode& node = book->techTree[0].back();
    node.name = HashStringBase<32>("tools");
    node.recipes = {&RecipeNamed("axe")};
    node.levelGate = 3;
    book->recipeDrops = 100;

    CharLevels* clan = CharLevels::Instance();
    clan->levelTable = {{1, 0, 1}, {2, 10, 2}, {3, 30, 1}, {4, 100, 1}};
    clan->expRules = {ExpRule{"kill_monster", 5, 4, true}};
    clan->AddExperience("kill_monster", 3.0f, -1);
    EXPECT_EQ(clan->level, 2);
    EXPECT_EQ(clan->experience, 15);
    EXPECT_EQ(node.state, TECH_LOCKED);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 1);
    // Gains with no resource count nothing.
    EXPECT_EQ(book->gainCount, 0);

    // Later events pay their value times the level's multiplier (2 here).
    clan->AddExperience("kill_monster", 3.0f, -1);
    EXPECT_EQ(clan->level, 3);
    EXPECT_EQ(node.state, TECH_RESEARCHING);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 2);
    // A gain past several thresholds counts the event once.
    clan->LevelUp(70);
    EXPECT_EQ(clan->level, 4);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 3);
    clan->LevelUp(1);
    EXPECT_EQ(RecipeNamed("saw").eventCount, 3);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"15 experience obtained.", "24 experience obtained."}));

    // On a biome level nothing is gained.
    LevelConfig::Instance()->isBiome = true;
    clan->LevelUp(1000);
    EXPECT_EQ(clan->experience, 15 + 24 + 70 + 1);
}

TEST_F(CharLevelsTest, TheDataFilesFillTheTables) {
    PutFile("data/char_levels.txt", "1 0 1\n2   20 2\n\n3 50\n4 90 3 7\n");
    PutFile("data/exp.xml",
            "<anything><experience><note/><exp cmd='crash_block' first='3' value='1'/>"
            "<other cmd='build_block' first='x'/><exp value='4'/></experience>"
            "<achievements><achi cmd='build_house' first='60' count='6'/><achi cmd='x'/></achievements></anything>");
    CharLevels* clan = CharLevels::Instance();
    clan->LoadData();
    // Short lines are left out; a fourth number is ignored.
    ASSERT_EQ(clan->levelTable.size(), 3u);
    EXPECT_EQ(clan->levelTable[1].threshold, 20);
    EXPECT_EQ(clan->levelTable[1].multiplier, 2);
    EXPECT_EQ(clan->levelTable[2].number, 4);
    EXPECT_EQ(clan->levelTable[2].multiplier, 3);
    // From the first "exp" on, every sibling is a rule whatever its name.
    ASSERT_EQ(clan->expRules.size(), 3u);
    EXPECT_EQ(clan->expRules[0].cmd, "crash_block");
    EXPECT_EQ(clan->expRules[0].first, 3);
    EXPECT_EQ(clan->expRules[1].cmd, "build_block");
    EXPECT_EQ(clan->expRules[1].first, 0);
    EXPECT_EQ(clan->expRules[2].cmd, "");
    EXPECT_EQ(clan->expRules[2].value, 4);
    ASSERT_EQ(clan->achiRules.size(), 2u);
    EXPECT_EQ(clan->achiRules[0].count, 6);
    EXPECT_EQ(clan->achiRules[1].first, 0);

    // Without the files the tables are empty and nothing levels.
    PutFile("data/exp.xml", "<broken>");
    PutFile("data/char_levels.txt", "");
    clan->LoadData();
    EXPECT_TRUE(clan->levelTable.empty());
    EXPECT_TRUE(clan->expRules.empty());
    clan->LevelUp(500);
    EXPECT_EQ(clan->level, 1);
}

TEST_F(CharLevelsTest, AchievementRulesCountEventsOfTheirSize) {
    CharLevels* clan = CharLevels::Instance();
    clan->levelTable = {{1, 0, 1}, {2, 1000, 1}};
    clan->achiRules = {AchiRule{"build_house", 50, 3, 0, false}, AchiRule{"unknown", 7, 1, 0, false}};

    // An event no experience rule names pays nothing and says nothing, but counts.
    clan->AddExperience("unknown", 1.0f, -1);
    EXPECT_EQ(clan->experience, 7);
    EXPECT_EQ(Messages(), std::vector<std::string>{"7 experience for achievements."});

    struct Step {
        int size;
        int counter;
        int experience;
    };
    const Step steps[] = {{2, 0, 7}, {-1, 1, 7}, {3, 2, 7}, {12, 3, 57}, {12, 4, 57}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.size);
        clan->AddExperience("build_house", 1.0f, step.size);
        EXPECT_EQ(clan->achiRules[0].counter, step.counter);
        EXPECT_EQ(clan->experience, step.experience);
    }
}

TEST_F(CharLevelsTest, AGainWithAFractionIsWrittenWithSixDecimals) {
    CharLevels* clan = CharLevels::Instance();
    clan->expRules = {ExpRule{"kill_monster", 3, 3, true}, ExpRule{"kill_monster", 100, 100, true}};
    clan->AddExperience("kill_monster", 0.5f, -1);
    clan->AddExperience("kill_monster", 2.0f, -1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"1.500000 experience obtained.", "6 experience obtained."}));
    // Only the first rule of the name pays; the gain is cut toward zero.
    EXPECT_EQ(clan->experience, 1 + 6);
    EXPECT_TRUE(clan->expRules[1].firstPending);
}

// Rules with extreme numbers saturate the experience instead of wrapping it round.
TEST_F(CharLevelsTest, ExtremeRulesSaturateTheExperience) {
    CharLevels* clan = CharLevels::Instance();
    clan->levelTable = {{1, INT32_MIN, 1}, {2, INT32_MAX, 1}};
    clan->achiRules = {AchiRule{"low", INT32_MIN, 1, 0, false}, AchiRule{"low", INT32_MIN, 1, 0, false}};
    clan->AddExperience("low", 1.0f, -1);
    EXPECT_EQ(clan->experience, INT32_MIN);
    clan->LevelUp(INT32_MIN);
    EXPECT_EQ(clan->experience, INT32_MIN);
    clan->LevelUp(INT32_MAX);
    clan->LevelUp(INT32_MAX);
    clan->LevelUp(INT32_MAX);
    EXPECT_EQ(clan->experience, INT32_MAX);
    EXPECT_EQ(clan->level, 2);
}

// The section, byte for byte: the counts, the first-time flags, the
// achievement records and the end mark; read back into a new game's tables.
TEST_F(CharLevelsTest, TheSectionSurvivesSaveAndLoadByteForByte) {
    CharLevels* clan = CharLevels::Instance();
    clan->expRules = {ExpRule{"a", 5, 1, true}, ExpRule{"b", 5, 1, true}};
    clan->achiRules = {AchiRule{"a", 9, 4, 0, false}};
    clan->AddExperience("a", 1.0f, -1);
    clan->AddExperience("a", 1.0f, -1);
    clan->achiRules[0].done = true;
    const std::string bytes = Written([&](engFile& stream) { clan->Save(stream); });
    const std::string expected(
        "\x01\x00\x00\x00"  // level
        "\x06\x00\x00\x00"  // experience
        "\x02\x00\x00\x00"  // rules
        "\x00\x01"          // a paid, b not
        "\x01\x00\x00\x00"  // achievement rules
        "\x01\x02\x00\x00\x00"
        "\xff\xff\xff\x7f",
        27);
    EXPECT_EQ(bytes, expected);

    clan->Reset();
    EXPECT_TRUE(clan->expRules[0].firstPending);
    EXPECT_EQ(clan->achiRules[0].counter, 0);
    EXPECT_FALSE(clan->achiRules[0].done);
    auto stream = Reading(bytes);
    ASSERT_TRUE(clan->Load(*stream));
    EXPECT_EQ(stream->Tell(), 27);
    EXPECT_EQ(clan->experience, 6);
    EXPECT_FALSE(clan->expRules[0].firstPending);
    EXPECT_TRUE(clan->expRules[1].firstPending);
    EXPECT_EQ(clan->achiRules[0].counter, 2);
    EXPECT_TRUE(clan->achiRules[0].done);
    // The later payment stays the later one.
    clan->AddExperience("a", 1.0f, -1);
    EXPECT_EQ(clan->experience, 7);
}

TEST_F(CharLevelsTest, StoredRulesBeyondTheTablesAreReadAndDropped) {
    CharLevels* clan = CharLevels::Instance();
    clan->expRules = {ExpRule{"a", 5, 1, true}};
    clan->achiRules = {};
    // Three stored rules and two achievement records, then the next section's word.
    const std::string bytes(
        "\x02\x00\x00\x00\x09\x00\x00\x00"
        "\x03\x00\x00\x00\x00\x01\x01"
        "\x02\x00\x00\x00\x01\x05\x00\x00\x00\x00\x06\x00\x00\x00"
        "\xff\xff\xff\x7f"
        "NEXT",
        37);
    auto stream = Reading(bytes);
    ASSERT_TRUE(clan->Load(*stream));
    EXPECT_EQ(clan->level, 2);
    EXPECT_EQ(clan->experience, 9);
    EXPECT_FALSE(clan->expRules[0].firstPending);
    EXPECT_EQ(stream->Tell(), 33);

    // Counts the bytes left cannot hold are refused with a log line.
    for (const std::string& broken : {std::string("\x01\x00\x00\x00\x00\x00\x00\x00\xff\xff\x00\x00\x00", 13),
                                      std::string("\x01\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff", 12),
                                      std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                                  "\x09\x00\x00\x00\x00",
                                                  17),
                                      std::string("\x01\x00\x00", 3)}) {
        auto bad = Reading(broken);
        EXPECT_FALSE(clan->Load(*bad));
    }
    EXPECT_EQ(log->Problems().size(), 3u);
}

// A level-up in play: every level's own effects for each level passed, the
// rest once.
class CharLevelsInPlayTest : public worldtest::WorldTest {
protected:
    CharLevelsInPlayTest() {
        game = StartPlaying();
        OnlineAchievements::ClearState();
    }
    ~CharLevelsInPlayTest() override {
        OnlineAchievements::ClearState();
        TimerManager::ClearInstance();
        MonstersWaves::ClearInstance();
    }
    Game* game = nullptr;
};

TEST_F(CharLevelsInPlayTest, OneGainOverSeveralThresholdsRunsEachLevelOnce) {
    CharLevels* clan = CharLevels::Instance();
    for (int i = 0; i < 16; ++i) clan->levelTable.push_back(CharLevelRecord{i + 1, i * 10, 1});
    LevelConfig::Instance()->header->ruleMode = 0;
    AIManager* board = AIManager::Instance();
    board->newWorkerCount = 1;
    game->mana = 0.0f;

    clan->LevelUp(115);
    EXPECT_EQ(clan->level, 12);
    // Level 12 in a normal game is not the hardcore one.
    EXPECT_EQ(testsupport::UnlockedAchievements(), std::set<int>{});
    EXPECT_FLOAT_EQ(game->maxMana, 149.0f);
    EXPECT_FLOAT_EQ(game->mana, 149.0f);
    // The clan of one pending dwarf may take eleven more, but the gain was eleven levels.
    EXPECT_EQ(board->workersToAdd, 11);
    ASSERT_NE(TimerManager::PeekInstance(), nullptr);
    engTimer* timer = TimerManager::Instance()->FindTimer("levelUp_d");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_FLOAT_EQ(timer->GetInterval(), 1.0f);

    clan->LevelUp(20);
    EXPECT_EQ(clan->level, 14);
    EXPECT_EQ(testsupport::UnlockedAchievements(), std::set<int>{26});

    // The last row stops the level.
    clan->LevelUp(10000);
    EXPECT_EQ(clan->level, 16);
    OnlineAchievements::ClearState();

    // A permanent-death game unlocks the hardcore achievement from 12 on.
    clan->Reset();
    LevelConfig::Instance()->header->ruleMode = 1;
    clan->LevelUp(110);
    EXPECT_EQ(testsupport::UnlockedAchievements(), std::set<int>{23});
}

TEST_F(CharLevelsInPlayTest, NetworkAndBiomeLevelsGainNothingButStillSaySo) {
    CharLevels* clan = CharLevels::Instance();
    clan->levelTable = {{1, 0, 1}, {2, 5, 1}};
    clan->expRules = {ExpRule{"crash_block", 10, 10, true}};
    LevelConfig::Instance()->isBiome = true;
    clan->AddExperience("crash_block", 1.0f, -1);
    LevelConfig::Instance()->isBiome = false;
    StartNetworkGame();
    clan->AddExperience("crash_block", 1.0f, -1);
    EXPECT_EQ(clan->experience, 0);
    EXPECT_EQ(clan->level, 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"10 experience obtained.", "10 experience obtained."}));
}

}  // namespace
