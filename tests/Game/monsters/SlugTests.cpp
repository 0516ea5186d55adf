// The slug: how it takes a surface, crawls round outer and inner corners,
// falls and lands, pauses, turns away from a blow, where its spawner puts it,
// the space check that dooms shut-in slugs and both records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "ScriptedAnimation.h"
#include "creatures/IEnemyBase.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "monsters/CreatureSpawners.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/Slug.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/houses/Houses.h"

namespace {

// Makes slugs from a small XML description, places them on text maps with 32-pixel cells and steps
// them frame by frame, checking side, direction, state and position. Crawler prepares a slug in
// mid-crawl and Frames moves it on; both work through a scripted animation whose "b" and "e"
// events start and stop the movement. The later tests call the static spawner and volume check
// directly and patch or shorten saved bytes. Spawner state and registries are global, so the
// fixture clears them after each test.
const char* kSlugCreatures =
    "<creatures>"
    "<creature name='slug'><params><ai value='slug'/><height value='14'/><width value='26'/>"
    "<healt value='20'/><climbs_speed value='30'/><tour_time value='100-100'/></params></creature>"
    "<spawn name='slug'><params><spawn_time value='60'/><spawn_radius value='3'/><volume_kill value='9'/>"
    "<volume_kill_time value='30-60'/></params></spawn>"
    "</creatures>";

class SlugTest : public agenttest::AgentTest {
protected:
    // The files are written and the old loader dropped before the registry is made, so that the
    // registry finds this description of the slug. The fixed seed makes the random draws repeat
    // from run to run.
    SlugTest() {
        PutFile("data/creatures.xml", kSlugCreatures);
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        XmlLoader::ClearInstance();
        SeedRandom(7);
        MonstersManager::Instance();
    }
    ~SlugTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        // The slug spawner's state is static and would carry an armed flag or a countdown into the
        // next test.
        CreatureSpawners::ResetAll();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // A listed slug in the cell, stuck to the side, crawling in the
    // direction, its gait running (the crawl's "b" came).
    Slug* Crawler(int x, int y, int side, int direction) {
        const vec2<int> at(x, y);
        Creature* made = MonstersManager::Instance()->CreateCreature(HashStringBase<32>("slug"), &at, 0);
        EXPECT_NE(made, nullptr);
        Slug* slug = static_cast<Slug*>(made);
        // From here on crawl belongs to the newest slug; one made earlier can no longer be driven
        // through Frames.
        crawl = agenttest::GiveAnimation(*slug, 1);
        agenttest::GiveAnimation(*slug, 2);
        // The direction goes in before attaching because attaching works out the facing from it.
        slug->direction = direction;
        slug->AttachToSurface(side);
        // Clocks this high keep the tour's end and the random pause out of short tests. A test
        // about either sets its clock itself.
        slug->tourClock = 1000.0f;
        slug->pauseClock = 1000.0f;
        slug->SetJob(AIAction::None);
        slug->SetState(AIAction::Walk);
        crawl->event = "b";
        return slug;
    }
    // Steps the slug made last by Crawler, at 60 frames a second. The pause clock is refilled
    // before every frame so that no random pause gets in.
    void Frames(Slug& slug, int frames) {
        for (int i = 0; i < frames; ++i) {
            slug.pauseClock = 1000.0f;
            // Sends "b" again only when the slug stands still in its crawl animation with no event
            // waiting. A crawl that has stopped starts again, while one already moving gets no
            // second signal.
            if (slug.animationIndex == 1 && crawl->event.empty() && !slug.movesByVelocity) crawl->event = "b";
            slug.Update(1.0f / 60.0f);
        }
    }
    // Null until the first Crawler call, so Frames must not be used on a slug made in another way.
    testsupport::ScriptedAnimation* crawl = nullptr;
};

TEST_F(SlugTest, TheDescriptionGivesItsSizeTourAndSpeed) {
    Ground();
    Slug* slug = Crawler(4, 5, Slug::FLOOR, 1);
    EXPECT_EQ(slug->GetKind(), 0x0C09);
    EXPECT_EQ(slug->GetThreatClass(), 8);
    EXPECT_EQ(slug->GetDrawLayer(), 79);
    EXPECT_EQ(slug->baseWidth, 26);
    EXPECT_EQ(slug->baseHeight, 14);
    // The range "100-100" has equal ends, which makes the tour's length the same in every run.
    EXPECT_EQ(slug->tourMin, 100);
    EXPECT_EQ(slug->tourMax, 100);
    EXPECT_FLOAT_EQ(slug->crawlSpeed, 30.0f);
    EXPECT_EQ(slug->falls, 0) << "no gravity while it holds on";
}

TEST_F(SlugTest, EachSideTurnsTheBodyAndSwapsItsSizeOnWalls) {
    Ground();
    Slug* slug = Crawler(4, 5, Slug::FLOOR, 1);
    // On floor and ceiling the body keeps 26 x 14 and its box is cut to 0.65 of the height, 9.1;
    // on walls the sizes swap and the box takes them whole. On the ceiling and the right wall the
    // facing is mirrored: direction 1 faces -1, while -1 or 0 faces 1.
    struct Case {
        int side;
        int direction;
        float angle;
        int width, height;
        float boxW, boxH;
        int facing;
    } cases[] = {
        {Slug::FLOOR, 1, 0.0f, 26, 14, 26.0f, 14.0f * 0.65f, 1},
        {Slug::FLOOR, -1, 0.0f, 26, 14, 26.0f, 14.0f * 0.65f, -1},
        {Slug::CEILING, -1, 180.0f, 26, 14, 26.0f, 14.0f * 0.65f, 1},
        {Slug::CEILING, 1, 180.0f, 26, 14, 26.0f, 14.0f * 0.65f, -1},
        {Slug::LEFT_WALL, 1, -90.0f, 14, 26, 14.0f, 26.0f, 1},
        {Slug::RIGHT_WALL, 1, 90.0f, 14, 26, 14.0f, 26.0f, -1},
        {Slug::RIGHT_WALL, 0, 90.0f, 14, 26, 14.0f, 26.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + ", direction " + std::to_string(c.direction));
        slug->direction = c.direction;
        slug->AttachToSurface(c.side);
        EXPECT_EQ(slug->side, c.side);
        EXPECT_FLOAT_EQ(slug->rotation, c.angle);
        EXPECT_EQ(slug->width, c.width);
        EXPECT_EQ(slug->height, c.height);
        EXPECT_FLOAT_EQ(slug->box.size.x, c.boxW);
        EXPECT_FLOAT_EQ(slug->box.size.y, c.boxH);
        EXPECT_EQ(slug->facing, c.facing);
    }
    // The last case left the slug on the right wall, so that is the side which must remain.
    slug->AttachToSurface(7);
    EXPECT_EQ(slug->side, Slug::RIGHT_WALL) << "an unknown side changes nothing";
}

TEST_F(SlugTest, OneMadeInOpenAirTakesTheFloorFallsAndCrawlsOnceLanded) {
    Ground();
    const vec2<int> at(6, 1);
    Slug* slug = static_cast<Slug*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("slug"), &at, 0));
    ASSERT_NE(slug, nullptr);
    SeedRandom(3);
    slug->ChooseSurface();
    EXPECT_EQ(slug->side, Slug::FLOOR) << "no blocked side: the floor";
    // The side alone does not say that the slug holds on: it is FLOOR here although nothing lies
    // beneath.
    EXPECT_FALSE(slug->IsAttached());
    bool fell = false;
    for (int i = 0; i < 240; ++i) {
        slug->Update(1.0f / 60.0f);
        // Falling is a passing state, gone by the end of the four seconds, so it is noted on the
        // frame it is seen.
        fell = fell || slug->state == AIAction::Fall;
    }
    EXPECT_TRUE(fell);
    EXPECT_EQ(slug->cell.y, 5) << "it lands on the ground";
    EXPECT_TRUE(slug->IsAttached());
    // Both states are right, since a landed slug may just have drawn one of its random pauses.
    EXPECT_TRUE(slug->state == AIAction::Walk || slug->state == AIAction::TimedAction) << slug->state;
    EXPECT_EQ(slug->side, Slug::FLOOR);
}

