// The weather cycle on small fixture levels with a seeded generator and
// stepped time: the strength choice, starts, tornado rolls, the rain spell,
// caves, downfall into snow piles and water, and what a client leaves to its
// host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <set>

#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/LevelPrism.h"
#include "world/houses/Houses.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"
#include "world/nature/WeatherMessages.h"
#include "world/water/Water.h"

namespace {

// Fixture for the tests below. The constructor fills the Config and LevelConfig singletons with
// known numbers, Use() then builds a level with its water, prism and Weather, and the destructor
// drops the singletons again. Tests reach straight into Weather's timers and fields and step time
// through Update(), so no test waits in real time. Call Use() before touching Weather or Water.
class WeatherTest : public worldtest::WorldTest {
protected:
    WeatherTest() {
        LoadFixtureBlocks("<block name='snow' file='gfx/snow'/>");
        std::string sounds = "<sounds>";
        for (const char* name : {"rain", "medium_rain", "strong_rain", "cave_water", "spell_thunder", "amb_cave",
                                 "amb_nature", "amb_night", "amb_desert", "amb_winter", "dungeons_ambient"})
            sounds += std::string("<sound name='") + name + "' file='sfx/" + name + ".ogg'/>";
        PutFile("data/sounds.xml", sounds + "</sounds>");
        Config* config = Config::Instance();
        // The widths are single values and differ by strength, so a band's width shows which
        // setting it came from: strength 2 takes rainwidth, 5 cells of 10 pixels, and gives 50.
        config->rainwidth = IntRange{5, 5};
        config->mrainwidth = IntRange{4, 4};
        config->stormwidth = IntRange{6, 6};
        // One shared drift time makes the band speed the same at any strength: block size 10 / 2.0
        // = 5 pixels a second.
        config->rainspeed = config->mrainspeed = config->stormspeed = 2.0f;
        config->raindownfall = config->mraindownfall = config->stormdownfall = IntRange{1, 1};
        config->tcoldline = 3;
        LevelConfig* level = LevelConfig::Instance();
        // Starts and ends of rain are checked against these bounds: a rain's timer lies in 20 to
        // 30, the wait after it begins at 30 or more.
        level->rainInterval = IntRange{30, 40};
        level->rainDuration = IntRange{20, 30};
        level->planetId = 2;
        level->temperatureClass = 1;
        level->temperatureLine = 3;
        // A fixed seed makes a test that never reseeds draw the same numbers on each run. Tests
        // that must see several outcomes loop over seeds of their own.
        SeedRandom(11);
    }
    ~WeatherTest() override {
        Weather::ClearInstance();
        Sounds::ClearInstance();
        LevelConfig::ClearInstance();
        Config::ClearInstance();
        // This switch is a global rather than part of a cleared singleton, so a test that sets it
        // would otherwise force storms on the tests after it.
        StormRainSwitch = false;
    }

    // A level of the map with its horizon row; row 0 of the prism spans the
    // given columns.
    Weather& Use(const std::vector<std::string>& rows, int horizon, vec2<int> columns) {
        Map(rows);
        world->horizonRow = horizon;
        // Ten pixels to a cell keeps the conversions readable: cell x starts at pixel 10x and has
        // its middle at 10x + 5.
        world->blockSize = 10;
        // The result is dropped because the constructor registers the object; the tests find it
        // again through Water::Instance(). The Weather returned below works the same way, so
        // another Use() or new Weather() replaces the instance, and a reference to the old one
        // needs a Ref to stay usable.
        new Water();
        LevelPrism* prism = new LevelPrism();
        // The prism has a single row here. Giving it equal first and last columns, as {2, 2},
        // narrows the level's open span to one column, which lets a test know where the downfall
        // lands.
        prism->firstColumn = {columns.x};
        prism->lastColumn = {columns.y};
        Sounds::Instance()->startupSilence = 0.0f;
        return *new Weather();
    }
    // The next RandomRange(0, 99) without drawing it.
    static int PeekPercent() {
        // The whole generator state is copied and put back, so the code under test draws the same
        // number next. The forecast holds only while that code's first draw is also RandomRange(0,
        // 99); an extra draw before it would break the tests that use this.
        const MT19937 saved = GlobalRandom;
        const int r = RandomRange(0, 99);
        GlobalRandom = saved;
        return r;
    }
    // Counts the instances of a sound by the hash of its name. One that is fading out still
    // counts, since only STOPPED is left out; empty slots and instances without a sound are
    // skipped.
    static int Playing(const char* name) {
        int count = 0;
        for (const Ref<SoundInstance>& instance : Sounds::Instance()->instances)
            if (instance && instance->sound && instance->sound->name == HashStringBase<32>(name) &&
                instance->state != SoundInstance::STOPPED)
                ++count;
        return count;
    }
    // Scans from the top row down, so the result is ascending and can be compared with a literal
    // list. A pile of three on the floor at row 7 reads {4, 5, 6}.
    std::vector<int> SnowRows(int x) const {
        std::vector<int> rows;
        const int snow = world->FindBlockTypeIndex(HashStringBase<32>("snow"));
        for (int y = 0; y < world->height; ++y)
            if (world->GetBlockIndexAt(x, y) == snow) rows.push_back(y);
        return rows;
    }
    // Runs n downfall events of a rain over column x.
    void Downfalls(Weather& weather, int x, int n) {
        // StartWeather() works from the strength already set, so it is given here instead of being
        // drawn. The centre is the middle of the column: x = 2 gives pixel 25.
        weather.strength = 2;
        weather.StartWeather(x * world->blockSize + 5);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with its
        // own checks.
        ASSERT_EQ(weather.fields.size(), 1u);
        // A still band keeps column x covered however many events are run.
        weather.bandSpeed = 0.0f;
        for (int i = 0; i < n; ++i) {
            // Refilling the timer keeps the rain from running out, and a downfall timer at zero
            // makes the next Update() due for one event, so n passes give n events.
            weather.timer = 100.0f;
            weather.downfallTimer = 0.0f;
            weather.Update(0.01f);
        }
    }

