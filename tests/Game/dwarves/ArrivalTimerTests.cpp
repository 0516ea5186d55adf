// The new-dwarf timer of the task board, one tenth of a second a call: when
// it runs, how a gone clan or a requested revival shortens it, and the
// arrivals it and a level change schedule.
#include <gtest/gtest.h>

#include "DwarfWorkFixtures.h"
#include "data/LevelConfig.h"
#include "dwarves/CharLevels.h"
#include "quests/TaskManager.h"
#include "session/GameSaveHeader.h"

namespace {

using dwarftest::DwarfWorkTest;

class ArrivalTimerTest : public DwarfWorkTest {
protected:
    ArrivalTimerTest() {
        LoadFixtureBlocks();
        Map({"......", "......", "######"});
        Config::Instance()->respawnworkertimefreq = 30.0f;
        Messager::Instance()->mask = 0xffff;
        new TaskManager();
    }
    ~ArrivalTimerTest() override { TaskManager::ClearInstance(); }

    static AIManager& Board() { return *AIManager::Instance(); }
    static void ClanLevel(int level) { CharLevels::Instance()->level = level; }
    // The delays of the arrival tasks waiting, in order.
    static std::vector<float> ArrivalDelays() {
        std::vector<float> delays;
        for (const Ref<ITask>& task : TaskManager::Instance()->tasks)
            if (auto* arrival = dynamic_cast<TimerWorkerAddTask*>(task.Get())) delays.push_back(arrival->delay);
        return delays;
    }
};

TEST_F(ArrivalTimerTest, AClanThatIsFullOrAwaitedRunsNoTimer) {
    ClanLevel(3);
    Dwarf({1, 1}, 71);
    Dwarf({2, 1}, 72);
    Board().newWorkerCount = 1;
    Board().respawnTimer = 12.0f;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_FLOAT_EQ(Board().respawnTimer, 12.0f);
    EXPECT_TRUE(Messager::Instance()->lines.empty());

    // One short: the timer runs and says so on line 1, category 1.
    Board().newWorkerCount = 0;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_FLOAT_EQ(Board().respawnTimer, 11.9f);
    ASSERT_EQ(Messager::Instance()->lines.size(), 1u);
    EXPECT_EQ(Messager::Instance()->lines[0].text, "To spawn worker remains: 11 sec");
    EXPECT_EQ(Messager::Instance()->lines[0].id, 1);
    EXPECT_EQ(Messager::Instance()->lines[0].category, 1);
}

TEST_F(ArrivalTimerTest, AGoneClanWaitsTwentySecondsUnlessASoulIsOut) {
    struct Case {
        const char* what;
        int soul;
        float after;
    };
    const Case cases[] = {
        {"no soul out", 0, 20.0f},
        {"a soul leaving", 1, 59.9f},
        {"a soul kept", 2, 59.9f},
        {"a revival under way", 4, 59.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board().workers.clear();
        ClanLevel(1);
        Ref<Worker> fallen = Dwarf({1, 1});
        fallen->dead = 1;
        fallen->state = AIAction::Dead;
        fallen->soulPhase = c.soul;
        // A leaving or kept soul still counts for the clan: the clan is not gone.
        if (c.soul == 1 || c.soul == 2) ClanLevel(2);
        Board().respawnTimer = 60.0f;
        Board().UpdateNewWorkerTimer(0.1f);
        EXPECT_FLOAT_EQ(Board().respawnTimer, c.after);
    }
}

TEST_F(ArrivalTimerTest, ARequestedRevivalCutsTheWaitToFiveSecondsOnce) {
    ClanLevel(2);
    Dwarf({1, 1}, 71);
    Ref<Worker> a = Dwarf({2, 1}, 72);
    Ref<Worker> b = Dwarf({3, 1}, 73);
    for (Worker* fallen : {a.Get(), b.Get()}) {
        fallen->dead = 1;
        fallen->state = AIAction::Dead;
        fallen->soulPhase = 3;
    }
    Board().respawnTimer = 100.0f;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_FLOAT_EQ(Board().respawnTimer, 5.0f);
    EXPECT_EQ(a->soulPhase, 4);
    EXPECT_EQ(b->soulPhase, 3);
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_FLOAT_EQ(Board().respawnTimer, 4.9f);
    EXPECT_EQ(b->soulPhase, 3);
}

TEST_F(ArrivalTimerTest, TheTimerRunningOutSchedulesOneArrivalAndReloads) {
    ClanLevel(3);
    Dwarf({1, 1});
    Board().respawnTimer = 0.05f;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(ArrivalDelays(), std::vector<float>{2.0f});
    EXPECT_EQ(Board().newWorkerCount, 1);
    EXPECT_EQ(Board().workersToAdd, 0);
    // Still one short after it: the timer starts again.
    EXPECT_FLOAT_EQ(Board().respawnTimer, 30.0f);

    // The last one short leaves it at 0.
    Board().respawnTimer = 0.05f;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(Board().newWorkerCount, 2);
    EXPECT_FLOAT_EQ(Board().respawnTimer, 0.0f);
}

TEST_F(ArrivalTimerTest, ALevelChangeSchedulesTheMissingDwarvesTwoThreeAndFourSecondsAhead) {
    // Level 2 with one dwarf: one missing. Three levels up: min(3, 5 - 1) = 3.
    Dwarf({1, 1});
    Board().OnClanLevelChanged(2, 5);
    EXPECT_EQ(Board().workersToAdd, 3);
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(ArrivalDelays(), (std::vector<float>{2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(Board().newWorkerCount, 3);
    EXPECT_EQ(Board().workersToAdd, 0);

    // No change, or a clan already as large: nothing.
    Board().OnClanLevelChanged(5, 5);
    Board().OnClanLevelChanged(3, 4);
    EXPECT_EQ(Board().workersToAdd, 0);
    // Permanent death: the timer never schedules, a level change still does.
    LevelConfig::Instance()->header->ruleMode = 1;
    ClanLevel(9);
    Board().respawnTimer = 0.05f;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_FLOAT_EQ(Board().respawnTimer, 0.05f);
    EXPECT_EQ(Board().newWorkerCount, 3);
    Board().OnClanLevelChanged(5, 6);
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(Board().newWorkerCount, 4);
}

TEST_F(ArrivalTimerTest, ABiomeLevelPaysOutItsStockOfArrivals) {
    LevelConfig::Instance()->isBiome = true;
    ClanLevel(5);
    Board().biomeWorkersLeft = 2;
    Board().respawnTimer = 0.15f;
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(Board().newWorkerCount, 0);
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(Board().newWorkerCount, 1);
    EXPECT_EQ(Board().biomeWorkersLeft, 1);
    // The timer is not reloaded: the next step pays the next one.
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(Board().newWorkerCount, 2);
    EXPECT_EQ(Board().biomeWorkersLeft, 0);
    Board().UpdateNewWorkerTimer(0.1f);
    EXPECT_EQ(Board().newWorkerCount, 2);
    LevelConfig::Instance()->isBiome = false;
}

}  // namespace