TEST_F(SlugTest, AFreshSlugHoldsToOneOfItsBlockedSides) {
    // A nook: rock above and to the left, open to the right and below.
    Map({"#####", "#....", "#....", "#####"});
    world->horizonRow = 0;
    const vec2<int> at(1, 1);
    Slug* slug = static_cast<Slug*>(MonstersManager::Instance()->CreateCreature(HashStringBase<32>("slug"), &at, 0));
    ASSERT_NE(slug, nullptr);
    std::vector<int> seen;
    // The choice is random between the two blocked sides, so twenty seeds are tried: each result
    // must be one of the two, and each of the two must turn up at least once. The same slug
    // chooses anew every time.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Platform::rand_seed(seed);
        slug->ChooseSurface();
        seen.push_back(slug->side);
        EXPECT_TRUE(slug->side == Slug::CEILING || slug->side == Slug::LEFT_WALL) << slug->side;
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), Slug::CEILING), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), Slug::LEFT_WALL), seen.end());
}

// Crawling right along a ledge that ends, the slug goes over the edge and
// down the wall below; running into a wall it climbs it.
TEST_F(SlugTest, AFloorThatEndsTakesItDownTheWallAndAWallTakesItUp) {
    // The ledge fills columns 0 to 4 with its top at row 3. The slug starts above it in column 3,
    // passes the edge after column 4 and must end in column 5, with the rock on its left.
    Map({"..........", "..........", "..........", "#####.....", "#####.....", "#####.....", "#####.....", "#####.....",
         "##########"});
    world->horizonRow = 0;
    Slug* overEdge = Crawler(3, 2, Slug::FLOOR, 1);
    bool wentDown = false;
    // Stops at the first frame on the wall, so the direction is checked right after the turn; 600
    // frames are the limit if the turn never comes.
    for (int i = 0; i < 600 && !wentDown; ++i) {
        Frames(*overEdge, 1);
        wentDown = overEdge->side == Slug::LEFT_WALL;
    }
    ASSERT_TRUE(wentDown) << "side " << overEdge->side << " at " << overEdge->cell.x << "," << overEdge->cell.y;
    EXPECT_EQ(overEdge->direction, 1) << "downwards";
    Frames(*overEdge, 30);
    EXPECT_EQ(overEdge->side, Slug::LEFT_WALL);
    EXPECT_EQ(overEdge->cell.x, 5) << "it holds on to the wall";
    // Row 3 begins at 96 pixels, so a larger y means the slug is already below the ledge's top.
    EXPECT_GT(overEdge->position.y, 3.0f * 32.0f) << "and crawls down it";

    // The rock now begins at column 6, and the slug comes from column 3 along the floor. It has to
    // stop in column 5 and take the wall on its right.
    Map({"..........", "......####", "......####", "......####", "......####", "##########"});
    Slug* atWall = Crawler(3, 4, Slug::FLOOR, 1);
    bool climbed = false;
    for (int i = 0; i < 600 && !climbed; ++i) {
        Frames(*atWall, 1);
        climbed = atWall->side == Slug::RIGHT_WALL;
    }
    ASSERT_TRUE(climbed) << "side " << atWall->side;
    // On walls the sign of the direction means up or down: 1 goes down and -1 goes up, on either
    // wall.
    EXPECT_EQ(atWall->direction, -1) << "upwards";
    const float before = atWall->position.y;
    Frames(*atWall, 60);
    EXPECT_LT(atWall->position.y, before);
    EXPECT_EQ(atWall->cell.x, 5);
}

