// The dwarf's rides frame by frame: boarding and riding a trolley, calling
// one, waiting for a lift, stepping on and riding it, coming out of a
// portal, the pause after a dig, and the cleanup once the ride is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DwarfWorkFixtures.h"
#include "framework/core/ValueAnimations.h"
#include "objects/DynamicEntity.h"
#include "objects/ElevatorEntity.h"
#include "objects/RailManager.h"
#include "objects/TrolleyEntity.h"

namespace {

using dwarftest::kStep;

class RideTest : public dwarftest::DwarfWorkTest {
protected:
    RideTest() {
        LoadFixtureBlocks("<block name='rail' file='gfx/rail' through='true' properties='rail'/>");
        legend['r'] = worldtest::MapSymbol{"rail", "", 0, 0};
        PutFile("data/items.xml", "<items><item name='trolley' size='40' properties='trolley'/></items>");
        world->LoadItems("data/items.xml");
    }
    ~RideTest() override {
        AIManager::Instance()->workers.clear();
        RailManager::ClearInstance();
    }

    // Rail along row 1 from column 1 to 16 over a floor.
    void LayRail() {
        Map({"..................", ".rrrrrrrrrrrrrrrr.", "##################"});
        for (int x = 1; x <= 16; ++x) RailManager::Instance()->AddRail({x, 1});
    }

    // A trolley standing on the rail; moving when sent to a far column.
    Ref<TrolleyEntity> Trolley(int x, int movingTo = -1) {
        Ref<TrolleyEntity> trolley(new TrolleyEntity(world->FindItem(HashStringBase<32>("trolley"))));
        // Placed as the World holds it: its rail lists it.
        world->objects.push_back(Ref<ItemEntity>(trolley.Get()));
        trolley->SetCell(x, 1);
        trolley->Update(0.0f);
        if (movingTo >= 0) trolley->MoveTo({movingTo, 1}, 1.0f);
        return trolley;
    }

    // A dwarf in the timed action of the ride kind, with the path given.
    Ref<Worker> Rider(const vec2<int>& at, int kind, const std::vector<vec2<int>>& route) {
        Ref<Worker> dwarf = Dwarf(at);
        if (!route.empty()) GivePath(*dwarf, route);
        dwarf->StartTimedAction(30.0f, AIAction::Dig, AIAction::Walk, false);
        dwarf->timedActionKind = kind;
        return dwarf;
    }

