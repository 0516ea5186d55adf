// The agent's cell tests and the successor generator the path search asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "AgentFixtures.h"
#include "ObjectFixtures.h"
#include "creatures/PathMaker.h"

namespace {

using agenttest::AgentTest;

class AgentCellTest : public AgentTest {
protected:
    // The cells GetNeighbours offers from the node towards the goal.
    std::vector<vec2<int>> Successors(AI& agent, const vec2<int>& at, const vec2<int>& goalCell) {
        Ref<PathMaker> maker = new PathMaker(&agent, agent.path.Get());
        Ref<PathPoint> node = new PathPoint(at.x, at.y);
        node->parent = node.Get();
        Ref<PathPoint> goal = new PathPoint(goalCell.x, goalCell.y);
        std::vector<PathPoint*> out;
        agent.GetNeighbours(out, node.Get(), goal.Get(), maker.Get());
        std::vector<vec2<int>> cells;
        for (PathPoint* p : out) cells.push_back(p->Cell());
        return cells;
    }
    static bool Has(const std::vector<vec2<int>>& cells, int x, int y) {
        return std::find(cells.begin(), cells.end(), vec2<int>(x, y)) != cells.end();
    }
};

TEST_F(AgentCellTest, GridEdgesBoundTheSuccessors) {
    Map({"....",
         "....",
         "####"});
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    // Column 0 is never entered, so nothing leaves column 1 to the left...
    EXPECT_FALSE(agent->CanEnterCell(0, 1, vec2<int>(1, 1)));
    EXPECT_FALSE(Has(Successors(*agent, vec2<int>(1, 1), vec2<int>(3, 1)), 0, 1));
    // ...nor column 0 into -1.
    for (const vec2<int>& c : Successors(*agent, vec2<int>(0, 1), vec2<int>(3, 1))) EXPECT_GE(c.x, 0);
    // The far column and row stop at the grid: x = width names row y + 1.
    const struct {
        int x, y;
        bool enterable;
    } cases[] = {{3, 1, true}, {4, 1, false}, {4, 0, false}, {2, 3, false}, {2, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(agent->CanEnterCell(c.x, c.y, vec2<int>(2, 1)), c.enterable);
    }
    for (const vec2<int>& c : Successors(*agent, vec2<int>(3, 1), vec2<int>(3, 0))) EXPECT_LT(c.x, 4);
    for (const vec2<int>& c : Successors(*agent, vec2<int>(2, 1), vec2<int>(2, 2))) EXPECT_LT(c.y, 3);
}

TEST_F(AgentCellTest, DiagonalsOnlyIntoTheGoal) {
    Map({"......",
         "......",
         "...#..",
         "######"});
    Ref<agenttest::TestAgent> agent = Agent(2, 2);
    // A goal whose parent must be standable (a block to dig beside) is
    // reached diagonally.
    agent->path->flags = 2;
    const auto toGoal = Successors(*agent, vec2<int>(2, 2), vec2<int>(3, 1));
    EXPECT_TRUE(Has(toGoal, 3, 1));
    EXPECT_FALSE(Has(toGoal, 1, 1));
    const auto elsewhere = Successors(*agent, vec2<int>(2, 2), vec2<int>(5, 2));
    EXPECT_FALSE(Has(elsewhere, 3, 1));
    EXPECT_FALSE(Has(elsewhere, 1, 1));
    EXPECT_FALSE(Has(elsewhere, 1, 3));
    EXPECT_TRUE(Has(elsewhere, 1, 2));
}

TEST_F(AgentCellTest, LadderClimbsUpUnlessJustJumpedFromNoHold) {
    Map({".....",
         "..H..",
         "..H..",
         "#####"});
    Ref<agenttest::TestAgent> agent = Agent(2, 2);
    EXPECT_TRUE(Has(Successors(*agent, vec2<int>(2, 2), vec2<int>(4, 0)), 2, 1));
    // Standing on the floor beside the ladder there is nothing to climb.
    EXPECT_FALSE(Has(Successors(*agent, vec2<int>(3, 2), vec2<int>(4, 0)), 3, 1));
}

TEST_F(AgentCellTest, FreeCellsBelowAndReach) {
    Map({".....",
         ".3...",
         "#.###",
         "#.###",
         "#.###",
         "#.###",
         "#.###",
         "#####"});
    Ref<agenttest::TestAgent> agent = Agent(3, 1);
    // Five free cells under (1, 1), counted to limit + 1.
    EXPECT_EQ(agent->FreeCellsBelow(vec2<int>(1, 1), 3), 4);
    EXPECT_EQ(agent->FreeCellsBelow(vec2<int>(1, 1), 10), 5);
    EXPECT_EQ(agent->FreeCellsBelow(vec2<int>(1, 1), -1), 0);
    // Standable with three sub-levels of water: the search may stop there.
    EXPECT_TRUE(agent->CanReach(vec2<int>(1, 1)));
    EXPECT_FALSE(agent->CanReach(vec2<int>(3, 1)));
    EXPECT_TRUE(agent->CanReach(vec2<int>(1, 3)));
}

TEST_F(AgentCellTest, SeaWaterByTheHorizon) {
    Map({"......",
         ".ssss.",
         ".ssss.",
         ".ssss.",
         "######"});
    world->horizonRow = 1;
    Ref<agenttest::TestAgent> agent = Agent(1, 1);
    const struct {
        int x, y;
        vec2<int> from;
        bool enterable;
    } cases[] = {
        {2, 1, vec2<int>(2, 0), false}, // on the horizon row from dry land
        {2, 1, vec2<int>(1, 1), true},  // from the sea itself
        {2, 2, vec2<int>(2, 1), true},  // one row below
        {2, 3, vec2<int>(2, 2), false}, // two rows below: never
        {3, 3, vec2<int>(3, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(agent->CanEnterCell(c.x, c.y, c.from), c.enterable);
    }
}

TEST_F(AgentCellTest, WalkableAndGapCells) {
    Map({".....",
         "..=..",
         "....H",
         "#.###"});
    Ref<agenttest::TestAgent> agent = Agent(2, 2);
    const struct {
        int x, y;
        bool walkable, gap;
    } cases[] = {
        {0, 2, true, false},  // on stone
        {1, 2, false, true},  // over the hole
        {2, 0, true, false},  // on the plank
        {4, 2, true, false},  // a ladder
        {3, 0, false, true},  // in the air
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(agent->IsWalkableCell(c.x, c.y, false, true), c.walkable);
        EXPECT_EQ(agent->IsGapCell(c.x, c.y), c.gap);
    }
}

// World objects carry, hold and give a ladder on the cells they stand on,
// and only there, as they are placed, moved, narrowed, removed and erased.
TEST_F(AgentCellTest, ObjectsCarryAndHoldOnTheirOwnCells) {
    PutFile("data/items.xml",
            "<items><item name='rungs' properties='ladder'/><item name='shelf' properties='stayon'/>"
            "<item name='nook' properties='stayin'/></items>");
    world->LoadItems("data/items.xml");
    Map({"......",
         "......",
         "......",
         "######"});
    Ref<agenttest::TestAgent> agent = Agent(0, 2);
    const auto type = [&](const char* name) { return world->FindItem(HashStringBase<32>(name)); };
    ItemEntity* rungs = new ItemEntity(type("rungs"));
    objecttest::WideObject* shelf = new objecttest::WideObject(type("shelf"), 3);
    ItemEntity* nook = new ItemEntity(type("nook"));
    const struct State {
        const char* what;
        std::function<void()> change;
        bool ladder;           // IsLadderAt(1, 1)
        bool onShelf[3];       // IsWalkableCell(x, 0) for x = 2, 3, 5
        bool shelfCarries;     // IsSupportCell(4, 1)
        int freeBelow;         // FreeCellsBelow((3, 0), 3)
        bool held, heldBelow;  // IsWalkableCell(5, 1), IsSupportCell(5, 2)
        bool gap;              // IsGapCell(5, 1)
    } states[] = {
        {"no objects", [] {}, false, {false, false, false}, false, 2, false, false, true},
        {"rungs at 1,1, a shelf over 2..4,1, a nook at 5,1",
         [&] {
             rungs->SetCell(1, 1);
             shelf->SetCell(2, 1);
             nook->SetCell(5, 1);
             for (ItemEntity* object : {rungs, static_cast<ItemEntity*>(shelf), nook})
                 world->objects.push_back(Ref<ItemEntity>(object));
         },
         true, {true, true, false}, true, 0, true, true, false},
        {"the shelf moves one cell right", [&] { shelf->SetCell(3, 1); }, true, {false, true, true}, true, 0, true,
         true, false},
        {"the shelf narrows to its own cell", [&] { shelf->SetWidth(1); }, true, {false, true, false}, false, 0, true,
         true, false},
        {"the shelf moves by its pixel position", [&] { shelf->SetPosition(2 * 32.0f + 1.0f, 32.0f + 1.0f); }, true,
         {true, false, false}, false, 2, true, true, false},
        {"the rungs are marked for removal", [&] { rungs->removed = 1; }, false, {true, false, false}, false, 2, true,
         true, false},
        {"the nook is erased", [&] {
             world->objects.erase(std::find(world->objects.begin(), world->objects.end(), Ref<ItemEntity>(nook)));
         },
         false, {true, false, false}, false, 2, false, false, true},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(agent->IsLadderAt(1, 1), s.ladder);
        const int columns[3] = {2, 3, 5};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(agent->IsWalkableCell(columns[i], 0, false, true), s.onShelf[i]) << columns[i];
        EXPECT_EQ(agent->IsSupportCell(4, 1, vec2<int>(4, 0)), s.shelfCarries);
        EXPECT_EQ(agent->FreeCellsBelow(vec2<int>(3, 0), 3), s.freeBelow);
        EXPECT_EQ(agent->IsWalkableCell(5, 1, false, true), s.held);
        EXPECT_EQ(agent->IsSupportCell(5, 2, vec2<int>(5, 1)), s.heldBelow);
        EXPECT_EQ(agent->IsGapCell(5, 1), s.gap);
    }
}

}  // namespace
