// The shared searches: the free flight's discs (about the flyer and about a
// home), the shooting-place scores of the retreat search and the one-way
// walk that keeps to its columns and, fenced, to the fence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "EnemyStub.h"
#include "PlacedWorker.h"
#include "creatures/Creature.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMaker.h"
#include "dwarves/AIManager.h"
#include "fauna/Flyes.h"
#include "fauna/FlyPaths.h"
#include "fauna/PathFrostlingRetreat.h"
#include "fauna/PathGoblinWalk.h"
#include "framework/core/Random.h"
#include "world/World.h"

namespace {

// The constructor appends this to the shared agent blocks. The name has to stay "fence", because
// both the legend entry for 'f' and the type check at the end of the walk test look it up by that
// name.
const char* kFenceBlock = "<block name='fence' file='gfx/fence' through='true' properties='farm_fence'/>";

// Runs the agent's queued searches to their end, frame by frame.
void FinishSearches(AI& agent) {
    // A search still pending after 500 frames ends the loop without a failure here, so the tests
    // assert on the resulting path or nodes themselves.
    for (int frame = 0; frame < 500 && agent.HasPendingRequests(); ++frame) {
        PathMaker::StartFrame();
        agent.ProcessRequests();
    }
}

// Every cell the search recorded a node for.
std::vector<vec2<int>> VisitedCells(const PathMaker& maker) {
    // Takes in the nodes off the final path too, which lets a test check the bounds of the whole
    // search and not just of its answer.
    std::vector<vec2<int>> cells;
    maker.ForEachNode([&](PathPoint* p) { cells.push_back(p->Cell()); });
    return cells;
}

class FlightSearchTest : public agenttest::AgentTest {
protected:
    // The blocks are loaded before any test builds a map from them. The fixed seed makes random
    // choices repeat from run to run, and the global world pointer is aimed at this fixture's
    // world.
    FlightSearchTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + kFenceBlock);
        legend['f'] = worldtest::MapSymbol{"fence", "", 0, 0};
        CurrentWorld = world.Get();
        SeedRandom(11);
        PathMaker::ResetFrames();
    }
    // The retreat test puts a worker into the manager's list; clearing the instance keeps it out
    // of the next test.
    ~FlightSearchTest() override { AIManager::ClearInstance(); }
    void Open(int w, int h) {
        Map(std::vector<std::string>(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.')));
    }
    Ref<Flyes> Flyer(int x, int y) {
        Ref<Flyes> flyer(new Flyes(HashStringBase<32>("flyer"), vec2<int>(x, y)));
        flyer->width = flyer->height = 20;
        return flyer;
    }
    // Runs the search from the owner's cell and keeps it for its nodes.
    static Ref<PathMaker> Run(AI& owner, PathMaker* search) {
        // The reference is taken before the agent receives the raw pointer, so the search outlives
        // its request and its nodes can still be read by the caller.
        Ref<PathMaker> kept(search);
        owner.AddPath(search, owner.GetCell());
        FinishSearches(owner);
        return kept;
    }
};

TEST_F(FlightSearchTest, AFreeFlightKeepsInsideItsDiscAndAHomeDiscWhenSet) {
    Open(40, 40);
    const struct {
        const char* name;
        int centreRadius;
        int nearRadius;
        vec2<int> centre;
        // The disc every node keeps to: centre and squared radius.
        vec2<int> discCentre;
        // 8 x 8 = 64 about the start, 3 x 3 = 9 about the home. The home disc reaches at most 2 +
        // 3 = 5 cells from the start, so it lies inside the near disc and is the one that binds in
        // the second case.
        int discSq;
    } cases[] = {
        {"no home, near radius 8", 99, 8, vec2<int>(), vec2<int>(20, 20), 64},
        {"home radius 3", 3, 8, vec2<int>(22, 20), vec2<int>(22, 20), 9},
    };
    for (const auto& c : cases) {
        Ref<Flyes> flyer = Flyer(20, 20);
        Ref<PathMaker> search =
            Run(*flyer, new PathFlyFree(flyer.Get(), flyer->path.Get(), c.centreRadius, 0, c.nearRadius, c.centre.x,
                                        c.centre.y));
        const std::vector<vec2<int>> cells = VisitedCells(*search);
        // Without a minimum count the loop below would pass on an empty list.
        ASSERT_GT(cells.size(), 8u) << c.name;
        int farthest = 0;
        for (const vec2<int>& at : cells) {
            EXPECT_LE((at - c.discCentre).LengthSquared(), c.discSq) << c.name << " at " << at.x << "," << at.y;
            EXPECT_LE((at - vec2<int>(20, 20)).LengthSquared(), 64) << c.name;
            farthest = std::max(farthest, (at - c.discCentre).LengthSquared());
        }
        // The slack of 2 allows for whole cells. For radius 8 only a cell 8 straight out
        // qualifies, as neither 62 nor 63 is a sum of two squares; for radius 3 an offset of (2,
        // 2), which gives 8, is enough.
        EXPECT_GE(farthest, c.discSq - 2) << c.name << ": the search reaches the disc's edge";
        // The hop ends on a recorded cell, never the start.
        ASSERT_GT(flyer->path->PointCount(), 1) << c.name;
        const vec2<int> end = flyer->path->points.back()->Cell();
        EXPECT_NE(end, vec2<int>(20, 20)) << c.name;
    }
}

TEST_F(FlightSearchTest, AFlyersNeighboursStayInsideTheGridAndOutOfBlocks) {
    Map({"....", "..#.", "...."});
    // In the bottom-right corner: nothing past the last column or row.
    Ref<Flyes> flyer = Flyer(3, 2);
    // This search is never run; it only serves as the maker argument of the direct neighbour
    // calls.
    Ref<PathMaker> search(new PathFlyFree(flyer.Get(), flyer->path.Get(), 0, 0, 8, 0, 0));
    Ref<PathPoint> corner(new PathPoint(3, 2));
    std::vector<PathPoint*> out;
    flyer->GetNeighbours(out, corner.Get(), nullptr, search.Get());
    std::vector<vec2<int>> cells;
    for (PathPoint* p : out) cells.push_back(p->Cell());
    // The comparison covers the order as well: the cell above comes before the one to the left.
    EXPECT_EQ(cells, (std::vector<vec2<int>>{{3, 1}, {2, 2}})) << "(2, 1) is stone; nothing at x = 4 or y = 3";
    out.clear();
    Ref<PathPoint> middle(new PathPoint(1, 1));
    flyer->GetNeighbours(out, middle.Get(), nullptr, search.Get());
    for (PathPoint* p : out) {
        EXPECT_NE(p->Cell(), vec2<int>(2, 1)) << "the stone";
        // (2, 0) and (2, 2) are open themselves; they are left out because the diagonal from (1,
        // 1) would cut the stone's corner.
        EXPECT_NE(p->Cell(), vec2<int>(2, 0)) << "a diagonal past the stone";
        EXPECT_NE(p->Cell(), vec2<int>(2, 2)) << "a diagonal past the stone";
    }
}

TEST_F(FlightSearchTest, TheRetreatScoresTheRingTheLineOfFireAndTheTargetsCell) {
    Map({"..........", "..........", "....#.....", "..........", ".........."});
    Ref<Flyes> owner = Flyer(1, 1);
    Ref<EnemyStub> target(new EnemyStub());
    target->cell = vec2<int>(4, 1);
    // r = 3: the place keeps 2 .. 3 cells (squared 4 .. 9) from the target.
    Ref<PathFrostlingRetreat> search(new PathFrostlingRetreat(owner.Get(), owner->path.Get(), target.Get(), 0, 3));
    EXPECT_EQ(search->minDistanceSq, 4);
    EXPECT_EQ(search->maxDistanceSq, 9);
    const struct {
        vec2<int> node;
        // The score is a penalty, 0 being a place to shoot from. Its parts add up, so the target's
        // own cell pays 40 for nearness and 100 on top.
        int score;
        const char* why;
    } cases[] = {
        {{5, 1}, 30, "d 1: (4 - 1) x 10"},
        {{6, 1}, 0, "d 4: in the ring"},
        {{7, 1}, 0, "d 9: in the ring"},
        {{8, 1}, 35, "d 16: (16 - 9) x 5"},
        {{4, 1}, 140, "its own cell: (4 - 0) x 10 + 100"},
        {{4, 4}, 500, "d 9 behind the stone: + 500"},
    };
    for (const auto& c : cases) {
        Ref<PathPoint> node(new PathPoint(c.node.x, c.node.y));
        EXPECT_EQ(search->Heuristic(node.Get(), nullptr), c.score) << c.why;
    }
    // Cells twice the maximum away are never entered; nothing is a goal.
    EXPECT_TRUE(search->IsPassable({8, 1}, {7, 1}));
    // The limit is twice the squared maximum, 2 x 9 = 18. (8, 1) at 16 is outside the ring yet may
    // be crossed, while (9, 0) gives 25 + 1 = 26.
    EXPECT_FALSE(search->IsPassable({9, 0}, {8, 0})) << "d 26 > 18";
    Ref<PathPoint> any(new PathPoint(6, 1));
    // Even a cell that scores 0 does not count as a goal.
    EXPECT_EQ(search->CheckGoal(any.Get(), any.Get()), nullptr);

    // A dwarf on a cell makes the step into it ten dearer.
    Ref<PathPoint> from(new PathPoint(5, 3));
    Ref<PathPoint> to(new PathPoint(6, 3));
    // Measured before the dwarf joins the manager's list, so that the later comparison isolates
    // the surcharge.
    const int plain = search->StepCost(from.Get(), to.Get());
    Ref<testsupport::PlacedWorker> dwarf(new testsupport::PlacedWorker(7, {6, 3}, world.Get()));
    AIManager::Instance()->workers.push_back(dwarf);
    EXPECT_EQ(search->StepCost(from.Get(), to.Get()), plain + 10);
}

TEST_F(FlightSearchTest, TheRetreatEndsOnTheNearestShootingPlaceOrTheBestReachable) {
    // The target next to the searcher; a flyer reaches every open cell.
    Open(12, 6);
    Ref<Flyes> owner = Flyer(5, 3);
    Ref<EnemyStub> target(new EnemyStub());
    target->cell = vec2<int>(6, 3);
    Ref<PathMaker> search = Run(*owner, new PathFrostlingRetreat(owner.Get(), owner->path.Get(), target.Get(), 0, 3));
    ASSERT_GT(owner->path->PointCount(), 0);
    const vec2<int> end = owner->path->points.back()->Cell();
    // The start is at squared distance 1, too near, so staying put fails. One step left, (4, 3)
    // already gives 4.
    const int d = (end - target->cell).LengthSquared();
    EXPECT_GE(d, 4) << end.x << "," << end.y;
    EXPECT_LE(d, 9);
    // Walled in beside the target: the search still answers a cell.
    Map({"#####", "#...#", "#####"});
    Ref<Flyes> boxed = Flyer(1, 1);
    // The room's three cells are at squared distances 1, 0 and 1, so none reaches the minimum of 4
    // and only the fallback can answer.
    target->cell = vec2<int>(2, 1);
    Ref<PathMaker> cramped = Run(*boxed, new PathFrostlingRetreat(boxed.Get(), boxed->path.Get(), target.Get(), 0, 3));
    EXPECT_GT(boxed->path->PointCount(), 0) << "the fallback answers the best reachable cell";
}

TEST_F(FlightSearchTest, TheOneWayWalkKeepsToItsColumnsItsDirectionAndTheFence) {
    Map({"..........", "..........", "##########"});
    Ref<Creature> walker(new Creature(HashStringBase<32>("walker"), vec2<int>(5, 1)));
    walker->width = 20;
    walker->height = 30;
    const struct {
        // The sign gives the direction and the size the reach: from column 5, -3 allows columns 2
        // to 5, and 0 keeps the walker in its own column.
        int distance;
        int lowest;
        int highest;
    } cases[] = {{0, 5, 5}, {-3, 2, 5}, {3, 5, 8}};
    for (const auto& c : cases) {
        // The walker is shared by the cases, so the previous route is dropped first.
        walker->path->points.clear();
        Ref<PathMaker> search = Run(*walker, new PathGoblinWalk(walker.Get(), walker->path.Get(), c.distance));
        for (const vec2<int>& at : VisitedCells(*search)) {
            EXPECT_GE(at.x, c.lowest) << "walk " << c.distance;
            EXPECT_LE(at.x, c.highest) << "walk " << c.distance;
        }
        // The first argument is the cell entered, the second the one left. A walk of 0 is held to
        // neither direction here.
        EXPECT_FALSE(search->IsPassable({4, 1}, {5, 1}) && c.distance > 0) << "a step left on a walk right";
        EXPECT_FALSE(search->IsPassable({6, 1}, {5, 1}) && c.distance < 0) << "a step right on a walk left";
    }
    // Fenced: only the fence's cells, though the open floor goes on.
    Map({"..........", "...ffff...", "##########"});
    Ref<Creature> penned(new Creature(HashStringBase<32>("walker"), vec2<int>(4, 1)));
    penned->width = 20;
    penned->height = 30;
    // Apart from the starting cell, this is the one setting that differs from the free walker
    // above.
    penned->farmAnimal = 1;
    // Five columns right of 4 would be column 9, but the fence ends at column 6, so the fence has
    // to stop the walk before the distance does.
    Ref<PathMaker> fenced = Run(*penned, new PathGoblinWalk(penned.Get(), penned->path.Get(), 5));
    const std::vector<vec2<int>> cells = VisitedCells(*fenced);
    ASSERT_FALSE(cells.empty());
    for (const vec2<int>& at : cells) {
        const BlockType* type = world->GetBlockTypeAt(at.x, at.y);
        // A cell without a block type fails as well, and testing the pointer first keeps the name
        // from being read through null.
        EXPECT_TRUE(type && type->name == HashStringBase<32>("fence")) << at.x << "," << at.y;
    }
}

}  // namespace