TEST_F(SlugTest, WithoutTheCrawlAnimationOrBeforeItsFirstStepItStaysPut) {
    Ground();
    Slug* slug = Crawler(4, 5, Slug::FLOOR, 1);
    // Takes back the "b" that Crawler left waiting, so the slug is in its walk state but has had
    // no signal to move.
    crawl->event.clear();
    const float x = slug->position.x;
    for (int i = 0; i < 30; ++i) slug->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(slug->position.x, x) << "the gait has not begun";
    crawl->event = "b";
    slug->Update(1.0f / 60.0f);
    EXPECT_EQ(slug->movesByVelocity, 1);
    crawl->event = "e";
    slug->Update(1.0f / 60.0f);
    EXPECT_EQ(slug->movesByVelocity, 0) << "\"e\" toggles the move flag";
}

TEST_F(SlugTest, ItPausesOnADrawOfFiveEachSecond) {
    Ground();
    int paused = 0, went = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Slug* slug = Crawler(4, 5, Slug::FLOOR, 1);
        // A clock at 0 makes the slug draw in the very next frame.
        slug->pauseClock = 0.0f;
        // The seed is set twice: once to look at the coming draw, once so that the slug draws the
        // same number. This holds only while the pause draw is the first random number Update
        // takes; another draw placed before it would break the test.
        SeedRandom(seed);
        const bool five = RandomRange(0, 9) == 5;
        SeedRandom(seed);
        slug->Update(1.0f / 60.0f);
        EXPECT_EQ(slug->state == AIAction::TimedAction, five) << "seed " << seed;
        // The clock goes back to one second whether the slug pauses or not.
        EXPECT_FLOAT_EQ(slug->pauseClock, 1.0f);
        if (five) {
            ++paused;
            EXPECT_GE(slug->timedActionTimer, 0.9f);
            EXPECT_LE(slug->timedActionTimer, 3.0f);
            EXPECT_EQ(slug->resumeState, AIAction::Walk);
        } else {
            ++went;
        }
        // The qualified name runs AI's own Die even if Slug overrides it. Each seed then goes on
        // with a new slug.
        slug->AI::Die();
    }
    // Guards against forty seeds that all fall on one side, which would leave the other branch
    // untested.
    EXPECT_GT(paused, 0);
    EXPECT_GT(went, 0);
}

