// The beholder: waking from its sleep in the ground, the plants it clears
// while it sleeps, the hover band and its cell row, the cells it may enter,
// the wave goal and the goals it gives up, skipping ahead along its path,
// its two path makers, the generator's spawn and its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "creatures/PathMan.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/Beholder.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "objects/ItemEntity.h"
#include "session/GameSaveHeader.h"
#include "world/World.h"
#include "world/WorldCell.h"
#include "world/houses/Houses.h"
#include "world/water/Water.h"

namespace {

// Tests lay out a small map drawn in letters, have the registry build the beholder from the kinds
// below, then set its fields by hand and call one method or a chosen number of frames, so that a
// single rule shows. Cells are 32 pixels wide and y grows downward; on the plain ground map the
// floor's top is at 192. The registry, the dwarves' board and the XML loader are shared by the
// whole process, so the fixture sets them up before a test and clears them after it. Times are in
// seconds, and heights over the floor are measured from the body's centre.
const char* kBeholderKinds =
    "<creatures>"
    "<creature name='beholder'><params><ai value='beholder'/><height value='36'/><width value='32'/>"
    "<healt value='80'/><walk_speed value='30'/><climbs_speed value='30'/><radius value='4'/>"
    "<attack value='14'/></params></creature>"
    "</creatures>";

// Holds what the tests share: the map legend with plants and generated rooms, the kinds file, and
// helpers that place beholders, dwarves and warehouses. A test has to call Map or Ground before it
// places anything, as the creatures stand in that world.
class BeholderTest : public agenttest::AgentTest {
protected:
    BeholderTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='creeper' file='gfx/creeper' through='true' properties='creep_plant'/>"
                          "<block name='snapper' file='gfx/snapper' through='true' properties='predator_plant'/>");
        // Both plant cells are unrevealed, so a beholder sleeping in one is not woken by its own
        // cell while it clears the plant. 'R' is an open, revealed cell that carries just the
        // generator's mark.
        legend['c'] = worldtest::MapSymbol{"creeper", "", CELL_UNREVEALED, 0};
        legend['p'] = worldtest::MapSymbol{"snapper", "", CELL_UNREVEALED, 0};
        legend['R'] = worldtest::MapSymbol{"", "", CELL_GEN_MARK, 0};
        PutFile("data/creatures.xml", kBeholderKinds);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // The loader is dropped after the files are put in place, so that its next use reads these
        // and not what an earlier test left. The fixed seed makes the random first pause, drift
        // side and tour length repeat from run to run.
        XmlLoader::ClearInstance();
        SeedRandom(5);
        MonstersManager::Instance();
    }
    ~BeholderTest() override {
        // The world's list is emptied before the references in stores go, so that it does not name
        // warehouses that are already gone.
        world->warehouses.clear();
        stores.clear();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        EnemyManager::ClearInstance();
        OnlineAchievements::ClearState();
        // The save version is a global, so it is put back to the current format for whatever test
        // runs next.
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A beholder the registry made at the cell.
    Beholder* Make(int x, int y) {
        const vec2<int> at(x, y);
        // Kinds are looked up by the hash of their name. The cast turns a missing creature or one
        // of another class into null; ASSERT cannot be used in a function that returns a value, so
        // the failure is recorded and the null goes back to the caller.
        auto* made = dynamic_cast<Beholder*>(
            MonstersManager::Instance()->CreateCreature(HashStringBase<32>("beholder"), &at, 1));
        EXPECT_NE(made, nullptr);
        return made;
    }
    // Awake, out of its first pause and with no tour due, its body's centre
    // at the pixel point.
    Beholder* Awake(int x, int y, const vec2<float>& at) {
        Beholder* b = Make(x, y);
        b->dormant = false;
        // A hundred seconds is longer than these tests run, so the timer does not come due by
        // itself. A test that wants the timed behaviour sets it to zero afterwards.
        b->wakeTimer = 100.0f;
        b->SetJob(AIAction::None);
        b->SetState(AIAction::None);
        // The position is set apart from the cell: the cell stays the one given to Make until an
        // update derives it from the position again.
        b->position = at;
        return b;
    }
    testsupport::PlacedWorker* Dwarf(int x, int y) {
        // The number grows with the board's size, 700 for the first dwarf and 701 for the second,
        // so two dwarves in a test differ. The board's reference owns the dwarf; the returned
        // pointer is good while the board keeps it.
        auto* dwarf = new testsupport::PlacedWorker(700 + static_cast<uint32_t>(AIManager::Instance()->workers.size()),
                                                    vec2<int>(x, y));
        AIManager::Instance()->workers.push_back(Ref<Worker>(dwarf));
        return dwarf;
    }
    ItemEntity* Store(const vec2<int>& at) {
        // The reference in stores keeps the warehouse alive, while the entry in the world's list
        // is what the search for a wave goal finds.
        stores.emplace_back(new ItemEntity());
        stores.back()->cell = at;
        world->warehouses.push_back(stores.back().Get());
        return stores.back().Get();
    }
    // Steps of a sixtieth of a second, so 60 frames are one second and 30 are the half second
    // between two checks of a sleeper.
    static void Frames(Beholder& b, int n) {
        for (int i = 0; i < n; ++i) b.Update(1.0f / 60.0f);
    }

    std::vector<Ref<ItemEntity>> stores;
};