    static std::vector<vec2<int>> Row(int first, int last) {
        std::vector<vec2<int>> cells;
        for (int x = first; x <= last; ++x) cells.push_back({x, 1});
        return cells;
    }
};

// A trolley is boarded only once it stands still on the dwarf's cell with
// rail ahead; one standing further along the run is walked to; a moving
// one is never boarded.
TEST_F(RideTest, TrolleysAreBoardedOnlyStandingOnTheDwarfsCellWithRailAhead) {
    const struct {
        const char* name;
        int kind;
        int trolleyAt;
        int movingTo;
        bool railAhead;
        int wantKind;
        int wantJob;
        int wantState;
    } cases[] = {
        {"arriving still moving", 7, 3, 9, true, 7, AIAction::TimedAction, AIAction::TimedAction},
        {"standing on the dwarf's cell", 7, 3, -1, true, 9, AIAction::TimedAction, AIAction::TimedAction},
        {"standing there, no rail point ahead", 7, 3, -1, false, 0, AIAction::None, AIAction::None},
        {"standing further along the run", 7, 6, -1, true, 6, AIAction::TimedAction, AIAction::Walk},
        {"standing behind the run", 7, 1, -1, true, 7, AIAction::TimedAction, AIAction::TimedAction},
        {"walked to, now moving", 6, 6, 9, true, 0, AIAction::None, AIAction::None},
        {"walked to, reached standing", 6, 3, -1, true, 9, AIAction::TimedAction, AIAction::TimedAction},
        {"walked to, reached, no rail ahead", 6, 3, -1, false, 0, AIAction::None, AIAction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayRail();
        Ref<TrolleyEntity> trolley = Trolley(c.trolleyAt, c.movingTo);
        const std::vector<vec2<int>> route = c.railAhead ? Row(3, 12) : std::vector<vec2<int>>{{3, 0}, {4, 0}};
        Ref<Worker> dwarf = Rider({3, 1}, c.kind, route);
        dwarf->trolley = trolley.Get();
        const float y = dwarf->position.y;
        dwarf->UpdateRide(kStep);
        EXPECT_EQ(dwarf->timedActionKind, c.wantKind);
        EXPECT_EQ(dwarf->job, c.wantJob);
        EXPECT_EQ(dwarf->state, c.wantState);
        if (c.wantKind == 9) {
            EXPECT_EQ(dwarf->trolley.Get(), trolley.Get());
            EXPECT_EQ(dwarf->falls, 0);
            EXPECT_EQ(dwarf->drawLayer, 73);
            EXPECT_FLOAT_EQ(dwarf->position.y, y - 21.0f);
            EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 30.0f);
            EXPECT_EQ(trolley->target, vec2<int>(12, 1)) << "sent to the last rail point";
            EXPECT_TRUE(trolley->IsMoving());
        }
        if (c.wantJob == AIAction::None) {
            EXPECT_FALSE(dwarf->trolley);
            EXPECT_EQ(dwarf->falls, 1);
        }
        AIManager::Instance()->workers.clear();
        RailManager::ClearInstance();
    }
}

// Boarded, the dwarf rolls with the trolley and steps out where it stops.
TEST_F(RideTest, ARiderRollsWithTheTrolleyAndStepsOutWhereItStops) {
    LayRail();
    Ref<TrolleyEntity> trolley = Trolley(3);
    Ref<Worker> dwarf = Rider({3, 1}, 7, Row(3, 12));
    dwarf->trolley = trolley.Get();
    dwarf->UpdateRide(kStep);
    ASSERT_EQ(dwarf->timedActionKind, 9);
    int frames = 0;
    while (trolley->IsMoving() && frames < 60 * 10) {
        trolley->Update(kStep);
        dwarf->UpdateRide(kStep);
        if (trolley->IsMoving()) {
            ASSERT_FLOAT_EQ(dwarf->position.x, trolley->position.x);
        }
        ++frames;
    }
    ASSERT_FALSE(trolley->IsMoving()) << "the trolley stops at its target";
    EXPECT_EQ(trolley->GetCell(), vec2<int>(12, 1));
    dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 0);
    EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 0.0f);
    EXPECT_FALSE(dwarf->trolley);
    EXPECT_EQ(dwarf->falls, 1);
    EXPECT_EQ(dwarf->drawLayer, 83);
    EXPECT_EQ(dwarf->dropThrough, 1);
    EXPECT_EQ(dwarf->dropThroughCell, dwarf->rawCell);
}

// Without a trolley the dwarf asks the rail for one every second; the
// nearest free one is called to its cell.
TEST_F(RideTest, ASearchingDwarfCallsTheNearestFreeTrolleyEverySecond) {
    LayRail();
    Ref<TrolleyEntity> far = Trolley(14);
    Ref<TrolleyEntity> near = Trolley(8);
    Ref<TrolleyEntity> taken = Trolley(5);
    taken->busy = true;
    Ref<Worker> dwarf = Rider({3, 1}, 8, Row(3, 12));
    dwarf->trolleyFactor = 1.0f;
    for (int i = 0; i < 50; ++i) dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 8) << "not yet a second";
    EXPECT_FALSE(dwarf->trolley);
    for (int i = 0; i < 12 && dwarf->timedActionKind == 8; ++i) dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 7);
    EXPECT_EQ(dwarf->trolley.Get(), near.Get());
    EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 30.0f);
    EXPECT_EQ(near->target, vec2<int>(3, 1));
    EXPECT_FLOAT_EQ(near->speedFactor, 1.5f);
    EXPECT_FALSE(far->IsMoving());
}

class LiftRideTest : public RideTest {
protected:
    LiftRideTest() {
        Map({"........", "........", "........", "........", "........", "........", "........", "########"});
        lift = new ElevatorEntity(nullptr);
        lift->cell = {5, 1};
        lift->shaftLength = 6;
    }
    // Waiting beside the shaft's bottom cell to ride up to row 3.
    Ref<Worker> Waiting(int kind, const vec2<int>& at = {4, 6}) {
        Ref<Worker> dwarf = Rider(at, kind, {{5, 6}, {5, 5}, {5, 4}, {5, 3}, {6, 3}});
        dwarf->lift = lift.Get();
        dwarf->heldRoute = {{5, 6}, {5, 3}};
        dwarf->obstacleCell = at;
        return dwarf;
    }
    Ref<ElevatorEntity> lift;
};

