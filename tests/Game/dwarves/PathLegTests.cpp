// The dwarf's path legs, the bend a finished path takes to fetch a trolley
// behind a long rail run, and the count of dwarves riding a rail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "EnemyStub.h"
#include "creatures/PathMan.h"
#include "objects/RailManager.h"
#include "objects/TrolleyEntity.h"

namespace {

// Workers and rails live in singletons that outlast a test, so the destructor empties both; a
// dwarf or rail left over would enter the next test's counts and lookups. The tests here call the
// path hooks directly, without running the dwarf's frame.
class PathLegTest : public dwarftest::DwarfWorkTest {
protected:
    PathLegTest() {
        LoadFixtureBlocks("<block name='rail' file='gfx/rail' through='true' properties='rail'/>");
        legend['r'] = worldtest::MapSymbol{"rail", "", 0, 0};
    }
    ~PathLegTest() override {
        AIManager::Instance()->workers.clear();
        RailManager::ClearInstance();
    }

    // The rail row 1 from column 1 to 16 over a floor.
    Rails* LayRail() {
        Map({"..................",
             ".rrrrrrrrrrrrrrrr.",
             "##################"});
        for (int x = 1; x <= 16; ++x) RailManager::Instance()->AddRail({x, 1});
        return RailManager::Instance()->FindRail({1, 1});
    }

    // The rail is given the bare pointer; the caller keeps the returned reference until the rail
    // has been cleared.
    Ref<TrolleyEntity> Trolley(Rails& rail, int x) {
        Ref<TrolleyEntity> trolley(new TrolleyEntity(nullptr));
        trolley->cell = {x, rail.row};
        rail.trolleys.push_back(trolley.Get());
        return trolley;
    }