// Waking takes one update and the monster frame starts with the following one. The steps add up to
// 1/60 + 0.1 + 0.1, about 0.22 seconds, which is still short of the 0.3 on the timer when the
// first pause begins to count down.
TEST_F(BeholderTest, ARevealedSleeperWakesButStillWaitsOutItsTimer) {
    Map({"....................", "....................", "....................", "..........??........",
         "..........??........", "..........??........", "####################", "####################"});
    world->horizonRow = 5;
    Beholder* b = Make(10, 5);
    ASSERT_TRUE(b->dormant);
    const int jobBefore = b->job;
    const float pauseBefore = b->timedActionTimer;
    b->wakeTimer = 0.3f;
    // Unrevealed and no dwarf: it sleeps on and nothing of its frame runs.
    Frames(*b, 1);
    EXPECT_TRUE(b->dormant);
    EXPECT_FLOAT_EQ(b->timedActionTimer, pauseBefore);

    // Its own cell alone is revealed; the dark cells around it stay as they are, which shows that
    // they do not hold it asleep.
    world->ClearCellFlags(10, 5, CELL_UNREVEALED);
    b->Update(0.1f);
    EXPECT_FALSE(b->dormant) << "the revealed cell wakes it at once";
    EXPECT_EQ(b->job, jobBefore);
    EXPECT_FLOAT_EQ(b->timedActionTimer, pauseBefore) << "but the frame still waits for the wake timer";
    b->Update(0.1f);
    EXPECT_LT(b->timedActionTimer, pauseBefore) << "awake, the monster frame runs from the next frame on";
}

// The timer of 0.25 seconds is 15 frames: after 6 frames no check has been made, after 18 one has.
// The dwarf stands two cells off, inside the radius of 4, and the sleeper's cell stays unrevealed,
// so the dwarf is what wakes it.
TEST_F(BeholderTest, ASleeperWakesForADwarfInSightOnlyOnceItsTimerRanOut) {
    Map({"....................", "....................", "....................", "....................",
         "..........?.........", "..........?.........", "####################", "####################"});
    world->horizonRow = 5;
    Beholder* b = Make(10, 5);
    b->wakeTimer = 0.25f;
    Dwarf(8, 5);
    Frames(*b, 6);
    EXPECT_TRUE(b->dormant) << "the timer paces the checks";
    Frames(*b, 12);
    EXPECT_FALSE(b->dormant) << "a dwarf within the radius in a clear line wakes it";
    EXPECT_EQ(b->candidateCounter, 1);
}

