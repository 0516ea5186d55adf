// The weather cycle on small fixture levels with a seeded generator and
// stepped time: the strength choice, starts, tornado rolls, the rain spell,
// caves, downfall into snow piles and water, and what a client leaves to its
// host.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "WorldFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "session/Sounds.h"
#include "world/LevelPrism.h"
#include "world/Precipitation.h"
#include "world/Water.h"
#include "world/Weather.h"

namespace {

// Drives Weather by hand: a test lays out a map with Use, sets the timer, strength or level
// chances, calls Update or StartWeather, then reads the weather's state, the grid, the queued
// water and the sounds. Config, LevelConfig, Sounds and the random generator are global, so the
// constructor gives each test the same settings and seed, and the destructor clears the
// singletons. Use has to come first, since it builds the level and the Weather it returns. Tests
// that turn on a roll peek at the next number and hold the outcome against it.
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
        // Both ends of each range are equal, so a draw from it can give one value only. Strength 2
        // takes rainwidth: 5 cells, which is 50 px at the block size of 10.
        config->rainwidth = IntRange{5, 5};
        config->mrainwidth = IntRange{4, 4};
        config->stormwidth = IntRange{6, 6};
        config->rainspeed = config->mrainspeed = config->stormspeed = 2.0f;
        config->raindownfall = config->mraindownfall = config->stormdownfall = IntRange{1, 1};
        config->tcoldline = 3;
        LevelConfig* level = LevelConfig::Instance();
        // The wait (30 to 40) and the duration (20 to 30) meet only at 30, so the timer's value
        // after a start or an end shows which of the two was drawn.
        level->rainInterval = IntRange{30, 40};
        level->rainDuration = IntRange{20, 30};
        level->planetId = 2;
        level->temperatureClass = 1;
        level->temperatureLine = 3;
        SeedRandom(11);
    }
    ~WeatherTest() override {
        Weather::ClearInstance();
        Sounds::ClearInstance();
        LevelConfig::ClearInstance();
        Config::ClearInstance();
        // The switch is a plain global that outlives the singletons; left on, it would turn the
        // next test's weather into storms.
        StormRainSwitch = false;
    }

    // A level of the map with its horizon row; row 0 of the prism spans the
    // given columns.
    Weather& Use(const std::vector<std::string>& rows, int horizon, vec2<int> columns) {
        Map(rows);
        world->horizonRow = horizon;
        // The pixel numbers in the tests rest on this size: column 2 runs from 20 to 30 px and its
        // middle is 25.
        world->blockSize = 10;
        new Water();
        LevelPrism* prism = new LevelPrism();
        prism->firstColumn = {columns.x};
        prism->lastColumn = {columns.y};
        Sounds::Instance()->startupSilence = 0.0f;
        return *new Weather();
    }
    // The next RandomRange(0, 99) without drawing it.
    static int PeekPercent() {
        // Puts the whole generator state back, so the code under test draws the same number again.
        // This foretells a roll only if that roll is the very next draw and is also over 0 to 99.
        const MT19937 saved = GlobalRandom;
        const int r = RandomRange(0, 99);
        GlobalRandom = saved;
        return r;
    }
    static int Playing(const char* name) {
        int count = 0;
        for (const Ref<SoundInstance>& instance : Sounds::Instance()->instances)
            if (instance && instance->sound && instance->sound->name == HashStringBase<32>(name) &&
                instance->state != SoundInstance::STOPPED)
                ++count;
        return count;
    }
    std::vector<int> SnowRows(int x) const {
        std::vector<int> rows;
        const int snow = world->FindBlockTypeIndex(HashStringBase<32>("snow"));
        // Scans from the top down, so the rows come out ascending and a pile reads from its top
        // block to its lowest.
        for (int y = 0; y < world->height; ++y)
            if (world->GetBlockIndexAt(x, y) == snow) rows.push_back(y);
        return rows;
    }
    // Runs n downfall events of a rain over column x.
    void Downfalls(Weather& weather, int x, int n) {
        // Starts one band directly, past the wait and the strength choice, centred on the middle
        // of column x.
        weather.strength = 2;
        weather.StartWeather(x * world->blockSize + 5);
        // A failed ASSERT leaves only this helper; the caller runs on without any downfalls made.
        ASSERT_EQ(weather.fields.size(), 1u);
        // The band must stay over the column however many events follow.
        weather.bandSpeed = 0.0f;
        for (int i = 0; i < n; ++i) {
            // The long timer keeps the rain from ending between events, and the zeroed downfall
            // timer makes an event due in each of these short updates.
            weather.timer = 100.0f;
            weather.downfallTimer = 0.0f;
            weather.Update(0.01f);
        }
    }

    const std::vector<std::string> flat = {"..........", "..........", "..........", "..........",
                                           "##########", "##########"};
};

