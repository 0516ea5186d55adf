// What a walking dwarf does about its route: deep water without a diving
// helm, portals closed since the path was planned, creeping plants grown
// into the way, lifts and rail trolleys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "creatures/AIStateStack.h"
#include "creatures/PathMan.h"
#include "data/Scale.h"
#include "objects/ElevatorEntity.h"
#include "objects/MPortal.h"
#include "objects/RailManager.h"
#include "objects/TrolleyEntity.h"
#include "ui/FastPanelDialog.h"
#include "world/CellOrder.h"

namespace {

// The game's panel with nothing but the speech bubble.
const char* const kPathObstacleSpeechLayout =
    "<root size=\"1024|768\" var=\"ui_game\">"
    "<obj class=\"object\" name=\"SpeechHint\" var=\"SpeechHint\" center=\"100|100\" size=\"120|40\">"
    "<obj class=\"text\" name=\"SpeechHintText\" var=\"SpeechHintText\"/>"
    "</obj></root>";

// Shared ground for the obstacle tests: each builds a map, puts a dwarf on a hand-made route and
// calls HandlePathObstacles once, then reads what the dwarf turned to. No search plans these
// routes, so a test can hold one that the world no longer allows. Workers and rails sit in
// singletons and are emptied at the end, or they would show up in the next test.
class PathObstacleTest : public dwarftest::DwarfWorkTest {
protected:
    PathObstacleTest() {
        LoadFixtureBlocks(
            "<block name='plant' file='gfx/plant' properties='creep_plant' extract='0.5'/>"
            "<block name='rail' file='gfx/rail' through='true' properties='rail'/>");
        legend['p'] = worldtest::MapSymbol{"plant", "", 0, 0};
        legend['r'] = worldtest::MapSymbol{"rail", "", 0, 0};
        // The numbers feed the plant tests: extract 0.5 of the block divided by speed 2 of the
        // pick gives 0.25 of work.
        LoadTables(
            "<resource name='pick' properties='apply_tool1,speed=2'/>"
            "<resource name='helm' properties='diver_helm'/>");
    }
    ~PathObstacleTest() override {
        AIManager::Instance()->workers.clear();
        RailManager::ClearInstance();
    }

    // A dwarf walking its path from the first cell, the second one next.
    Ref<Worker> Walker(const std::vector<vec2<int>>& route, int job, uint32_t identifier = 70) {
        Ref<Worker> dwarf = Dwarf(route.front(), identifier);
        dwarf->job = job;
        dwarf->state = AIAction::Walk;
        // State and landed are set directly, so that a test can call HandlePathObstacles without
        // first running frames to bring the dwarf to a walk.
        dwarf->landed = 1;
        GivePath(*dwarf, route, 1);
        Advance(*dwarf, 1);
        return dwarf;
    }
    // The dwarf stands on the path point before index, heading for it.
    static void Advance(Worker& dwarf, int index) {
        // Only the path side moves here; the dwarf's cell stays where it was. A test that advances
        // beyond index 1 therefore sets cell and rawCell itself, to the point before index.
        dwarf.path->index = index;
        dwarf.RefreshWaypoints();
        // The waypoint is read from currentPoint, so the refresh has to come first. Without a
        // current point it becomes {-1, -1}, which is no cell of the map.
        dwarf.nextWaypoint = dwarf.currentPoint ? dwarf.currentPoint->Cell() : vec2<int>(-1, -1);
    }
};

// --- Deep water without a helm ---------------------------------------------

class PathObstacleDivingTest : public PathObstacleTest {
protected:
    PathObstacleDivingTest() {
        // Two pools of two cells lie on row 4 over a stone floor, one at columns 5 and 6, one at
        // 55 and 56. The map is 60 wide so that the second pool is outside the view while the
        // first is inside it.
        std::vector<std::string> rows(6, std::string(60, '.'));
        rows[5] = std::string(60, '#');
        for (int x : {5, 6, 55, 56}) rows[4][static_cast<size_t>(x)] = '~';
        Map(rows);
        // The layout file must exist before the hud opens, since the speech bubble's objects come
        // from it.
        PutFile("layouts/ui_game.xml", kPathObstacleSpeechLayout);
        game = StartPlaying();
        game->hud->Open();
        // The Game's own grid took the Frustum; the fixture's World is in view.
        Frustum::SetInstance(new Frustum(world.Get()));
        // Called only to have the singleton in place before a dwarf asks for a hint.
        Helper::Instance();
    }
    // This runs before the base destructor, which asks for AIManager::Instance() again and clears
    // the workers of whatever it gets.
    ~PathObstacleDivingTest() override { AIManager::ClearInstance(); }