// Runs once for each kind of plant. The registry is emptied between the runs because the map is
// built anew and the first run's beholder belongs to the old one.
TEST_F(BeholderTest, ASleeperClearsAPlantOffItsCellEveryHalfSecond) {
    for (const char plant : {'c', 'p'}) {
        SCOPED_TRACE(plant);
        std::string row = "..........?.........";
        row[10] = plant;
        Map({"....................", "....................", "....................", "....................",
             "..........?.........", row, "####################", "####################"});
        world->horizonRow = 5;
        MonstersManager::Instance()->creatures.clear();
        Beholder* b = Make(10, 5);
        b->wakeTimer = 0.0f;
        b->Update(1.0f / 60.0f);
        EXPECT_EQ(world->GetBlockTypeAt(10, 5), nullptr) << "cleared at the first check";
        EXPECT_TRUE(b->dormant);
        // The plant is set back by hand to see when the next check comes: after 20 frames, 0.33
        // seconds, it still stands, and after 32 frames, 0.53 seconds, it is gone.
        world->CellAt(10, 5)->fg =
            static_cast<int16_t>(world->FindBlockTypeIndex(HashStringBase<32>(plant == 'c' ? "creeper" : "snapper")));
        Frames(*b, 20);
        EXPECT_NE(world->GetBlockTypeAt(10, 5), nullptr) << "not before the next check";
        Frames(*b, 12);
        EXPECT_EQ(world->GetBlockTypeAt(10, 5), nullptr) << "cleared again half a second later";
    }
}

TEST_F(BeholderTest, ItKeepsItsHoverBandOverTheGround) {
    Ground();
    // The floor's top is at 192 pixels.
    const struct {
        float above;
        float speed;
    } cases[] = {{52.0f, 0.0f}, {50.0f, 0.0f}, {55.0f, 0.0f}, {56.0f, 200.0f}, {49.0f, -50.0f}, {120.0f, 200.0f}};
    // From 50 to 55 pixels over the floor the beholder is left at rest. At 56 it sinks at 200 and
    // at 49 it rises at 50, negative being up. The speed does not grow with the distance: 120
    // pixels gives the same 200 as 56.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.above);
        Beholder* b = Awake(4, 5, vec2<float>(4.5f * 32.0f, 192.0f - c.above));
        b->SetState(AIAction::WaitForPath);
        EXPECT_EQ(b->GroundDistance(), static_cast<int>(c.above));
        b->velocity.y = 0.0f;
        b->position.y = 192.0f - c.above;
        // Without a move this frame the physics leaves the height alone.
        b->Update(0.0f);
        EXPECT_FLOAT_EQ(b->velocity.y, c.speed);
    }
}

// Two limits of the downward scan. Over the pool the centre is at 220 and the water's row starts
// at 256, so the distance is 36 and the bed below is not reached. In the open column the floor
// starts at 288, but the scan ends at the top of row 7, giving 224 - 64 = 160 instead of 224.
TEST_F(BeholderTest, TheGroundScanStopsAtDeepWaterAndLooksFiveCellsDown) {
    Map({"..........", "..........", "..........", "..........", "..........", "..........", "..........", "..........",
         "..~~......", "##########"});
    Beholder* b = Awake(2, 7, vec2<float>(2.5f * 32.0f, 7.0f * 32.0f - 4.0f));
    Water::Instance();
    // Row 8 holds water of five sub-levels: the ground is its top.
    EXPECT_EQ(b->GroundDistance(), 8 * 32 - (7 * 32 - 4));
    b->position = vec2<float>(6.5f * 32.0f, 2.0f * 32.0f);
    // Rows 2 to 6 open: the sixth row counts.
    EXPECT_EQ(b->GroundDistance(), 7 * 32 - 2 * 32);
}

// The row changes between y 134 and 135, so it is read about 25 pixels under the centre: 135 + 25
// = 160, where row 5 starts. In the hover band the centre is at 137 to 142, which puts the
// beholder in the row standing on the floor. The column is taken straight from x: 100 / 32 gives
// 3.
TEST_F(BeholderTest, ItsCellRowIsTakenBelowItsCentre) {
    Ground();
    const struct {
        vec2<float> at;
        vec2<int> cell;
    } cases[] = {{{100.0f, 140.0f}, {3, 5}}, {{100.0f, 134.0f}, {3, 4}}, {{64.0f, 135.0f}, {2, 5}}};
    for (const auto& c : cases) {
        Beholder* b = Awake(3, 4, c.at);
        b->SetState(AIAction::WaitForPath);
        b->Update(0.0f);
        EXPECT_EQ(b->GetCell(), c.cell) << c.at.y;
        EXPECT_EQ(b->rawCell, c.cell);
    }
}