    // Ten columns by six rows with ground from row 4 down, which is 100 by 60 pixels.
    const std::vector<std::string> flat = {"..........", "..........", "..........", "..........",
                                           "##########", "##########"};
};

// The chances are sorted ascending and added up, and the first sum that reaches r + 1 wins. With
// 50/30/20 the sums are 20 (storm), 50 (rain) and 100 (light), so r + 1 = 35 gives strength 2. The
// three expected columns match spans cut at 20 and 50, which is why the cases use those sums.
TEST_F(WeatherTest, StrengthFollowsTheChancesInAscendingOrder) {
    Use(flat, 4, {0, 9});
    LevelConfig* level = LevelConfig::Instance();
    const struct {
        int light, rain, storm;
        bool underground;
        // Strength for r + 1 in [1, 20], [21, 50], [51, 100].
        int low, mid, high;
    } cases[] = {
        {50, 30, 20, false, 3, 2, 1},  // ordered 20 (3), 30 (2), 50 (1)
        {0, 0, 0, false, 2, 2, 2},     // no chance at all: rain
        {0, 50, 50, false, 2, 2, 3},   // equal chances keep their order
        {30, 20, 0, false, 2, 1, 2},   // a chance of 0 never wins; past 50 nothing: rain
        {50, 30, 20, true, 3, 2, 2},   // a cave never rains lightly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.light << "/" << c.rain << "/" << c.storm << " cave " << c.underground);
        level->lightRainPercent = c.light;
        level->rainPercent = c.rain;
        level->stormPercent = c.storm;
        level->underground = c.underground;
        std::set<int> seen;
        // The forecast is taken after seeding and before the choice, as the choice uses up the
        // draw. Three hundred seeds are enough to reach all three spans, which the set confirms;
        // otherwise a span might go untested unnoticed.
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SeedRandom(seed);
            const int r = PeekPercent() + 1;
            const int expected = r <= 20 ? c.low : r <= 50 ? c.mid : c.high;
            ASSERT_EQ(Weather::ChooseStrength(), expected) << "r + 1 = " << r;
            seen.insert(r <= 20 ? 0 : r <= 50 ? 1 : 2);
        }
        EXPECT_EQ(seen.size(), 3u) << "every span drawn";
    }
    // The level still holds the cave case, where a draw above 20 would give 2; the switch yields a
    // storm whatever is drawn.
    StormRainSwitch = true;
    EXPECT_EQ(Weather::ChooseStrength(), 3);
}