    // Sent to dig the block under the pool, standing deep in its water.
    Ref<Worker> Diver(int column, int job) {
        Ref<CharTask> order = Order({column + 1, 5}, CharTaskKind::Dig, -1, TypeIndex("stone"));
        Ref<Worker> dwarf = Walker({{column - 1, 4}, {column, 4}, {column + 1, 4}, {column + 1, 5}}, job);
        dwarf->path->flags = 2;
        // Walker left the dwarf one column short of the pool. It is moved into the water while the
        // path index stays at 1, so the point it heads for is the cell it stands in.
        dwarf->cell = dwarf->rawCell = vec2<int>(column, 4);
        dwarf->currentOrder = order;
        order->worker = dwarf.Get();
        dwarf->cellChanged = 1;
        // Both fields are set by hand because no frame has run to update them. Level 5 counts as
        // deep here, while a later test uses 2 for a dwarf that is out of deep water.
        dwarf->waterLevel = 5;
        return dwarf;
    }
    // Looks a hint up by its id among the helper's items, skipping empty slots. Null means that no
    // such bubble exists, which also covers a speechHint of -1 as long as no item carries that id.
    const HelpItem* Shown(int id) const {
        for (const Ref<HelpItem>& item : Helper::Instance()->items)
            if (item && item->id == id) return item.Get();
        return nullptr;
    }