// A living beholder has falls at 0 so that it can hover; the update after the kill sets it to 1,
// and the body can drop.
TEST_F(BeholderTest, DeathBringsGravityBack) {
    Ground();
    Beholder* b = Awake(4, 5, vec2<float>(4.5f * 32.0f, 140.0f));
    EXPECT_EQ(b->falls, 0);
    b->Kill();
    b->Update(1.0f / 60.0f);
    EXPECT_EQ(b->falls, 1);
}

// A wild beholder is free above the horizon row and, from that row down, is held to cells with the
// generator's mark. A wave beholder needs no mark, but the cell above must still be open, as it is
// more than one cell high: 36 pixels against 32.
TEST_F(BeholderTest, OnlyAWaveBeholderEntersUnmarkedCellsBelowTheHorizon) {
    Map({"..........", "..........", "......#...", "..RR......", "..........", "##########"});
    world->horizonRow = 3;
    Beholder* b = Awake(5, 2, vec2<float>(5.5f * 32.0f, 2.5f * 32.0f));
    const struct {
        const char* name;
        vec2<int> cell;
        bool wave;
        bool enters;
    } cases[] = {
        {"wild, above the horizon", {4, 2}, false, true},  {"wild, on the horizon row", {4, 3}, false, false},
        {"wild, below it", {4, 4}, false, false},          {"wild, a generated room's cell", {3, 3}, false, true},
        {"wave, on the horizon row", {4, 3}, true, true},  {"wave, below it", {4, 4}, true, true},
        {"wave, under a solid cell", {6, 3}, true, false},
    };
    for (const auto& c : cases) {
        // The flag is what tells the two apart, so one beholder serves for every case.
        b->speciesFlag = c.wave ? 1 : 0;
        EXPECT_EQ(b->CanEnterCell(c.cell.x, c.cell.y, vec2<int>(5, 2)), c.enters) << c.name;
    }
}

TEST_F(BeholderTest, AWaveBeholderHeadsForTheNearestHouseElseRevealedWarehouseElseTours) {
    Ground();
    Beholder* b = Awake(10, 5, vec2<float>(10.5f * 32.0f, 140.0f));
    b->speciesFlag = 1;
    // No candidate: a tour of 4 to 6 cells.
    b->ChooseWaveGoal();
    EXPECT_EQ(b->job, AIAction::Wander);
    EXPECT_EQ(b->walkMin, 4);
    EXPECT_EQ(b->walkMax, 6);
    ASSERT_TRUE(b->pathMan);
    auto* tour = dynamic_cast<PathStructTyped<PathBeholderWalkDist>*>(b->pathMan->Front());
    ASSERT_NE(tour, nullptr);
    // The sign of the range is the side the tour goes to, so the length is checked without it.
    EXPECT_GE(std::abs(tour->maker->walkRange), 4);
    EXPECT_LE(std::abs(tour->maker->walkRange), 6);

    // The nearer warehouse lies in the dark: the other one is the goal.
    Store({12, 5});
    // This warehouse is two cells away and the other eight, so distance alone would choose it;
    // being unrevealed takes it out of the choice.
    world->SetCellFlags(12, 5, CELL_UNREVEALED);
    Store({2, 5});
    // The tour has left its job and state behind; both are cleared so that the next choice starts
    // from an idle beholder.
    b->SetJob(AIAction::None);
    b->SetState(AIAction::None);
    b->ChooseWaveGoal();
    EXPECT_EQ(b->job, AIAction::Roam);
    EXPECT_EQ(b->state, AIAction::WaitForPath);
    ASSERT_EQ(b->requests.size(), 1u);
    EXPECT_EQ(b->requests[0]->maker->container->goal, vec2<int>(2, 5));

    // A house wins over every warehouse, even a farther one.
    world->houses = new Houses(world.Get());
    Ref<House> house(new House());
    house->centre = vec2<int>(18, 5);
    world->houses->houses.push_back(house);
    // Requests are purged before choosing again, because ChooseWaveGoal asks for nothing while a
    // search is under way, as the last call of this test shows.
    b->PurgeFinished();
    b->ChooseWaveGoal();
    ASSERT_EQ(b->requests.size(), 1u);
    EXPECT_EQ(b->requests[0]->maker->container->goal, vec2<int>(18, 5));
    // Nothing more while that search runs.
    b->ChooseWaveGoal();
    EXPECT_EQ(b->requests.size(), 1u);
}