TEST_F(SlugTest, HitFromTheRightItCrawlsLeft) {
    Ground();
    testsupport::PlacedWorker* dwarf = new testsupport::PlacedWorker(77, {8, 5}, world.Get());
    Ref<Worker> held(dwarf);
    // On the floor the columns are compared, on a wall the rows: a blow from row 1, above the slug
    // in row 5, sends it down with 1, and one from row 9 sends it up with -1.
    struct Case {
        int side;
        vec2<int> from;
        int direction;
    } cases[] = {{Slug::FLOOR, {8, 5}, -1},
                 {Slug::FLOOR, {1, 5}, 1},
                 {Slug::LEFT_WALL, {4, 1}, 1},
                 {Slug::LEFT_WALL, {4, 9}, -1}};
    for (const Case& c : cases) {
        Slug* slug = Crawler(4, 5, Slug::FLOOR, 1);
        slug->AttachToSurface(c.side);
        // Starts the slug the wrong way round, so the check passes only if the blow really turns
        // it.
        slug->direction = -c.direction;
        // The centre of the cell in pixels: column 8 gives 8.5 x 32 = 272.
        dwarf->position = vec2<float>((c.from.x + 0.5f) * 32.0f, (c.from.y + 0.5f) * 32.0f);
        slug->OnDamage(dwarf, 1.0f, 0);
        EXPECT_EQ(slug->direction, c.direction) << "side " << c.side;
        slug->AI::Die();
    }
}

TEST_F(SlugTest, ASpawnCellIsDarkRevealedCaveOfTheUpperUndergroundAndNoHouse) {
    // Horizon row 2; rows down to 2 + 0.3 x (20 - 2) = 7.4 may receive.
    std::vector<std::string> rows(20, "bbbbbbbbbb");
    rows[0] = rows[1] = "..........";
    // One row holds most of the refusals: a block in column 2, unrevealed rock in column 4 and an
    // unrevealed free cell in column 5, with plain cave in column 0.
    rows[4] = "bb#bX?bbbb";
    Map(rows);
    world->horizonRow = 2;
    world->gameMode = true;
    struct Case {
        vec2<int> cell;
        bool spawn;
        const char* why;
    } cases[] = {
        {{0, 4}, true, "a dark cave cell"},       {{2, 4}, false, "a foreground block"},
        {{4, 4}, false, "unrevealed rock"},       {{5, 4}, false, "unrevealed"},
        {{0, 7}, true, "the lowest row allowed"}, {{0, 8}, false, "below the upper 30 %"},
        {{0, 0}, false, "no background"},         {{-1, 4}, false, "outside the grid"},
    };
    for (const Case& c : cases) EXPECT_EQ(Slug::IsSpawnCell(*world, c.cell), c.spawn) << c.why;
    // A room of a house counts once it is a house.
    if (!world->houses) world->houses = new Houses(world.Get());
    Ref<House> house(new House());
    // The same cell that was accepted in the first case, so only the house can change the answer.
    house->cells = {vec2<int>(0, 4)};
    world->houses->houses.push_back(house);
    EXPECT_TRUE(Slug::IsSpawnCell(*world, vec2<int>(0, 4))) << "a room that is no house";
    // The valid flag alone turns the room into a house; its cells were listed before and did not
    // matter.
    house->valid = 1;
    EXPECT_FALSE(Slug::IsSpawnCell(*world, vec2<int>(0, 4))) << "a house";
}

