// The lift: the shaft it lays down, the calls and stops it takes and how it
// serves them, its speed with many riders, its record, its solid platform,
// and the platform positions a peer may send for its copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "WorldFixtures.h"
#include "creatures/PathContainer.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "net/NetMessage.h"
#include "net/NetPositionSync.h"
#include "objects/CollisionManager.h"
#include "objects/ElevatorEntity.h"
#include "session/BBox.h"
#include "session/Effecter.h"
#include "session/Sounds.h"

namespace {

// These tests drive ElevatorEntity on small maps written as rows of symbols, mostly by setting its
// public fields or queuing calls and stops, stepping its update, then reading back floor, offset,
// motion and waitTimer. The map has to exist before a lift lays its shaft in it, and lifts in one
// column affect each other, so tests with several cases release the old lift first. The dwarves a
// lift waits for come from the AIManager singleton, which is cleared after each test. The last
// tests turn to the position messages and to NetPositionSync, which smooths the positions a copy
// receives. Expected pixel values rest on a cell of 40.
constexpr float kLiftCell = 40.0f;

class LiftTest : public worldtest::WorldTest {
protected:
    // The cell size set here must equal kLiftCell, and the capacity of 4 is what the rider speeds
    // below are worked out from. The three lift types differ only in one property each, so a case
    // picks its speed or height limit by type name.
    LiftTest() {
        LoadFixtureBlocks(
            "<block name='mesh' file='gfx/mesh' properties='path_permeable'/>"
            "<block name='creeper' file='gfx/creeper' through='true' properties='creep_plant'/>");
        legend['P'] = worldtest::MapSymbol{"mesh", "", 0, 0};
        legend['C'] = worldtest::MapSymbol{"creeper", "", 0, 0};
        world->blockSize = 40;
        CurrentWorld = world.Get();
        Config::Instance()->liftcapacity = 4;
        PutFile("data/items.xml",
                "<items>"
                "<item name='lift' properties='elevator'/>"
                "<item name='slow_lift' properties='elevator,speed=100'/>"
                "<item name='tall_lift' properties='elevator,max_height=30'/>"
                "</items>");
        world->LoadItems("data/items.xml");
    }
    // SaveVersion is a global that the record test changes, so the value found at the start is put
    // back for whichever test runs next.
    ~LiftTest() override {
        AIManager::ClearInstance();
        lifts.clear();
        SaveVersion = savedVersion;
    }

    // A lift at the cell with its shaft laid.
    ElevatorEntity* Lift(int x, int y, const char* type = "lift") {
        // The lift is not added to the world's objects: the fixture's list holds the reference,
        // and the raw pointer handed back must not be used after lifts.clear(). The cell is set
        // before the shaft is laid because the shaft starts from it.
        Ref<ElevatorEntity> lift(new ElevatorEntity(world->FindItem(HashStringBase<32>(type))));
        lift->SetCell(x, y);
        lift->RebuildShaft(*world);
        lifts.push_back(lift);
        return lift.Get();
    }
    // An open column of the height with stone on both sides and below.
    void Column(int height) {
        // Rows 0 to height - 1 are open at x = 1, so a lift at (1, 0) gets a shaft of exactly that
        // height, unless its type's limit or another lift cuts it shorter.
        std::vector<std::string> rows(static_cast<size_t>(height), "#.#");
        rows.push_back("###");
        Map(rows);
    }
    // Small steps let the lift decide, move and stop as it would over many frames. The slack of
    // 1e-4 keeps rounding in the summed time from adding a step: 0.96 s is meant to be 48 steps of
    // 0.02 s, even if the sum comes out just under 0.96.
    static void Run(ElevatorEntity& lift, float seconds, float step = 0.02f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) lift.Update(step);
    }

    int32_t savedVersion = SaveVersion;
    std::vector<Ref<ElevatorEntity>> lifts;
};