TEST_F(WeatherTest, ARainStartsOverItsBandWithItsSound) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->rainPercent = 100;
    // An expired timer with no rain running makes the next Update() choose a strength and start
    // it.
    weather.timer = 0.0f;
    weather.Update(0.1f);
    ASSERT_EQ(weather.fields.size(), 1u);
    const Precipitation& field = *weather.fields[0];
    EXPECT_EQ(weather.strength, 2);
    EXPECT_EQ(field.GetKind(), 0);
    EXPECT_FLOAT_EQ(field.intensity, 0.1f);
    EXPECT_FLOAT_EQ(field.windLimit, 300.0f);
    EXPECT_FLOAT_EQ(field.right - field.left, 50.0f);
    EXPECT_FLOAT_EQ(weather.bandSpeed, 5.0f);  // block size / drift time
    EXPECT_GE(weather.timer, 20.0f);
    EXPECT_LE(weather.timer, 30.0f);
    EXPECT_EQ(Playing("medium_rain"), 1);
    EXPECT_TRUE(field.sound);
    EXPECT_TRUE(weather.rained);
    // The covered columns are the centre in cells, 2.5 either way, cut to whole numbers. A centre
    // at pixel 52 is 5.2 cells and covers columns 2 to 7.
    const float centre = weather.bandCentre / 10.0f;
    EXPECT_EQ(weather.coveredFirst, static_cast<int>(centre - 2.5f));
    EXPECT_EQ(weather.coveredLast, static_cast<int>(centre + 2.5f));

    // It drifts, then fades and goes; the next wait begins.
    const float left = field.left;
    // One second at 5 pixels a second. The absolute value accepts a drift to either side.
    weather.Update(1.0f);
    EXPECT_FLOAT_EQ(std::abs(weather.fields[0]->left - left), 5.0f);
    weather.timer = 0.0f;
    // Allows up to six seconds for the fade and stops in the frame that removes the field, so the
    // new wait is checked before any time is taken off it.
    for (int i = 0; i < 60 && !weather.fields.empty(); ++i) weather.Update(0.1f);
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_EQ(weather.strength, 0);
    EXPECT_GE(weather.timer, 30.0f);
}

// The temperature class decides the kind: 0 gives kind 1, where the fixture's class 1 gives kind
// 0. A storm strength is used to show that even this brings no sound, and that wind limit and
// intensity are snow's own.
TEST_F(WeatherTest, ColdLevelsSnowWithoutARainSound) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->temperatureClass = 0;
    weather.strength = 3;
    weather.StartWeather(50);
    ASSERT_EQ(weather.fields.size(), 1u);
    EXPECT_EQ(weather.fields[0]->GetKind(), 1);
    EXPECT_FLOAT_EQ(weather.fields[0]->windLimit, 60.0f);
    EXPECT_FLOAT_EQ(weather.fields[0]->intensity, 0.2f);
    EXPECT_FALSE(weather.fields[0]->sound);
}

TEST_F(WeatherTest, ADesertStartIsATornadoThreeTimesInTen) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->planetId = 1;
    int tornadoes = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SeedRandom(seed);
        // An empty list is how a tornado is recognised below, so the field of the previous round
        // has to go first.
        weather.fields.clear();
        weather.strength = 2;
        // This must come before StartWeather(), whose tornado roll uses up the same draw.
        const bool tornado = PeekPercent() < 30;
        weather.StartWeather(50);
        ASSERT_EQ(weather.fields.empty(), tornado);
        if (tornado) {
            EXPECT_EQ(weather.strength, 0);
            // A tornado leaves no rain to end, so the next wait is set at once, at least the 30 of
            // rainInterval.
            EXPECT_GE(weather.timer, 30.0f);
            ++tornadoes;
        }
    }
    // About 60 of 200 are expected at 30 percent. The seeds are fixed, so the count does not vary
    // between runs and the wide bounds only catch a wrong chance.
    EXPECT_GT(tornadoes, 40);
    EXPECT_LT(tornadoes, 80);
}

TEST_F(WeatherTest, TheRainSpellThundersAndForcesARainTwoSecondsLater) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->planetId = 1;  // a forced rain is never a tornado
    // Storms are certain by the level's chances, yet strength 2 is expected below: a forced rain
    // does not go through the choice.
    LevelConfig::Instance()->stormPercent = 100;
    // With a roll at 30 percent, twenty seeds without one tornado would be very unlikely, so the
    // loop would show a roll that should not take place.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        Weather& w = *new Weather();
        EXPECT_TRUE(w.Thunder(vec2<float>(73.0f, 12.0f)));
        EXPECT_EQ(Playing("spell_thunder"), 1);
        // The two steps stand on either side of the delay: 1.9 seconds is too early, 2.1 in total
        // is past it.
        w.Update(1.9f);
        EXPECT_TRUE(w.fields.empty());
        w.Update(0.2f);
        ASSERT_EQ(w.fields.size(), 1u);
        EXPECT_EQ(w.strength, 2);
        EXPECT_FLOAT_EQ((w.fields[0]->left + w.fields[0]->right) * 0.5f, 73.0f);
        // While it rains the spell does nothing.
        EXPECT_FALSE(w.Thunder(vec2<float>(10.0f, 10.0f)));
        EXPECT_EQ(Playing("spell_thunder"), 1);
        // Instances outlive the Weather that started them, and Playing() would count this round's
        // thunder again in the next.
        Sounds::Instance()->StopAll();
    }
    (void)weather;
}