    Game* game = nullptr;
};

// Four outcomes of the same dive. Without a helm the order is dropped, on or off screen, but the
// bubble appears only where the cell is visible. A helm in stock is put on and the order kept. A
// dwarf whose job is Steal keeps its order even without a helm.
TEST_F(PathObstacleDivingTest, WithoutAHelmTheDwarfSaysSoOnScreenAndDropsTheOrder) {
    const struct {
        const char* name;
        int column;
        int job;
        int helmsInStock;
        bool dropped;
        bool hint;
    } cases[] = {
        {"no helm, on screen", 5, AIAction::Dig, 0, true, true},
        {"no helm, off screen", 55, AIAction::Dig, 0, true, false},
        {"a helm in stock", 5, AIAction::Dig, 1, false, false},
        {"collecting goes on without one", 5, AIAction::Steal, 0, false, false},
    };
    ASSERT_NE(game->hud->GetLayout()->FindObject("SpeechHint"), nullptr);
    // These checks secure the premise of the on-screen and off-screen cases; with another view
    // size the table would prove nothing.
    ASSERT_TRUE(Frustum::Instance()->IsCellVisible({5, 4}));
    ASSERT_FALSE(Frustum::Instance()->IsCellVisible({55, 4}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Helper::ClearInstance();
        Helper::Instance();
        // The stock is set outright for each case, so a helm taken by an earlier dwarf does not
        // matter.
        world->resources[static_cast<size_t>(Resource("helm"))].stock = c.helmsInStock;
        Ref<Worker> dwarf = Diver(c.column, c.job);
        dwarf->HandlePathObstacles();
        EXPECT_EQ(dwarf->currentOrder == nullptr, c.dropped);
        EXPECT_EQ(dwarf->job == AIAction::None, c.dropped);
        // divingHelm holds the resource index of the helm worn, or -1 for none.
        EXPECT_EQ(dwarf->divingHelm >= 0, c.helmsInStock > 0);
        if (!c.hint) {
            EXPECT_EQ(dwarf->speechHint, -1);
            continue;
        }
        const HelpItem* shown = Shown(dwarf->speechHint);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->anchor, HelpItem::ANCHOR_WORLD);
        EXPECT_EQ(shown->position, dwarf->position);
        EXPECT_FLOAT_EQ(shown->life, 3.0f);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(PathObstacleDivingTest, TheHintComesOncePerCellChange) {
    Ref<Worker> dwarf = Diver(5, AIAction::Dig);
    dwarf->HandlePathObstacles();
    const int first = dwarf->speechHint;
    ASSERT_GE(first, 0);
    // Given the order again in the same cell: no cell change, no new bubble.
    Ref<CharTask> again = Order({6, 5}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    // The first call dropped the order and reset the job, so order, job and state are all put
    // back. The water is still at 5 and there is still no helm; cellChanged at 0 is the one thing
    // that keeps the order from being dropped again.
    dwarf->currentOrder = again;
    dwarf->job = AIAction::Dig;
    dwarf->state = AIAction::Walk;
    dwarf->cellChanged = 0;
    dwarf->HandlePathObstacles();
    EXPECT_EQ(dwarf->speechHint, first);
    EXPECT_EQ(dwarf->currentOrder, again);
    // Into the next cell of the pool: the old bubble goes, a new one comes.
    dwarf->cell = dwarf->rawCell = vec2<int>(6, 4);
    dwarf->cellChanged = 1;
    dwarf->HandlePathObstacles();
    EXPECT_EQ(dwarf->currentOrder, nullptr);
    // A larger id proves a new bubble rather than the old one kept alive.
    EXPECT_GT(dwarf->speechHint, first);
    EXPECT_NE(Shown(dwarf->speechHint), nullptr);
}

// Near an order it has no tool for, a dwarf says so over its head.
TEST_F(PathObstacleDivingTest, ADwarfWithoutAToolForADigOrderSaysSo) {
    // The order is three columns from the dwarf, well within the radius of 5.
    Config::Instance()->radiusspeechnotool = 5;
    Ref<Worker> dwarf = Dwarf({3, 4});
    Ref<CharTask> order = Order({6, 4}, CharTaskKind::Dig, -1, TypeIndex("stone"));
    // The question has a side effect: besides answering false it raises the speech bubble that is
    // looked up next.
    EXPECT_FALSE(dwarf->HasToolForOrder(order.Get()));
    const HelpItem* shown = Shown(dwarf->speechHint);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->anchor, HelpItem::ANCHOR_WORLD);
    EXPECT_EQ(shown->position, dwarf->position);
}

TEST_F(PathObstacleDivingTest, OutOfDeepWaterTheHelmGoesBackToTheStock) {
    const int helm = Resource("helm");
    world->resources[static_cast<size_t>(helm)].stock = 1;
    Ref<Worker> dwarf = Diver(5, AIAction::Dig);
    dwarf->HandlePathObstacles();
    ASSERT_EQ(dwarf->divingHelm, helm);
    EXPECT_EQ(world->GetResourceAmount(helm), 0);
    dwarf->waterLevel = 2;
    // The cell has not changed, yet the helm is returned: unlike the hint, giving it back depends
    // on the water level and does not wait for a step into another cell.
    dwarf->cellChanged = 0;
    dwarf->HandlePathObstacles();
    EXPECT_EQ(dwarf->divingHelm, -1);
    EXPECT_EQ(world->GetResourceAmount(helm), 1);
}

// --- Portals ---------------------------------------------------------------

class PathObstaclePortalTest : public PathObstacleTest {
protected:
    PathObstaclePortalTest() {
        Map({"............", "............", "............", "............", "............", "############"});
        // The first two portals lie on the travelled row, the third well away from it, to serve as
        // a wrong exit.
        portal = Portal({3, 4});
        exit = Portal({8, 4});
        elsewhere = Portal({10, 1});
        Wire(exit.Get());
    }
    static Ref<MPortal> Portal(const vec2<int>& at) {
        Ref<MPortal> made(new MPortal(nullptr));
        made->cell = at;
        return made;
    }
    // The portal at column 3 linked to that end alone (none for null), all
    // of them open.
    void Wire(MPortal* end) {
        // Links are cleared at all three portals and not just at the first, because tests also
        // read the exit's list. The removed flags are reset too, so a test that wants a closed
        // portal must set its flag after calling Wire.
        for (MPortal* each : {portal.Get(), exit.Get(), elsewhere.Get()}) {
            each->links.clear();
            each->removed = 0;
        }
        if (end) MPortal::Link(portal.Get(), end);
    }
    // Walking from column 1 through the portal at column 3 to column 9.
    Ref<Worker> Traveller() {
        Ref<Worker> dwarf = Walker({{1, 4}, {2, 4}, {3, 4}, {8, 4}, {9, 4}}, AIAction::None);
        // Index 3 is {8, 4}, the cell beyond the portal. The flag marks the point that is reached
        // by passing through, not the portal's own cell at index 2.
        dwarf->path->points[3]->moveFlags |= 0x10;
        return dwarf;
    }
    Ref<MPortal> portal;
    Ref<MPortal> exit;
    Ref<MPortal> elsewhere;
};

// The dwarf stands at column 1 and heads for column 2, so the portal at column 3 is not even its
// next cell. The fault is noticed from there already: the state turns to WaitForPath and the old
// points are thrown away. An intact link to the planned exit is the only case that leaves the path
// alone.
TEST_F(PathObstaclePortalTest, APortalClosedAfterPlanningMakesTheDwarfReplanOnItsFirstMove) {
    enum Link { NONE, EXIT, ELSEWHERE };
    const struct {
        const char* name;
        Link link;
        bool removed, exitRemoved;
        bool replans;
    } cases[] = {
        {"open", EXIT, false, false, false},           {"removed", EXIT, true, false, true},
        {"its exit removed", EXIT, false, true, true}, {"linked elsewhere", ELSEWHERE, false, false, true},
        {"without an exit", NONE, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wire(c.link == EXIT ? exit.Get() : c.link == ELSEWHERE ? elsewhere.Get() : nullptr);
        portal->removed = c.removed;
        exit->removed = c.exitRemoved;
        Ref<Worker> dwarf = Traveller();
        dwarf->HandlePathObstacles();
        EXPECT_EQ(dwarf->state == AIAction::WaitForPath, c.replans);
        EXPECT_EQ(dwarf->path->points.empty(), c.replans);
        AIManager::Instance()->workers.clear();
    }
    // With the portal gone altogether.
    Wire(exit.Get());
    // The fixture holds the last reference, so this destroys the portal, and the exit must lose
    // its link along with it.
    portal = nullptr;
    EXPECT_TRUE(exit->links.empty()) << "the destroyed portal left its link";
    Ref<Worker> dwarf = Traveller();
    dwarf->HandlePathObstacles();
    EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
}

TEST_F(PathObstaclePortalTest, AtThePortalTheDwarfPassesOrReplans) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "open");
        Wire(exit.Get());
        portal->removed = removed;
        Ref<Worker> dwarf = Traveller();
        dwarf->cell = dwarf->rawCell = vec2<int>(3, 4);
        // Index 3 puts the dwarf on the portal's cell with the far side as its next point, which
        // is the moment of passing.
        Advance(*dwarf, 3);
        dwarf->HandlePathObstacles();
        if (removed) {
            EXPECT_EQ(dwarf->state, AIAction::WaitForPath);
        } else {
            EXPECT_EQ(dwarf->job, AIAction::TimedAction);
            EXPECT_EQ(dwarf->timedActionKind, 11);
            EXPECT_EQ(dwarf->nextWaypoint, vec2<int>(8, 4));
            EXPECT_FLOAT_EQ(exit->drainTotal, -MPortal::MIN_DECREASE_TIME) << "the far end paid for the passage";
        }
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(PathObstaclePortalTest, AtThePortalAPathLetGoSinceTheLastStepStillPassesTheDwarf) {
    // The point the dwarf heads for outlives the path that held it: a new
    // search's result or a cleared path lets the old points go within the
    // frame, before the next look at the path moves the dwarf on.
    const struct {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and each case
        // can carry its own way of losing the path.
        void (*letGo)(Worker&);
    } cases[] = {
        {"a new search's path", [](Worker& w) { AdoptPathSearch(&w, nullptr, new PathContainer, true, false); }},
        {"the path cleared", [](Worker& w) { w.path->points.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wire(exit.Get());
        Ref<Worker> dwarf = Traveller();
        dwarf->cell = dwarf->rawCell = vec2<int>(3, 4);
        Advance(*dwarf, 3);
        // The path is let go after Advance has set currentPoint. The other way round there would
        // be no point left to pick up, and the test would no longer cover a point that outlives
        // its path.
        c.letGo(*dwarf);
        dwarf->HandlePathObstacles();
        EXPECT_EQ(dwarf->job, AIAction::TimedAction);
        EXPECT_EQ(dwarf->nextWaypoint, vec2<int>(8, 4));
        AIManager::Instance()->workers.clear();
    }
}

// --- Plants in the way -----------------------------------------------------

class PathObstaclePlantTest : public PathObstacleTest {
protected:
    PathObstaclePlantTest() {
        Map({"............", "............", "............", "............", "....p.......", "############"});
    }
    float CellWork(const vec2<int>& at) {
        const CellOrder* order = world->cellOrders.Find(world->CellIndex(at.x, at.y));
        // -1 tells a cell without a work order apart from one whose work has run down to 0.
        return order ? order->workLeft : -1.0f;
    }
};

// The plant gets a dig order made for this dwarf alone. What the dwarf was doing is set aside, its
// order in pendingOrder and its job and path on the state stack; with no order there is nothing to
// set aside and all three stay empty.
TEST_F(PathObstaclePlantTest, APlantInTheWayBecomesTheDwarfsOwnDigAndItsOrderWaits) {
    const int plant = TypeIndex("plant");
    const struct {
        const char* name;
        bool withOrder;
        // Only the sign counts: a negative value leaves the tool slot empty, any other puts the
        // pick there.
        int tool;
        float work;
    } cases[] = {
        // The plant's extract 0.5 over the pick's speed 2.
        {"on its way to build, with a pick", true, 0, 0.25f},
        {"walking without an order, bare handed", false, -1, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->cellOrders.Clear();
        AIManager::Instance()->orders.clear();
        Ref<CharTask> build = Order({8, 4}, CharTaskKind::Build, 0, -1);
        // The player's mark on the plant goes: the dwarf digs it itself.
        Ref<CharTask> marked = Order({4, 4}, CharTaskKind::Dig, -1, plant);
        // The layer is set so that the check on dig.layer below has a value to find.
        marked->layer = 1;
        Ref<Worker> dwarf = Walker({{2, 4}, {3, 4}, {4, 4}, {5, 4}, {8, 4}}, c.withOrder ? AIAction::Build : 0);
        dwarf->cell = dwarf->rawCell = vec2<int>(3, 4);
        Advance(*dwarf, 2);
        dwarf->equipment[3] = c.tool < 0 ? -1 : Resource("pick");
        if (c.withOrder) dwarf->currentOrder = build;
        dwarf->HandlePathObstacles();

        ASSERT_TRUE(dwarf->currentOrder);
        const CharTask& dig = *dwarf->currentOrder;
        EXPECT_EQ(dig.kind, CharTaskKind::Dig);
        EXPECT_EQ(dig.cell, vec2<int>(4, 4));
        EXPECT_EQ(dig.param2, plant);
        EXPECT_EQ(dig.layer, 1);
        EXPECT_EQ(dig.worker, nullptr) << "removing it from the board must not cancel the dwarf";
        EXPECT_EQ(dwarf->job, AIAction::Dig);
        // The dwarf first steps aside and only then digs, so the job is already Dig while the
        // state is still the step.
        EXPECT_EQ(dwarf->state, AIAction::StepRight);
        EXPECT_FLOAT_EQ(dwarf->workTimer, c.work);
        EXPECT_FLOAT_EQ(CellWork({4, 4}), c.work) << "a work order of the work timer";
        EXPECT_TRUE(world->TestCellFlag(4, 4, 0x4));
        EXPECT_FALSE(marked->active) << "the board's mark was removed";
        // Two orders were placed, build and marked. The build order is the one that stays, and the
        // dwarf's own dig is not put on the board.
        EXPECT_EQ(AIManager::Instance()->orders.size(), 1u);
        EXPECT_EQ(dwarf->pendingOrder.Get(), c.withOrder ? build.Get() : nullptr);
        EXPECT_EQ(dwarf->stateStack->jobs.size(), c.withOrder ? 1u : 0u);
        EXPECT_EQ(dwarf->stateStack->paths.size(), c.withOrder ? 1u : 0u);
        AIManager::Instance()->workers.clear();
    }
}

TEST_F(PathObstaclePlantTest, AfterCuttingThePlantTheDwarfResumesItsOrderJobStateAndPath) {
    Ref<CharTask> build = Order({8, 4}, CharTaskKind::Build, 0, -1);
    const std::vector<vec2<int>> route = {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {8, 4}};
    Ref<Worker> dwarf = Walker(route, AIAction::Build);
    dwarf->cell = dwarf->rawCell = vec2<int>(3, 4);
    Advance(*dwarf, 2);
    dwarf->currentOrder = build;
    dwarf->HandlePathObstacles();
    ASSERT_EQ(dwarf->job, AIAction::Dig);

    // The step aside ends in the dig; every hit of the animation takes work.
    dwarf->state = AIAction::Dig;
    testsupport::ScriptedAnimation* animation = Animation(*dwarf);
    // The loop ends as soon as the job is no longer Dig; the limit of five keeps a plant that
    // never falls from hanging the test. The event is set again on each pass so that each call
    // sees a hit.
    for (int i = 0; i < 5 && dwarf->job == AIAction::Dig; ++i) {
        animation->event = "attack";
        dwarf->DoDigTask(dwarftest::kStep);
    }
    EXPECT_EQ(world->GetBlockIndexAt(4, 4), -1) << "the plant is gone";
    EXPECT_EQ(dwarf->currentOrder, build);
    EXPECT_FALSE(dwarf->pendingOrder);
    EXPECT_EQ(dwarf->job, AIAction::Build);
    EXPECT_EQ(dwarf->state, AIAction::Walk);
    ASSERT_EQ(dwarf->path->PointCount(), static_cast<int>(route.size()));
    for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(dwarf->path->points[i]->Cell(), route[i]);
    // The index is restored with the points, so the dwarf heads for {4, 4} again, now free of the
    // plant.
    EXPECT_EQ(dwarf->path->index, 2);
}

// Here the plant in the way is the very cell of the dwarf's order. The order must stay the same
// object and the dwarf keep walking; a second dig would set the order aside in favour of a copy of
// itself.
TEST_F(PathObstaclePlantTest, ThePlantTheOrderIsAboutIsNotCutTwice) {
    Ref<CharTask> own = Order({4, 4}, CharTaskKind::Dig, -1, TypeIndex("plant"));
    Ref<Worker> dwarf = Walker({{2, 4}, {3, 4}, {4, 4}}, AIAction::Dig);
    dwarf->cell = dwarf->rawCell = vec2<int>(3, 4);
    Advance(*dwarf, 2);
    dwarf->currentOrder = own;
    dwarf->HandlePathObstacles();
    EXPECT_EQ(dwarf->currentOrder, own);
    EXPECT_EQ(dwarf->state, AIAction::Walk);
    EXPECT_FALSE(world->TestCellFlag(4, 4, 0x4));
}

// --- Lifts -----------------------------------------------------------------

class PathObstacleLiftTest : public PathObstacleTest {
protected:
    PathObstacleLiftTest() {
        // The shaft is column 3 from row 0 to row 4; ledges on row 3 both sides.
        Map({"..........", "..........", "..........", "###.######", "..........", "##########"});
        lift = new ElevatorEntity(nullptr);
        lift->cell = {3, 0};
        // Five cells from row 0 down make row 4 the lowest one, level with the floor the dwarves
        // walk on.
        lift->shaftLength = 5;
    }
    Ref<ElevatorEntity> lift;
};

TEST_F(PathObstacleLiftTest, ARouteThroughTheShaftCallsTheLiftAtItsFirstCellAndStopsAtItsLast) {
    const struct {
        const char* name;
        std::vector<vec2<int>> route;
        // Floors are map rows and grow downwards, so a platform at 0 is at the top and one at 4 at
        // the bottom. Direction 1 goes with a route up, 2 with a route down.
        int platformFloor;
        int direction;
        int kind;
    } cases[] = {
        {"up three cells, the platform away", {{2, 4}, {3, 4}, {3, 3}, {3, 2}, {2, 2}}, 0, 1, 12},
        {"down three cells, the platform away", {{4, 2}, {3, 2}, {3, 3}, {3, 4}, {4, 4}}, 4, 2, 12},
        {"up, the platform waiting there", {{2, 4}, {3, 4}, {3, 3}, {3, 2}, {2, 2}}, 4, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lift is shared by the cases, so its calls, stops and timer are reset before each.
        lift->floor = c.platformFloor;
        lift->calls.clear();
        lift->stops.clear();
        lift->waitTimer = 0.0f;
        Ref<Worker> dwarf = Walker(c.route, AIAction::Build);
        dwarf->HandlePathObstacles();

        const vec2<int> first = c.route[1];
        const vec2<int> last = c.route[3];
        EXPECT_EQ(dwarf->lift.Get(), lift.Get());
        // Only the two ends of the ride are held. For the route up these are {3, 4} and {3, 2};
        // the cell between them is left out.
        EXPECT_EQ(dwarf->heldRoute, (std::vector<vec2<int>>{first, last}));
        EXPECT_EQ(dwarf->timedActionKind, c.kind);
        EXPECT_EQ(dwarf->job, AIAction::TimedAction);
        EXPECT_EQ(dwarf->state, AIAction::TimedAction);
        EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 30.0f);
        EXPECT_EQ(dwarf->resumeJob, AIAction::Build);
        EXPECT_EQ(dwarf->resumeState, AIAction::Walk);
        // The cell is remembered so that it is not handled a second time, which the next test
        // relies on.
        EXPECT_EQ(dwarf->obstacleCell, dwarf->GetCell());
        if (c.kind == 3) {
            EXPECT_TRUE(lift->calls.empty()) << "the platform already waits there";
            EXPECT_FLOAT_EQ(lift->waitTimer, 1.0f);
        } else {
            ASSERT_EQ(lift->calls.size(), 1u);
            EXPECT_EQ(lift->calls[0].floor, first.y);
            EXPECT_EQ(lift->calls[0].direction, c.direction);
        }
        // The stop at the far end is booked in all cases, whether or not the platform had to be
        // called.
        ASSERT_EQ(lift->stops.size(), 1u);
        EXPECT_EQ(lift->stops[0].floor, last.y);
        AIManager::Instance()->workers.clear();
    }
}

// Each case removes one condition for a call. Crossing the foot touches a single shaft cell, so
// there is no height to travel. The other two routes do climb, and are held back by the remembered
// cell or by the lift already in hand.
TEST_F(PathObstacleLiftTest, NoCallWhileTheCellWasHandledALiftIsHeldOrTheRouteOnlyCrossesTheShaft) {
    const struct {
        const char* name;
        std::vector<vec2<int>> route;
        bool handledHere;
        bool holdsLift;
    } cases[] = {
        {"across the shaft's foot", {{2, 4}, {3, 4}, {4, 4}}, false, false},
        {"the cell already handled", {{2, 4}, {3, 4}, {3, 3}, {3, 2}}, true, false},
        {"a lift already held", {{2, 4}, {3, 4}, {3, 3}, {3, 2}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lift->calls.clear();
        lift->stops.clear();
        Ref<Worker> dwarf = Walker(c.route, AIAction::Build);
        if (c.handledHere) dwarf->obstacleCell = dwarf->GetCell();
        Ref<ElevatorEntity> other(new ElevatorEntity(nullptr));
        // The other lift stands at column 8, off the route, so that holding it is all it
        // contributes.
        other->cell = {8, 0};
        if (c.holdsLift) dwarf->lift = Ref<ReferenceCount>(other.Get());
        dwarf->HandlePathObstacles();
        EXPECT_EQ(dwarf->state, AIAction::Walk);
        EXPECT_TRUE(lift->calls.empty());
        EXPECT_TRUE(lift->stops.empty());
        AIManager::Instance()->workers.clear();
    }
}

// --- Trolleys --------------------------------------------------------------

class PathObstacleTrolleyTest : public PathObstacleTest {
protected:
    PathObstacleTrolleyTest() { Map({"..................", ".rrrrrrrrrr.......", "##################"}); }
    Ref<TrolleyEntity> Trolley(int x) {
        Ref<TrolleyEntity> trolley(new TrolleyEntity(nullptr));
        trolley->cell = {x, 1};
        rail->trolleys.push_back(trolley.Get());
        return trolley;
    }
    static std::vector<vec2<int>> Row(int from, int to) {
        std::vector<vec2<int>> cells;
        // The end is tested after the cell has been added, so both ends are included in either
        // direction and Row(x, x) gives one cell.
        for (int x = from;; x += from < to ? 1 : -1) {
            cells.push_back({x, 1});
            if (x == to) break;
        }
        return cells;
    }
    // Set anew by the test for each case; Trolley() needs it to be in place.
    Rails* rail = nullptr;
};

// From column 1, a rail ending at 6 leaves five columns to ride and is enough, one ending at 5
// leaves four and is not. Riders must stay below twice the trolleys: with one trolley, one rider
// still lets the dwarf wait without one (kind 8), two turn it away; with two trolleys, three
// riders are accepted. The ride also has to begin at an end of the rail.
TEST_F(PathObstacleTrolleyTest, OnlyARunOfFiveColumnsWithFewerRidersThanTwiceTheTrolleysTakesOne) {
    const struct {
        const char* name;
        std::vector<vec2<int>> route;
        int railEnd;
        int trolleys;
        int riders;
        int kind;
    } cases[] = {
        {"rightward from the end, a trolley free", Row(1, 9), 10, 1, 0, 7},
        {"leftward from the far end", Row(10, 2), 10, 1, 0, 7},
        {"a run of five columns", Row(1, 9), 6, 1, 0, 7},
        {"a run of four columns", Row(1, 9), 5, 1, 0, 0},
        {"every trolley held", Row(1, 9), 10, 1, 1, 8},
        {"riders twice the trolleys", Row(1, 9), 10, 1, 2, 0},
        {"three riders, two trolleys", Row(1, 9), 10, 2, 3, 7},
        {"no trolley on the rail", Row(1, 9), 10, 0, 0, 0},
        {"from the middle of the rail", Row(2, 9), 10, 1, 0, 0},
        {"the route leaves the row", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 0}, {5, 0}}, 10, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RailManager::ClearInstance();
        for (int x = 1; x <= c.railEnd; ++x) RailManager::Instance()->AddRail({x, 1});
        rail = RailManager::Instance()->FindRail({1, 1});
        std::vector<Ref<TrolleyEntity>> trolleys;
        for (int i = 0; i < c.trolleys; ++i) trolleys.push_back(Trolley(5 + i));
        // Riders wait on the rail; the first holds the first trolley.
        std::vector<Ref<Worker>> riders;
        for (int i = 0; i < c.riders; ++i) {
            // Identifiers from 80 up keep the riders apart from the walking dwarf, which has 70.
            Ref<Worker> rider = Dwarf({3 + i, 1}, 80 + static_cast<uint32_t>(i));
            rider->job = rider->state = AIAction::TimedAction;
            rider->timedActionKind = 7;
            // Only the first rider holds a trolley, so the count of riders and the count of taken
            // trolleys can differ.
            if (i == 0 && !trolleys.empty()) rider->trolley = Ref<ReferenceCount>(trolleys[0].Get());
            riders.push_back(rider);
        }
        Ref<Worker> dwarf = Walker(c.route, AIAction::Build);
        dwarf->HandlePathObstacles();
        EXPECT_EQ(dwarf->timedActionKind, c.kind);
        if (c.kind == 0) {
            EXPECT_EQ(dwarf->state, AIAction::Walk);
        } else {
            EXPECT_EQ(dwarf->job, AIAction::TimedAction);
            EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 30.0f);
            EXPECT_EQ(dwarf->resumeJob, AIAction::Build);
        }
        // The first trolley no rider holds.
        const size_t free = c.riders > 0 ? 1 : 0;
        // The index is used only when kind 7 is expected. With riders that happens just in the
        // case with two trolleys, so index 1 exists.
        EXPECT_EQ(dwarf->trolley.Get(), c.kind == 7 ? trolleys[free].Get() : nullptr);
        if (c.kind == 8) {
            EXPECT_FLOAT_EQ(dwarf->trolleyFactor, 1.0f);
        }
        AIManager::Instance()->workers.clear();
    }
}

}  // namespace

namespace {

// Through the dwarf's own frame rather than the step alone.
TEST_F(PathObstacleLiftTest, TheDwarfsFrameCallsTheLiftAsItWalksIntoTheShaft) {
    Ref<Worker> dwarf = Walker({{2, 4}, {3, 4}, {3, 3}, {3, 2}, {2, 2}}, AIAction::Wander);
    // The loop allows a few frames for the walk to reach the check and stops at the first one that
    // gives the dwarf a lift, before later frames can change what is read below.
    for (int i = 0; i < 3 && !dwarf->lift; ++i) dwarf->Update(dwarftest::kStep);
    EXPECT_EQ(dwarf->lift.Get(), lift.Get());
    EXPECT_EQ(dwarf->job, AIAction::TimedAction);
    EXPECT_EQ(dwarf->timedActionKind, 12);
    ASSERT_EQ(lift->calls.size(), 1u);
    EXPECT_EQ(lift->calls[0].floor, 4);
}

TEST_F(PathObstaclePortalTest, TheDwarfsFrameReplansWhenThePortalAheadClosed) {
    // The portal is closed before the traveller gets its route, so the path it is handed still
    // leads through a portal that has lost its link.
    portal->Close(true);
    EXPECT_TRUE(exit->links.empty());
    Ref<Worker> dwarf = Traveller();
    dwarf->Update(dwarftest::kStep);
    // An idle walker's new search runs within the frame: the new path keeps
    // off the portal.
    EXPECT_EQ(dwarf->job, AIAction::EscapeFromCell);
    for (const Ref<PathPoint>& point : dwarf->path->points) EXPECT_FALSE(point->moveFlags & 0x10);
    // The new path has a goal of its own; the old one at {9, 4} is not taken over.
    EXPECT_NE(dwarf->path->goal, vec2<int>(9, 4));
}

}  // namespace
