// The cave goblins' three searches: the walk held within reach of home (and
// on the fence for a fenced goblin), the patrol that drifts to the farthest
// cell within ten, and the exploring search for a rock face away from home.
#include <gtest/gtest.h>

#include "CaveGoblinFixture.h"
#include "fauna/CaveGoblinPaths.h"

namespace {

class CaveGoblinPathTest : public goblintest::CaveGoblinTest {
protected:
    // gtest builds a new fixture for each test, so this shared setting is back at 100 before a
    // test body creates its first search.
    CaveGoblinPathTest() { Config::Instance()->pathcalccount = 100; }
};

// The radius test compares squared distances and includes the border: from (5, 2) with radius 3,
// (8, 2) gives 9 against 9 and passes, while (9, 2) gives 16 and fails. The fence rule comes on
// top: (11, 2) is within the radius, 36 against 100, but off the fence. The origin as anchor lifts
// the radius yet not the fence, so a fenced goblin is refused (2, 1) and allowed (9, 2).
TEST_F(CaveGoblinPathTest, TheHomeRadiusHoldsUnlessTheAnchorIsTheOriginAndFencedGoblinsKeepToTheFence) {
    Map({"####################", "#..................#", "#.....ffff.........#", "####################"});
    CaveGoblin* goblin = Goblin(6, 2);
    ASSERT_NE(goblin, nullptr);
    struct Case {
        vec2<int> centre;
        int radius;
        bool fenced;
        vec2<int> cell;
        bool passable;
    } cases[] = {
        {{5, 2}, 3, false, {8, 2}, true},
        {{5, 2}, 3, false, {9, 2}, false},
        {{5, 2}, 3, false, {5, 1}, true},
        // (0, 0) as the anchor: no radius at all.
        {{0, 0}, 3, false, {17, 1}, true},
        {{5, 2}, 10, true, {7, 2}, true},
        {{5, 2}, 10, true, {11, 2}, false},
        {{0, 0}, 3, true, {2, 1}, false},
        {{0, 0}, 3, true, {9, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y << " r " << c.radius << " cell " << c.cell.x
                                        << "," << c.cell.y << (c.fenced ? " fenced" : ""));
        // One goblin serves every case, so the flag is written both ways; a 1 left standing would
        // carry the fence rule into an unfenced case.
        goblin->farmAnimal = c.fenced ? 1 : 0;
        Ref<PathCaveGoblin> walk(new PathCaveGoblin(goblin, new PathContainer, c.centre, c.radius));
        EXPECT_EQ(walk->radiusSq, c.radius * c.radius);
        EXPECT_EQ(walk->IsPassable(c.cell, goblin->GetCell()), c.passable);
    }
    Ref<PathCaveGoblin> walk(new PathCaveGoblin(goblin, new PathContainer, {5, 2}, 3));
    EXPECT_EQ(walk->nodesPerCell, 1);
    EXPECT_EQ(walk->nodesPerCellOnRetry, 1);
}

// The fence covers columns 3 to 6 of row 2 and the target (9, 2) stands three columns past its
// end. With the origin as anchor the radius of 50 plays no part, so the flag alone decides whether
// the goblin arrives.
TEST_F(CaveGoblinPathTest, AFencedGoblinsWalkEndsAtTheFence) {
    Map({"############", "#..........#", "#..ffff....#", "############"});
    for (const bool fenced : {false, true}) {
        SCOPED_TRACE(fenced);
        CaveGoblin* goblin = Goblin(4, 2);
        goblin->farmAnimal = fenced ? 1 : 0;
        Ref<PathContainer> path(new PathContainer);
        path->SetRequest({9, 2}, 1);
        Ref<PathCaveGoblin> walk(new PathCaveGoblin(goblin, path.Get(), {0, 0}, 50));
        ASSERT_TRUE(Search(*walk, goblin->GetCell()));
        walk->ForEachNode([&](PathPoint* p) {
            // The start and the requested target are exempt, so the check bears on the cells the
            // search went through in between.
            if (fenced && p->Cell() != goblin->GetCell() && p->Cell() != vec2<int>(9, 2)) {
                EXPECT_TRUE(p->x >= 3 && p->x <= 6 && p->y == 2) << p->x << "," << p->y;
            }
        });
        // A search that cannot arrive may leave the path empty, so that is tested before the last
        // point is read.
        const bool arrives = !path->points.empty() && path->points.back()->Cell() == vec2<int>(9, 2);
        EXPECT_EQ(arrives, !fenced);
    }
}

// The range is measured from the goblin's own cell (5, 1): (15, 1) gives 100 and passes, (16, 1)
// gives 121 and fails. The score is 100 less the squared distance, so two columns off gives 96 and
// eight give 36.
TEST_F(CaveGoblinPathTest, APatrolRangesTenCellsAndScoresFarCellsLowest) {
    Map({"##############################", "#............................#", "##############################"});
    CaveGoblin* goblin = Goblin(5, 1);
    Ref<PathCaveGoblinPatrol> patrol(new PathCaveGoblinPatrol(goblin, new PathContainer, {0, 0}, 50));
    EXPECT_EQ(patrol->patrolRangeSq, 100);
    EXPECT_TRUE(patrol->IsPassable({15, 1}, {14, 1}));
    EXPECT_FALSE(patrol->IsPassable({16, 1}, {15, 1}));
    PathPoint here(5, 1), near(7, 1), far(13, 1);
    EXPECT_EQ(patrol->Heuristic(&here, nullptr), 100);
    EXPECT_EQ(patrol->Heuristic(&near, nullptr), 96);
    EXPECT_EQ(patrol->Heuristic(&far, nullptr), 36);
    EXPECT_EQ(patrol->CheckGoal(&far, nullptr), nullptr);
    // The home radius still holds inside the patrol range.
    Ref<PathCaveGoblinPatrol> held(new PathCaveGoblinPatrol(goblin, new PathContainer, {5, 1}, 4));
    // (10, 1) has a squared distance of 25: inside the patrol's 100, outside the 16 of home radius
    // 4. A cell must satisfy both limits.
    EXPECT_FALSE(held->IsPassable({10, 1}, {9, 1}));
}

TEST_F(CaveGoblinPathTest, APatrolInAPocketEndsOnItsFarthestCell) {
    struct Case {
        std::vector<std::string> map;
        vec2<int> start;
        vec2<int> end;
    } cases[] = {
        {{"##########", "##########", "#......###", "##########"}, {2, 2}, {6, 2}},
        // Beyond the range of ten the corridor goes on, unreached.
        {{"##################", "#................#", "##################"}, {2, 1}, {11, 1}},
        {{"###", "#.#", "###"}, {1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start.x << "," << c.start.y);
        Map(c.map);
        // The goblin is placed after the case's map is laid, since its start cell belongs to that
        // map.
        CaveGoblin* goblin = Goblin(c.start.x, c.start.y);
        Ref<PathContainer> path(new PathContainer);
        path->SetRequest({0, 0}, 1);
        Ref<PathCaveGoblinPatrol> patrol(new PathCaveGoblinPatrol(goblin, path.Get(), {0, 0}, 50));
        // It starts as true so that the false below must come from the search. The return value is
        // separate: it is true here although no goal was found.
        bool found = true;
        ASSERT_TRUE(Search(*patrol, goblin->GetCell(), &found));
        EXPECT_FALSE(found) << "a patrol has no goal";
        ASSERT_FALSE(path->points.empty());
        EXPECT_EQ(path->points.back()->Cell(), c.end);
        // A goblin with nowhere to go still gets a path, of the one point it stands on; a real
        // walk has at least its start and its end.
        EXPECT_EQ(path->points.size() >= 2, c.start != c.end);
    }
}

TEST_F(CaveGoblinPathTest, TheExploringSearchGoesOneWayToARockFaceAwayFromHome) {
    Map({"############", "#####..#####", "#..........#", "############"});
    CaveGoblin* goblin = Goblin(6, 2);
    // Steps against the direction are refused, vertical ones are not.
    Ref<PathCaveGoblinDig> right(new PathCaveGoblinDig(goblin, new PathContainer, {5, 2}, 30, 1));
    EXPECT_FALSE(right->IsPassable({5, 2}, {6, 2}));
    EXPECT_TRUE(right->IsPassable({7, 2}, {6, 2}));
    EXPECT_TRUE(right->IsPassable({6, 1}, {6, 2}));
    PathPoint far(10, 2), home(5, 2);
    // The score is the negated squared distance from home, so cells farther out rank lower: column
    // 10 against home column 5 gives -25.
    EXPECT_EQ(right->Heuristic(&far, nullptr), -25);
    EXPECT_EQ(right->Heuristic(&home, nullptr), 0);

    // Both ends are the last open cells of row 2. Going left, the goblin starts at column 6 and
    // passes through home column 5 on its way to column 1.
    for (const auto& [direction, end] : {std::pair<int, vec2<int>>{1, {10, 2}}, {-1, {1, 2}}}) {
        SCOPED_TRACE(direction);
        Ref<PathContainer> path(new PathContainer);
        path->SetRequest({0, 0}, 1);
        Ref<PathCaveGoblinDig> dig(new PathCaveGoblinDig(goblin, path.Get(), {5, 2}, 30, direction));
        bool found = false;
        ASSERT_TRUE(Search(*dig, goblin->GetCell(), &found));
        EXPECT_TRUE(found);
        ASSERT_FALSE(path->points.empty());
        EXPECT_EQ(path->points.back()->Cell(), end);
    }
}

// The pocket is one open cell with stone on all sides, so the outcome hangs on home and direction
// alone. Columns are compared, not distance: home at (3, 5) is three rows off but shares column 3
// and gives no goal. Direction 0 gives none either, even with home two columns away.
TEST_F(CaveGoblinPathTest, NoCellOfTheHomeColumnIsARockFace) {
    Map({"#######", "#######", "###.###", "#######"});
    CaveGoblin* goblin = Goblin(3, 2);
    PathPoint pocket(3, 2);
    struct Case {
        vec2<int> centre;
        int direction;
        bool goal;
    } cases[] = {
        {{3, 5}, 1, false},
        {{3, 0}, -1, false},
        {{1, 2}, 1, true},
        {{5, 2}, -1, true},
        {{1, 2}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "home " << c.centre.x << " direction " << c.direction);
        Ref<PathCaveGoblinDig> dig(new PathCaveGoblinDig(goblin, new PathContainer, c.centre, 30, c.direction));
        EXPECT_EQ(dig->CheckGoal(&pocket, nullptr) != nullptr, c.goal);
    }
    // Open above: not a face.
    Map({"#######", "###.###", "###.###", "#######"});
    // Home (1, 2) and direction 1 made the pocket a goal above; the one difference now is the open
    // cell (3, 1) over it.
    Ref<PathCaveGoblinDig> dig(new PathCaveGoblinDig(goblin, new PathContainer, {1, 2}, 30, 1));
    EXPECT_EQ(dig->CheckGoal(&pocket, nullptr), nullptr);
}

}  // namespace