// The callback is fed results made by hand, so no search has to run. A failed search with five
// points or fewer puts its goal among the refused ones and leaves the beholder waiting; with six
// it walks the partial way. A found path is walked however short it is, here with two points.
TEST_F(BeholderTest, AGoalRefusedAfterAShortSearchIsSkippedNextTime) {
    Ground();
    Beholder* b = Awake(10, 5, vec2<float>(10.5f * 32.0f, 140.0f));
    b->speciesFlag = 1;
    Store({2, 5});
    Store({16, 5});
    const struct {
        const char* name;
        bool found;
        int points;
        bool refused;
    } cases[] = {
        {"no way, five points", false, 5, true},
        {"no way, six points: it walks as far as they lead", false, 6, false},
        {"found", true, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b->refusedGoals.clear();
        b->SetState(AIAction::WaitForPath);
        Ref<PathContainer> result(new PathContainer);
        result->goal = vec2<int>(16, 5);
        for (int i = 0; i < c.points; ++i) result->points.push_back(new PathPoint(10 + i, 5));
        // The callback gets the maker, not the result, so the goal and the points are put in the
        // container the maker carries.
        Ref<PathMaker> maker(new PathMonster(b, result.Get()));
        b->OnWaveGoalPath(c.found, maker.Get());
        EXPECT_EQ(b->refusedGoals.size(), c.refused ? 1u : 0u);
        EXPECT_EQ(b->state, c.refused ? AIAction::WaitForPath : AIAction::Walk);
    }
    // The nearer goal refused, the farther one is asked for.
    b->refusedGoals = {vec2<int>(16, 5)};
    b->PurgeFinished();
    b->SetState(AIAction::None);
    b->ChooseWaveGoal();
    ASSERT_EQ(b->requests.size(), 1u);
    EXPECT_EQ(b->requests[0]->maker->container->goal, vec2<int>(2, 5));
}

// The index becomes that of the waypoint after the one the body is at, and stops at the last. At x
// 4.5 the body is at waypoint 2, so the index is 3; at 3.5 it is 2, so the index can also go down.
// Past the end, at 9.5, it stays 4. The cases share one path, and each starts from the index the
// one before left.
TEST_F(BeholderTest, DriftingPastWaypointsSkipsAheadInsteadOfTurningBack) {
    Ground();
    Beholder* b = Awake(2, 5, vec2<float>(2.5f * 32.0f, 140.0f));
    agenttest::GivePath(*b, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}});
    b->path->index = 1;
    const struct {
        float x;
        int index;
    } cases[] = {{4.5f, 3}, {3.5f, 2}, {6.5f, 4}, {9.5f, 4}};
    for (const auto& c : cases) {
        b->position.x = c.x * 32.0f;
        b->UpdateTargetPoint();
        EXPECT_EQ(b->path->index, c.index) << c.x;
    }
    b->path->index = 1;
    b->position.x = 4.5f * 32.0f;
    b->UpdateTargetPoint();
    // From index 3 of five waypoints two are left, at 3 and 4; the third has none and is marked
    // with -1, -1.
    EXPECT_EQ(b->nextWaypoint, vec2<int>(5, 5));
    EXPECT_EQ(b->secondWaypoint, vec2<int>(6, 5));
    EXPECT_EQ(b->thirdWaypoint, vec2<int>(-1, -1));
}

