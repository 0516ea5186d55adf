// The spider on a cave fixture: its first web, when it extends its web and
// when not, who a touched web alerts, how it crawls and turns, its healing,
// its record and its spawner's arming and cell choice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "FoeCreature.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "creatures/PathMaker.h"
#include "data/CrashVisitHistory.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Spider.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "world/WorldCell.h"

namespace {

// The expected numbers below come from here: 10% of 30 health makes the heal rate of 3 a second,
// web_max 4 is the size at which a web stops growing, and walk_speed 80 is the length of the crawl
// velocity. In the spawn element, 50% sets the arming depth and 600 both the age a dug cell must
// have and the wait after a spawn.
const char* kSpiderCreatures =
    "<creatures>"
    "<creature name='spider'><params><ai value='spider'/><height value='30'/><width value='30'/>"
    "<healt value='30'/><walk_speed value='80'/><attack value='6'/><radius value='6'/>"
    "<healt_restore value='10%'/><web_max value='4'/></params></creature>"
    "<spawn name='spider'><params><spawn_deep value='50%'/><spawn_radius value='3'/>"
    "<unattended_time value='600'/></params></spawn>"
    "</creatures>";

// Appended to the shared agent blocks, so the name can be looked up by its hash. The map symbol
// 'w' places the same block.
const char* kSpiderWeb = "<block name='web' file='gfx/web' draw_layer='front' through='true' properties='web'/>";

// Gives every test the same small creature description, a fixed random sequence and a clock at
// zero, plus helpers to build a map, put one spider on it and run it frame by frame.
class SpiderTest : public agenttest::AgentTest {
protected:
    // The order matters: both files are put in place before the loader is dropped and made again,
    // so it cannot serve data from an earlier test, and the monsters manager is only asked for
    // after that. Both random generators get fixed seeds so a run can be repeated.
    SpiderTest() {
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) + kSpiderWeb);
        legend['w'] = worldtest::MapSymbol{"web", "back", 0, 0};
        PutFile("data/creatures.xml", kSpiderCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        XmlLoader::Instance();
        SeedRandom(21);
        Platform::rand_seed(3);
        MonstersManager::Instance();
        // As a level reads it.
        LevelConfig::Instance()->plantHarmlessSpawnTime = 100;
        GameClock = 0.0f;
    }
    // The singletons, the spawner switches, SaveVersion and GameClock all outlive a test object.
    // Whatever a test changed there would leak into the next one if it were not put back here.
    ~SpiderTest() override {
        LevelConfig::ClearInstance();
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        CrashVisitHistory::ClearInstance();
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
        GameClock = 0.0f;
    }
    // A cave of back walls in solid rock, all of it below the surface.
    void Cave() {
        // The open cells are columns 1 to 8 and rows 1 to 4, so the usual start cell (4, 3) has
        // open wall on all eight sides.
        Map({"##########", "#bbbbbbbb#", "#bbbbbbbb#", "#bbbbbbbb#", "#bbbbbbbb#", "##########"});
        world->horizonRow = 0;
    }
    // Creates the spider through the manager by name hash, then sets it exactly on the cell centre
    // and places its box to match. EXPECT is used because ASSERT cannot return from a non-void
    // function; a failed creation therefore comes back as null, and callers have to assert on the
    // result before using it.
    Spider* MakeSpider(int x, int y) {
        const vec2<int> at(x, y);
        auto* spider =
            dynamic_cast<Spider*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("spider"), &at, 0));
        EXPECT_NE(spider, nullptr);
        if (spider) {
            spider->position = spider->CellCentre(at);
            spider->PlaceBox();
        }
        return spider;
    }
    // Runs only the given agent, at 60 frames a second, so 60 frames are one second.
    // PathMaker::StartFrame comes before each update, as the start of a new frame for path
    // searches.
    static void Frames(AI& agent, int frames) {
        for (int i = 0; i < frames; ++i) {
            PathMaker::StartFrame();
            agent.Update(1.0f / 60.0f);
        }
    }
    // Counts over the whole map, so webs that belong to no spider are included. Tests compare a
    // count before and after.
    int WebCells() const {
        int count = 0;
        const int web = world->FindBlockTypeIndex(HashStringBase<32>("web"));
        for (int y = 0; y < world->height; ++y)
            for (int x = 0; x < world->width; ++x)
                if (world->CellAt(x, y)->fg == web) ++count;
        return count;
    }
};