TEST_F(WeatherTest, ACaveStartsTwoToFiveNarrowStillBandsThatAlwaysPutWater) {
    Use(flat, 4, {0, 9});
    LevelConfig* level = LevelConfig::Instance();
    level->underground = true;
    level->temperatureLine = 200;
    // Light rain is the choice with a chance of 100, so a strength of at least 2 shows that the
    // cave raises it.
    level->lightRainPercent = 100;
    std::set<size_t> counts;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        Sounds::Instance()->StopAll();
        Weather& weather = *new Weather();
        weather.timer = 0.0f;
        weather.Update(0.1f);
        ASSERT_GE(weather.fields.size(), 2u);
        ASSERT_LE(weather.fields.size(), 5u);
        counts.insert(weather.fields.size());
        EXPECT_GE(weather.strength, 2);
        // Bands in a cave stand still, in contrast to the 5 pixels a second on the surface, and
        // their wind limit is zero too.
        EXPECT_EQ(weather.bandSpeed, 0.0f);
        for (const Ref<Precipitation>& field : weather.fields) {
            const float cells = (field->right - field->left) / 10.0f;
            EXPECT_GE(cells, 3.0f);
            EXPECT_LE(cells, 5.0f);
            EXPECT_FLOAT_EQ(field->intensity, 0.7f);
            EXPECT_EQ(field->windLimit, 0.0f);
        }
        // Every band has its own sound instance, so the count equals the number of bands. This
        // relies on the StopAll() at the top of the round.
        EXPECT_EQ(Playing("cave_water"), static_cast<int>(weather.fields.size()));
    }
    // All four sizes, 2, 3, 4 and 5, turned up over the seeds, so both ends of the range are
    // reached.
    EXPECT_EQ(counts.size(), 4u);

    // High ground in a cave still gets water, never snow.
    Weather& weather = *new Weather();
    // The several bands come from the timed start in Update(). Calling StartWeather() directly, as
    // Downfalls() does, makes one band even in a cave, which its assertion needs.
    Downfalls(weather, 3, 4);
    EXPECT_TRUE(SnowRows(3).empty());
    EXPECT_FALSE(Water::Instance()->pending.empty());
}

