// The dwarves' searches and the flights: escape from a stuck cell, the
// dwarf's own search (elevators, portals, tornadoes), the flight from
// monsters and into the dark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PathTestAgent.h"
#include "creatures/Creature.h"
#include "creatures/PathMakers.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "monsters/MonstersManager.h"
#include "objects/ElevatorEntity.h"
#include "objects/MPortal.h"
#include "world/nature/TornadoEntity.h"

namespace {

using pathtest::GridAgent;

// A dwarf: the grid agent that the roster lists as a worker.
class TestDwarf : public pathtest::GridAgentOf<Worker> {
public:
    TestDwarf(World* w, const vec2<int>& at) : GridAgentOf<Worker>(w, true, "worker") { cell = rawCell = at; }
};

// A monster of the registry with its threat class.
class TestMonster : public Creature {
public:
    TestMonster(const vec2<int>& at, int threat, int reach)
        : Creature(HashStringBase<32>("monster"), at), threat_(threat), reach_(reach) {}
    int GetThreatClass() override { return threat_; }
    int GetDangerRadius() override { return reach_; }

private:
    int threat_;
    int reach_;
};

// Loads the item types and offers helpers that fill the three places the searches read: the
// world's objects, the worker roster and the monster registry.
class PathWorkersTest : public pathtest::PathWorldTest {
protected:
    PathWorkersTest() {
        // Covers beware with a value, beware without one, a portal and an item with no property.
        // The file must exist before LoadItems reads it.
        PutFile("data/items.xml",
                "<items><item name='spikes' properties='beware=2'/><item name='trap' properties='beware'/>"
                "<item name='portal' properties='magic_portal'/><item name='sign'/></items>");
        world->LoadItems("data/items.xml");
        Config::Instance()->pathcalccount = 100;
    }
    // The managers are singletons, so workers, escape zones and monsters left in them would show
    // up in the next test. This body runs before the base class is destroyed, while the world
    // still exists.
    ~PathWorkersTest() override {
        AIManager::ClearInstance();
        MonstersManager::ClearInstance();
    }