// The heal rate is health points per second, 10% of 30, not the percentage itself. A webType of 0
// or more means the web block was found among the loaded blocks. The starting angle is checked
// only as a range, 0 up to but not including 360.
TEST_F(SpiderTest, TheDescriptionGivesItsKindHealingAndWebLimit) {
    Cave();
    Spider* spider = MakeSpider(4, 3);
    ASSERT_NE(spider, nullptr);
    EXPECT_EQ(spider->GetKind(), 0x8C0F);
    EXPECT_FLOAT_EQ(spider->healRate, 3.0f);
    EXPECT_EQ(spider->webMax, 4);
    EXPECT_GE(spider->webType, 0);
    EXPECT_EQ(spider->falls, 0);
    EXPECT_GE(spider->bodyAngleGoal, 0.0f);
    EXPECT_LT(spider->bodyAngleGoal, 360.0f);
}

// One frame is enough because a new spider's web clock does not hold back its first web. The bound
// of 50 on the clock afterwards lies well below the 100 the fixture sets as the level's period.
TEST_F(SpiderTest, AwayFromAnyWebItSpinsOnItsOwnCellAtItsFirstRestingFrame) {
    Cave();
    Spider* spider = MakeSpider(4, 3);
    ASSERT_NE(spider, nullptr);
    EXPECT_FALSE(spider->IsOnWeb({4, 3}));
    Frames(*spider, 1);
    EXPECT_TRUE(spider->IsOnWeb({4, 3}));
    EXPECT_EQ(WebCells(), 1);
    // The next work waits for the level's period.
    EXPECT_GT(spider->webClock, 50.0f);
}