// The prism is narrowed to column 2, so the downfall can land nowhere else. Eight events are more
// than any pile here can take, so the lists show where growth stops and not how much fell. In the
// last case column 2 has its floor at row 7, while column 3 is open down to row 8.
TEST_F(WeatherTest, SnowPilesLowOnHighGroundAndNeverBesideADrop) {
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> snow;
    } cases[] = {
        // Within 6 rows above the horizon (10) a pile grows 3 high.
        {"well", {".....", ".....", ".....", ".#.#.", ".#.#.", ".#.#.", ".#.#.", "#####", "#####", "#####", "#####", "#####"},
         {4, 5, 6}},
        // Higher up only one block.
        {"high", {".....", ".#.#.", ".#.#.", ".#.#.", "#####", "#####", "#####", "#####", "#####", "#####", "#####", "#####"},
         {3}},
        // The column beside falls away below the landing cell.
        {"drop", {".....", ".....", ".....", ".#...", ".#...", ".#...", ".#...", "###.#", "###.#", "#####", "#####", "#####"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new level, so neither snow nor queued water carries over.
        Weather& weather = Use(c.rows, 10, {2, 2});
        Downfalls(weather, 2, 8);
        EXPECT_EQ(SnowRows(2), c.snow);
        EXPECT_TRUE(Water::Instance()->pending.empty()) << "above the line it only snows";
    }
}

// The level is the well of the test above, where a pile does grow. The object in the landing cell,
// row 6 over the floor at row 7, is the one difference and must account for the missing snow.
TEST_F(WeatherTest, SnowNeverSettlesOnAnObject) {
    Weather& weather =
        Use({".....", ".....", ".....", ".#.#.", ".#.#.", ".#.#.", ".#.#.", "#####", "#####", "#####", "#####", "#####"},
            10, {2, 2});
    Ref<ItemEntity> object(new ItemEntity(nullptr));
    object->occupiesCell = true;
    object->cell = vec2<int>(2, 6);
    world->objects.push_back(object);
    Downfalls(weather, 2, 4);
    EXPECT_TRUE(SnowRows(2).empty());
}

TEST_F(WeatherTest, BelowTheTemperatureLineTheDownfallQueuesWater) {
    Weather& weather = Use({".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....",
                            "#####", "#####"},
                           10, {2, 2});
    Downfalls(weather, 2, 1);
    // Water is placed in sub-rows, five to a cell, counted from the bottom of the level. With 12
    // rows, rows 11 and 10 take sub-rows 0 to 9, so row 9 begins at 10. The event only queues the
    // cell, which is why RunTop() can still be asked afterwards for the same answer.
    ASSERT_EQ(Water::Instance()->pending.size(), 1u);
    EXPECT_EQ(Water::Instance()->pending[0].x, 2);
    // Landing on row 9: its bottom sub-row is 10, the water goes above the run there.
    EXPECT_EQ(Water::Instance()->pending[0].y, Water::Instance()->RunTop(2, 10) + 1);
    EXPECT_TRUE(weather.cellRecords.empty()) << "outside a network match nothing is recorded";
    EXPECT_TRUE(weather.fieldRecords.empty());
}

TEST_F(WeatherTest, StormRainSwitchKeepsStormsGoing) {
    Weather& weather = Use(flat, 4, {0, 9});
    StormRainSwitch = true;
    weather.Update(0.1f);
    ASSERT_EQ(weather.fields.size(), 1u);
    EXPECT_EQ(weather.strength, 3);
    // A hundred seconds, well past the longest rain of 30, so a storm that obeyed its timer would
    // have ended or begun to fade.
    for (int i = 0; i < 1000; ++i) weather.Update(0.1f);
    ASSERT_EQ(weather.fields.size(), 1u);
    EXPECT_FALSE(weather.fields[0]->stopping);
}

TEST_F(WeatherTest, AClientStartsNothingAndPlacesNothing) {
    Weather& weather = Use(flat, 4, {0, 9});
    StartNetworkGame(false);
    // An expired timer would start a rain on a host or in a single game; on a client it must have
    // no effect.
    weather.timer = 0.0f;
    for (int i = 0; i < 50; ++i) weather.Update(0.1f);
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_TRUE(Water::Instance()->pending.empty());
    // Its spell is a request for the host.
    EXPECT_TRUE(weather.Thunder(vec2<float>(40.4f, 30.6f)));
    // The position is rounded to the nearest whole pixel: 40.4 becomes 40 and 30.6 becomes 31. The
    // forced flag stays off, so the client does not also start a rain by itself.
    EXPECT_EQ(weather.thunderRequest, vec2<int>(40, 31));
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_FALSE(weather.forced);
}

TEST_F(WeatherTest, PrecipitationRangeOnlyWhileTheFirstFieldShows) {
    Weather& weather = Use(flat, 4, {0, 9});
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(0, 0));
    Ref<Precipitation> field(new Rain(1200.0f, 0.1f));
    field->left = 25.0f;   // 2.5 cells: halves round up
    field->right = 74.0f;  // 7.4
    weather.fields.push_back(field);
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(3, 7));
    // A field counts as showing while it is active or has live particles. Both have to end before
    // the range falls back to (0, 0).
    field->active = false;
    field->liveCount = 3;
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(3, 7)) << "its last particles still fall";
    field->liveCount = 0;
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(0, 0));

    // Edges past the int range are held at its ends.
    field->active = true;
    // Converting a float outside the int range is undefined in C++, so the edges must be limited
    // before the cast. The checks use two thousand million as a bound because a float cannot hold
    // the largest int exactly.
    field->left = -1e30f;
    field->right = 1e30f;
    const vec2<int> range = weather.GetPrecipitationRange();
    EXPECT_LT(range.x, -2000000000);
    EXPECT_GT(range.y, 2000000000);
}

TEST_F(WeatherTest, TheAmbienceFollowsThePlanetAndTheDayPhase) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig* level = LevelConfig::Instance();
    const struct {
        int planet, phase;
        bool underground;
        int ambient;  // -1: no surface ambience
    } cases[] = {
        {2, 0, false, Weather::AMB_NATURE}, {2, 3, false, Weather::AMB_NIGHT},   {2, 1, false, -1},
        {1, 2, false, Weather::AMB_DESERT}, {3, 0, false, Weather::AMB_WINTER},  {0, 0, true, Weather::AMB_DUNGEONS},
        {0, 0, false, -1},
    };
    // One Weather runs through all the cases, so each also checks that the ambience of the case
    // before has been let go.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "planet " << c.planet << " phase " << c.phase << " cave " << c.underground);
        level->planetId = c.planet;
        level->underground = c.underground;
        world->dayPhase = c.phase;
        weather.PlayAmbient();
        EXPECT_TRUE(weather.ambients[Weather::AMB_CAVE]) << "the cave ambience always plays";
        // Starts after the cave ambience, which is checked on its own and comes before AMB_NATURE
        // in the enum. An expected -1 matches no index, so every surface slot must then be empty.
        for (int i = Weather::AMB_NATURE; i < Weather::AMB_COUNT; ++i)
            EXPECT_EQ(static_cast<bool>(weather.ambients[i]), i == c.ambient) << i;
    }

    // While it rains the surface keeps what it plays; then the night fades the day in.
    level->planetId = 2;
    world->dayPhase = 0;
    weather.PlayAmbient();
    // Holding a Ref keeps the day sound alive after its slot is emptied, so its fading state can
    // still be read at the end.
    const Ref<SoundInstance> day = weather.ambients[Weather::AMB_NATURE];
    ASSERT_TRUE(day);
    weather.strength = 2;
    world->dayPhase = 3;
    weather.PlayAmbient();
    EXPECT_EQ(weather.ambients[Weather::AMB_NATURE], day);
    EXPECT_FALSE(weather.ambients[Weather::AMB_NIGHT]);
    weather.strength = 0;
    weather.PlayAmbient();
    EXPECT_FALSE(weather.ambients[Weather::AMB_NATURE]);
    EXPECT_EQ(day->state, SoundInstance::FADING_OUT);
    EXPECT_TRUE(weather.ambients[Weather::AMB_NIGHT]);
}