// The chances are summed from the smallest up and the first sum to reach r + 1 wins. With 50/30/20
// the sums are 20, 50 and 100, so r + 1 = 35 passes the storm's 20 and falls to rain, strength 2.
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
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            SeedRandom(seed);
            const int r = PeekPercent() + 1;
            const int expected = r <= 20 ? c.low : r <= 50 ? c.mid : c.high;
            ASSERT_EQ(Weather::ChooseStrength(), expected) << "r + 1 = " << r;
            seen.insert(r <= 20 ? 0 : r <= 50 ? 1 : 2);
        }
        // Without this a span that no seed reached would pass unchecked.
        EXPECT_EQ(seen.size(), 3u) << "every span drawn";
    }
    // The cave case's chances are still set here, and the switch overrides them.
    StormRainSwitch = true;
    EXPECT_EQ(Weather::ChooseStrength(), 3);
}

TEST_F(WeatherTest, ARainStartsOverItsBandWithItsSound) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->rainPercent = 100;
    weather.timer = 0.0f;
    weather.Update(0.1f);
    ASSERT_EQ(weather.fields.size(), 1u);
    const Precipitation& field = *weather.fields[0];
    EXPECT_EQ(weather.strength, 2);
    EXPECT_EQ(field.GetKind(), 0);
    EXPECT_FLOAT_EQ(field.intensity, 0.1f);
    EXPECT_FLOAT_EQ(field.windLimit, 300.0f);
    // Five cells of 10 px; the covered columns below reach half of that, 2.5 cells, to each side
    // of the centre.
    EXPECT_FLOAT_EQ(field.right - field.left, 50.0f);
    EXPECT_FLOAT_EQ(weather.bandSpeed, 5.0f);  // block size / drift time
    EXPECT_GE(weather.timer, 20.0f);
    EXPECT_LE(weather.timer, 30.0f);
    EXPECT_EQ(Playing("medium_rain"), 1);
    EXPECT_TRUE(field.sound);
    EXPECT_TRUE(weather.rained);
    const float centre = weather.bandCentre / 10.0f;
    EXPECT_EQ(weather.coveredFirst, static_cast<int>(centre - 2.5f));
    EXPECT_EQ(weather.coveredLast, static_cast<int>(centre + 2.5f));

    // It drifts, then fades and goes; the next wait begins.
    const float left = field.left;
    weather.Update(1.0f);
    // One second at 5 px a second; the sign is dropped because the band may drift either way.
    EXPECT_FLOAT_EQ(std::abs(weather.fields[0]->left - left), 5.0f);
    weather.timer = 0.0f;
    // Allows up to 6 seconds for the fade. The loop ends on the update that empties the fields, so
    // the new wait has not yet been counted down when it is compared with 30.
    for (int i = 0; i < 60 && !weather.fields.empty(); ++i) weather.Update(0.1f);
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_EQ(weather.strength, 0);
    EXPECT_GE(weather.timer, 30.0f);
}

TEST_F(WeatherTest, ColdLevelsSnowWithoutARainSound) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->temperatureClass = 0;
    // Set by hand because StartWeather is called directly, without the choice Update would make.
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
        weather.fields.clear();
        weather.strength = 2;
        // The tornado roll is the first draw StartWeather makes, so the peek must stand right
        // before it; values 0 to 29 of 100 give the three in ten.
        const bool tornado = PeekPercent() < 30;
        weather.StartWeather(50);
        ASSERT_EQ(weather.fields.empty(), tornado);
        if (tornado) {
            EXPECT_EQ(weather.strength, 0);
            EXPECT_GE(weather.timer, 30.0f);
            ++tornadoes;
        }
    }
    // The seeds should give about 60 in 200; the bounds leave 20 to either side.
    EXPECT_GT(tornadoes, 40);
    EXPECT_LT(tornadoes, 80);
}

TEST_F(WeatherTest, TheRainSpellThundersAndForcesARainTwoSecondsLater) {
    Weather& weather = Use(flat, 4, {0, 9});
    LevelConfig::Instance()->planetId = 1;  // a forced rain is never a tornado
    // The storm chance would give strength 3, so the 2 expected below shows that a forced rain
    // skips the choice.
    LevelConfig::Instance()->stormPercent = 100;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SeedRandom(seed);
        Weather& w = *new Weather();
        EXPECT_TRUE(w.Thunder(vec2<float>(73.0f, 12.0f)));
        EXPECT_EQ(Playing("spell_thunder"), 1);
        // 1.9 s falls short of the two seconds and the further 0.2 s passes them, which pins the
        // delay from both sides.
        w.Update(1.9f);
        EXPECT_TRUE(w.fields.empty());
        w.Update(0.2f);
        ASSERT_EQ(w.fields.size(), 1u);
        EXPECT_EQ(w.strength, 2);
        EXPECT_FLOAT_EQ((w.fields[0]->left + w.fields[0]->right) * 0.5f, 73.0f);
        // While it rains the spell does nothing.
        EXPECT_FALSE(w.Thunder(vec2<float>(10.0f, 10.0f)));
        EXPECT_EQ(Playing("spell_thunder"), 1);
        // Otherwise the next seed would count this thunder along with its own.
        Sounds::Instance()->StopAll();
    }
    (void)weather;
}