// A web with room grows one cell per walk; one at its limit, or whose cells
// have no free neighbour, stays as it is.
TEST_F(SpiderTest, ItExtendsItsWebOnlyBelowItsLimitAndWhereACellIsFree) {
    // The spider starts at (3, 2), which is a web cell in all three maps. The second map already
    // holds four web cells, exactly web_max, with open wall beside them, so only the limit can
    // stop it. In the third the single web cell is shut in by rock, so only the lack of room can.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool grows;
    } cases[] = {
        {"room around", {"#######", "#bbbbb#", "#bbwbb#", "#bbbbb#", "#######"}, true},
        {"at web_max", {"#######", "#bwwbb#", "#bwwbb#", "#bbbbb#", "#######"}, false},
        {"no free neighbour", {"#######", "#######", "###w###", "#######", "#######"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map(c.rows);
        world->horizonRow = 0;
        // Drops the spider of the previous case, which belonged to the map just replaced.
        MonstersManager::Instance()->creatures.clear();
        Spider* spider = MakeSpider(3, 2);
        ASSERT_NE(spider, nullptr);
        const int before = WebCells();
        // Four seconds leave time for one walk and its spinning but are far below the period of
        // 100, so a growing web gains exactly one cell and the spider ends idle again.
        Frames(*spider, 60 * 4);
        EXPECT_EQ(WebCells(), c.grows ? before + 1 : before);
        EXPECT_EQ(spider->job, AIAction::None);
    }
}

TEST_F(SpiderTest, ATouchedWebAlertsOnlyTheSpiderWhoseWebHoldsTheCell) {
    Map({"##########", "#wwbbbbbw#", "#bbbbbbbb#", "##########"});
    world->horizonRow = 0;
    Spider* spider = MakeSpider(1, 1);
    ASSERT_NE(spider, nullptr);
    // The first frame makes the spider take over the web it stands on: the two joined cells (1, 1)
    // and (2, 1), but not the separate one at (8, 1).
    Frames(*spider, 1);
    ASSERT_EQ(spider->web.size(), 2u);
    Ref<testsupport::FoeCreature> intruder = testsupport::FoeCreature::Listed(77, {8, 2}, 0x4C01);
    // A web no spider owns.
    Spider::AlertOwnerOfWeb({8, 1}, intruder.Get());
    EXPECT_EQ(spider->target.Get(), nullptr);
    EXPECT_NE(spider->job, AIAction::Attack);
    // The intruder still stands at (8, 2), far from this cell. The touched cell passed in decides
    // who is alerted, not where the intruder is.
    Spider::AlertOwnerOfWeb({2, 1}, intruder.Get());
    EXPECT_EQ(spider->target.Get(), static_cast<IEnemyBase*>(intruder.Get()));
    EXPECT_EQ(spider->job, AIAction::Attack);
}

// The web covers columns 1 to 3 of row 1, so column 4 touches its end without being part of it.
// When the second worker is added the first is still listed ahead of him, so the choice goes by
// the web and not by list order.
TEST_F(SpiderTest, ADwarfOnItsWebIsItsTargetOneBesideItIsNot) {
    Map({"##########", "#wwwbbbbb#", "#bbbbbbbb#", "##########"});
    world->horizonRow = 0;
    Spider* spider = MakeSpider(1, 1);
    ASSERT_NE(spider, nullptr);
    Frames(*spider, 1);
    auto* beside = new testsupport::PlacedWorker(301, {4, 1});
    AIManager::Instance()->workers.push_back(Ref<Worker>(beside));
    EXPECT_EQ(spider->FindCandidate().Get(), nullptr);
    auto* onWeb = new testsupport::PlacedWorker(302, {3, 1});
    AIManager::Instance()->workers.push_back(Ref<Worker>(onWeb));
    EXPECT_EQ(spider->FindCandidate().Get(), static_cast<IEnemyBase*>(onWeb));
}

TEST_F(SpiderTest, ItCrawlsStraightOnly) {
    Cave();
    Spider* spider = MakeSpider(4, 3);
    ASSERT_NE(spider, nullptr);
    Ref<PathMaker> maker(new PathMaker(spider, spider->path.Get()));
    // A node takes its cell and the matching index, row times width plus column: 3 * 10 + 4 = 34.
    PathPoint* node = maker->GetNode({4, 3}, 3 * world->width + 4, nullptr);
    std::vector<PathPoint*> out;
    spider->GetNeighbours(out, node, nullptr, maker.Get());
    std::vector<vec2<int>> cells;
    for (PathPoint* p : out) cells.push_back(p->Cell());
    // The diagonal cells are open too, so they are missing by rule and not because something
    // blocks them. The comparison also fixes the order: left, right, up, down.
    EXPECT_EQ(cells, (std::vector<vec2<int>>{{3, 3}, {5, 3}, {4, 2}, {4, 4}}));
    // Resting in mid-cave it holds on to the wall.
    spider->webClock = 1000.0f;
    // With the web clock at 1000 no web work can move the spider during these two seconds, so a
    // changed height could only come from falling.
    const vec2<float> at = spider->position;
    Frames(*spider, 120);
    EXPECT_EQ(spider->position.y, at.y);
    EXPECT_NE(spider->state, AIAction::Fall);
}

TEST_F(SpiderTest, ItsBodyTurnsAtMost270DegreesASecondTheShorterWay) {
    Cave();
    Spider* spider = MakeSpider(4, 3);
    ASSERT_NE(spider, nullptr);
    // Each case turns for 0.1 s, which allows 270 * 0.1 = 27 degrees. From 0 to 90 that gives 27,
    // from 0 to 20 only the 20 that are left, and from 100 to 103 nothing, as the gap is under 5.
    struct Case {
        float from, goal, after;
    } cases[] = {
        {0.0f, 90.0f, 27.0f},      // up: counter-clockwise
        {10.0f, 350.0f, 0.0f},     // across 0 the short way: 10 - 27 wraps
        {100.0f, 103.0f, 100.0f},  // within 5 degrees: kept
        {0.0f, 20.0f, 20.0f},      // capped at the difference
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goal);
        spider->SetState(AIAction::Walk);
        spider->velocity = vec2<float>();
        // Without a waypoint or a velocity, TurnBody keeps the goal set by hand here instead of
        // working one out from the movement.
        spider->nextWaypoint = vec2<int>(-1, -1);
        spider->rotation = c.from;
        spider->bodyAngleGoal = c.goal;
        spider->TurnBody(0.1f);
        const float expected = c.from == 10.0f ? 343.0f : c.after;
        EXPECT_NEAR(spider->rotation, expected, 0.01f);
    }
    // Walking down, the goal is 270.
    spider->nextWaypoint = vec2<int>(4, 4);
    // Rows grow downwards while angles run counter-clockwise, so a positive y velocity means 270.
    // The zero time step below leaves only the goal to check, with no turning.
    spider->velocity = vec2<float>(0.0f, 80.0f);
    spider->TurnBody(0.0f);
    EXPECT_NEAR(spider->bodyAngleGoal, 270.0f, 0.01f);
}