TEST_F(SlugTest, TwoSlugsShutInASmallPocketAreDoomedAndDieOneInALargeCaveNever) {
    // The pocket on the upper left has 4 free cells, three in row 1 and one in row 2, fewer than
    // the 9 asked for. The cave below has 2 rows of 8, which is 16.
    Map({"##########", "#...######", "#.########", "##########", "#........#", "#........#", "##########"});
    world->horizonRow = 0;
    Slug* a = Crawler(1, 1, Slug::FLOOR, 1);
    Slug* b = Crawler(2, 1, Slug::FLOOR, 1);
    Slug* free = Crawler(4, 5, Slug::FLOOR, 1);
    Slug::volumeKill = 9;
    Slug::CheckVolumes();
    // The check refills its own clock, so the next one is due in five seconds.
    EXPECT_FLOAT_EQ(Slug::volumeClock, 5.0f);
    for (Slug* shut : {a, b}) {
        EXPECT_GE(shut->volumeTimer, 30.0f);
        EXPECT_LE(shut->volumeTimer, 60.0f);
    }
    // A timer of -1 marks a slug that is not doomed.
    EXPECT_FLOAT_EQ(free->volumeTimer, -1.0f) << "16 free cells hold it";
    const float doomedA = a->volumeTimer;
    // A second check finds the same pocket. If it drew a new time at each check, a shut-in slug
    // could be put off again and again.
    Slug::CheckVolumes();
    EXPECT_FLOAT_EQ(a->volumeTimer, doomedA) << "a doomed slug keeps its timer";
    // 610 steps of 0.1 make 61 seconds, just past the longest time a doomed slug can draw, 60. All
    // three slugs are stepped alike.
    for (int i = 0; i < 61 * 10; ++i)
        for (Slug* s : {a, b, free}) s->Update(0.1f);
    EXPECT_EQ(a->state, AIAction::Dead);
    EXPECT_EQ(b->state, AIAction::Dead);
    EXPECT_NE(free->state, AIAction::Dead);
}

TEST_F(SlugTest, TheSpawnerPutsASlugOnTheCircleOfADwarfOnTheMove) {
    std::vector<std::string> rows(20, "bbbbbbbbbbbb");
    rows[0] = rows[1] = "............";
    rows[9] = "############";
    Map(rows);
    world->horizonRow = 2;
    world->gameMode = true;
    Slug::LoadSpawnerParams(XmlLoader::Instance()->creatures.root.FirstChildElement("spawn"));
    EXPECT_EQ(Slug::spawnRadius, 3);
    EXPECT_FLOAT_EQ(Slug::spawnTime, 60.0f);
    EXPECT_EQ(CreatureSpawners::slug.armed, 0);
    // With radius 3 around row 5 the circle reaches rows 2 to 8, but row 7 is the lowest that may
    // receive a slug.
    Ref<Worker> dwarf(new testsupport::PlacedWorker(5, {5, 5}, world.Get()));
    AIManager::Instance()->workers.push_back(dwarf);
    // The flag is set by hand because the dwarf's own update is not run here. It tells the spawner
    // whether the dwarf is on the move.
    dwarf->cellChanged = 0;
    Slug::UpdateSpawner(0.1f);
    // Running out only arms the spawner and refills the countdown. It stays armed until a moving
    // dwarf offers a place.
    EXPECT_EQ(CreatureSpawners::slug.armed, 1) << "the countdown ran out";
    EXPECT_FLOAT_EQ(CreatureSpawners::slug.countdown, 60.0f);
    EXPECT_TRUE(MonstersManager::Instance()->creatures.empty()) << "a dwarf standing still brings none";
    dwarf->cellChanged = 1;
    Slug::UpdateSpawner(0.1f);
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    Creature* made = MonstersManager::Instance()->creatures[0].Get();
    EXPECT_EQ(made->GetKind(), Slug::KIND);
    const vec2<int> d = made->cell - vec2<int>(5, 5);
    // The spot on the circle falls into a whole cell, so its distance may differ from 3 by up to
    // one.
    EXPECT_NEAR(std::sqrt(static_cast<float>(d.LengthSquared())), 3.0f, 1.0f);
    EXPECT_EQ(CreatureSpawners::slug.armed, 0);
    bool logged = false;
    for (const MessageEntry& line : Messager::Instance()->lines)
        logged = logged || (line.text == "slug spawn." && line.category == 4);
    EXPECT_TRUE(logged);
    // The dwarf still counts as moving, but the spawner is no longer armed and nearly all of the
    // 60 seconds remain.
    Slug::UpdateSpawner(0.1f);
    EXPECT_EQ(MonstersManager::Instance()->creatures.size(), 1u) << "one a countdown";
}