// Fog needs five neighbouring columns whose open depths are close. It is placed at the middle of
// the run, column 2 or pixel 25, and in the middle of the average row: row 4 gives 45, row 5 gives
// 55. In the uneven case column 3 opens only down to row 0 against 5 elsewhere, too wide a spread.
TEST_F(WeatherTest, MorningFogLiesOverAnEvenRunOfFiveColumnsAfterARain) {
    PutEffect("fog");
    // Row 6 is the horizon; a back wall at row r opens the column down to r - 1.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        bool house;
        int fogY;  // -1: no fog
    } cases[] = {
        {"open", {"......", "......", "......", "......", "......", "......", "######"}, false, 55},
        {"uneven", {"......", "...b..", "......", "......", "......", "......", "######"}, false, -1},
        // The run's first column counts only in the sum: (0 + 4 × 5) / 5 = 4.
        {"first column apart", {"......", "b.....", "......", "......", "......", "......", "######"}, false, 45},
        // Rows 5, 5, 2, 5: a spread of 3 still fogs; (5 × 4 + 2) / 5 = 4.
        {"spread of 3", {"......", "......", "......", "..b...", "......", "......", "######"}, false, 45},
        {"under a house", {"......", "......", "......", "......", "......", "......", "######"}, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weather& weather = Use(c.rows, 6, {0, 5});
        // Fog effects are kept as indices into the Effecter's slots, so each case starts with an
        // empty Effecter.
        Effecter::ClearInstance();
        if (!world->houses) world->houses = new Houses(world.Get());
        if (c.house) {
            Ref<House> house(new House());
            // Cell (2, 5) lies in the bottom open row, inside the run that gives fog in the first
            // case.
            house->cells = {vec2<int>(2, 5)};
            world->houses->houses = {house};
        }
        weather.rained = true;
        weather.coveredFirst = -3;  // clamped into the prism's columns
        weather.coveredLast = 9;
        // Keeps a new rain from starting in the frame under test.
        weather.timer = 100.0f;
        world->dayPhase = 5;
        world->phaseTimer = 0.5f;
        weather.Update(0.01f);
        // The mark of a past rain is used up by the attempt, whether or not the ground allowed
        // fog.
        EXPECT_FALSE(weather.rained);
        if (c.fogY < 0) {
            EXPECT_TRUE(weather.fogEffects.empty());
        } else {
            ASSERT_EQ(weather.fogEffects.size(), 1u);
            const EffectSlot& slot = Effecter::Instance()->slots.at(static_cast<size_t>(weather.fogEffects[0]));
            EXPECT_EQ(slot.position, vec2<float>(25.0f, static_cast<float>(c.fogY)));
        }
        world->houses->houses.clear();
    }
}

// The message only points into the vector, so the bytes must live as long as it is used. A
// temporary passed within a single call lasts until that statement ends.
NetMessage Message(const std::vector<uint8_t>& bytes) { return NetMessage{bytes.data(), bytes.size(), 0}; }

TEST_F(WeatherTest, RecordsAreByteExactOnTheWire) {
    WeatherFieldRecord field;
    field.id = 0x01020304;
    field.width = 160.0f;    // 0x43200000
    field.intensity = 0.5f;  // 0x3f000000
    field.left = 320.0f;     // 0x43a00000
    field.kind = 1;
    field.removed = 1;
    // The message type takes four bytes and the record follows, all little-endian: id 0x01020304
    // goes out as 04 03 02 01. With its two trailing padding bytes the record is 20 bytes, 24 with
    // the type.
    EXPECT_EQ(WriteWeatherEvent(field), (std::vector<uint8_t>{14, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0x20, 0x43,
                                                              0, 0, 0, 0x3f, 0, 0, 0xa0, 0x43, 1, 1, 0, 0}));
    WeatherCellRecord cell{7, -2, 1, {0, 0, 0}};
    // Negative numbers travel as two's complement, so row -2 becomes fe ff ff ff. The writer does
    // not judge the value; range checks belong to the side that applies the record.
    EXPECT_EQ(WriteWeatherState(cell),
              (std::vector<uint8_t>{15, 0, 0, 0, 7, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 1, 0, 0, 0}));
    EXPECT_EQ(WriteWeatherRequest(vec2<int>(300, -1)),
              (std::vector<uint8_t>{20, 0, 0, 0, 0x2c, 0x01, 0, 0, 0xff, 0xff, 0xff, 0xff}));

    WeatherFieldRecord back;
    ASSERT_TRUE(ReadWeatherEvent(Message(WriteWeatherEvent(field)), back));
    // A byte comparison covers the padding as well as the named fields, so the padding must
    // survive the trip too.
    EXPECT_EQ(std::memcmp(&back, &field, sizeof back), 0);
    WeatherCellRecord cellBack;
    ASSERT_TRUE(ReadWeatherState(Message(WriteWeatherState(cell)), cellBack));
    EXPECT_EQ(std::memcmp(&cellBack, &cell, sizeof cellBack), 0);
}