// Right on its waypoint's centre it keeps the way it went.
TEST_F(SpiderTest, OnItsWaypointCentreItKeepsItsDirection) {
    Cave();
    Spider* spider = MakeSpider(4, 3);
    ASSERT_NE(spider, nullptr);
    spider->SetState(AIAction::Walk);
    // The waypoint is the cell whose centre the spider is on, so the line to it has no length and
    // gives no direction. The old velocity has to survive, or the spider would stop or get an
    // invalid speed.
    spider->nextWaypoint = vec2<int>(4, 3);
    spider->sensors.atLastPoint = false;
    spider->velocity = vec2<float>(80.0f, 0.0f);
    spider->UpdateMovement();
    EXPECT_EQ(spider->velocity, vec2<float>(80.0f, 0.0f));
    EXPECT_EQ(spider->state, AIAction::Walk);
    // Towards the next centre at its walk speed.
    spider->nextWaypoint = vec2<int>(4, 2);
    spider->UpdateMovement();
    EXPECT_NEAR(spider->velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(spider->velocity.y, -80.0f, 1e-3f);
}

TEST_F(SpiderTest, ItHealsWhileRestingOnly) {
    Map({"#######", "#wwwww#", "#######"});
    world->horizonRow = 0;
    Spider* spider = MakeSpider(3, 1);
    ASSERT_NE(spider, nullptr);
    // Keeps the spider from starting web work, which would end its rest. One second at 3 points
    // then takes it from 12 to 15, well short of the full 30.
    spider->webClock = 1000.0f;
    spider->health = 12.0f;
    Frames(*spider, 60);
    EXPECT_NEAR(spider->health, 15.0f, 0.1f);
    spider->health = 12.0f;
    // The action lasts five seconds, longer than the one second run next, so no resting frame
    // slips in and the health must stay exactly as it was.
    spider->StartTimedAction(5.0f, AIAction::None, AIAction::None, false);
    Frames(*spider, 60);
    EXPECT_FLOAT_EQ(spider->health, 12.0f);
}

TEST_F(SpiderTest, ItsRecordStartsWithTheMarker) {
    Cave();
    Spider* spider = MakeSpider(4, 3);
    ASSERT_NE(spider, nullptr);
    const std::string bytes = Written([&](engFile& f) { spider->Save(f); });
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xff\xff\xff\x7f", 4));
    // Built on another cell, (1, 1), so that finding it at (4, 3) proves the cell came from the
    // record.
    Ref<Spider> loaded(new Spider(HashStringBase<32>("spider"), {1, 1}));
    auto in = Reading(bytes);
    EXPECT_TRUE(loaded->Load(*in));
    EXPECT_EQ(loaded->GetCell(), vec2<int>(4, 3));
    // A record cut short is refused.
    auto cut = Reading(bytes.substr(0, 2));
    EXPECT_FALSE(Ref<Spider>(new Spider(HashStringBase<32>("spider"), {1, 1}))->Load(*cut));
}

TEST_F(SpiderTest, TheSpawnerBlockIsReadOnlyWhenItsBytesAreThere) {
    // A complete block has 9 bytes. The sizes cover nothing at all, a cut before the last four
    // bytes, a single byte short, and the whole block.
    for (size_t size : {0u, 5u, 8u, 9u}) {
        SCOPED_TRACE(size);
        // The explicit length is needed because the bytes contain zeros, at which a plain C string
        // would end.
        const std::string bytes = std::string("\x01\x00\x00\x20\x41\xff\xff\xff\x7f", 9).substr(0, size);
        // Reset in each round, so that an armed value of 0 after a refused read shows the block
        // was not applied.
        CreatureSpawners::spider = SpawnerSwitch();
        auto in = Reading(bytes);
        EXPECT_EQ(Spider::LoadSpawner(*in), size == 9u);
        EXPECT_EQ(CreatureSpawners::spider.armed, size == 9u ? 1 : 0);
        if (size == 9u) {
            EXPECT_FLOAT_EQ(CreatureSpawners::spider.countdown, 10.0f);
        }
    }
    // One message for each of the three short sizes.
    EXPECT_GE(log->CountContaining(L"spawner block"), 3u);
}

// The spawner arms only once a cell deep enough was dug; then it uses only
// long-unvisited dug cells away from other spiders.
TEST_F(SpiderTest, TheSpawnerArmsDeepAndPicksOldCellsAwayFromSpiders) {
    Map({"############", "#bbbbbbbbbb#", "#bbbbbbbbbb#", "#bbbbbbbbbb#", "#bbbbbbbbbb#", "#bbbbbbbbbb#", "#bbbbbbbbbb#",
         "#bbbbbbbbbb#", "############", "############"});
    world->horizonRow = 1;
    // Enclosed underground, as the generator leaves the deep caves.
    for (CoarseCell& coarse : world->coarseCells) coarse.open = 0;
    new CrashVisitHistory();
    MonstersManager::Instance()->LoadSpawnerParams();
    EXPECT_EQ(CreatureSpawners::spider.armed, 0);
    EXPECT_FLOAT_EQ(Spider::spawnDeep, 50.0f);
    CrashVisitHistory* history = CrashVisitHistory::Instance();
    // The arming row is 10 × 50 % + 1 = 6.
    for (int row : {2, 5}) {
        // Row 5 is the last one above the arming row, so it checks the boundary, not just a
        // shallow dig.
        history->lastCell = vec2<int>(3, row);
        Spider::UpdateSpawner(1.0f / 60.0f);
        EXPECT_EQ(CreatureSpawners::spider.armed, 0) << row;
    }
    history->lastCell = vec2<int>(3, 6);
    Spider::UpdateSpawner(1.0f / 60.0f);
    EXPECT_EQ(CreatureSpawners::spider.armed, 1);
    EXPECT_FLOAT_EQ(CreatureSpawners::spider.countdown, 10.0f);

    GameClock = 1000.0f;
    // History entries hold a time and a cell index. The spawner wants cells unvisited for 600 s,
    // so at clock 1000 the last visit must lie before about 400.
    auto entry = [&](int x, int y, float time) { history->entries.push_back({time, y * world->width + x}); };
    entry(2, 6, 300.0f);  // 700 s ago: old enough
    entry(3, 6, 500.0f);  // 500 s ago: too recent
    entry(9, 6, 100.0f);  // old, but near the spider below
    entry(4, 1, 100.0f);  // the surface row
    // It counts as a spider through its kind. At (9, 4) it is two rows from the old cell (9, 6)
    // but seven columns from (2, 6), which therefore remains the only candidate.
    Ref<testsupport::FoeCreature> other = testsupport::FoeCreature::Listed(5, {9, 4}, Spider::KIND);
    std::vector<vec2<int>> cells;
    Spider::CollectSpawnCells(cells);
    EXPECT_EQ(cells, (std::vector<vec2<int>>{{2, 6}}));

    // Without a candidate the search runs again every frame.
    history->entries.clear();
    // Set by hand instead of running off the ten seconds that arming started.
    CreatureSpawners::spider.countdown = 0.0f;
    Spider::UpdateSpawner(1.0f / 60.0f);
    EXPECT_LE(CreatureSpawners::spider.countdown, 0.0f);
    entry(2, 6, 300.0f);
    Spider::UpdateSpawner(1.0f / 60.0f);
    // Only a successful spawn restarts the countdown, with unattended_time; the failed search
    // before it left the countdown at or below zero.
    EXPECT_FLOAT_EQ(CreatureSpawners::spider.countdown, 600.0f);
    int spiders = 0;
    for (const Ref<Creature>& c : MonstersManager::Instance()->creatures)
        if (dynamic_cast<Spider*>(c.Get()) && c->GetCell() == vec2<int>(2, 6)) ++spiders;
    EXPECT_EQ(spiders, 1);
}

}  // namespace