TEST_F(SlugTest, TheRecordComesBackAndABrokenSizeTakesTheBaseValues) {
    Ground();
    Slug* slug = Crawler(4, 5, Slug::FLOOR, 1);
    // On a wall the slug is 14 wide and 26 high, so a record that comes back with the base size of
    // 26 x 14 can be told apart.
    slug->AttachToSurface(Slug::LEFT_WALL);
    slug->tourClock = 12.5f;
    slug->volumeTimer = 33.0f;
    engMemoryFile out;
    slug->Save(out);
    const std::string bytes = out.Bytes();
    // Each size is judged by itself: 0 or less takes the base value and a positive one stays, so 0
    // x 30 becomes 26 x 30. The base values are not swapped for the wall.
    struct Case {
        int32_t width, height;
        int wantW, wantH;
    } cases[] = {{14, 26, 14, 26}, {0, 0, 26, 14}, {-5, -40, 26, 14}, {0, 30, 26, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string patched = bytes;
        // Width and height follow side, direction, tour clock and 8 bytes.
        std::memcpy(&patched[20], &c.width, 4);
        std::memcpy(&patched[24], &c.height, 4);
        // The new slug sits on the floor with its tour clock at 1000, so the wall and the 12.5
        // below must come from the record.
        Slug* back = Crawler(6, 5, Slug::FLOOR, 1);
        engMemoryFile in(patched);
        ASSERT_TRUE(back->Load(in));
        EXPECT_EQ(back->side, Slug::LEFT_WALL);
        EXPECT_EQ(back->direction, 1);
        EXPECT_FLOAT_EQ(back->tourClock, 12.5f);
        EXPECT_FLOAT_EQ(back->volumeTimer, 33.0f);
        EXPECT_EQ(back->width, c.wantW);
        EXPECT_EQ(back->height, c.wantH);
        EXPECT_EQ(back->state, AIAction::TimedAction) << "a loaded crawler waits a moment";
        EXPECT_LE(back->timedActionTimer, 1.0f);
        EXPECT_EQ(back->resumeState, AIAction::Walk);
        back->AI::Die();
    }
    // The cuts fall inside the first field, right before the width at byte 20, two bytes past the
    // height, which ends at 28, and one byte short of the whole. Load must refuse each of them.
    for (size_t cut : {size_t(3), size_t(20), size_t(30), bytes.size() - 1}) {
        Slug* back = Crawler(6, 5, Slug::FLOOR, 1);
        engMemoryFile in(bytes.substr(0, cut));
        EXPECT_FALSE(back->Load(in)) << "cut at " << cut;
        back->AI::Die();
    }
}

TEST_F(SlugTest, TheSpawnerBlockIsCheckedAgainstTheBytesLeft) {
    CreatureSpawners::slug.armed = 1;
    CreatureSpawners::slug.countdown = 42.0f;
    // The reserved bytes get a value other than 0, so losing them on the way would show; index 7
    // below is the last of the eight.
    CreatureSpawners::slugTail.fill(3);
    engMemoryFile out;
    Slug::SaveSpawner(out);
    const std::string bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 17u) << "ready, countdown, 8 reserved bytes, the marker";
    // Clears the state between saving and loading, so that what is checked next comes from the
    // block.
    CreatureSpawners::ResetAll();
    {
        engMemoryFile in(bytes);
        ASSERT_TRUE(Slug::LoadSpawner(in));
        EXPECT_EQ(CreatureSpawners::slug.armed, 1);
        EXPECT_FLOAT_EQ(CreatureSpawners::slug.countdown, 42.0f);
        EXPECT_EQ(CreatureSpawners::slugTail[7], 3);
    }
    CreatureSpawners::ResetAll();
    // Tries every length from 0 to 16. Even the longest, which lacks just the marker's last byte,
    // must be refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        testsupport::LogLines log;
        engMemoryFile in(bytes.substr(0, cut));
        EXPECT_FALSE(Slug::LoadSpawner(in)) << cut;
        EXPECT_EQ(CreatureSpawners::slug.armed, 0) << "a short block changes nothing";
        EXPECT_EQ(in.Tell(), 0) << "nothing is read before the check";
    }
}

}  // namespace