// Waiting at its stop the dwarf steps on when the platform stands at its
// cell or at the path's first point; with kind 12 a platform arriving there
// is left and the dwarf walks on with its work; a dwarf moved off its
// waiting cell gives the lift up.
TEST_F(LiftRideTest, AWaitingDwarfStepsOnOnlyAtAStandingPlatform) {
    const struct {
        const char* name;
        int kind;
        int floor;
        int motion;
        bool moved;
        int wantKind;
        int wantJob;
        int wantState;
        bool held;
    } cases[] = {
        {"kind 3, platform standing at the first point", 3, 5, 0, false, 4, AIAction::TimedAction, AIAction::Walk,
         true},
        {"kind 12, platform standing at the first point", 12, 5, 0, false, 0, AIAction::Dig, AIAction::Walk, false},
        {"kind 12, platform passing the first point", 12, 5, 2, false, 12, AIAction::TimedAction, AIAction::TimedAction,
         true},
        {"kind 3, platform standing elsewhere", 3, 0, 0, false, 3, AIAction::TimedAction, AIAction::TimedAction, true},
        {"kind 3, moved off the waiting cell", 3, 5, 0, true, 0, AIAction::TimedAction, AIAction::TimedAction, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lift->floor = c.floor;
        lift->motion = c.motion;
        Ref<Worker> dwarf = Waiting(c.kind);
        if (c.moved) dwarf->cell = dwarf->rawCell = {3, 6};
        dwarf->UpdateRide(kStep);
        EXPECT_EQ(dwarf->timedActionKind, c.wantKind);
        EXPECT_EQ(dwarf->job, c.wantJob);
        EXPECT_EQ(dwarf->state, c.wantState);
        EXPECT_EQ(dwarf->lift.Get() != nullptr, c.held);
        if (!c.held) {
            EXPECT_EQ(dwarf->falls, 1);
        }
        AIManager::Instance()->workers.clear();
    }
}

// In the shaft on the platform the dwarf aligns, then rides when the lift
// stops at its route's end; a route the lift cannot end gives the work up.
TEST_F(LiftRideTest, OnThePlatformTheDwarfRidesWhenTheLiftServesItsRoute) {
    const struct {
        const char* name;
        vec2<int> routeEnd;
        int wantKind;
        int wantJob;
    } cases[] = {
        {"route ending in the shaft", {5, 3}, 5, AIAction::TimedAction},
        {"route ending above the lift", {5, 0}, 0, AIAction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lift->floor = 5;
        lift->motion = 0;
        Ref<Worker> dwarf = Waiting(4, {5, 6});
        dwarf->heldRoute = {{5, 6}, c.routeEnd};
        dwarf->position.x = 5 * 40 + 2.0f;
        dwarf->UpdateRide(kStep);
        EXPECT_EQ(dwarf->timedActionKind, c.wantKind);
        EXPECT_EQ(dwarf->job, c.wantJob);
        if (c.wantKind == 5) {
            EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 300.0f);
            EXPECT_EQ(dwarf->falls, 0);
            EXPECT_FLOAT_EQ(dwarf->liftPlatformOffset, 2 * 40 - 46 / 2.0f);
            EXPECT_FLOAT_EQ(dwarf->position.x, 5 * 40 + 10.0f) << "half its width inside the column";
        } else {
            EXPECT_FALSE(dwarf->lift);
        }
        AIManager::Instance()->workers.clear();
    }
}

// A rider follows the platform; it stays on at a stop while requests wait
// and steps off at its route's end or when nothing is left to serve.
TEST_F(LiftRideTest, ARiderStaysOnAtAnIntermediateStopWhileCallsWait) {
    const struct {
        const char* name;
        int floor;
        int motion;
        bool call;
        bool stop;
        bool riding;
    } cases[] = {
        {"moving", 4, 1, false, true, true},
        {"stopped between, calls waiting", 4, 0, true, false, true},
        {"stopped between, its stop waiting", 4, 0, false, true, true},
        {"stopped between, nothing waiting", 4, 0, false, false, false},
        {"stopped at the route's end", 2, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lift->floor = c.floor;
        lift->offset = static_cast<float>(c.floor * 40);
        lift->motion = c.motion;
        lift->calls.clear();
        lift->stops.clear();
        if (c.call) lift->calls.push_back({0, 2});
        if (c.stop) lift->stops.push_back({2, 0});
        Ref<Worker> dwarf = Waiting(5, {5, 1 + c.floor});
        dwarf->liftPlatformOffset = 57.0f;
        dwarf->falls = 0;
        dwarf->timedActionTimer = 0.5f;
        dwarf->UpdateRide(kStep);
        EXPECT_FLOAT_EQ(dwarf->position.y, static_cast<float>(c.floor * 40) + 57.0f);
        EXPECT_EQ(dwarf->timedActionKind, c.riding ? 5 : 0);
        EXPECT_EQ(dwarf->lift.Get() != nullptr, c.riding);
        EXPECT_EQ(dwarf->falls, c.riding ? 0 : 1);
        if (c.motion != 0) {
            EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 100.0f);
        }
        if (!c.riding) {
            EXPECT_EQ(dwarf->obstacleCell, vec2<int>(-1, -1));
        }
        AIManager::Instance()->workers.clear();
    }
}

// Out of the portal once the fade-out has ended, fading in over 1.1 s.
TEST_F(RideTest, APortalPassEndsAtTheExitWithAFadeIn) {
    Map({"..........", "..........", "##########"});
    Ref<Worker> dwarf = Rider({2, 1}, 11, {});
    dwarf->nextWaypoint = {7, 1};
    dwarf->AddAnimation(new AniFadeOut(1.0f), 0.0f, false);
    dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 11) << "still fading out";
    EXPECT_EQ(dwarf->cell, vec2<int>(2, 1));
    for (int i = 0; i < 70; ++i) dwarf->UpdateAnimations(kStep);
    ASSERT_TRUE(dwarf->animations.empty());
    dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 0);
    EXPECT_EQ(dwarf->cell, vec2<int>(7, 1));
    ASSERT_EQ(dwarf->animations.size(), 1u);
    EXPECT_NE(dynamic_cast<AniFadeIn*>(dwarf->animations[0].Get()), nullptr);
    EXPECT_FLOAT_EQ(dwarf->animations[0]->GetDuration(), 1.1f);
}

