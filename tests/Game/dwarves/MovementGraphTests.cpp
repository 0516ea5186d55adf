// The dwarf's movement graph: the successors its path search is offered
// from a node, with the flags left on them, and the cell tests it shares
// with the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/PathMakers.h"
#include "data/ResourceType.h"
#include "objects/ElevatorEntity.h"
#include "objects/MHorn.h"

namespace {

struct Offered {
    bool found = false;
    int flags = 0;
    int fall = 0;
};

class MovementGraphTest : public dwarftest::DwarfWorkTest {
protected:
    MovementGraphTest() {
        LoadFixtureBlocks(
            "<block name='ladder' file='gfx/ladder' through='true' properties='ladder'/>"
            "<block name='slope' file='gfx/slope' through='true' properties='diagonal,align=left'/>"
            "<block name='plank' file='gfx/plank' through='true' stayon='true'/>"
            "<block name='tree' file='gfx/tree' through='true' properties='tree'/>");
        legend['H'] = worldtest::MapSymbol{"ladder", "", 0, 0};
        legend['/'] = worldtest::MapSymbol{"slope", "", 0, 0};
        legend['='] = worldtest::MapSymbol{"plank", "", 0, 0};
        legend['t'] = worldtest::MapSymbol{"tree", "", 0, 0};
        legend['3'] = worldtest::MapSymbol{"", "", 0, 0x07};
        // Open air is sky: nothing to hold on to.
        world->horizonRow = 1000;
    }
    ~MovementGraphTest() override {
        AIManager::Instance()->workers.clear();
        nodes.clear();
    }

    // A node of the search at the cell, with its parent (none: the start
    // node, its own parent), fall count and flags.
    PathPoint* Node(const vec2<int>& at, PathPoint* parent = nullptr, int fall = 0, int flags = 0) {
        Ref<PathPoint> node = new PathPoint(at.x, at.y);
        node->parent = parent ? parent : node.Get();
        node->moveData = fall;
        node->moveFlags = flags;
        nodes.push_back(node);
        return node.Get();
    }

    // A fresh search of the dwarf toward the goal with the request flags.
    Ref<PathWorker> Search(Worker& dwarf, const vec2<int>& goal, uint8_t requestFlags = 1) {
        if (!dwarf.path) dwarf.path = new PathContainer;
        dwarf.path->SetRequest(goal, requestFlags);
        return Ref<PathWorker>(new PathWorker(&dwarf, dwarf.path.Get(), 5.0f));
    }

    std::vector<PathPoint*> Expand(Worker& dwarf, PathMaker& maker, PathPoint* node, const vec2<int>& goal) {
        Ref<PathPoint> goalNode = new PathPoint(goal.x, goal.y);
        std::vector<PathPoint*> out;
        dwarf.GetNeighbours(out, node, goalNode.Get(), &maker);
        return out;
    }

    static Offered Find(const std::vector<PathPoint*>& out, const vec2<int>& at) {
        for (const PathPoint* p : out)
            if (p->Cell() == at) return Offered{true, p->moveFlags, p->moveData};
        return Offered{};
    }