TEST_F(WeatherTest, ACaveStartsTwoToFiveNarrowStillBandsThatAlwaysPutWater) {
    Use(flat, 4, {0, 9});
    LevelConfig* level = LevelConfig::Instance();
    level->underground = true;
    level->temperatureLine = 200;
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
        EXPECT_EQ(weather.bandSpeed, 0.0f);
        for (const Ref<Precipitation>& field : weather.fields) {
            const float cells = (field->right - field->left) / 10.0f;
            EXPECT_GE(cells, 3.0f);
            EXPECT_LE(cells, 5.0f);
            EXPECT_FLOAT_EQ(field->intensity, 0.7f);
            EXPECT_EQ(field->windLimit, 0.0f);
        }
        EXPECT_EQ(Playing("cave_water"), static_cast<int>(weather.fields.size()));
    }
    // Counts are held between 2 and 5 above, so four different ones mean that each of them came
    // up.
    EXPECT_EQ(counts.size(), 4u);

    // High ground in a cave still gets water, never snow.
    Weather& weather = *new Weather();
    // Needs a fresh Weather, since the helper insists on exactly one field and the loop's weathers
    // hold several.
    Downfalls(weather, 3, 4);
    EXPECT_TRUE(SnowRows(3).empty());
    EXPECT_FALSE(Water::Instance()->pending.empty());
}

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
    // The band covers columns 0 to 4, but the prism is narrowed to column 2, the one checked.
    // Eight events are more than the tallest pile of 3 needs, so the height is shown to stop by
    // rule and not for want of snow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weather& weather = Use(c.rows, 10, {2, 2});
        Downfalls(weather, 2, 8);
        EXPECT_EQ(SnowRows(2), c.snow);
        EXPECT_TRUE(Water::Instance()->pending.empty()) << "above the line it only snows";
    }
}

TEST_F(WeatherTest, SnowNeverSettlesOnAnObject) {
    Weather& weather =
        Use({".....", ".....", ".....", ".#.#.", ".#.#.", ".#.#.", ".#.#.", "#####", "#####", "#####", "#####", "#####"},
            10, {2, 2});
    // The same well as in the pile test, where snow settles from row 6 upwards; the object stands
    // in that lowest cell while the grid itself stays empty there.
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
    ASSERT_EQ(Water::Instance()->pending.size(), 1u);
    // Sub-rows count from the bottom of the grid, five to a cell: rows 11 and 10 take 0 to 9, so
    // row 9 begins at 10.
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
    // 100 seconds, well past the longest duration of 30, so an ordinary rain would have ended.
    for (int i = 0; i < 1000; ++i) weather.Update(0.1f);
    ASSERT_EQ(weather.fields.size(), 1u);
    EXPECT_FALSE(weather.fields[0]->stopping);
}

TEST_F(WeatherTest, AClientStartsNothingAndPlacesNothing) {
    Weather& weather = Use(flat, 4, {0, 9});
    StartNetworkGame(false);
    // An expired timer starts a rain at once in a game without a network, as the band test shows;
    // here 5 seconds of updates must start nothing.
    weather.timer = 0.0f;
    for (int i = 0; i < 50; ++i) weather.Update(0.1f);
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_TRUE(Water::Instance()->pending.empty());
    // Its spell is a request for the host.
    EXPECT_TRUE(weather.Thunder(vec2<float>(40.4f, 30.6f)));
    // The position is rounded to the nearest whole number, not cut: 30.6 becomes 31.
    EXPECT_EQ(weather.thunderRequest, vec2<int>(40, 31));
    EXPECT_TRUE(weather.fields.empty());
    EXPECT_FALSE(weather.forced);
}

TEST_F(WeatherTest, PrecipitationRangeOnlyWhileTheFirstFieldShows) {
    Weather& weather = Use(flat, 4, {0, 9});
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(0, 0));
    // Built by hand and never updated, so the edges, the active flag and the particle count stay
    // as set here.
    Ref<Precipitation> field(new Rain(1200.0f, 0.1f));
    field->left = 25.0f;   // 2.5 cells: halves round up
    field->right = 74.0f;  // 7.4
    weather.fields.push_back(field);
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(3, 7));
    field->active = false;
    field->liveCount = 3;
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(3, 7)) << "its last particles still fall";
    field->liveCount = 0;
    EXPECT_EQ(weather.GetPrecipitationRange(), vec2<int>(0, 0));
}

}  // namespace