TEST_F(WeatherTest, AHostSendsItsRecordsEachFrameAndAClientShowsThem) {
    Weather& host = Use({".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....",
                         "#####", "#####"},
                        10, {2, 2});
    StartNetworkGame(true);
    Config::Instance()->rainwidth = IntRange{5, 5};  // the new Game read its own parameters
    Downfalls(host, 2, 1);
    EXPECT_TRUE(host.fieldRecords.empty()) << "sent and emptied";
    EXPECT_TRUE(host.cellRecords.empty());
    std::vector<std::vector<uint8_t>> events, states;
    // The first byte is enough to tell the types apart, since they are little-endian and below
    // 256.
    for (const OutgoingMessage& message : Sent()) {
        if (message.data[0] == MSG_WEATHER_EVENT) events.push_back(message.data);
        if (message.data[0] == MSG_WEATHER_STATE) states.push_back(message.data);
    }
    ASSERT_FALSE(events.empty());
    // One downfall event makes one cell record. The number of field events is left open, as the
    // test relies only on there being some.
    ASSERT_EQ(states.size(), 1u);
    // Copied now because the next Use() replaces the Water instance.
    const vec2<int> queued = Water::Instance()->pending.at(0);
    // The client level below takes over as the Weather instance. This Ref keeps the host's object
    // alive for the comparisons of its field.
    const Ref<Weather> keep(&host);

    // The same messages on a fresh client level.
    Use({".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####", "#####"},
        10, {2, 2});
    Weather& client = *Weather::Instance();
    for (const auto& bytes : events) EXPECT_TRUE(ReceiveWeatherEvent(Message(bytes), true));
    EXPECT_TRUE(ReceiveWeatherState(Message(states[0]), true));
    ASSERT_EQ(client.fields.size(), 1u);
    EXPECT_EQ(client.fields[0]->id, host.fields[0]->id);
    EXPECT_FLOAT_EQ(client.fields[0]->left, host.fields[0]->left);
    EXPECT_FLOAT_EQ(client.fields[0]->right, host.fields[0]->right);
    EXPECT_EQ(Water::Instance()->pending, (std::vector<vec2<int>>{queued}));

    // A snow record sets the block.
    EXPECT_TRUE(client.ApplyCellRecord(WeatherCellRecord{1, 9, 1, {0, 0, 0}}));
    EXPECT_EQ(SnowRows(1), (std::vector<int>{9}));
}