// After a dig the dwarf waits until one dug-out resource has landed.
TEST_F(RideTest, AfterADigTheDwarfWaitsForTheFirstResourceToLand) {
    Map({"....", "....", "####"});
    Ref<Worker> dwarf = Rider({1, 1}, 1, {});
    Ref<DynamicEntity> a(new DynamicEntity(0, -1));
    Ref<DynamicEntity> b(new DynamicEntity(0, -1));
    dwarf->dugObjects = {a, b};
    dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 1);
    EXPECT_GT(dwarf->timedActionTimer, 0.0f);
    b->resting = true;
    dwarf->UpdateRide(kStep);
    EXPECT_EQ(dwarf->timedActionKind, 0);
    EXPECT_FLOAT_EQ(dwarf->timedActionTimer, 0.0f);
    EXPECT_TRUE(dwarf->dugObjects.empty());

    Ref<Worker> none = Rider({2, 1}, 1, {});
    none->UpdateRide(kStep);
    EXPECT_EQ(none->timedActionKind, 0);
}

// Out of the timed action the ride is cleaned up, except while fishing or
// in an edge move; a steered fisher is cleaned up too.
TEST_F(RideTest, LeavingTheTimedActionEndsTheRide) {
    Map({"....", "....", "####"});
    const struct {
        const char* name;
        int job;
        int kind;
        bool steered;
        bool cleaned;
    } cases[] = {
        {"walking", AIAction::Walk, 7, false, true},
        {"fishing", AIAction::FishingWait, 7, false, false},
        {"steered while fishing", AIAction::FishingWait, 7, true, true},
        {"in an edge move", AIAction::Walk, 14, false, false},
    };
    Ref<ElevatorEntity> held(new ElevatorEntity(nullptr));
    Ref<TrolleyEntity> trolley(new TrolleyEntity(nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Worker> dwarf = Dwarf({1, 1});
        dwarf->job = c.job;
        dwarf->directControl = c.steered ? 1 : 0;
        dwarf->timedActionKind = c.kind;
        dwarf->lift = held.Get();
        dwarf->trolley = trolley.Get();
        dwarf->falls = 0;
        dwarf->drawLayer = 73;
        dwarf->tint.a = 40;
        dwarf->UpdateRide(kStep);
        EXPECT_EQ(dwarf->timedActionKind, c.cleaned ? 0 : c.kind);
        EXPECT_EQ(dwarf->lift.Get() == nullptr, c.cleaned);
        EXPECT_EQ(dwarf->trolley.Get() == nullptr, c.cleaned);
        EXPECT_EQ(dwarf->falls, c.cleaned ? 1 : 0);
        EXPECT_EQ(dwarf->drawLayer, c.cleaned ? 83 : 73);
        EXPECT_EQ(dwarf->tint.a, c.cleaned ? 255 : 40);
        AIManager::Instance()->workers.clear();
    }
}

}  // namespace
