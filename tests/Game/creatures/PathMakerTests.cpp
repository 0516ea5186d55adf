/*
 * Drives single searches through PathMaker on small ASCII maps and checks their budgets, results
 * and nodes. A test builds a level, puts an agent in it, requests a goal and then either calls
 * Calculate itself, where the work of one call matters, or lets RunToEnd repeat it frame by frame.
 * The searches share the static counters searchesThisFrame and searchesLastFrame, so what one
 * search may spend depends on those before it; StartFrame has to open each new frame. Some tests
 * skip the search and call GetNode, ReconstructPath, Heuristic or StepCost directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogLines.h"
#include "PathTestAgent.h"
#include "creatures/PathMakers.h"

namespace {

using pathtest::GridAgent;

class PathSearchTest : public pathtest::PathWorldTest {
protected:
    // Copies the cells out, because two searches build separate PathPoint objects and only their
    // coordinates can be compared.
    static std::vector<vec2<int>> Cells(const PathContainer& path) {
        std::vector<vec2<int>> cells;
        for (const Ref<PathPoint>& p : path.points) cells.push_back(p->Cell());
        return cells;
    }
};

// An open field whose goal lies sealed in rock: no search ends quickly.
const std::vector<std::string> kSealedGoal = [] {
    // A 40 by 40 map with a rock border. The 3 by 3 block covers columns and rows 19 to 21, so the
    // goal (20,20) has rock on all four sides and the agent can't step next to it.
    std::vector<std::string> rows(40, "#" + std::string(38, '.') + "#");
    rows.front() = rows.back() = std::string(40, '#');
    for (int y = 19; y <= 21; ++y) rows[static_cast<size_t>(y)].replace(19, 3, "###");
    return rows;
}();

TEST_F(PathSearchTest, BudgetsShrinkThroughTheFrameQuota) {
    Level(kSealedGoal);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    std::vector<Ref<PathMaker>> makers;
    for (int i = 0; i < 12; ++i) makers.push_back(Request(agent, {20, 20}));
    // The budget for each search of one frame, in order, with a quota of 10 and 200 iterations. A
    // search stops once its count has passed the budget, but expands at least one node: 181 gives
    // 182, 10 gives 11, and -9 still gives 1.
    const int budgets[] = {181, 162, 143, 124, 105, 85, 67, 47, 29, 10, -9};
    PathMaker::StartFrame();
    for (int i = 0; i < 11; ++i) {
        // Starts as true so that the check below proves Calculate wrote false.
        bool finished = true;
        EXPECT_FALSE(makers[static_cast<size_t>(i)]->Calculate(finished, 200, {1, 1}));
        EXPECT_FALSE(finished);
        EXPECT_EQ(makers[static_cast<size_t>(i)]->iterationCount, std::max(budgets[i] + 1, 1)) << i;
    }
    // Over the quota: nothing at all, not even the start of the search.
    bool finished = true;
    EXPECT_FALSE(makers[11]->Calculate(finished, 200, {1, 1}));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(makers[11]->IsSearching());
    // The refused twelfth search isn't counted. A quota of 10 thus lets eleven searches run, the
    // last of them on the negative budget.
    EXPECT_EQ(PathMaker::searchesThisFrame, 11);

    // A frame of ten searches lowers the first budget of the next one.
    PathMaker::searchesThisFrame = 10;
    PathMaker::StartFrame();
    Ref<PathMaker> next = Request(agent, {20, 20});
    next->Calculate(finished, 200, {1, 1});
    // 11 expansions come from a budget of 10, where the first search after an idle frame got 181.
    EXPECT_EQ(next->iterationCount, 11);
}

// Searches that others' spend the quota before every frame still run:
// after a few frames refused in a row, once, with the least budget.
TEST_F(PathSearchTest, ASearchRefusedFrameAfterFrameRunsOnceWithTheLeastBudget) {
    Level(kSealedGoal);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    Ref<PathMaker> starved = Request(agent, {20, 20});
    // The count is set after StartFrame, since a value set before it would belong to the frame
    // just ended. One above the quota is the point from which searches are refused.
    const auto busyFrame = [] {
        PathMaker::StartFrame();
        PathMaker::searchesThisFrame = PathMaker::FrameQuota() + 1;
    };
    bool finished = true;
    for (int i = 0; i < PathMaker::MOST_REFUSALS; ++i) {
        busyFrame();
        EXPECT_FALSE(starved->Calculate(finished, 200, {1, 1}));
        EXPECT_FALSE(starved->IsSearching()) << "refused " << i;
    }
    busyFrame();
    starved->Calculate(finished, 200, {1, 1});
    // The least budget is 10, hence 11 expansions, although the frame is as full as those that
    // refused it.
    EXPECT_EQ(starved->iterationCount, 11);
    // Having run, it waits its turn again.
    busyFrame();
    starved->Calculate(finished, 200, {1, 1});
    // An unchanged count shows that this call was refused: one run uses up the exception, and the
    // refusals have to add up anew.
    EXPECT_EQ(starved->iterationCount, 11);
}

TEST_F(PathSearchTest, QuotaBelowOneCountsAsOne) {
    Level(kSealedGoal);
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    testsupport::LogLines log;
    for (int count : {0, -4}) {
        Config::Instance()->pathcalccount = count;
        // No StartFrame is called here, so the counters are cleared by hand. The two searches of
        // the first round would otherwise use up the quota of one before the second round begins.
        PathMaker::searchesThisFrame = PathMaker::searchesLastFrame = 0;
        Ref<PathMaker> maker = Request(agent, {20, 20});
        bool finished = true;
        maker->Calculate(finished, 200, {1, 1});
        EXPECT_EQ(maker->iterationCount, 11) << count;  // the last budget of a quota of one
        // The odd value is reported once, with its number, and the search still runs as if the
        // quota were one.
        EXPECT_EQ(log.CountContaining(L"pathcalccount " + std::to_wstring(count)), 1u);
        maker->Calculate(finished, 200, {1, 1});
        // iterationCount adds up over calls: 11 from the first and 1 from the second.
        EXPECT_EQ(maker->iterationCount, 12) << count;  // the second: a budget below zero, one expansion
    }
}

TEST_F(PathSearchTest, StartAtTheGoalSucceedsWithoutPoints) {
    Level({"#####", "#...#", "#####"});
    GridAgent agent(world.Get());
    agent.cell = {2, 1};
    Ref<PathMaker> maker = Request(agent, {2, 1});
    bool finished = false;
    // The call passes a default start, yet the container ends up with (2,1), the cell the agent
    // stands on.
    EXPECT_TRUE(maker->Calculate(finished, 200, vec2<int>()));
    EXPECT_TRUE(finished);
    EXPECT_EQ(maker->container->found, 1);
    EXPECT_TRUE(maker->container->points.empty());
    EXPECT_EQ(maker->container->start, vec2<int>(2, 1));
}

TEST_F(PathSearchTest, FindsAShortPathAroundAWall) {
    Level({"#######",
           "#..#..#",
           "#..#..#",
           "#.....#",
           "#######"});
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    Ref<PathMaker> maker = Request(agent, {5, 1});
    bool found = false;
    ASSERT_TRUE(RunToEnd(*maker, {1, 1}, &found));
    EXPECT_TRUE(found);
    const PathContainer& path = *maker->container;
    EXPECT_EQ(path.found, 1);
    EXPECT_EQ(path.index, 1);
    // The wall in column 3 leaves only row 3 open: two steps down, four across and two up make 8
    // steps. The points include the start cell, so there are 9 of them, and index 1 names the
    // first one to walk to.
    ASSERT_EQ(path.points.size(), 9u);
    EXPECT_EQ(path.points.front()->Cell(), vec2<int>(1, 1));
    EXPECT_EQ(path.points.back()->Cell(), vec2<int>(5, 1));
    EXPECT_EQ(path.length, 8);
    EXPECT_EQ(path.pointCount, 9);
    EXPECT_EQ(agent.builtWith, 9u);
}

TEST_F(PathSearchTest, SolidGoalTakesFlagTwoAndFailsWithFlagOne) {
    Level({"##########",
           "#........#",
           "#......###",
           "##########"});
    GridAgent agent(world.Get());
    agent.cell = {1, 2};
    // The goal (7,2) is rock. The agent offers the goal cell as a neighbour even when it is
    // blocked, so it is the request's flag that decides whether arriving there counts.
    Ref<PathMaker> beside = Request(agent, {7, 2}, 2);
    bool found = false;
    ASSERT_TRUE(RunToEnd(*beside, {1, 2}, &found));
    EXPECT_TRUE(found);
    ASSERT_FALSE(beside->container->points.empty());
    EXPECT_EQ(beside->container->points.back()->Cell(), vec2<int>(7, 2));

    Ref<PathMaker> onIt = Request(agent, {7, 2}, 1);
    ASSERT_TRUE(RunToEnd(*onIt, {1, 2}, &found));
    EXPECT_FALSE(found);
    const PathContainer& partial = *onIt->container;
    EXPECT_EQ(partial.found, 0);
    ASSERT_FALSE(partial.points.empty());
    EXPECT_EQ(partial.points.front()->Cell(), vec2<int>(1, 2));
    const vec2<int> end = partial.points.back()->Cell();
    // A failed search still leaves a partial path. It ends on one of the two free cells that touch
    // the goal, not on the goal itself.
    EXPECT_TRUE(end == vec2<int>(6, 2) || end == vec2<int>(7, 1)) << end.x << "," << end.y;
    // The refused goal was a dead end: none of its nodes was expanded further.
    for (const Ref<PathPoint>& n : *onIt->NodesAt({7, 2})) EXPECT_TRUE(n->deadEnd || !n->expanded);
    EXPECT_TRUE(onIt->goalNode->deadEnd);
}

TEST_F(PathSearchTest, MultiGoalTakesTheCandidateReached) {
    Level({"##########",
           "#........#",
           "##########"});
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    Ref<PathMaker> maker = Request(agent, vec2<int>());
    // The farther goal comes first in the list, so reaching (4,1) shows that the choice doesn't
    // follow list order. The container's goal is then overwritten with the candidate reached.
    maker->container->goals = {{8, 1}, {4, 1}};
    bool found = false;
    ASSERT_TRUE(RunToEnd(*maker, {1, 1}, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(maker->container->goal, vec2<int>(4, 1));
    EXPECT_EQ(maker->container->points.back()->Cell(), vec2<int>(4, 1));

    Ref<PathMaker> none = Request(agent, vec2<int>());
    PathPoint node(3, 1);
    // With no goal node and no list of candidates there is nothing to measure against, and the
    // answer is -1.
    EXPECT_EQ(none->Heuristic(&node, nullptr), -1);
}

TEST_F(PathSearchTest, ReconstructionKeepsAtMostOneThousandAndOnePoints) {
    Level({std::string(1010, '#'), "#" + std::string(1008, '.') + "#", std::string(1010, '#')});
    GridAgent agent(world.Get());
    for (int length : {1001, 1002}) {
        Ref<PathMaker> maker = Request(agent, {length, 1});
        PathPoint* start = maker->GetNode({1, 1}, maker->CellKey({1, 1}), nullptr);
        // The chain is linked by hand, without a search: the start is its own parent, and each
        // later node gets the one before it as parent. It runs from x = 1 to x = length, so it has
        // exactly length points.
        start->parent = start;
        PathPoint* node = start;
        for (int x = 2; x <= length; ++x) node = maker->GetNode({x, 1}, maker->CellKey({x, 1}), node);
        testsupport::LogLines log;
        const bool built = maker->ReconstructPath(start, node);
        EXPECT_EQ(built, length == 1001) << length;
        // One point too many empties the result altogether; the path isn't cut down to the limit.
        EXPECT_EQ(maker->container->points.size(), length == 1001 ? 1001u : 0u);
        EXPECT_EQ(log.Has(L"Error path reconstruct(too many points).", engLog::LEVEL_ERROR), length == 1002);
    }
}

TEST_F(PathSearchTest, NodesOnlyInsideTheGrid) {
    Level({"....", "....", "...."});
    GridAgent agent(world.Get());
    Ref<PathMaker> maker = Request(agent, {2, 1});
    PathPoint* from = maker->GetNode({1, 1}, maker->CellKey({1, 1}), nullptr);
    struct Case {
        vec2<int> cell;
        bool made;
    };
    // The grid is 4 wide and 3 high, so x = 4 and y = 3 are the first values outside. (0,0) is
    // refused although it lies on the grid, while (0,2) shows that column 0 itself is allowed.
    const Case cases[] = {{{3, 1}, true}, {{4, 1}, false}, {{-1, 1}, false}, {{1, 3}, false},
                          {{1, -1}, false}, {{0, 0}, false}, {{0, 2}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(maker->GetNode(c.cell, maker->CellKey(c.cell), from) != nullptr, c.made) << c.cell.x << "," << c.cell.y;
}

TEST_F(PathSearchTest, OnlyTheDefaultMakerReopens) {
    Level({"#######",
           "#...#.#",
           "#######"});
    GridAgent agent(world.Get());
    agent.cell = {1, 1};
    PathContainer* path = new PathContainer;
    path->SetRequest({5, 1}, 1);
    Ref<PathMaker> plain(new PathMaker(&agent, path));
    PathMaker::StartFrame();
    bool finished = true;
    // Only three cells can be reached, so the budget isn't what ends this call. The maker has run
    // out of nodes, raises nodesPerCell to 3 and needs a second call before it gives up.
    plain->Calculate(finished, 200, {1, 1});
    EXPECT_FALSE(finished);
    EXPECT_EQ(plain->nodesPerCell, 3);
    plain->Calculate(finished, 200, {1, 1});
    EXPECT_TRUE(finished);

    PathContainer* other = new PathContainer;
    other->SetRequest({5, 1}, 1);
    Ref<PathMonster> monster(new PathMonster(&agent, other));
    PathMaker::StartFrame();
    monster->Calculate(finished, 200, {1, 1});
    EXPECT_TRUE(finished);
    EXPECT_EQ(monster->container->found, 0);
    EXPECT_EQ(monster->nodesPerCell, 1);
}

// The indexed open list, the hashed node index and the pooled nodes give
// the paths the plain lists give, expansion for expansion.
TEST_F(PathSearchTest, IndexedListsFindThePathsOfThePlainOnes) {
    Level({"####################",
           "#....#.......#.....#",
           "#.##.#.#####.#.###.#",
           "#.#..#.#...#...#...#",
           "#.#.##.#.#.#####.#.#",
           "#.#....#.#.......#.#",
           "#.######.#########.#",
           "#........#.........#",
           "####################"});
    GridAgent agent(world.Get());
    // (5,2) is rock and the last pair starts on its goal, so a failed search and an empty path are
    // compared as well.
    const vec2<int> cases[][2] = {{{1, 1}, {18, 7}}, {{10, 3}, {1, 7}}, {{4, 3}, {14, 1}},
                                  {{18, 1}, {8, 5}}, {{1, 1}, {5, 2}}, {{3, 5}, {3, 5}}};
    for (const auto& c : cases) {
        std::vector<vec2<int>> paths[2];
        int iterations[2] = {0, 0};
        bool found[2] = {false, false};
        Ref<PathMaker> reused[2];
        for (int mode = 0; mode < 2; ++mode) {
            PathOpenList::literal = mode == 1;
            agent.cell = c[0];
            Ref<PathMaker> maker = Request(agent, c[1]);
            ASSERT_TRUE(RunToEnd(*maker, c[0], &found[mode]));
            paths[mode] = Cells(*maker->container);
            iterations[mode] = maker->iterationCount;
        }
        EXPECT_EQ(paths[0], paths[1]) << c[1].x << "," << c[1].y;
        // Equal counts are a stricter check than equal paths: two searches could take a different
        // number of expansions and still agree on the route.
        EXPECT_EQ(iterations[0], iterations[1]);
        EXPECT_EQ(found[0], found[1]);
    }
    PathOpenList::literal = false;
    // One maker used again for every request gives the same paths as fresh ones.
    Ref<PathContainer> shared(new PathContainer);
    Ref<PathMaker> maker(new PathMaker(&agent, shared.Get()));
    for (const auto& c : cases) {
        agent.cell = c[0];
        shared->SetRequest(c[1], 1);
        // The container is reused, so the start kept from the previous case has to be cleared
        // before the next run.
        shared->start = vec2<int>();
        ASSERT_TRUE(RunToEnd(*maker, c[0]));
        Ref<PathMaker> fresh = Request(agent, c[1]);
        // The reused maker keeps a nodesPerCell raised by an earlier case. The fresh one needs the
        // same value, or the two would search under different limits.
        fresh->nodesPerCell = maker->nodesPerCell;
        ASSERT_TRUE(RunToEnd(*fresh, c[0]));
        EXPECT_EQ(Cells(*shared), Cells(*fresh->container));
    }
}

TEST_F(PathSearchTest, StepCostOfAPlainStepAndAFall) {
    Level({"#####",
           "#...#",
           "#...#",
           "#####"});
    GridAgent agent(world.Get());
    Ref<PathMaker> maker = Request(agent, {3, 1});
    PathPoint from(1, 1), side(2, 1), down(1, 2);
    from.g = 5;
    // The result is the total cost up to the new node, not the step alone: 5 + 1 = 6 sideways, and
    // 5 + 1 + 2 = 8 down a row.
    EXPECT_EQ(maker->StepCost(&from, &side), 6);
    EXPECT_EQ(maker->StepCost(&from, &down), 8);  // a change of row costs 2 more
    EXPECT_EQ(maker->StepCost(&from, nullptr), 0);
}

}  // namespace
