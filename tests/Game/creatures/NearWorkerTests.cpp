// Whether a dwarf stands near a creature, asked over the monsters' step grid
// and by the scan of the whole roster: the same answer either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "creatures/Creature.h"
#include "creatures/TargetSearchGrid.h"
#include "dwarves/AIManager.h"
#include "monsters/MonstersManager.h"

namespace {

// A dwarf whose unavailability the test sets.
class AwayWorker : public testsupport::PlacedWorker {
public:
    using PlacedWorker::PlacedWorker;
    bool IsUnavailable() override { return away; }
    bool away = false;
};

class NearWorkerTest : public agenttest::AgentTest {
protected:
    NearWorkerTest() {
        Map(std::vector<std::string>(16, std::string(24, '.')));
        new MonstersManager();
    }
    ~NearWorkerTest() override {
        TargetSearchGrid::linearScans = false;
        MonstersManager::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
    }

    AwayWorker* AddDwarf(const vec2<int>& at) {
        Ref<AwayWorker> dwarf(new AwayWorker(static_cast<uint32_t>(800 + AIManager::Instance()->workers.size()), at));
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf.Get()));
        return dwarf.Get();
    }
    Creature* Sleeper(const vec2<int>& at) {
        Ref<Creature> creature(new Creature(HashStringBase<32>("sleeper"), at));
        MonstersManager::Instance()->creatures.push_back(creature);
        return creature.Get();
    }
    // The answer over the grid of a step and by the whole roster; the grid's
    // is checked to be open.
    std::pair<bool, bool> Ask(Creature& creature, int radius) {
        std::pair<bool, bool> answers;
        {
            const TargetSearchGrid::Steps steps(world.Get(), MonstersManager::Instance()->creatures);
            EXPECT_NE(TargetSearchGrid::Open(), nullptr);
            answers.first = creature.IsNearWorker(radius);
        }
        EXPECT_EQ(TargetSearchGrid::Open(), nullptr);
        answers.second = creature.IsNearWorker(radius);
        return answers;
    }
};

TEST_F(NearWorkerTest, TheGridAnswersAsTheRosterScanForEachCase) {
    struct Case {
        const char* what;
        vec2<int> creature;
        vec2<int> dwarf;
        int radius;
        bool active;
        bool away;
        bool near;
    };
    // The creature at (8, 8) lies on the corner of the grid's squares, so
    // that dwarves on every side fall in other squares.
    const Case cases[] = {
        {"at the radius along the row", {8, 8}, {13, 8}, 5, true, false, true},
        {"at the radius down the column", {8, 8}, {8, 13}, 5, true, false, true},
        {"at the radius on a 3-4-5 diagonal", {8, 8}, {5, 4}, 5, true, false, true},
        {"just outside along the row", {8, 8}, {14, 8}, 5, true, false, false},
        {"in the square around but beyond the circle", {8, 8}, {12, 12}, 5, true, false, false},
        {"at the small radius", {8, 8}, {8, 5}, 3, true, false, true},
        {"just outside the small radius", {8, 8}, {10, 11}, 3, true, false, false},
        {"in the creature's own cell", {3, 3}, {3, 3}, 3, true, false, true},
        {"beside the map's edge", {0, 0}, {0, 2}, 3, true, false, true},
        {"inactive", {8, 8}, {9, 8}, 5, false, false, false},
        {"unavailable", {8, 8}, {9, 8}, 5, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIManager::Instance()->workers.clear();
        MonstersManager::Instance()->creatures.clear();
        AwayWorker* dwarf = AddDwarf(c.dwarf);
        dwarf->active = c.active;
        dwarf->away = c.away;
        // A far dwarf on the roster changes no answer.
        AddDwarf(vec2<int>(23, 15));
        Creature* creature = Sleeper(c.creature);
        const std::pair<bool, bool> answers = Ask(*creature, c.radius);
        EXPECT_EQ(answers.first, c.near) << "over the grid";
        EXPECT_EQ(answers.second, c.near) << "by the roster";
    }
}

TEST_F(NearWorkerTest, TheGridFollowsDwarvesThatMoveOrComeAndGo) {
    Creature* creature = Sleeper(vec2<int>(8, 8));
    AwayWorker* dwarf = AddDwarf(vec2<int>(20, 8));
    EXPECT_EQ(Ask(*creature, 5), std::make_pair(false, false));
    // Moved between two steps: the next step files it where it is now.
    dwarf->SetCell(12, 8);
    EXPECT_EQ(Ask(*creature, 5), std::make_pair(true, true));
    dwarf->SetCell(2, 8);
    EXPECT_EQ(Ask(*creature, 5), std::make_pair(false, false));

    const TargetSearchGrid::Steps steps(world.Get(), MonstersManager::Instance()->creatures);
    ASSERT_NE(TargetSearchGrid::Open(), nullptr);
    EXPECT_FALSE(creature->IsNearWorker(5));
    // Pushed a cell within the step: still seen where it stands.
    dwarf->SetCell(3, 8);
    EXPECT_TRUE(creature->IsNearWorker(5));
    // A dwarf joining the roster within the step is seen, and once the
    // roster has lost it, never answered.
    AIManager::Instance()->workers.clear();
    EXPECT_FALSE(creature->IsNearWorker(5));
    AddDwarf(vec2<int>(8, 10));
    EXPECT_TRUE(creature->IsNearWorker(3));
}

}  // namespace