    // A path along row 1 over the columns from first to last, in either
    // direction, that then climbs off the row.
    static std::vector<Ref<PathPoint>> Run(int first, int last) {
        std::vector<Ref<PathPoint>> points;
        const int step = last >= first ? 1 : -1;
        // Stopping one step beyond last keeps last itself in both directions. Run(6, 9) gives
        // columns 6, 7, 8, 9 and then 9 again for the point on row 0, which is why the expected
        // lists end with a repeated column.
        for (int x = first; x != last + step; x += step) points.push_back(new PathPoint(x, 1));
        points.push_back(new PathPoint(last, 0));
        return points;
    }
    static std::vector<int> Columns(const std::vector<Ref<PathPoint>>& points) {
        std::vector<int> columns;
        for (const Ref<PathPoint>& p : points) columns.push_back(p->x);
        return columns;
    }
};

// The detour is worth it only for a long enough run; a stop inside the run
// close enough is taken instead; an enemy near the detour drops it; a run to
// the left is the mirror of one to the right.
TEST_F(PathLegTest, LongRailRunsFetchTheTrolleyBehind) {
    // The detour starts at eight cells: 6 to 12 is seven and stays as it is, 6 to 13 is eight and
    // first goes back to 4. With stops at 4 and 8 the one behind is 2 away and the one inside also
    // 2, less than 2 + 5, so there is no detour. From 3 with stops at 2 and 10 the distances are 1
    // and 7, more than 1 + 5, so the dwarf goes back.
    const struct {
        const char* name;
        int first, last;
        std::vector<int> trolleys;
        bool enemy;
        std::vector<int> columns;
    } cases[] = {
        {"four cells", 6, 9, {4}, false, {6, 7, 8, 9, 9}},
        {"seven cells, trolley two behind", 6, 12, {4}, false, {6, 7, 8, 9, 10, 11, 12, 12}},
        {"eight cells, trolley two behind", 6, 13, {4}, false, {6, 5, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13}},
        {"an enemy by the detour", 6, 13, {4}, true, {6, 7, 8, 9, 10, 11, 12, 13, 13}},
        {"a stop inside closer than behind + 5", 6, 13, {4, 8}, false, {6, 7, 8, 9, 10, 11, 12, 13, 13}},
        {"a stop inside farther than behind + 5", 3, 14, {2, 10}, false,
         {3, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 14}},
        {"leftward, trolley two behind on the right", 13, 6, {15}, false,
         {13, 14, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 6}},
        {"leftward, the trolley ahead on the left", 13, 6, {3}, false, {13, 12, 11, 10, 9, 8, 7, 6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rails* rail = LayRail();
        ASSERT_NE(rail, nullptr);
        std::vector<Ref<TrolleyEntity>> held;
        for (int x : c.trolleys) held.push_back(Trolley(*rail, x));
        Ref<Worker> dwarf = Dwarf({c.first, 1});
        dwarf->AI::radius = 1;
        Ref<EnemyStub> enemy(new EnemyStub);
        // The enemy stands right above the trolley's cell {4, 1}, where the detour turns. It
        // exists in all cases but matters only once AddTarget makes it known to the dwarf.
        enemy->cell = {4, 0};
        if (c.enemy) dwarf->AddTarget(enemy.Get());
        std::vector<Ref<PathPoint>> points = Run(c.first, c.last);
        dwarf->OnPathBuilt(points);
        EXPECT_EQ(Columns(points), c.columns);
        for (const Ref<PathPoint>& p : points) EXPECT_EQ(p->moveFlags, 0);
        AIManager::Instance()->workers.clear();
        RailManager::ClearInstance();
    }
}

// Off the rails a path is left alone.
TEST_F(PathLegTest, APathOffTheRailsIsLeftAlone) {
    Map({"..................",
         ".rrrrrrrrrrrrrrrr.",
         "##################"});
    Ref<Worker> dwarf = Dwarf({6, 1});
    // The map shows rail blocks, but nothing was added to RailManager, so there is no Rails to
    // match. The run keeps its eight columns plus the point on row 0, nine in all.
    std::vector<Ref<PathPoint>> points = Run(6, 13);
    dwarf->OnPathBuilt(points);
    EXPECT_EQ(points.size(), 9u);
}

// A dwarf counts when it is alive, its cell lies on the rail, its job is TimedAction and its kind
// is a ride or a wait. The kind alone is not enough: it can still be kTrolleyWait while the job is
// Walk.
TEST_F(PathLegTest, TrolleyRidersAreCountedOnTheirRail) {
    Rails* rail = LayRail();
    using namespace TimedActionKind;
    const struct {
        const char* name;
        vec2<int> at;
        int job;
        int kind;
        bool dead;
        int counted;
    } cases[] = {
        {"riding on the rail", {5, 1}, AIAction::TimedAction, kTrolleyRide, false, 1},
        {"waiting for it to stand still", {5, 1}, AIAction::TimedAction, kTrolleyWait, false, 1},
        {"riding at its end", {16, 1}, AIAction::TimedAction, kTrolleyRide, false, 1},
        {"waiting at its end", {16, 1}, AIAction::TimedAction, kTrolleyWait, false, 1},
        {"riding past its end", {17, 1}, AIAction::TimedAction, kTrolleyRide, false, 0},
        {"waiting a row above", {5, 0}, AIAction::TimedAction, kTrolleyWait, false, 0},
        {"looking for a trolley", {5, 1}, AIAction::TimedAction, kTrolleySearch, false, 0},
        {"in a lift on the rail", {5, 1}, AIAction::TimedAction, kLiftRide, false, 0},
        {"walking on the rail", {5, 1}, AIAction::Walk, kTrolleyWait, false, 0},
        {"dead on the rail", {5, 1}, AIAction::TimedAction, kTrolleyRide, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf(c.at);
        dwarf->job = c.job;
        dwarf->timedActionKind = c.kind;
        dwarf->dead = c.dead;
        EXPECT_EQ(Worker::CountTrolleyRiders(AIManager::Instance()->workers, *rail), c.counted);
        AIManager::Instance()->workers.clear();
    }
}

// A leg runs its own search in budgeted steps and, done, hands the dwarf
// its path and maker; one that finds nothing leaves the path not found.
TEST_F(PathLegTest, ALegRunsItsSearchAndHandsOverThePath) {
    Map({"......#.",
         "......#.",
         "......#.",
         "########"});
    const struct {
        const char* name;
        vec2<int> goal;
        bool found;
    } cases[] = {{"reachable", {4, 2}, true}, {"walled in", {7, 2}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({1, 2});
        PathStructTyped<PathWorker>* leg = dwarf->AddPathLeg({1, 2}, c.goal, 1);
        ASSERT_NE(leg, nullptr);
        ASSERT_EQ(dwarf->pathMan->requests.size(), 1u);
        EXPECT_EQ(dwarf->pathMan->requests.front(), leg);
        // Start and goal share row 2, so the squared distance is the column difference alone: 9
        // for the goal at 4, 36 for the one at 7.
        EXPECT_EQ(leg->distanceSq, (c.goal.x - 1) * (c.goal.x - 1));
        EXPECT_EQ(leg->container->goal, c.goal);
        EXPECT_EQ(leg->container->flags, 1);
        // The small budget spreads the search over several calls to Calculate.
        Config::Instance()->pathcalciterations = 2;
        bool found = false;
        for (int i = 0; i < 200 && !leg->finished; ++i) {
            // The counters are static and shared between searches; zeroing them stands in for a
            // new frame, so earlier calls do not hold the leg back. The cap of 200 ends the loop
            // if the search never finishes.
            PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
            found = leg->Calculate();
            if (!leg->finished) {
                EXPECT_EQ(dwarf->pathMaker.Get(), leg->maker.Get());
            }
        }
        EXPECT_TRUE(leg->finished);
        EXPECT_EQ(found, c.found);
        // The path is handed over even when the search failed; its found field tells the two
        // outcomes apart.
        EXPECT_EQ(dwarf->path.Get(), leg->container.Get());
        EXPECT_EQ(dwarf->pathMaker.Get(), leg->maker.Get());
        EXPECT_EQ(dwarf->path->found != 0, c.found);
        dwarf->pathMan->Clear();
        AIManager::Instance()->workers.clear();
    }
}

}  // namespace