// A cell passes when it is not behind the start column for the given direction, is open, and has
// an open cell above it. So going left, column 4 passes in row 1 but not in row 3, which lies
// under the solid cell. The start column itself passes both ways.
TEST_F(BeholderTest, TheWildDriftGoesOneWayThroughCellsTwoHigh) {
    Map({"..........", "..........", "....#.....", "..........", "##########"});
    Beholder* b = Awake(5, 3, vec2<float>(5.5f * 32.0f, 3.5f * 32.0f));
    b->cell = vec2<int>(5, 3);
    Ref<PathContainer> container(new PathContainer);
    const struct {
        int direction;
        vec2<int> cell;
        bool passes;
    } cases[] = {
        {1, {6, 3}, true},   {1, {4, 2}, false},  {1, {5, 2}, true},  {-1, {4, 1}, true},
        {-1, {4, 3}, false}, {-1, {6, 3}, false}, {-1, {5, 1}, true},
    };
    for (const auto& c : cases) {
        Ref<PathBeholderWalk> walk(new PathBeholderWalk(b, container.Get(), c.direction));
        EXPECT_EQ(walk->IsPassable(c.cell, vec2<int>(5, 3)), c.passes)
            << c.direction << " " << c.cell.x << "," << c.cell.y;
    }
    // The tour adds a limit on distance: with a range of 3 from column 5, column 9 is four away
    // and is refused.
    Ref<PathBeholderWalkDist> tour(new PathBeholderWalkDist(b, container.Get(), 3));
    EXPECT_FALSE(tour->IsPassable(vec2<int>(6, 4), vec2<int>(5, 3))) << "the ground's surface";
    EXPECT_TRUE(tour->IsPassable(vec2<int>(6, 3), vec2<int>(5, 3)));
    EXPECT_FALSE(tour->IsPassable(vec2<int>(9, 3), vec2<int>(5, 3))) << "past the walk distance";
}

TEST_F(BeholderTest, AWildBeholderDriftsOneWayThenTheOtherWithTheFullUpdate) {
    Ground();
    // Its row above the horizon: a wild beholder stays out of the ground.
    world->horizonRow = 6;
    Beholder* b = Awake(10, 5, vec2<float>(10.5f * 32.0f, 140.0f));
    // The timer at zero makes the first tour due at once, and the sign of 1 sends it to the right.
    b->wakeTimer = 0.0f;
    b->walkSign = 1;
    // A dwarf out of its sight keeps the colony alive.
    Dwarf(0, 5);
    const float start = b->position.x;
    float farthest = start;
    // Each 900 frames are 15 seconds. The farthest point is kept frame by frame because the
    // beholder may already have turned back when the loop ends.
    for (int i = 0; i < 900; ++i) {
        Frames(*b, 1);
        farthest = std::max(farthest, b->position.x);
    }
    EXPECT_GT(farthest, start + 64.0f) << "it drifted right";
    // 52.5 is the middle of the band from 50 to 55; the margin of 3 leaves room for the overshoot
    // of a frame's movement.
    EXPECT_NEAR(192.0f - b->position.y, 52.5f, 3.0f) << "in its hover band";
    Frames(*b, 900);
    EXPECT_LT(b->position.x, farthest - 32.0f) << "then back left";
}

TEST_F(BeholderTest, DamageTurnsItOnTheAttackerUnlessAlreadyFightingOrGivenUp) {
    Ground();
    Beholder* b = Awake(10, 5, vec2<float>(10.5f * 32.0f, 140.0f));
    testsupport::PlacedWorker* first = Dwarf(9, 5);
    testsupport::PlacedWorker* second = Dwarf(12, 5);
    b->OnDamage(first, 1.0f, 0);
    // The target is held as an enemy interface, so the dwarf's pointer is cast to that base before
    // the two are compared.
    EXPECT_EQ(b->target.Get(), static_cast<IEnemyBase*>(first));
    EXPECT_EQ(b->job, AIAction::Attack);
    b->OnDamage(second, 1.0f, 0);
    EXPECT_EQ(b->target.Get(), static_cast<IEnemyBase*>(first)) << "already attacking";
    // Target and job are cleared first, so that the fight in progress is not what makes it ignore
    // the next hit. AddTarget then enters the second dwarf among the targets it has given up.
    b->target.Reset();
    b->SetJob(AIAction::None);
    b->AddTarget(second);
    b->OnDamage(second, 1.0f, 0);
    EXPECT_EQ(b->target.Get(), nullptr) << "a target it gave up on is not taken";
    b->OnDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(b->job, AIAction::None) << "no attacker, nothing to answer";
}