TEST_F(LiftTest, TheShaftRunsDownThroughFreeAndPermeableCellsUpToItsLimit) {
    const struct {
        const char* what;
        std::vector<std::string> rows;
        const char* type;
        // Counts the lift's own cell, so a wall right below still gives 1, and lava in row 2
        // leaves rows 0 and 1, which gives 2.
        int length;
    } cases[] = {
        {"a wall right below", {"#.#", "###", "###"}, "lift", 1},
        {"free cells to the floor", {"#.#", "#.#", "#.#", "###"}, "lift", 3},
        {"a permeable block continues it", {"#.#", "#P#", "#.#", "###"}, "lift", 3},
        {"lava ends it", {"#.#", "#.#", "#L#", "#.#", "###"}, "lift", 2},
        {"the grid's bottom ends it", {"#.#", "#.#", "#.#"}, "lift", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Map(c.rows);
        ElevatorEntity* lift = Lift(1, 0, c.type);
        EXPECT_EQ(lift->shaftLength, c.length);
        // The shaft holds rows 0 to length - 1: both ends must find the lift, and the row just
        // past the end must find nothing.
        EXPECT_EQ(ElevatorEntity::FindAt({1, 0}), lift);
        EXPECT_EQ(ElevatorEntity::FindAt({1, c.length - 1}), lift);
        EXPECT_EQ(ElevatorEntity::FindAt({1, c.length}), nullptr);
        // Every case puts its lift at the same cell, so one left over would hold cells that the
        // next case checks.
        lifts.clear();
    }
    Column(40);
    // The column has 40 open rows, so the type's limit ends the shaft: a max_height of 30 gives 29
    // cells, one fewer than the number.
    EXPECT_EQ(Lift(1, 0, "tall_lift")->shaftLength, 29);
    EXPECT_EQ(ElevatorEntity::FindAt({1, -1}), nullptr);
}

TEST_F(LiftTest, ALiftStopsItsShaftAboveAnotherLiftAndANetworkCopyHoldsNoCell) {
    Column(12);
    // The lower lift has to stand first, as the upper one measures its shaft against it when laid.
    // A lift's head covers three rows up from its cell, here rows 6 to 8, so the upper shaft keeps
    // rows 0 to 5.
    ElevatorEntity* lower = Lift(1, 8);
    ElevatorEntity* upper = Lift(1, 0);
    // The upper shaft ends two rows above the lower lift's cell.
    EXPECT_EQ(upper->shaftLength, 6);
    EXPECT_EQ(ElevatorEntity::FindAt({1, 8}), lower);
    // A copy of a peer's lift gives up its cells as soon as the flag is set, without its shaft
    // being laid again.
    lower->remote = true;
    EXPECT_FALSE(lower->ContainsCell({1, 8}));
    EXPECT_EQ(ElevatorEntity::FindAt({1, 8}), nullptr);
}

TEST_F(LiftTest, ShaftGrowthWakesWhatLiesAtItsNewEnd) {
    Map({"#.#", "#.#", "###", "###"});
    ElevatorEntity* lift = Lift(1, 0);
    ASSERT_EQ(lift->shaftLength, 2);
    Ref<DynamicEntity> stone(new DynamicEntity(-1, -1));
    // This point is in cell (1, 2), as 60 / 40 and 100 / 40 round down to 1 and 2. That is the
    // cell opened below, which becomes the shaft's new last one.
    stone->position = vec2<float>(60.0f, 100.0f);
    stone->resting = true;
    world->dynamicObjects.push_back(stone);
    world->CellAt(1, 2)->fg = -1;
    // The block was taken out of the map directly; it is the tick that lays the shaft again, finds
    // row 2 free and stops at the stone in row 3.
    lift->TickSecond(1.0f);
    EXPECT_EQ(lift->shaftLength, 3);
    EXPECT_FALSE(stone->resting);
    world->dynamicObjects.clear();
}

TEST_F(LiftTest, CallsAndStopsAreRefusedOutsideTheShaftsUseAndAnIdleFloorCallWaits) {
    Column(6);
    ElevatorEntity* lift = Lift(1, 0);
    ASSERT_EQ(lift->shaftLength, 6);
    const struct {
        const char* what;
        vec2<int> at;
        // 1 asks to go up and 2 to go down, and motion uses 2 for down as well. A call is refused
        // at the end of the shaft where nothing lies further that way.
        int direction;
        bool taken;
    } calls[] = {
        {"up at floor 0", {1, 0}, 1, false},  {"down at the last floor", {1, 5}, 2, false},
        {"another column", {2, 3}, 2, false}, {"above the lift", {1, -1}, 2, false},
        {"down at floor 3", {1, 3}, 2, true}, {"up at the last floor", {1, 5}, 1, true},
    };
    for (const auto& c : calls) EXPECT_EQ(lift->AddCall(c.at, c.direction), c.taken) << c.what;
    EXPECT_EQ(lift->calls.size(), 2u);
    EXPECT_FALSE(lift->AddStop({0, 3}));
    EXPECT_TRUE(lift->AddStop({1, 9}));  // below the shaft: its last floor
    EXPECT_EQ(lift->stops.back().floor, 5);

    // A call where the idle platform stands keeps it there another second.
    lift->calls.clear();
    lift->stops.clear();
    // Floor and offset are separate fields, so a test that places the platform by hand sets both:
    // floor 2 goes with 80 pixels.
    lift->floor = 2;
    lift->offset = 2 * kLiftCell;
    EXPECT_TRUE(lift->AddCall({1, 2}, 1));
    EXPECT_TRUE(lift->calls.empty());
    EXPECT_FLOAT_EQ(lift->waitTimer, 1.0f);
    lift->AddCall({1, 4}, 2);
    // The wait of 1 s still has about 0.04 s to run after these steps, so the call from floor 4 is
    // queued but not yet answered. The next 0.08 s takes it past the end and the platform starts
    // down.
    Run(*lift, 0.96f);
    EXPECT_EQ(lift->motion, 0);
    Run(*lift, 0.08f);
    EXPECT_EQ(lift->motion, 2);
}

TEST_F(LiftTest, ALiftGoesToACallStopsThereAndThenServesItsRidersStop) {
    Column(8);
    ElevatorEntity* lift = Lift(1, 0);
    // Floor 5 is 200 pixels away. With no stops queued the lift makes 600 pixels a second, so 2 s
    // leaves ample time to arrive and settle.
    lift->AddCall({1, 5}, 1);
    Run(*lift, 2.0f);
    EXPECT_EQ(lift->floor, 5);
    EXPECT_EQ(lift->motion, 0);
    EXPECT_FLOAT_EQ(lift->offset, 5 * kLiftCell);
    EXPECT_TRUE(lift->calls.empty());
    EXPECT_TRUE(lift->IsPlatformAt({1, 5}));
    lift->AddStop({1, 1});
    Run(*lift, 3.0f);
    EXPECT_EQ(lift->floor, 1);
    EXPECT_FLOAT_EQ(lift->offset, kLiftCell);
    EXPECT_TRUE(lift->stops.empty());
    EXPECT_EQ(lift->CurrentRow(), 1);
}

TEST_F(LiftTest, RidersBeyondTheCapacitySlowTheLiftWithinItsStepBounds) {
    Column(10);
    const struct {
        const char* what;
        const char* type;
        int riders;
        float dt;
        // Pixels moved in one update, that is speed times dt. The two riders beyond the capacity
        // take off a fifth of 400, which is 80, and then a fifth of that, 16, leaving 304 and so
        // 3.04 in 0.01 s. With nobody aboard it is 600, so 6. In the last case 304 * 0.5 would be
        // 152, and it is held at 20.
        float step;
    } cases[] = {
        // 400 - 80 - 16.
        {"six riders, capacity 4", "lift", 6, 0.01f, 3.04f},
        {"four riders", "lift", 4, 0.01f, 4.0f},
        {"no riders go half again as fast", "lift", 0, 0.01f, 6.0f},
        // 100 - 20 - 4 = 76, held at 200 px/s.
        {"never below 200 px/s", "slow_lift", 6, 0.01f, 2.0f},
        {"never above half a cell", "lift", 6, 0.5f, 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ElevatorEntity* lift = Lift(1, 0, c.type);
        // The lift counts its riders by its stops, one for each. Their floors start at 3, well
        // below the platform, so that none is served during the single update measured.
        for (int r = 0; r < c.riders; ++r) lift->stops.push_back({r + 3, 0});
        // Without riders there are no stops, so a call further down gives the lift a reason to
        // keep moving.
        if (c.riders == 0) lift->calls.push_back({8, 1});
        // Set by hand because an idle lift spends an update on deciding to start, and the update
        // measured here has to be one that moves.
        lift->motion = 2;
        lift->Update(c.dt);
        EXPECT_NEAR(lift->offset, c.step, 1e-4f);
        EXPECT_EQ(lift->motion, 2);
        lifts.clear();
    }
}

TEST_F(LiftTest, AnOvershootPastTheBottomClearsEveryCallAndStop) {
    Column(4);
    ElevatorEntity* lift = Lift(1, 0);
    lift->floor = 2;
    lift->lastFloor = 2;
    // The last of four floors is at 120 pixels and the platform starts at 115. One rider means 400
    // pixels a second, so 0.05 s carries it 20 pixels to 135, which is past the end and is brought
    // back to 120. The call and the stop lie above, yet they are dropped too.
    lift->offset = 3 * kLiftCell - 5.0f;
    lift->motion = 2;
    lift->calls.push_back({1, 1});
    lift->stops.push_back({0, 0});
    lift->Update(0.05f);
    EXPECT_EQ(lift->motion, 0);
    EXPECT_EQ(lift->lastMotion, 2);
    EXPECT_FLOAT_EQ(lift->offset, 3 * kLiftCell);
    EXPECT_TRUE(lift->calls.empty());
    EXPECT_TRUE(lift->stops.empty());
}

TEST_F(LiftTest, ADwarfAboutToCrossThePlatformDelaysTheStartASecond) {
    Column(6);
    ElevatorEntity* lift = Lift(1, 0);
    Ref<Worker> dwarf(new testsupport::PlacedWorker(7, {0, 1}));
    // The lift looks for dwarves in the manager's list, so the worker need not be among the
    // world's objects.
    AIManager::Instance()->workers.push_back(dwarf);
    const struct {
        const char* what;
        std::vector<vec2<int>> path;
        // The dwarf's place on its path. The lift looks from one point behind it to three points
        // ahead for the platform's cell, (1, 0): index 0 finds it at point 3 but not at point 4,
        // and index 1 finds it at point 0.
        int index;
        bool delays;
    } cases[] = {
        {"the platform three points ahead", {{0, 1}, {0, 1}, {0, 0}, {1, 0}}, 0, true},
        {"the platform one point behind", {{1, 0}, {0, 1}, {0, 2}, {0, 3}}, 1, true},
        {"the platform four points ahead", {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 0}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dwarf->state = AIAction::Walk;
        dwarf->path->points.clear();
        for (const vec2<int>& p : c.path) dwarf->path->points.push_back(new PathPoint(p.x, p.y));
        dwarf->path->index = c.index;
        lift->motion = lift->lastMotion = 0;
        lift->waitTimer = 0.0f;
        // This call is the reason to start, so a motion that stays 0 can only come from the delay.
        lift->calls = {{4, 2}};
        lift->Update(0.02f);
        EXPECT_EQ(lift->motion, c.delays ? 0 : 2);
        if (c.delays) {
            EXPECT_NEAR(lift->waitTimer, 1.0f, 1e-6f);
        }
    }
    // A dwarf standing still is no reason to wait.
    dwarf->state = AIAction::None;
    lift->motion = lift->lastMotion = 0;
    lift->waitTimer = 0.0f;
    lift->Update(0.02f);
    EXPECT_EQ(lift->motion, 2);
}

TEST_F(LiftTest, ARiderAtItsDestinationOrAnyoneNotRidingGetsASecondToStepOff) {
    Column(6);
    ElevatorEntity* lift = Lift(1, 0);
    Ref<Worker> dwarf(new testsupport::PlacedWorker(8, {1, 2}));
    AIManager::Instance()->workers.push_back(dwarf);
    const struct {
        const char* what;
        bool riding;
        std::vector<vec2<int>> route;
        bool waits;
    } cases[] = {
        {"a rider going further", true, {{1, 0}, {1, 4}}, false},
        {"a rider at its destination", true, {{1, 0}, {1, 2}}, true},
        {"a dwarf not riding", false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dwarf->state = c.riding ? AIAction::TimedAction : AIAction::None;
        dwarf->timedActionKind = c.riding ? 5 : 0;
        // For a rider the last point of this route is where it gets off: row 4 lies beyond the
        // platform at row 2, so the lift need not wait, while a route ending in row 2 makes it
        // wait.
        dwarf->heldRoute = c.route;
        lift->floor = lift->lastFloor = 2;
        lift->offset = 2 * kLiftCell;
        lift->motion = lift->lastMotion = 0;
        lift->waitTimer = 0.0f;
        lift->stops = {{2, 0}};
        // The last floor: no riders check before the stops.
        lift->shaftLength = 3;
        lift->Update(0.02f);
        EXPECT_TRUE(lift->stops.empty());
        // A wait begins at one second and at most one step of 0.02 s has gone, so half a second
        // separates a fresh wait from none.
        EXPECT_EQ(lift->waitTimer > 0.5f, c.waits);
    }
}

TEST_F(LiftTest, TheMovingPlatformCrushesACreepingPlantInItsWay) {
    Map({"#.#", "#.#", "#C#", "#.#", "###"});
    ElevatorEntity* lift = Lift(1, 0);
    // The plant in row 2 does not end the shaft, so the stop in row 3 takes the platform straight
    // through the plant's cell.
    ASSERT_EQ(lift->shaftLength, 4);
    lift->stops.push_back({3, 0});
    Run(*lift, 2.0f);
    EXPECT_EQ(world->CellAt(1, 2)->fg, -1);
    EXPECT_EQ(lift->floor, 3);
}

TEST_F(LiftTest, ArrowsRunUpTheShaftAndTheWinchSoundsOnlyWhileThePlatformMoves) {
    // The effect and the sound are provided before the lift is made, as it already has its arrows
    // when the constructor and the laying of the shaft are done.
    PutEffect("lift_arrows");
    PutFile("data/sounds.xml", "<sounds><sound name='elevator' file='sfx/winch.ogg'/></sounds>");
    // The silence after startup would otherwise keep the winch from being heard within the short
    // time run here.
    Sounds::Instance()->startupSilence = 0.0f;
    Effecter* effects = Effecter::Instance();
    Column(6);
    ElevatorEntity* lift = Lift(1, 0);
    ASSERT_TRUE(lift->arrows);
    const int slot = lift->arrows->effect;
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(effects->slots[static_cast<size_t>(slot)].looping);

    // From the middle of the shaft's last cell up to the cell under the
    // head, in 0.2 s a cell: halfway after 0.6 s.
    lift->Update(0.0f);
    EXPECT_EQ(effects->slots[static_cast<size_t>(slot)].position, vec2<float>(60.0f, 220.0f));
    lift->Update(0.6f);
    // Six cells at 0.2 s each make a climb of 1.2 s, over the 160 pixels from 220 up to 60. After
    // 0.6 s the arrows are 80 pixels up, at 140.
    EXPECT_NEAR(effects->slots[static_cast<size_t>(slot)].position.y, 140.0f, 0.5f);
    EXPECT_FLOAT_EQ(effects->slots[static_cast<size_t>(slot)].position.x, 60.0f);

    // A voice that is fading out may still be in the list after the lift has let go of it, so it
    // counts as silent along with the stopped ones.
    const auto voices = [] {
        int n = 0;
        for (const Ref<SoundInstance>& voice : Sounds::Instance()->instances)
            if (voice && voice->sound && voice->state != SoundInstance::STOPPED &&
                voice->state != SoundInstance::FADING_OUT)
                ++n;
        return n;
    };
    EXPECT_EQ(voices(), 0);
    lift->AddStop({1, 3});
    lift->Update(0.02f);  // decides
    lift->Update(0.02f);  // moves
    EXPECT_EQ(lift->motion, 2);
    ASSERT_TRUE(lift->movingSound);
    EXPECT_EQ(voices(), 1);
    Run(*lift, 1.0f);
    EXPECT_EQ(lift->floor, 3);
    EXPECT_FALSE(lift->movingSound);
    EXPECT_EQ(voices(), 0);

    lifts.clear();
    // Letting go of the lift ends its looping effect. The slot may still be playing out its end or
    // be free already, and either will do.
    EXPECT_TRUE(effects->slots[static_cast<size_t>(slot)].stopping ||
                !effects->slots[static_cast<size_t>(slot)].active);
    Sounds::ClearInstance();
}

TEST_F(LiftTest, TheHeadStandsOnThreeByThreeCellsAndTheLightHangsOverThePlatform) {
    Map({".....", ".....", ".....", ".....", ".....", "#####"});
    ElevatorEntity* lift = Lift(2, 2);
    const struct {
        vec2<int> at;
        bool occupied;
    } cells[] = {{{1, 0}, true},  {{3, 0}, true},  {{2, 2}, true},  {{3, 2}, true},
                 {{0, 1}, false}, {{4, 1}, false}, {{2, 3}, false}, {{2, -1}, false}};
    for (const auto& c : cells) EXPECT_EQ(lift->OccupiesCell(c.at), c.occupied) << c.at.x << "," << c.at.y;
    vec2<int> first, last;
    lift->GetCellSpan(first, last);
    EXPECT_EQ(first, vec2<int>(1, 0));
    EXPECT_EQ(last, vec2<int>(3, 2));

    lift->floor = 2;
    // The light's cell is one row above the platform: the lift's row 2 plus floor 2 minus 1 gives
    // row 3. Its position likewise lies (2 - 1) * 40 pixels below the lift's centre.
    EXPECT_EQ(lift->GetLightCell(), vec2<int>(2, 3));
    EXPECT_EQ(lift->GetLightPosition(), vec2<float>(lift->position.x, lift->position.y + kLiftCell));
    EXPECT_TRUE(lift->IsLightOn());
    EXPECT_EQ(lift->radius, 3);
    EXPECT_FLOAT_EQ(lift->intensity, 0.7f);
    EXPECT_EQ(lift->drawLayer, 77);

    EXPECT_TRUE(lift->OnBreak());
    EXPECT_TRUE(lift->removed);
}

TEST_F(LiftTest, InTheDarkTheLiftIsDrawnInTheDarkLevelsColourDoubledAndTheColourIsGivenBack) {
    Column(4);
    ElevatorEntity* lift = Lift(1, 0);
    const struct {
        const char* what;
        int red;
        bool brightened;
    } cases[] = {
        {"a dark colour", 40, true},
        {"a light colour", 255, false},
    };
    world->darkLevel = 35;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.engine.SetColor(c.red, 100, 100, 200);
        // Forgets the test's own SetColor, so that the calls counted below are those of Render
        // alone.
        engine.engine.ClearCalls();
        lift->Render(vec2<float>());
        const std::vector<testsupport::EngineCall> colours = engine.engine.CallsNamed("SetColor");
        ASSERT_FALSE(colours.empty());
        if (c.brightened) {
            // 35 is 0x000023: red and green stay 0, blue doubles.
            EXPECT_EQ(colours.front().numbers, (std::vector<double>{0, 0, 70, 255}));
        }
        EXPECT_EQ(colours.back().numbers, (std::vector<double>{double(c.red), 100, 100, 200}));
        // Brightened, there is one call to set the colour and one to give it back. Otherwise only
        // the giving back remains.
        EXPECT_EQ(colours.size(), c.brightened ? 2u : 1u);
    }
}

TEST_F(LiftTest, TheRecordReadsBackByteForByteAndRefusesWhatItCannotHold) {
    SaveVersion = 300;
    Column(8);
    ElevatorEntity* lift = Lift(1, 0);
    lift->floor = 3;
    lift->lastFloor = 2;
    lift->offset = 117.5f;
    lift->waitTimer = 0.25f;
    lift->motion = 2;
    lift->lastMotion = 1;
    lift->calls = {{5, 2}, {1, 1}};
    lift->stops = {{6, 0}};
    engMemoryFile out;
    ASSERT_TRUE(lift->Save(out));
    const std::string bytes = out.Bytes();
    // The lift's own fields, the calls and stops, the end mark.
    ASSERT_GE(bytes.size(), 24u + 4 + 16 + 4 + 8 + 4);
    EXPECT_EQ(savetest::I32At(bytes, 24), 2);
    EXPECT_EQ(savetest::I32At(bytes, 44), 1);
    EXPECT_EQ(savetest::I32At(bytes, 56), 0x7FFFFFFF);

    engMemoryFile in(bytes);
    Ref<ElevatorEntity> back(new ElevatorEntity(lift->item.Get()));
    ASSERT_TRUE(back->Load(in));
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(back->cell, vec2<int>(1, 0));
    EXPECT_EQ(back->shaftLength, 0);  // laid again on the first update
    engMemoryFile again;
    ASSERT_TRUE(back->Save(again));
    EXPECT_EQ(again.Bytes(), bytes);
    // Alone in its column it lays its whole shaft again.
    const Ref<Item> type(lift->item);
    lifts.clear();
    // No time passes, so the update lays the shaft without moving the platform.
    back->Update(0.0f);
    EXPECT_EQ(back->shaftLength, 8);

    savetest::LogErrors errors;
    // The cuts fall before the first field, among the lift's own fields, inside the calls and
    // inside the stops, so each part of the reading meets an early end.
    for (size_t cut : {size_t(0), size_t(10), size_t(30), size_t(52)}) {
        engMemoryFile shortRecord(bytes.substr(0, cut));
        Ref<ElevatorEntity> broken(new ElevatorEntity(type.Get()));
        EXPECT_FALSE(broken->Load(shortRecord)) << cut;
    }
    // A count the record cannot hold is refused before anything is made.
    for (int32_t count : {-1, 1000000, 0x7FFFFFFF}) {
        savetest::Bytes hostile;
        hostile.Raw(bytes);
        hostile.PutI32(24, count);
        engMemoryFile in2(hostile.data);
        Ref<ElevatorEntity> broken(new ElevatorEntity(type.Get()));
        EXPECT_FALSE(broken->Load(in2)) << count;
        EXPECT_TRUE(broken->calls.empty());
    }
    // An offset that is no number would put the platform nowhere.
    savetest::Bytes lost;
    lost.Raw(bytes);
    // These are the bits of a quiet NaN, written over the platform's offset at byte 8.
    lost.PutI32(8, 0x7FC00000);
    engMemoryFile in3(lost.data);
    Ref<ElevatorEntity> nowhere(new ElevatorEntity(type.Get()));
    EXPECT_FALSE(nowhere->Load(in3));
    // A floor above the lift or below the world names no row of its shaft.
    for (const auto& [at, value] : {std::pair<size_t, int32_t>{0, -1}, {0, 0x53000000}, {4, -7}, {4, 0x7FFFFFFF}}) {
        savetest::Bytes far;
        far.Raw(bytes);
        far.PutI32(at, value);
        engMemoryFile in4(far.data);
        Ref<ElevatorEntity> lost(new ElevatorEntity(type.Get()));
        EXPECT_FALSE(lost->Load(in4)) << at << " " << value;
    }
    EXPECT_FALSE(errors.lines.empty());
}

TEST_F(LiftTest, ABodyInTheLiftsCellStandsOnTheEmptyRowBelowThePlatform) {
    Column(5);
    ElevatorEntity* lift = Lift(1, 0);
    lift->floor = 2;
    BBox box;
    // In the cell (1, 2), reaching 3 pixels into the empty row below.
    box.SetMinMax(vec2<float>(48.0f, 92.0f), vec2<float>(72.0f, 123.0f));
    vec2<float> depth;
    vec2<int> direction;
    EXPECT_TRUE(CollideBody(box, {1, 2}, depth, direction, world.Get(), false, nullptr, false, true));
    EXPECT_FLOAT_EQ(depth.y, 3.0f);
    EXPECT_EQ(direction, vec2<int>(0, 1));
    // The platform is elsewhere: the body falls through.
    lift->floor = 1;
    // Depth is filled in by the call, so the result of the first collision is cleared before the
    // second.
    depth = vec2<float>();
    EXPECT_FALSE(CollideBody(box, {1, 2}, depth, direction, world.Get(), false, nullptr, false, true));
    // The shaft's last cell is always solid.
    EXPECT_EQ(lift->TestCell({1, 4}).words[0], 1);
    EXPECT_EQ(lift->TestCell({2, 1}).words[0], 0);
    // Going down, the row under the platform's floor is the solid one.
    lift->motion = 2;
    EXPECT_EQ(lift->TestCell({1, 1}).words[0], 0);
    EXPECT_EQ(lift->TestCell({1, 2}).words[0], 1);
}

TEST_F(LiftTest, APeerMovesOnlyItsOwnLiftsCopyToFinitePointsInTheShaft) {
    Column(6);
    ElevatorEntity* copy = Lift(1, 0);
    // A position is taken only for a lift that is marked as a copy and whose ownerKey is the
    // sender, so both are set by hand here. The second lift stays ours and must refuse even sender
    // 42.
    copy->remote = true;
    copy->ownerKey = 42;
    copy->shaftLength = 6;  // a copy holds no cell, so it lays its shaft as given
    ElevatorEntity* ours = Lift(2, 0);
    ours->shaftLength = 6;
    // The type is in byte 0, the lift's id at 4 and the platform's point at 8 and 12, in world
    // pixels and not as an offset. A y 160 below the lift's centre therefore means an offset of
    // 160.
    const auto message = [](uint32_t id, float x, float y) {
        std::vector<uint8_t> data(NET_MSG_PLATFORM_POSITION_SIZE, 0);
        data[0] = NET_MSG_PLATFORM_POSITION;
        PutNetInt32(data, 4, static_cast<int32_t>(id));
        PutNetFloat(data, 8, x);
        PutNetFloat(data, 12, y);
        PutNetFloat(data, 16, 3.0f);
        return data;
    };
    const float x = copy->position.x, y = copy->position.y;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int32_t sender;
        bool taken;
    } cases[] = {
        {"a short message", std::vector<uint8_t>(12, 34), 42, false},
        {"another peer", message(copy->id, x, y + 160.0f), 7, false},
        {"our own lift", message(ours->id, ours->position.x, ours->position.y + 160.0f), 42, false},
        {"no such lift", message(copy->id + 1, x, y + 160.0f), 42, false},
        {"not finite", message(copy->id, x, nan), 42, false},
        {"below the shaft", message(copy->id, x, y + 6 * kLiftCell), 42, false},
        {"above the lift", message(copy->id, x, y - 1.0f), 42, false},
        {"beside the shaft", message(copy->id, x + kLiftCell, y + 40.0f), 42, false},
        {"the owner's platform", message(copy->id, x, y + 160.0f), 42, true},
    };
    savetest::LogErrors errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetMessage m;
        m.data = c.data.data();
        m.size = c.data.size();
        m.sender = c.sender;
        EXPECT_EQ(ApplyPlatformPositionMessage(m), c.taken);
        // A far position is jumped to at once.
        EXPECT_FLOAT_EQ(copy->offset, c.taken ? 160.0f : 0.0f);
        EXPECT_FLOAT_EQ(ours->offset, 0.0f);
    }
    EXPECT_EQ(copy->floor, 5);
}

TEST_F(LiftTest, TheOwnersLiftSendsItsPlatformOnlyWhenItMoved) {
    Column(6);
    ElevatorEntity* lift = Lift(1, 0);
    NetworkHelper* helper = NetworkHelper::Instance();
    NetPositionSync sync(lift);
    sync.current = vec2<float>(60.0f, 20.0f);
    // Five seconds of updates at one spot must add nothing to the first message.
    for (int i = 0; i < 100; ++i) sync.Update(0.05f);
    // One message when first seen, then none while it does not move.
    ASSERT_EQ(helper->positions.size(), 1u);
    sync.current.y += 10.0f;
    sync.Update(1.0f);
    ASSERT_EQ(helper->positions.size(), 2u);
    const std::vector<uint8_t>& data = helper->positions.back().data;
    ASSERT_EQ(data.size(), NET_MSG_PLATFORM_POSITION_SIZE);
    EXPECT_EQ(data[0], NET_MSG_PLATFORM_POSITION);
    EXPECT_EQ(static_cast<uint32_t>(GetNetInt32(data.data(), 4)), lift->id);
    EXPECT_FLOAT_EQ(GetNetFloat(data.data(), 12), 30.0f);
    EXPECT_FALSE(helper->positions.back().reliable);
}

TEST_F(LiftTest, ACopyApproachesANearPositionSmoothlyAndJumpsToAFarOne) {
    // Without a lift the sync works on its own current position alone, which is all this test
    // reads.
    NetPositionSync sync(nullptr);
    sync.ReceivePosition(1.00f, {0.0f, 99.0f});
    // The first sample came without an interval: it goes.
    sync.ReceivePosition(1.05f, {0.0f, 98.0f});
    ASSERT_EQ(sync.samples.size(), 1u);
    EXPECT_FLOAT_EQ(sync.current.y, 0.0f);
    sync.ReceivePosition(1.10f, {0.0f, 97.0f});
    EXPECT_EQ(sync.samples.size(), 2u);
    sync.Interpolate(0.01f);
    EXPECT_GT(sync.current.y, 0.0f);
    EXPECT_LT(sync.current.y, 97.0f);
    // Five seconds is far longer than the 0.05 s between samples, so the queue runs empty and the
    // position comes to rest exactly on the last sample.
    for (int i = 0; i < 100; ++i) sync.Interpolate(0.05f);
    EXPECT_FLOAT_EQ(sync.current.y, 97.0f);
    EXPECT_TRUE(sync.samples.empty());
    // This lies 100 pixels from the current 97 and is jumped to at once, with nothing queued,
    // while the first sample, 99 pixels away, was still queued to be approached.
    sync.ReceivePosition(2.0f, {0.0f, 197.0f});
    EXPECT_FLOAT_EQ(sync.current.y, 197.0f);
    EXPECT_TRUE(sync.samples.empty());
}

}  // namespace