    template <class T = ItemEntity>
    T* Object(const char* item, const vec2<int>& cell) {
        // The world's list holds the object through a Ref, so the returned pointer must not be
        // used once the list is cleared, unless another Ref holds the object.
        T* object = new T(world->FindItem(HashStringBase<32>(item)));
        object->cell = cell;
        world->objects.push_back(Ref<ItemEntity>(object));
        return object;
    }
    // The roster takes a Ref of its own, so a dwarf enlisted here is created with new and held by
    // a Ref, not put on the stack.
    void Enlist(TestDwarf& dwarf) { AIManager::Instance()->workers.push_back(Ref<Worker>(&dwarf)); }
    void AddMonster(const vec2<int>& at, int threat, int reach = 3) {
        MonstersManager::Instance()->creatures.push_back(Ref<Creature>(new TestMonster(at, threat, reach)));
    }
    // Runs the maker from the owner's cell; the end of its path.
    static vec2<int> PathEnd(PathMaker& maker, const vec2<int>& start, bool* found = nullptr) {
        EXPECT_TRUE(RunToEnd(maker, start, found));
        const PathContainer& path = *maker.container;
        // An empty path gives (-1, -1), which is no level cell, so the comparison fails instead of
        // back() being called on an empty list.
        return path.points.empty() ? vec2<int>(-1, -1) : path.points.back()->Cell();
    }
};

TEST_F(PathWorkersTest, BewareInTheDwarfsColumnMakesEveryEscapeStepDear) {
    Level({"##########",
           "#........#",
           "#........#",
           "#....#...#",
           "#........#",
           "##########"});
    Ref<TestDwarf> dwarfHeld(new TestDwarf(world.Get(), {2, 4}));
    TestDwarf& dwarf = *dwarfHeld;
    Ref<TestDwarf> walledHeld(new TestDwarf(world.Get(), {5, 4}));
    TestDwarf& walled = *walledHeld;
    PathPoint from(2, 4);
    // With g at 7 a dear step costs 7 + 101 = 108; otherwise the cost is the plain maker's. The
    // reach is strict: spikes with value 2 count one row up but not two, while a trap without a
    // value has radius 3 and counts at two rows.
    from.g = 7;
    PathPoint to(3, 4);
    struct Case {
        const char* what;
        TestDwarf* owner;
        uint8_t danger;
        const char* item;
        vec2<int> at;
        bool dear;
    };
    // The trap at (3, 3) stands over the step's target cell (3, 4) and still does not count, so
    // the column tested is not the target's. The walled dwarf at (5, 4) has the block at (5, 3)
    // between it and the trap.
    const Case cases[] = {
        {"two rows above, radius 2: out of reach", &dwarf, 1, "spikes", {2, 2}, false},
        {"one row above, radius 2", &dwarf, 1, "spikes", {2, 3}, true},
        {"same row", &dwarf, 1, "spikes", {2, 4}, true},
        {"below", &dwarf, 1, "spikes", {2, 5}, true},
        {"no value: radius 3", &dwarf, 1, "trap", {2, 2}, true},
        {"another column", &dwarf, 1, "trap", {3, 3}, false},
        {"a block between", &walled, 1, "trap", {5, 2}, false},
        {"not in danger", &dwarf, 0, "spikes", {2, 3}, false},
        {"not beware", &dwarf, 1, "sign", {2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->objects.clear();
        Object(c.item, c.at);
        c.owner->danger = c.danger;
        Ref<PathEscapeFromCell> escape(new PathEscapeFromCell(c.owner, new PathContainer));
        Ref<PathMaker> plain(new PathMaker(c.owner, new PathContainer));
        const int base = plain->StepCost(&from, &to);
        EXPECT_EQ(escape->StepCost(&from, &to), c.dear ? 7 + 101 : base);
    }
    // Only a dwarf has the danger flag.
    GridAgent creature(world.Get());
    creature.cell = {2, 4};
    Ref<PathEscapeFromCell> escape(new PathEscapeFromCell(&creature, new PathContainer));
    EXPECT_EQ(escape->StepCost(&from, &to), Ref<PathMaker>(new PathMaker(&creature, new PathContainer))->StepCost(&from, &to));
}

TEST_F(PathWorkersTest, EscapeFromCellAcceptsOnlyAFreeDryCell) {
    Level({"##########",
           "#~-......#",
           "##########"});
    Ref<TestDwarf> ownerHeld(new TestDwarf(world.Get(), {4, 1}));
    TestDwarf& owner = *ownerHeld;
    Ref<TestDwarf> standingHeld(new TestDwarf(world.Get(), {5, 1}));
    TestDwarf& standing = *standingHeld;
    Ref<TestDwarf> escapingHeld(new TestDwarf(world.Get(), {8, 1}));
    TestDwarf& escaping = *escapingHeld;
    Enlist(owner);
    Enlist(standing);
    Enlist(escaping);
    // A dwarf on this job claims the last point of its path, here (7, 1), besides the cell it
    // stands in.
    escaping.job = AIAction::EscapeFromCell;
    escaping.path->points.push_back(new PathPoint(8, 1));
    escaping.path->points.push_back(new PathPoint(7, 1));
    Ref<PathEscapeFromCell> escape(new PathEscapeFromCell(&owner, new PathContainer, &standing));
    struct Case {
        int x;
        bool accepted;
    };
    const Case cases[] = {
        {1, false},  // water level 5
        {2, false},  // water level 4
        {3, true},
        {4, false},  // the owner's own cell
        {5, true},   // the dwarf standing there is the ignored one
        {6, true},
        {7, false},  // another dwarf escapes to it
        {8, false},  // another dwarf stands in it
    };
    for (const Case& c : cases) {
        // The search has no fixed goal, hence the null; CheckGoal returns the node itself when it
        // will do as an end.
        PathPoint node(c.x, 1);
        EXPECT_EQ(escape->CheckGoal(&node, nullptr) == &node, c.accepted) << c.x;
    }
    PathPoint node(3, 1);
    EXPECT_EQ(escape->Heuristic(&node, nullptr), 0);
    PathPoint wet(1, 1);
    EXPECT_EQ(escape->Heuristic(&wet, nullptr), 5);
    // An inactive dwarf holds no cell.
    standing.AI::dead = 1;
    // This search ignores no worker, so (5, 1) is accepted only because the dwarf in it is dead.
    Ref<PathEscapeFromCell> other(new PathEscapeFromCell(&owner, new PathContainer));
    PathPoint five(5, 1);
    EXPECT_EQ(other->CheckGoal(&five, nullptr), &five);
}

TEST_F(PathWorkersTest, ReplanLeavesTheStuckCellForTheNearestFreeOne) {
    Level({"##########",
           "#.~~.....#",
           "##########"});
    Ref<TestDwarf> ownerHeld(new TestDwarf(world.Get(), {3, 1}));
    TestDwarf& owner = *ownerHeld;
    Ref<TestDwarf> otherHeld(new TestDwarf(world.Get(), {4, 1}));
    TestDwarf& other = *otherHeld;
    Enlist(owner);
    Enlist(other);
    // ReplanPath leaves the search in pathMaker, and PathEnd below runs it. The dry cells nearest
    // to (3, 1) are (1, 1), two steps off through water, and (4, 1), one step off but occupied by
    // the dwarf passed in to be ignored.
    ASSERT_TRUE(owner.ReplanPath(&other));
    EXPECT_EQ(owner.AI::GetJob(), AIAction::EscapeFromCell);
    auto* escape = dynamic_cast<PathEscapeFromCell*>(owner.pathMaker.Get());
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->ignoredWorker, &other);
    // The water on the left costs its depth; the ignored dwarf's cell is free.
    EXPECT_EQ(PathEnd(*escape, owner.AI::cell), vec2<int>(4, 1));
    EXPECT_FALSE(owner.ReplanPath(&other));  // within the cool-down
}

TEST_F(PathWorkersTest, ElevatorsAreCheapToStepOnNearTheDwarf) {
    Level({"##########",
           "#........#",
           "#........#",
           "#........#",
           "#........#",
           "#........#",
           "#........#",
           "#........#",
           "##########"});
    GridAgent dwarf(world.Get());
    dwarf.cell = {2, 7};
    ElevatorEntity lift(nullptr);
    lift.cell = {3, 1};
    lift.shaftLength = 7;  // rows 1 to 7
    Ref<PathWorker> search(new PathWorker(&dwarf, new PathContainer, 5.0f));
    EXPECT_FLOAT_EQ(search->timeLimit, 5.0f);
    struct Case {
        vec2<int> from;
        int floor;
        int cost;
    };
    // The target (3, 7) is in the shaft. Entering sideways costs g - 4 plus the rows between the
    // lift's floor and the target, limited in the far case: floor 6 is row 1 + 6 = 7 and adds 0,
    // floor 4 is row 5 and adds 2, floor 0 is six rows off and adds 4. Moving down inside the
    // shaft costs g alone.
    const Case cases[] = {
        {{2, 7}, 6, 10 - 4 + 0}, {{2, 7}, 4, 10 - 4 + 2}, {{2, 7}, 0, 10 - 4 + 4},  // sideways
        {{3, 6}, 0, 10},                                                           // from above: P.g
    };
    for (const Case& c : cases) {
        lift.floor = c.floor;
        PathPoint from(c.from.x, c.from.y);
        from.g = 10;
        PathPoint to(3, 7);
        EXPECT_EQ(search->StepCost(&from, &to), c.cost) << c.from.x << "," << c.from.y << " floor " << c.floor;
    }
    EXPECT_EQ(ElevatorEntity::FindAt({3, 8}), nullptr);  // below the shaft
    EXPECT_EQ(ElevatorEntity::FindAt({3, 0}), nullptr);  // above the elevator
    // Without a lift: the base cost, and 100 more down a column after a move
    // that marked its point.
    Ref<PathMaker> plain(new PathMaker(&dwarf, new PathContainer));
    PathPoint from(5, 1);
    PathPoint below(5, 2);
    PathPoint beside(6, 1);
    const int base = plain->StepCost(&from, &below);
    EXPECT_EQ(search->StepCost(&from, &below), base);
    // The mark affects only the step down; the sideways step to (6, 1) keeps the plain cost
    // although the mark is still set.
    from.moveData = 1;
    EXPECT_EQ(search->StepCost(&from, &below), base + 100);
    EXPECT_EQ(search->StepCost(&from, &beside), plain->StepCost(&from, &beside));
}

TEST_F(PathWorkersTest, PortalsShortenTheDwarfsEstimate) {
    Level({"##############################",
           "#............................#",
           "##############################"});
    GridAgent dwarf(world.Get());
    dwarf.cell = {1, 1};
    // The far ends stay off the World's list: only the portals listed count.
    const auto end = [](const vec2<int>& at) {
        Ref<MPortal> made(new MPortal(nullptr));
        made->cell = at;
        return made;
    };
    const Ref<MPortal> ends[] = {end({20, 1}), end({26, 1}), end({27, 1})};
    MPortal* portal = Object<MPortal>("portal", {4, 1});
    MPortal::Link(portal, ends[0].Get());
    MPortal::Link(portal, ends[1].Get());
    MPortal::Link(Object<MPortal>("sign", {6, 1}), ends[2].Get());  // not a portal type
    Object("portal", {8, 1});                                       // not a portal object
    // The portals are gathered as the search is built, so the objects must be in the world
    // beforehand. The count asserted next also guards the uses of portals[0].
    Ref<PathWorker> search(new PathWorker(&dwarf, new PathContainer, 10.0f));
    ASSERT_EQ(search->portals.size(), 1u);
    // The estimate is 4 per cell. From (3, 1) it is 4 to the portal plus 4 from the exit, so 8,
    // against 24 * 4 = 96 straight. From (25, 1) the straight way is 2 * 4 = 8, against 21 * 4 + 4
    // = 88 through the portal.
    PathPoint goal(27, 1);
    PathPoint beside(3, 1);
    // The nearer exit (26, 1) is 4 from the goal; one cell from the portal.
    EXPECT_EQ(search->Heuristic(&beside, &goal), 4 + 4);
    EXPECT_EQ(search->portals[0].exitDistance, 4);
    PathPoint near(25, 1);
    EXPECT_EQ(search->Heuristic(&near, &goal), 4 * 2);  // the straight estimate is smaller
    // A portal without exits: exit distance -1.
    search->portals[0].exits.clear();
    // The exit distance is kept between calls; without the stale mark the earlier 4 would be
    // reused.
    search->portalDistancesStale = 1;
    EXPECT_EQ(search->Heuristic(&near, &goal), 8);
    EXPECT_EQ(search->portals[0].exitDistance, -1);
}

TEST_F(PathWorkersTest, DwarfsKeepOutOfTornadoesAndOffMarkedGoals) {
    Level({"####################",
           "#..................#",
           "####################"});
    world->blockSize = 32;
    GridAgent dwarf(world.Get());
    dwarf.cell = {1, 1};
    Ref<PathWorker> search(new PathWorker(&dwarf, new PathContainer, 5.0f));
    EXPECT_TRUE(search->IsPassable({10, 1}, {9, 1}));
    {
        // The inner block ends the tornado's life before the last check. With blocks of 32 pixels
        // it closes (12, 1), two cells from its column, but not (13, 1), three cells away.
        TornadoEntity tornado(nullptr);
        tornado.cell = {10, 1};
        tornado.height = 64.0f;
        tornado.baseRadius = 32.0f;
        tornado.strength = 1.0f;
        EXPECT_FALSE(search->IsPassable({10, 1}, {9, 1}));
        EXPECT_FALSE(search->IsPassable({12, 1}, {11, 1}));
        EXPECT_TRUE(search->IsPassable({13, 1}, {12, 1}));
    }
    EXPECT_TRUE(search->IsPassable({10, 1}, {9, 1}));  // gone with the tornado
    search->container->SetRequest({5, 1}, 1);
    PathPoint goal(5, 1);
    PathPoint node(5, 1);
    // The goal point comes back here, not the node reached, unlike in the searches that accept any
    // fitting cell.
    EXPECT_EQ(search->CheckGoal(&node, &goal), &goal);
    node.moveFlags = 8;
    EXPECT_EQ(search->CheckGoal(&node, &goal), nullptr);
}

TEST_F(PathWorkersTest, TheFlightFromATornadoEndsAtTheEdgeOfItsBand) {
    Level({"######################",
           "#....................#",
           "######################"});
    world->blockSize = 32;
    GridAgent dwarf(world.Get());
    dwarf.cell = {9, 1};
    Ref<PathWorkerEscapeFromTornado> flee(new PathWorkerEscapeFromTornado(&dwarf, new PathContainer, 5.0f));
    PathPoint node(7, 1);
    // Without a tornado nothing is passable and nothing estimated.
    EXPECT_FALSE(flee->IsPassable({9, 1}, {8, 1}));
    EXPECT_EQ(flee->Heuristic(&node, nullptr), 0);
    TornadoEntity tornado(nullptr);
    tornado.cell = {10, 1};
    tornado.baseRadius = 32.0f;
    // Six base radii each side of the tornado's column, whatever its funnel.
    const struct {
        int x;
        bool passable;
        int estimate;
    } cases[] = {{10, true, 50}, {7, true, 20}, {5, true, 0}, {15, true, 0}, {4, false, -10}, {16, false, -10}};
    // The estimate is 10 * (5 - columns from the tornado): column 7 gives 10 * (5 - 3) = 20,
    // column 4 gives 10 * (5 - 6) = -10. A base radius is one block here, and six blocks away is
    // already outside, so columns 5 to 15 are open.
    for (const auto& c : cases) {
        PathPoint at(c.x, 1);
        EXPECT_EQ(flee->IsPassable({c.x, 1}, {c.x - 1, 1}), c.passable) << c.x;
        EXPECT_EQ(flee->Heuristic(&at, nullptr), c.estimate) << c.x;
    }
    // Even a node equal to the goal is refused, so the search ends at its cheapest node. From
    // column 9 the left edge costs 4 steps + 0 = 4, the right edge 6 + 0 = 6 and the start 0 + 40.
    EXPECT_EQ(flee->CheckGoal(&node, &node), nullptr);
    // f = steps + estimate: the band's near edge is the cheapest node.
    bool found = true;
    EXPECT_EQ(PathEnd(*flee, dwarf.cell, &found), vec2<int>(5, 1));
    EXPECT_FALSE(found);
}

TEST_F(PathWorkersTest, FleeingDwarfEndsAtTheFirstCellOutOfReach) {
    Level({"####################",
           "#..................#",
           "####################"});
    GridAgent dwarf(world.Get());
    dwarf.cell = {8, 1};
    AddMonster({6, 1}, 2);   // danger radius 3
    AddMonster({14, 1}, 8);  // passive: no reach, but it still counts in m
    // The monster at column 6 reaches 3 cells: column 9 is 3 away and still inside, column 10 is 4
    // away and ends the flight.
    Ref<PathWorkerEscape> flee(new PathWorkerEscape(&dwarf, new PathContainer));
    bool found = false;
    EXPECT_EQ(PathEnd(*flee, dwarf.cell, &found), vec2<int>(10, 1));
    EXPECT_TRUE(found);
    // The estimate: far from monsters (m), near dwarves (w, 10000 without
    // any), far to the side; inside a safe zone -m - 1.
    PathPoint node(11, 1);
    // The 9 is the squared distance to the nearest creature, the passive one at 14: 3 * 3. The
    // last 3 is the distance in columns from the dwarf at 8.
    EXPECT_EQ(flee->Heuristic(&node, nullptr), 10000 - 9 - 3);
    // The zone has centre (12, 1) and radius 1, but only (11, 1) is in its cell list; there the
    // dwarf and side terms drop out.
    AIManager::Instance()->escapeZones.push_back(AIManager::EscapeZone{{12, 1}, 1, {{11, 1}}});
    EXPECT_EQ(flee->Heuristic(&node, nullptr), -9 - 1);
    PathPoint outside(13, 1);  // in the list's radius, not in its cells
    EXPECT_EQ(flee->Heuristic(&outside, nullptr), 10000 - 1 - 5);
    // Five for each threatening creature in the cell.
    PathPoint from(5, 1);
    PathPoint onMonster(6, 1);
    PathPoint onSheep(14, 1);
    Ref<PathMaker> plain(new PathMaker(&dwarf, new PathContainer));
    EXPECT_EQ(flee->StepCost(&from, &onMonster), plain->StepCost(&from, &onMonster) + 5);
    EXPECT_EQ(flee->StepCost(&from, &onSheep), plain->StepCost(&from, &onSheep));
}

TEST_F(PathWorkersTest, FlightsWithoutAGoalEndAtTheSmallestCost) {
    Level({"#######",
           "#.....#",
           "#######"});
    GridAgent dwarf(world.Get());
    dwarf.cell = {1, 1};
    AddMonster({2, 1}, 2, 10);  // every cell in its reach
    // No cell is out of reach, so none is a goal. f is the steps, plus 5 for crossing the
    // monster's cell, plus 10000, minus the squared distance to the monster, minus the columns
    // from the start. Column 2 gives 1 + 5 + 10000 - 0 - 1 = 10005, column 5 gives 4 + 5 + 10000 -
    // 9 - 4 = 9996.
    Ref<PathWorkerEscape> flee(new PathWorkerEscape(&dwarf, new PathContainer));
    bool found = true;
    // f by column: 9999, 10005, 10004, 10001, 9996.
    EXPECT_EQ(PathEnd(*flee, dwarf.cell, &found), vec2<int>(5, 1));
    EXPECT_FALSE(found);
}

// A monster with its own flee radius.
class FleeingAgent : public GridAgent {
public:
    FleeingAgent(World* w, int radius) : GridAgent(w), radius_(radius) {}
    int GetFleeRadius() override { return radius_; }

private:
    int radius_;
};

TEST_F(PathWorkersTest, TheDarkFlightEndsBeyondTheFleeRadius) {
    Level({"####################",
           "#..................#",
           "####################"});
    Ref<TestDwarf> dwarfHeld(new TestDwarf(world.Get(), {2, 1}));
    TestDwarf& dwarf = *dwarfHeld;
    Ref<TestDwarf> asleepHeld(new TestDwarf(world.Get(), {12, 1}));
    TestDwarf& asleep = *asleepHeld;
    Enlist(dwarf);
    Enlist(asleep);
    asleep.AI::active = 0;
    FleeingAgent monster(world.Get(), 4);
    Ref<PathEscapeToDark> flight(new PathEscapeToDark(&monster, new PathContainer));
    struct Case {
        int x;
        bool accepted;
    };
    // Only the active dwarf at column 2 counts. Column 5 is 3 away, inside the radius of 4; column
    // 6 is exactly 4 away and already passes; column 12 passes although the inactive dwarf stands
    // in it.
    for (const Case& c : {Case{5, false}, Case{6, true}, Case{12, true}}) {
        PathPoint node(c.x, 1);
        EXPECT_EQ(flight->CheckGoal(&node, nullptr) == &node, c.accepted) << c.x;
    }
    PathPoint node(5, 1);
    // The estimate is minus the squared distance to the nearest dwarf, 3 * 3 = 9, so farther cells
    // look cheaper.
    EXPECT_EQ(flight->Heuristic(&node, nullptr), -9);
    AIManager::Instance()->workers.clear();
    EXPECT_EQ(flight->Heuristic(&node, nullptr), -10000);
}

}  // namespace