TEST_F(BeholderTest, TheGeneratorsSpawnGoesThroughTheRegistry) {
    Ground();
    EXPECT_TRUE(Beholder::SpawnAt(vec2<int>(4, 5)));
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    Creature* made = MonstersManager::Instance()->creatures[0].Get();
    EXPECT_EQ(made->GetKind(), 0x8C0E);
    EXPECT_EQ(made->GetCell(), vec2<int>(4, 5));
    auto* b = dynamic_cast<Beholder*>(made);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->dormant);
    EXPECT_FLOAT_EQ(b->verticalReach, 1.8f);
    EXPECT_EQ(b->falls, 0);
    EXPECT_EQ(b->job, AIAction::TimedAction);
    // The first pause and the drift side are drawn at random, so the pause is checked against its
    // range, from 0 up to but not including 2 seconds, and the side against its two values.
    EXPECT_GE(b->timedActionTimer, 0.0f);
    EXPECT_LT(b->timedActionTimer, 2.0f);
    EXPECT_TRUE(b->walkSign == 1 || b->walkSign == -1);

    PutFile("data/creatures.xml", "<creatures/>");
    // Without dropping the loader the kinds read earlier would still be in use, and the spawn
    // would find its description.
    XmlLoader::ClearInstance();
    EXPECT_FALSE(Beholder::SpawnAt(vec2<int>(6, 5))) << "no description: none made";
}

TEST_F(BeholderTest, TheRecordKeepsItsFieldsAndRefusesWhatNoBeholderWrites) {
    Ground();
    Beholder* b = Awake(4, 5, vec2<float>(4.5f * 32.0f, 140.0f));
    b->dormant = true;
    b->walkSign = -1;
    b->wakeTimer = 0.75f;
    engMemoryFile out;
    b->Save(out);
    const std::string bytes = out.Bytes();
    ASSERT_GE(bytes.size(), 10u);
    // The beholder's own part comes before the creature's: one byte for the sleep flag, one for
    // the direction, with -1 as ff, four for the timer's 0.75 with the lowest byte first, then a
    // four-byte marker. The length is given because the text holds zero bytes, which would
    // otherwise end it.
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x01\xff\x00\x00\x40\x3f\xff\xff\xff\x7f", 10));

    // The second beholder starts in another cell and awake, so the values checked below must have
    // come from the record.
    Beholder* back = Make(6, 5);
    back->dormant = false;
    engMemoryFile in(bytes);
    ASSERT_TRUE(back->Load(in));
    EXPECT_TRUE(back->dormant);
    EXPECT_EQ(back->walkSign, -1);
    EXPECT_FLOAT_EQ(back->wakeTimer, 0.75f);
    EXPECT_EQ(back->GetCell(), vec2<int>(4, 5));
    engMemoryFile again;
    back->Save(again);
    EXPECT_EQ(again.Bytes(), bytes);

    const struct {
        const char* name;
        // The cuts follow the layout: 4 bytes end halfway through the timer, 6 end right after it,
        // and 14 take in the marker and four bytes of the creature's part. The other records keep
        // their full length and change one field to a value that is refused.
        std::string record;
    } broken[] = {
        {"empty", ""},
        {"cut in the wake timer", bytes.substr(0, 4)},
        {"no marker", bytes.substr(0, 6)},
        {"dormant flag 2", std::string("\x02", 1) + bytes.substr(1)},
        {"walk direction 0", bytes.substr(0, 1) + std::string("\x00", 1) + bytes.substr(2)},
        {"wake timer not a number", bytes.substr(0, 2) + std::string("\x00\x00\xc0\x7f", 4) + bytes.substr(6)},
        {"cut in the creature record", bytes.substr(0, 14)},
    };
    for (const auto& c : broken) {
        testsupport::LogLines log;
        // Each record gets a new beholder, so that nothing a refused load has already set carries
        // over to the next case.
        Beholder* target = Make(7, 5);
        engMemoryFile in2(c.record);
        EXPECT_FALSE(target->Load(in2)) << c.name;
    }
}

}  // namespace