TEST_F(WeatherTest, AClientRefusesRecordsItCannotHold) {
    Weather& weather = Use({".....", ".....", "#####"}, 2, {0, 4});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        WeatherFieldRecord record;
        bool taken;
    } fields[] = {
        {"rain", {1, 50.0f, 0.1f, 10.0f, 0, 0, {0, 0}}, true},
        {"nan left", {2, 50.0f, 0.1f, nan, 0, 0, {0, 0}}, false},
        {"infinite width", {3, inf, 0.1f, 10.0f, 0, 0, {0, 0}}, false},
        {"nan intensity", {4, 50.0f, nan, 10.0f, 0, 0, {0, 0}}, false},
        {"unknown kind", {5, 50.0f, 0.1f, 10.0f, 2, 0, {0, 0}}, false},
    };
    for (const auto& c : fields) {
        SCOPED_TRACE(c.name);
        weather.fields.clear();
        EXPECT_EQ(weather.ApplyFieldRecord(c.record), c.taken);
        EXPECT_EQ(weather.fields.size(), c.taken ? 1u : 0u);
    }
    // Intensity is clamped; at most eight fields.
    weather.fields.clear();
    // Intensity 5.0 is out of range but is cut to 1.0 instead of refused, unlike a value that is
    // not finite. The ninth id fails purely because eight fields are already held.
    for (int id = 1; id <= 9; ++id)
        EXPECT_EQ(weather.ApplyFieldRecord({id, 10.0f, 5.0f, 0.0f, 1, 0, {0, 0}}), id <= 8) << id;
    EXPECT_EQ(weather.fields.size(), 8u);
    EXPECT_FLOAT_EQ(weather.fields[0]->intensity, 1.0f);
    // A removal starts its fade.
    EXPECT_TRUE(weather.ApplyFieldRecord({1, 10.0f, 5.0f, 0.0f, 1, 1, {0, 0}}));
    EXPECT_TRUE(weather.fields[0]->stopping);

    const struct {
        WeatherCellRecord record;
        bool taken;
    } cells[] = {
        {{4, 1, 1, {0, 0, 0}}, true},     // snow in the grid
        {{5, 1, 1, {0, 0, 0}}, false},    // column outside
        {{0, -1, 1, {0, 0, 0}}, false},   // row outside
        {{0, 3, 1, {0, 0, 0}}, false},
        {{0, 14, 0, {0, 0, 0}}, true},    // water: the top sub-row of 3 rows
        {{0, 15, 0, {0, 0, 0}}, false},
        {{0, -1, 0, {0, 0, 0}}, false},
        {{-1, 0, 0, {0, 0, 0}}, false},
        {{0, 0, 2, {0, 0, 0}}, false},    // neither snow nor water
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.record.column << "," << c.record.row << " " << int(c.record.snow));
        EXPECT_EQ(weather.ApplyCellRecord(c.record), c.taken);
    }
    // Only the accepted water record reached the queue, so a refusal leaves nothing behind.
    EXPECT_EQ(Water::Instance()->pending, (std::vector<vec2<int>>{{0, 14}}));
}

// The flag passed to the receivers says whether the sender is the host. The exact size is required
// both ways: a 24-byte event is refused at 23 and at 25 bytes. The final checks make sure that no
// refused message changed a field or queued water.
TEST_F(WeatherTest, WeatherMessagesComeOnlyFromTheHostAtTheirExactSize) {
    Weather& weather = Use(flat, 4, {0, 9});
    const std::vector<uint8_t> event = WriteWeatherEvent({1, 50.0f, 0.1f, 10.0f, 0, 0, {0, 0}});
    const std::vector<uint8_t> state = WriteWeatherState({1, 1, 0, {0, 0, 0}});
    EXPECT_FALSE(ReceiveWeatherEvent(Message(event), false)) << "from a client";
    EXPECT_FALSE(ReceiveWeatherState(Message(state), false));
    for (size_t size : {event.size() - 1, event.size() + 1}) {
        std::vector<uint8_t> bytes = event;
        bytes.resize(size);
        EXPECT_FALSE(ReceiveWeatherEvent(Message(bytes), true)) << size;
    }
    std::vector<uint8_t> shortState = state;
    shortState.pop_back();
    EXPECT_FALSE(ReceiveWeatherState(Message(shortState), true));
    EXPECT_FALSE(ReceiveWeatherState(Message(event), true)) << "another kind";
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_TRUE(Water::Instance()->pending.empty());
}

TEST_F(WeatherTest, AClientsRainSpellIsStruckByItsHost) {
    Weather& weather = Use(flat, 4, {0, 9});  // 100 × 60 world pixels
    StartNetworkGame(false);
    ASSERT_TRUE(weather.Thunder(vec2<float>(40.0f, 20.0f)));
    // The request is not sent by Thunder() itself but by the next Update(), which then resets it
    // to a default vector so that it goes out once.
    weather.Update(0.01f);
    EXPECT_EQ(weather.thunderRequest, vec2<int>());
    ASSERT_EQ(Sent().size(), 1u);
    const std::vector<uint8_t> request = Sent()[0].data;
    EXPECT_EQ(request, WriteWeatherRequest(vec2<int>(40, 20)));

    StartNetworkGame(true);
    // A new Weather starts the host half without anything left from the client half.
    Weather& host = *new Weather();
    const struct {
        std::vector<uint8_t> bytes;
        bool toHost;
        bool struck;
    } cases[] = {
        {request, false, false},                          // a client strikes nothing
        {WriteWeatherRequest({100, 20}), true, false},    // outside the world
        {WriteWeatherRequest({-1, 20}), true, false},
        {WriteWeatherRequest({40, 60}), true, false},
        {std::vector<uint8_t>(request.begin(), request.end() - 1), true, false},
        {request, true, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the flag afterwards reflects this message alone.
        host.forced = false;
        EXPECT_EQ(ReceiveWeatherRequest(Message(c.bytes), c.toHost), c.struck);
        EXPECT_EQ(host.forced, c.struck);
    }
    EXPECT_FLOAT_EQ(host.bandCentre, 40.0f);
}

}  // namespace