    std::vector<Ref<PathPoint>> nodes;
};

// The cell above a standing dwarf: open ground gives none; each thing that
// holds or carries the dwarf gives it.
TEST_F(MovementGraphTest, UpFromTheGroundNeedsSomethingToClimb) {
    const struct {
        const char* name;
        const char* row2;
        const char* row3;
        bool offered;
        int flags;
    } cases[] = {
        {"open ground", ".....", ".....", false, 0},
        {"a ladder in the cell", ".....", "..H..", true, 4},
        {"a slope in the cell", ".....", "../..", true, 0},
        {"a tree in the cell", ".....", "..t..", true, 4},
        {"water in the cell", ".....", "..3..", true, 0},
        {"a plank beside the cell above", ".....", "...=.", true, 0},
        {"a plank carries the cell above", ".....", "..=..", true, 0},
        {"a wall on the right", "...#.", "...#.", true, 2},
        {"a wall on the left", ".#...", ".#...", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map({".....", ".....", c.row2, c.row3, "#####"});
        Ref<Worker> dwarf = Dwarf({2, 3});
        Ref<PathWorker> search = Search(*dwarf, {2, 0});
        const Offered up = Find(Expand(*dwarf, *search, Node({2, 3}), {2, 0}), {2, 2});
        EXPECT_EQ(up.found, c.offered);
        if (up.found) {
            EXPECT_EQ(up.flags, c.flags);
        }
        AIManager::Instance()->workers.clear();
    }
}

// Up a wall: the held side is carried along, and ends where the wall ends.
// A node without a parent that holds nothing cannot read one.
TEST_F(MovementGraphTest, AClimbGoesOnWhileTheHeldWallLasts) {
    Map({"....",
         "....",
         "..#.",
         "..#.",
         "####"});
    const struct {
        const char* name;
        vec2<int> at;
        bool withParent;
        int flags;
        bool offered;
        int flagsAbove;
    } cases[] = {
        {"holding the wall on the right", {1, 2}, true, 2, true, 2},
        {"holding it, past its top", {1, 1}, true, 2, false, 0},
        {"holding the other side", {1, 2}, true, 1, false, 0},
        {"holding nothing", {1, 2}, true, 0, false, 0},
        {"no parent, holding nothing", {1, 2}, false, 0, false, 0},
        {"no parent, holding the wall", {1, 2}, false, 2, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({1, 3});
        Ref<PathWorker> search = Search(*dwarf, {1, 0});
        PathPoint* parent = c.withParent ? Node({c.at.x, c.at.y + 1}) : nullptr;
        const Offered up = Find(Expand(*dwarf, *search, Node(c.at, parent, 0, c.flags), {1, 0}),
                                {c.at.x, c.at.y - 1});
        EXPECT_EQ(up.found, c.offered);
        if (up.found) {
            EXPECT_EQ(up.flags, c.flagsAbove);
        }
        AIManager::Instance()->workers.clear();
    }
    // From the ground beside the wall the climb starts holding it.
    Ref<Worker> dwarf = Dwarf({1, 3});
    Ref<PathWorker> search = Search(*dwarf, {1, 0});
    EXPECT_EQ(Find(Expand(*dwarf, *search, Node({1, 3}), {1, 0}), {1, 2}).flags, 2);
}

// Up a back wall in open ground, one node after the other: the climb goes
// on from a cell the dwarf holds on to (a back wall, a ladder), not from
// a step up out of bare air.
TEST_F(MovementGraphTest, AClimbUpABackWallGoesOnFromEveryHeldCell) {
    legend['b'] = worldtest::MapSymbol{"", "back", 0, 0};
    const struct {
        const char* name;
        const char* below;  // the row the climb came up from
        bool offered;
    } cases[] = {
        {"came up a back wall", "..b..", true},
        {"came up a ladder", "..H..", true},
        {"came up out of bare air", ".....", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map({"..b..", "..b..", c.below, "#####"});
        Ref<Worker> dwarf = Dwarf({2, 2});
        Ref<PathWorker> search = Search(*dwarf, {2, 0});
        PathPoint* parent = Node({2, 2}, Node({1, 2}));
        const Offered up = Find(Expand(*dwarf, *search, Node({2, 1}, parent, 0, 4), {2, 0}), {2, 0});
        EXPECT_EQ(up.found, c.offered);
        if (up.found) {
            EXPECT_EQ(up.flags, 4);  // still on a climbing surface, no wall held
        }
        AIManager::Instance()->workers.clear();
    }
}

// Lava in the lowest eight rows of the world is stepped into only from
// lava, or as the very goal of the search; higher up it is ground like
// any other.
TEST_F(MovementGraphTest, LavaLowInTheWorldIsEnteredOnlyFromLava) {
    const struct {
        const char* name;
        const char* high;  // row 1, above the lowest eight
        const char* low;   // row 9, among them
        int row;
        bool goal;
        bool offered;
    } cases[] = {
        {"low lava from dry ground", ".....", "..L..", 9, false, false},
        {"low lava from lava", ".....", ".LL..", 9, false, true},
        {"low lava as the goal", ".....", "..L..", 9, true, true},
        {"lava higher up from dry ground", "..L..", ".....", 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map({".....", c.high, "#####", "#####", "#####", "#####", "#####", "#####", ".....", c.low, "#####"});
        const vec2<int> from(1, c.row);
        const vec2<int> lava(2, c.row);
        const vec2<int> goal = c.goal ? lava : vec2<int>(4, c.row);
        Ref<Worker> dwarf = Dwarf(from);
        Ref<PathWorker> search = Search(*dwarf, goal);
        EXPECT_EQ(Find(Expand(*dwarf, *search, Node(from), goal), lava).found, c.offered);
        AIManager::Instance()->workers.clear();
    }
}

// A fall: the count grows with each step through air; the fifth step is
// taken only into water deep enough to land in, and a falling dwarf is
// offered nothing but down.
TEST_F(MovementGraphTest, AFallEndsInDeepWaterOrNotAtAll) {
    const struct {
        const char* name;
        const char* below;
        int fall;
        bool down;
        int fallAfter;
    } cases[] = {
        {"third step", "#####", 2, true, 3},
        {"fourth step", "#####", 3, true, 4},
        {"fifth step onto rock", "#####", 4, false, 0},
        {"fifth step into full water", "#~~~#", 4, true, 5},
        {"fifth step into shallow water", "#---#", 4, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map({".....", ".....", ".....", ".....", c.below, "#####"});
        Ref<Worker> dwarf = Dwarf({2, 1});
        Ref<PathWorker> search = Search(*dwarf, {2, 4});
        PathPoint* parent = Node({2, 0}, nullptr, c.fall - 1);
        const auto out = Expand(*dwarf, *search, Node({2, 1}, parent, c.fall), {2, 4});
        const Offered down = Find(out, {2, 2});
        EXPECT_EQ(down.found, c.down);
        if (down.found) {
            EXPECT_EQ(down.fall, c.fallAfter);
        }
        for (const PathPoint* p : out) EXPECT_EQ(p->Cell(), vec2<int>(2, 2));
        AIManager::Instance()->workers.clear();
    }
}

// A block that is worked from beside is reached sideways or diagonally
// although it is solid, only as the goal of such a request.
TEST_F(MovementGraphTest, ASolidGoalIsReachedFromBeside) {
    Map({".....",
         "...#.",
         "...#.",
         "#####"});
    const struct {
        const char* name;
        vec2<int> goal;
        uint8_t requestFlags;
        vec2<int> cell;
        bool offered;
    } cases[] = {
        {"beside, worked from beside", {3, 2}, 2, {3, 2}, true},
        {"above beside, worked from beside", {3, 1}, 2, {3, 1}, true},
        {"below beside, worked from beside", {1, 3}, 2, {1, 3}, true},
        {"below beside, past a wall", {3, 3}, 2, {3, 3}, false},
        {"beside, not the goal", {0, 0}, 2, {3, 2}, false},
        {"above beside, not the goal", {0, 0}, 2, {3, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({2, 2});
        Ref<PathWorker> search = Search(*dwarf, c.goal, c.requestFlags);
        EXPECT_EQ(Find(Expand(*dwarf, *search, Node({2, 2}), c.goal), c.cell).found, c.offered);
        AIManager::Instance()->workers.clear();
    }
}

// Weak, a dwarf marks a way into full water under a cap as dangerous, the
// mark stays on the branch, and only water that goes on upwards follows.
TEST_F(MovementGraphTest, AWeakDwarfMarksCappedWaterDangerous) {
    Map({"##.##",
         "#~~~#",
         "#~~~#",
         "#####"});
    const struct {
        const char* name;
        float health;
        int flags;
    } cases[] = {{"weak", 2.0f, 8}, {"strong", 9.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({1, 1});
        dwarf->escapeAloneHealth = 2.5f;
        dwarf->health = c.health;
        Ref<PathWorker> search = Search(*dwarf, {3, 2});
        const auto first = Expand(*dwarf, *search, Node({1, 1}), {3, 2});
        const Offered into = Find(first, {2, 1});
        ASSERT_TRUE(into.found);
        EXPECT_EQ(into.flags & 8, c.flags);
        // From a marked node: the water below goes on up into it, the cell
        // beside lies under rock.
        const auto next = Expand(*dwarf, *search, Node({2, 1}, Node({1, 1}), 0, into.flags), {3, 2});
        EXPECT_EQ(Find(next, {2, 2}).flags & 8, c.flags);
        EXPECT_EQ(Find(next, {3, 1}).found, c.flags == 0);
        AIManager::Instance()->workers.clear();
    }
}

// Water of three sub-levels or more: the search (flag1) walks it only with
// the can-breathe flag and a helm somewhere; the walk asks the dwarf's own
// helm.
TEST_F(MovementGraphTest, DeepWaterIsWalkableOnlyWithAHelm) {
    LoadTables("<resource name='helm' properties='diver_helm'/><resource name='cap'/>");
    Map({".....",
         "..3..",
         "#####"});
    const int helm = static_cast<int>(world->FindResourceIndex(HashStringBase<32>("helm")));
    const int cap = static_cast<int>(world->FindResourceIndex(HashStringBase<32>("cap")));
    const struct {
        const char* name;
        bool canBreathe;
        int worn;
        bool search;
        bool walk;
    } cases[] = {
        {"no flag, no helm", false, -1, false, false},
        {"flag, diving helm worn", true, helm, false, true},
        {"flag, a plain cap worn", true, cap, false, false},
        {"no flag, diving helm worn", false, helm, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({0, 1});
        dwarf->canBreathe = c.canBreathe;
        dwarf->equipment[0] = c.worn;
        EXPECT_EQ(dwarf->CanBreatheUnderWater(), c.walk);
        // No helm is available to the colony yet.
        EXPECT_EQ(dwarf->IsWalkableCell(2, 1, true, true), c.search);
        EXPECT_EQ(dwarf->IsWalkableCell(2, 1, false, true), c.walk);
        AIManager::Instance()->workers.clear();
    }
}

// A lift stands in a cell the search may walk, unless the dwarf attacks or
// flees.
TEST_F(MovementGraphTest, ALiftShaftIsWalkableForTheSearch) {
    Map({".....",
         ".....",
         ".....",
         "#####"});
    Ref<ElevatorEntity> lift(new ElevatorEntity(nullptr));
    lift->cell = {3, 0};
    lift->shaftLength = 3;
    const struct {
        int job;
        bool walkable;
    } cases[] = {{AIAction::None, true}, {AIAction::Attack, false}, {AIAction::Escape, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        Ref<Worker> dwarf = Dwarf({1, 2});
        dwarf->job = c.job;
        EXPECT_EQ(dwarf->IsWalkableCell(3, 1, true, true), c.walkable);
        EXPECT_FALSE(dwarf->IsWalkableCell(3, 1, false, true));
        AIManager::Instance()->workers.clear();
    }
}

// However open the world is, no successor lies outside it.
TEST_F(MovementGraphTest, NoSuccessorOutsideTheWorld) {
    Map({"~~~",
         "~~~",
         "~~~"});
    for (const vec2<int>& at : {vec2<int>(0, 0), vec2<int>(2, 0), vec2<int>(0, 2), vec2<int>(2, 2), vec2<int>(1, 1)}) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
        Ref<Worker> dwarf = Dwarf(at);
        Ref<PathWorker> search = Search(*dwarf, {1, 1});
        for (const PathPoint* p : Expand(*dwarf, *search, Node(at), {1, 0})) {
            EXPECT_GE(p->x, 0);
            EXPECT_GE(p->y, 0);
            EXPECT_LT(p->x, 3);
            EXPECT_LT(p->y, 3);
        }
        AIManager::Instance()->workers.clear();
    }
}

// A beware record reaches up and down its column until a blocked cell.
TEST_F(MovementGraphTest, BewareReachStopsAtABlockedRow) {
    Map({"...",
         "...",
         "...",
         ".#.",
         "...",
         "###"});
    Ref<Worker> dwarf = Dwarf({0, 4});
    const BewareRecord record{0, 2, 0, 3};
    const BewareRecord walled{1, 2, 0, 3};
    const struct {
        const BewareRecord* record;
        vec2<int> at;
        bool reached;
    } cases[] = {
        {&record, {0, 2}, true},   // its own row
        {&record, {0, 0}, true},   // two up, open
        {&record, {0, 4}, true},   // two down, open
        {&record, {0, 5}, false},  // three down: out of reach
        {&walled, {1, 4}, false},  // two down, through the block
        {&walled, {1, 1}, true},   // one up, open
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        EXPECT_EQ(dwarf->IsInBewareReach(*c.record, c.at, c.record->reach), c.reached);
    }
}

// An idle dwarf steers round beware zones, and the met flag is written with
// every record tested: the last one tested decides it.
TEST_F(MovementGraphTest, BewareZonesAreSkippedAndTheFlagFollowsEachRecord) {
    Map({".....",
         ".....",
         "#####"});
    const struct {
        const char* name;
        std::vector<BewareRecord> records;
        bool avoid;
        bool horn;
        bool offered;
        bool met;
    } cases[] = {
        {"in reach, and of the floor cell tested last", {{3, 2, 0, 2}}, true, false, false, true},
        // The floor below the step is tested last and lies beyond the block.
        {"in reach, not of the floor cell tested last", {{3, 1, 0, 2}}, true, false, false, false},
        {"out of reach", {{3, 1, 0, 0}}, true, false, true, false},
        {"in reach in another column", {{1, 1, 0, 2}, {3, 1, 0, 0}}, true, false, true, false},
        {"in reach, not avoiding", {{3, 2, 0, 2}}, false, false, true, false},
        {"in reach, a horn sounds", {{3, 2, 0, 2}}, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<MHorn> horn;
        if (c.horn) horn = new MHorn(nullptr);
        Ref<Worker> dwarf = Dwarf({2, 1});
        dwarf->avoidBeware = c.avoid;
        dwarf->flags2[1] = false;
        Ref<PathWorker> search = Search(*dwarf, {4, 1});
        for (const BewareRecord& r : c.records) search->AddBeware(r);
        const auto out = Expand(*dwarf, *search, Node({2, 1}), {4, 1});
        EXPECT_EQ(Find(out, {3, 1}).found, c.offered);
        EXPECT_EQ(dwarf->flags2[1], c.met);
        AIManager::Instance()->workers.clear();
    }
}

// Links of the request are offered first, marked as link steps.
TEST_F(MovementGraphTest, LinkedCellsAreOfferedAsLinkSteps) {
    Map({"......",
         "......",
         "######"});
    Ref<Worker> dwarf = Dwarf({1, 1});
    Ref<PathWorker> search = Search(*dwarf, {5, 1});
    search->AddLink({1, 1}, {5, 0});
    search->AddLink({1, 1}, {4, 1});
    const auto out = Expand(*dwarf, *search, Node({1, 1}), {5, 1});
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0]->Cell(), vec2<int>(5, 0));
    EXPECT_EQ(out[1]->Cell(), vec2<int>(4, 1));
    EXPECT_EQ(out[0]->moveFlags, 0x10);
    EXPECT_EQ(Find(out, {2, 1}).flags, 0);
}

// The rows a dwarf could drop: an open door is passed, a shut one stops.
TEST_F(MovementGraphTest, FreeRowsBelowPassOnlyOpenDoors) {
    const struct {
        const char* name;
        const char* door;
        int limit;
        int rows;
    } cases[] = {
        {"open door", "O", 10, 3},
        {"shut door", "D", 10, 0},
        {"open door, limit 2", "O", 2, 2},
        {"glass", "g", 10, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map({".", c.door, ".", ".", "#"});
        Ref<Worker> dwarf = Dwarf({0, 0});
        EXPECT_EQ(dwarf->CountFreeRowsBelow(c.limit), c.rows);
        AIManager::Instance()->workers.clear();
    }
    Map({".", ".", ".", "#"});
    Ref<Worker> dwarf = Dwarf({0, 0});
    EXPECT_EQ(dwarf->CountFreeRowsBelow(-1), 2);
}

// Arrival: the path's own test on the foot cell; a steered dwarf is there
// within a squared distance of 5.
TEST_F(MovementGraphTest, ArrivalOfASteeredDwarfIsLoose) {
    Map({"......",
         "......",
         "######"});
    const struct {
        bool steered;
        vec2<int> goal;
        bool there;
    } cases[] = {{false, {1, 1}, true}, {false, {2, 1}, false}, {true, {3, 0}, true}, {true, {4, 1}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.goal.x << "," << c.goal.y << (c.steered ? " steered" : ""));
        Ref<Worker> dwarf = Dwarf({1, 1});
        dwarf->directControl = c.steered;
        GivePath(*dwarf, {{1, 1}, c.goal});
        EXPECT_EQ(dwarf->IsAtGoal(), c.there);
        AIManager::Instance()->workers.clear();
    }
}

// The route ends under water when its goal is stood in under water, or,
// worked from beside, when the last cell before it is.
TEST_F(MovementGraphTest, TheRouteEndsUnderWater) {
    Map({"......",
         ".33...",
         "######"});
    const struct {
        uint8_t flags;
        std::vector<vec2<int>> cells;
        bool under;
    } cases[] = {
        {1, {{4, 1}, {2, 1}}, true},
        {1, {{4, 1}, {3, 1}}, false},
        {2, {{4, 1}, {2, 1}, {1, 1}}, true},
        {2, {{4, 1}, {3, 1}, {2, 1}}, false},
        {2, {{1, 1}}, false},
        {3, {{4, 1}, {2, 1}, {1, 1}}, true},
    };
    for (const auto& c : cases) {
        Ref<Worker> dwarf = Dwarf({4, 1});
        GivePath(*dwarf, c.cells, c.flags);
        EXPECT_EQ(dwarf->IsPathUnderWater(), c.under);
        AIManager::Instance()->workers.clear();
    }
}

}  // namespace
