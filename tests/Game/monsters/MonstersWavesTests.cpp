// The monster waves on a small level: the wave data and the sums of a
// launch (size, portal places, composition, weighted draw), the timing of
// the countdown, the frame of a running wave, the size adjustment, the save
// block with its older layouts and refusals, and the developer key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "CreatureSectionKit.h"
#include "LogLines.h"
#include "PlacedWorker.h"
#include "SaveTestKit.h"
#include "creatures/Creature.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "data/LevelConfig.h"
#include "data/PropertyKeywords.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharLevels.h"
#include "framework/core/Random.h"
#include "framework/ui/engInput.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "net/OnlineAchievements.h"
#include "objects/ItemEntity.h"
#include "session/Effecter.h"
#include "session/EventsManager.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/World.h"
#include "world/houses/Houses.h"
#include "world/water/Water.h"

namespace {

constexpr float kWaveFrame = 1.0f / 60.0f;
constexpr int kWaveKeyK = 'K';

// 40 columns, ground (stone before a back wall) from row 8; home at (20, 7).
const std::vector<std::string> kWaveMap = {
    "........................................",  //
    "........................................",  //
    "........................................",  //
    "........................................",  //
    "........................................",  //
    "........................................",  //
    "........................................",  //
    "........................................",  //
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",  //
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",  //
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",  //
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
};

// Builds a small playing level whose tuning is fixed, so the tests can expect exact seconds, cells
// and sizes. A test gets its waves from Fresh, sets their fields by hand and then calls a single
// step such as Compose, Launch, Update or Load. The world, registry, waves and configuration are
// shared objects, so a test that changes one of them in a loop sets it again for the next case.
class WaveTest : public agenttest::AgentTest {
protected:
    // The order matters: the data files are written before the items are loaded and the game is
    // started, and the tuning is set after the start, since the start brings its own.
    WaveTest() {
        world->blockSize = 40;
        Map(kWaveMap);
        world->trackedCell = vec2<int>(20, 7);
        new Water();
        LevelConfig* level = LevelConfig::Instance();
        // Difficulty 2 caps a wave at 150, so the 10 monsters of the first wave pass uncut. The
        // portal offset runs from 5 to 5, which leaves no room for chance: from home in column 20
        // a portal goes to column 25 or 15.
        level->header->difficulty = 2;
        level->monstersWaveTime = 2;
        level->monstersWaveCount = 10;
        level->monstersWavePortalOffset = FloatRange{5.0f, 5.0f};
        // The planet names matter to disable_planets in the wave file: 'desert, winter' is read as
        // the ids 1 and 2 given here.
        PutFile("data/templates.xml",
                "<templates><planets><planet id='0' name='usual_medium'/><planet id='1' name='desert'/>"
                "<planet id='2' name='winter'/></planets></templates>");
        // The speeds are picked for the averages tested below: zombie 30 walking and 20 climbing,
        // beholder 50 and 10, slug 10 with no climbing speed, which counts as 0.
        PutFile("data/creatures.xml",
                "<creatures>"
                "<creature name='zombie'><params><ai value='zombie'/><healt value='20'/><walk_speed value='30'/>"
                "<climbs_speed value='20'/></params></creature>"
                "<creature name='beholder'><params><ai value='beholder'/><healt value='20'/><walk_speed value='50'/>"
                "<climbs_speed value='10'/></params></creature>"
                "<creature name='slug'><params><ai value='slug'/><healt value='20'/><walk_speed "
                "value='10'/></params></creature>"
                "<creature name='loner'><params><independent value='true'/></params></creature>"
                "</creatures>");
        XmlLoader::ClearInstance();
        PutFile("data/items.xml",
                "<items><item name='hell_portal' file='gfx/hell_portal' size='40,80' properties='hell_portal'/>"
                "<item name='totem' file='gfx/totem' size='40,80' properties='totem'/></items>");
        // Opened portals need the hell_portal item for the object they put on the map, and the
        // totem gives the waves further targets besides home.
        world->LoadItems("data/items.xml");
        PutEffect("fog");
        PutEffect("portal_telep");
        OnlineAchievements::ClearState();
        // The Game reads its own tuning and seeds the generator by the clock.
        game = StartPlaying();
        // A fixed seed after the start makes the random draws of a test repeat from run to run.
        SeedRandom(5489u);
        // The parts add up to the day length: 300 s of day, 100 s of night and 20 s each for dusk
        // and dawn make 440 s. Both dusk and dawn are split into two phases of 10 s. The expected
        // countdowns rest on these sums, so a change of one value must be carried into dayLength
        // and the tables.
        Config* config = Config::Instance();
        config->daytime = 300.0f;
        config->nighttime = 100.0f;
        config->risefalltime = 20.0f;
        config->dayLength = 440.0f;
        config->eventvalidtimebattle = 30.0f;
        config->doagaintime = 1.0f;
        new CharLevels();
        new EventsManager();
        EventsManager::Instance()->enabled = true;
    }
    // Takes down what the tests left in shared objects, so the next test starts without it.
    // SaveVersion is put back because the test of older blocks lowers it.
    ~WaveTest() override {
        if (AIManager* board = AIManager::PeekInstance()) board->workers.clear();
        MonstersWaves::ClearInstance();
        MonstersManager::ClearInstance();
        EventsManager::ClearInstance();
        OnlineAchievements::ClearState();
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // The waves as the level starts them, reading "data/wave.xml".
    MonstersWaves* Fresh(const std::string& ratios = "") {
        // A new registry starts new waves: it comes first.
        MonstersManager::Instance();
        // The file must be in place before the waves are constructed: the constructor reads it,
        // which is why callers find their ratios without calling LoadWaves.
        PutFile("data/wave.xml", "<wave><ratios>" + ratios + "</ratios></wave>");
        MonstersWaves::SetInstance(new MonstersWaves());
        return MonstersWaves::Instance();
    }
    // Puts active dwarves side by side on the ground from column 18 on. A running wave needs at
    // least one of them: with none left, its monsters turn to retreat at the next Update.
    void Dwarves(int count) {
        for (int i = 0; i < count; ++i) {
            Ref<Worker> dwarf(new testsupport::PlacedWorker(100u + static_cast<uint32_t>(i), vec2<int>(18 + i, 7)));
            dwarf->active = 1;
            AIManager::Instance()->workers.push_back(dwarf);
        }
    }
    // Sets the phase and the seconds already spent in it. Phases 0 to 5 are day, early dusk, late
    // dusk, night, dawn and late dawn.
    void Phase(int phase, float elapsed = 0.0f) {
        world->dayPhase = phase;
        world->phaseTimer = elapsed;
    }
    // Makes a creature and lists it with the registry, but not with the waves; a test adds it to
    // the wave itself. Its position in the registry's list is the number by which a save names it.
    static Ref<Creature> Beast(const char* kind, int kindMask, const vec2<int>& cell) {
        Ref<Creature> creature(new Creature(HashStringBase<32>(kind), cell, kindMask));
        creature->health = creature->maxHealth = 10.0f;
        MonstersManager::Instance()->creatures.push_back(creature);
        return creature;
    }
    // Looks for the portal objects on the map, not for the entries in the waves' own list, so a
    // test can tell whether the objects come and go along with those entries.
    static std::vector<ItemEntity*> Portals() {
        std::vector<ItemEntity*> found;
        CurrentWorld->CollectEntitiesWithProperty(found, PROPERTY_HELL_PORTAL);
        return found;
    }

    Game* game = nullptr;
};

// ---- Wave data ----

TEST_F(WaveTest, TheWaveFileGivesOneRatioPerEntryWithItsDefaults) {
    // The first entry sets each attribute, with the flag in capitals; the second gives just a name
    // and shows the defaults: value 0, not necessary, count 1 and level 1.
    MonstersWaves* waves = Fresh(
        "<ratio monster='zombie' value='7' necessarily='TRUE' count='3' level='4' disable_planets='desert, winter'/>"
        "<ratio monster='a_very_long_monster_name_beyond_thirty_one_letters'/>"
        "<other monster='slug' value='2'/>");
    ASSERT_EQ(waves->ratios.size(), 3u);
    const WaveRatio& first = waves->ratios[0];
    EXPECT_EQ(first.monster, HashStringBase<32>("zombie"));
    EXPECT_EQ(first.value, 7);
    EXPECT_TRUE(first.necessarily);
    EXPECT_EQ(first.count, 3);
    EXPECT_EQ(first.level, 4);
    EXPECT_EQ(first.disabledPlanets, (std::vector<int32_t>{1, 2}));
    const WaveRatio& second = waves->ratios[1];
    // The name is cut to 31 characters, which with the closing zero fill the 32 of the string
    // type.
    EXPECT_EQ(std::string(second.monster.text), std::string("a_very_long_monster_name_beyond"));
    EXPECT_EQ(second.value, 0);
    EXPECT_FALSE(second.necessarily);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(second.level, 1);
    EXPECT_TRUE(second.disabledPlanets.empty());
    // Every sibling after the first ratio is an entry, whatever its name.
    EXPECT_EQ(waves->ratios[2].monster, HashStringBase<32>("slug"));

    // An unreadable file leaves no entries.
    PutFile("data/wave.xml", "<wave><ratios><ratio monster='zombie'/>");
    // The text lacks its closing tags, so it cannot be parsed. The three entries read before must
    // be gone as well: a reload does not fall back on the old list.
    waves->LoadWaves();
    EXPECT_TRUE(waves->ratios.empty());
}

// The size is worked out in steps: the base moves by the percentage, by one at least, and is
// stored; the result is then halved underground, capped by difficulty and raised to 5. Base 190
// with 20 % gives 190 + 38 = 228, which is stored, while the wave gets Hard's cap of 200. Base 5
// with -10 % truncates to a change of 0, so it moves to 4, yet the wave still has 5.
TEST_F(WaveTest, TheWaveSizeFollowsBaseAdjustmentAndTheDifficultyCap) {
    const struct {
        const char* name;
        int difficulty;
        bool underground;
        int deviceClass;
        // The base and percentage go in; size is what the call returns and newBase what it leaves
        // in waveBase. The two differ whenever a cap, the minimum or the halving takes hold:
        // underground, base 400 stays 400 while the wave gets 75, half of Normal's 150.
        int base;
        int adjust;
        int size;
        int newBase;
    } cases[] = {
        {"first wave takes the level's count", 2, false, 0, 0, 0, 10, 10},
        {"Hard: 190 + 20 % is capped", 3, false, 0, 190, 20, 200, 228},
        {"-10 % of 5 truncates to 0, moves by one, raised to 5", 2, false, 0, 5, -10, 5, 4},
        {"+35 % of 2 moves by one", 2, false, 0, 2, 35, 5, 3},
        {"-10 % of 30", 2, false, 0, 30, -10, 27, 27},
        {"VeryEasy makes nothing", 0, false, 0, 50, 0, 0, 50},
        {"Easy cap", 1, false, 0, 120, 0, 100, 120},
        {"VeryHard cap", 4, false, 0, 400, 0, 250, 400},
        {"Nightmare cap", 5, false, 0, 400, 0, 300, 400},
        {"beyond Nightmare", 9, false, 0, 400, 0, 300, 400},
        {"underground halves size and cap", 2, true, 0, 100, 0, 50, 100},
        {"underground, capped at half", 2, true, 0, 400, 0, 75, 400},
        {"mobile cap 200", 5, false, 2, 400, 0, 200, 400},
        {"a grown base does not wrap", 5, false, 0, std::numeric_limits<int32_t>::max(), 35, 300,
         std::numeric_limits<int32_t>::max()},
    };
    MonstersWaves* waves = Fresh();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelConfig::Instance()->header->difficulty = c.difficulty;
        LevelConfig::Instance()->underground = c.underground;
        // The settings are dropped for each case, so the device class of the mobile case is not
        // carried into the next one. There the cap is 200 instead of Nightmare's 300.
        GameSettings::ClearInstance();
        if (c.deviceClass) {
            PutFile("config.xml", "<config/>");
            GameSettings::Instance()->deviceClass = c.deviceClass;
        }
        waves->waveBase = c.base;
        waves->sizeAdjust = c.adjust;
        // The call changes waveBase besides returning the size, so it is made once per case and
        // the field is read afterwards.
        EXPECT_EQ(waves->ComputeWaveSize(), c.size);
        EXPECT_EQ(waves->waveBase, c.newBase);
    }
    GameSettings::ClearInstance();
}

// Each case changes the map or the waves and names the cells where a portal may stand. Repeated
// draws must stay within those cells and must reach all of them, which also shows that neither
// side is left out when both are open.
TEST_F(WaveTest, APortalStandsOnGroundBesideTheStartAwayFromWhatIsInTheWay) {
    const struct {
        const char* name;
        void (*setup)(World&, int16_t stone, int16_t back, MonstersWaves&);
        std::vector<vec2<int>> allowed;
    } cases[] = {
        {"either side", [](World&, int16_t, int16_t, MonstersWaves&) {}, {{25, 7}, {15, 7}}},
        {"a portal on the right sends the next one left",
         [](World&, int16_t, int16_t, MonstersWaves& w) {
             // A portal in column 26 stands to the right of home in column 20, so the next one has
             // to take the left side.
             WavePortal p;
             p.cell = vec2<int>(26, 7);
             w.portals.push_back(p);
         },
         {{15, 7}}},
        {"a portal on the left sends the next one right",
         [](World&, int16_t, int16_t, MonstersWaves& w) {
             WavePortal p;
             p.cell = vec2<int>(14, 7);
             w.portals.push_back(p);
         },
         {{25, 7}}},
        {"deep water on the ground moves one column on",
         [](World& t, int16_t, int16_t, MonstersWaves&) {
             // The search moves away from home, not towards it: from column 25 to 26 on the right
             // and from 15 to 14 on the left.
             t.CellAt(25, 7)->water = 0x1f;
             t.CellAt(15, 7)->water = 0x1f;
         },
         {{26, 7}, {14, 7}}},
        // Right, the blocked column 25 gives way to 26, whose block is the
        // ground; left, column 15 gives way to 14.
        {"blocks beside the place",
         [](World& t, int16_t stone, int16_t back, MonstersWaves&) {
             // The stones fill rows 6 and 7, so in column 26 the top of the ground is row 6 and a
             // portal there stands in row 5. On the left, column 14 has no stone beside it and
             // keeps row 7.
             for (const vec2<int> cell : {vec2<int>(26, 6), vec2<int>(26, 7), vec2<int>(16, 6), vec2<int>(16, 7)}) {
                 t.CellAt(cell.x, cell.y)->fg = stone;
                 t.CellAt(cell.x, cell.y)->bg = back;
             }
         },
         {{26, 5}, {14, 7}}},
        {"no ground on the left",
         [](World& t, int16_t, int16_t, MonstersWaves&) {
             for (int x = 0; x < 20; ++x)
                 for (int y = 8; y < 12; ++y) t.CellAt(x, y)->fg = t.CellAt(x, y)->bg = -1;
         },
         {{25, 7}}},
        {"the home's house keeps portals ten columns past its edge",
         [](World& t, int16_t, int16_t, MonstersWaves&) {
             // The house reaches 8 columns from its centre in column 20, to columns 12 and 28. Ten
             // more give columns 2 and 38, which replace the usual offset of 5.
             t.houses = new Houses(&t);
             Ref<House> house(new House());
             house->valid = 1;
             house->centre = vec2<int>(20, 6);
             house->radius = 8;
             t.houses->houses.push_back(house);
         },
         {{38, 7}, {2, 7}}},
        {"a house not holding the start is no bar",
         [](World& t, int16_t, int16_t, MonstersWaves&) {
             t.houses = new Houses(&t);
             Ref<House> house(new House());
             house->valid = 1;
             // This house covers columns up to 13, so home in column 20 lies outside it and the
             // usual offset of 5 holds.
             house->centre = vec2<int>(5, 6);
             house->radius = 8;
             t.houses->houses.push_back(house);
         },
         {{25, 7}, {15, 7}}},
        {"underground: above the top row",
         [](World&, int16_t, int16_t, MonstersWaves&) { LevelConfig::Instance()->underground = true; },
         {{25, -3}, {15, -3}}},
        {"nowhere to stand",
         [](World& t, int16_t, int16_t, MonstersWaves&) {
             // With the ground gone from all 40 columns the search finds no place on either side
             // and returns the cell (0, 0).
             for (int x = 0; x < 40; ++x)
                 for (int y = 8; y < 12; ++y) t.CellAt(x, y)->fg = t.CellAt(x, y)->bg = -1;
         },
         {{0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map, the houses and the underground flag are put back first, since the case before
        // may have changed them. The new waves come before the setup, which may add a portal to
        // them.
        Map(kWaveMap);
        world->houses = nullptr;
        LevelConfig::Instance()->underground = false;
        MonstersWaves* waves = Fresh();
        c.setup(*world, static_cast<int16_t>(TypeIndex("stone")), static_cast<int16_t>(TypeIndex("back")), *waves);
        std::map<std::pair<int, int>, int> seen;
        // Forty draws give both sides ample chance to come up; a case with one allowed cell must
        // return that cell each time.
        for (int draw = 0; draw < 40; ++draw) {
            const vec2<int> cell = waves->FindPortalCell();
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), cell), c.allowed.end()) << cell.x << "," << cell.y;
            ++seen[{cell.x, cell.y}];
        }
        // Both sides come up when nothing prefers one.
        EXPECT_EQ(seen.size(), c.allowed.size());
    }
}

// Ten monsters on two portals: an even share would be 5, the first portal takes one more, 6, and
// the last one gets the remaining 4.
TEST_F(WaveTest, TheQueueFillsEachPortalButTheLastWithOneMoreAtOneToThreeSecondSteps) {
    MonstersWaves* waves = Fresh("<ratio monster='zombie' value='1'/>");
    // Two totems: the targets are home and the two places beside them.
    const Item* totem = world->FindItem(HashStringBase<32>("totem"));
    world->CreateEntity(totem, vec2<int>(10, 7));
    world->CreateEntity(totem, vec2<int>(30, 7));
    // Home comes first and the totems follow. The order counts, because the queue hands out the
    // targets in turn.
    const std::vector<vec2<int>> targets = waves->CollectTargets();
    ASSERT_EQ(targets, (std::vector<vec2<int>>{{20, 7}, {10, 7}, {30, 7}}));
    WavePortal a, b;
    a.cell = vec2<int>(25, 7);
    a.openTimer = 0.0f;
    b.cell = vec2<int>(15, 7);
    // The delays of a portal's monsters are counted from the time it opens. The first monster of
    // this portal therefore comes between 8.5 and 10.5 s, after the portal is there.
    b.openTimer = 7.5f;
    waves->portals = {a, b};
    waves->Compose(10);
    ASSERT_EQ(waves->spawnQueue.size(), 10u);
    int first = 0, second = 0;
    // Holds the latest delay seen at each portal, starting from its opening time, so that the step
    // before the first monster is measured like the others.
    float last[2] = {a.openTimer, b.openTimer};
    for (size_t i = 0; i < waves->spawnQueue.size(); ++i) {
        const WaveSpawn& s = waves->spawnQueue[i];
        // An entry is matched to its portal by the cell where it comes out.
        const int portal = s.spawnCell == a.cell ? 0 : 1;
        (portal == 0 ? first : second)++;
        EXPECT_GE(s.delay - last[portal], 1.0f) << i;
        EXPECT_LE(s.delay - last[portal], 3.0f) << i;
        last[portal] = s.delay;
        // The targets go round by place in the queue, across both portals: with three targets,
        // entries 0, 3, 6 and 9 make for home.
        EXPECT_EQ(s.target, targets[i % targets.size()]) << i;
        EXPECT_EQ(s.kind, "zombie");
        EXPECT_EQ(s.count, 1);
    }
    EXPECT_EQ(first, 6);
    EXPECT_EQ(second, 4);
    // Composing a wave also sets the time that has to pass after the last monster's death before
    // the wave is won.
    EXPECT_EQ(waves->victoryTimer, 5.0f);
}

// A kind takes part if the clan has reached its level and the planet is not among its disabled
// ones. The kinds that pass also set the common speeds of the wave.
TEST_F(WaveTest, OnlyKindsOfTheClanLevelAndPlanetTakePartAndGiveTheirAverageSpeeds) {
    MonstersWaves* waves = Fresh(
        "<ratio monster='zombie' value='5' level='3'/>"
        "<ratio monster='beholder' value='5' disable_planets='desert'/>"
        "<ratio monster='slug' value='1' count='2'/>");
    WavePortal p;
    p.cell = vec2<int>(25, 7);
    waves->portals = {p};
    const struct {
        const char* name;
        int clanLevel;
        int planet;
        std::vector<std::string> kinds;
        // The averages are taken over the kinds, without their weights: slug 10 and zombie 30 give
        // 20 although the zombie weighs five times as much. The missing climbing speed of the slug
        // counts as 0, so zombies climbing at 20 give 10 and beholders at 10 give 5.
        int walk;
        int climb;
    } cases[] = {
        {"level 2 on the desert: only slugs", 2, 1, {"slug"}, 10, 0},
        {"level 3 on the desert: zombies too", 3, 1, {"slug", "zombie"}, 20, 10},
        {"level 2 elsewhere: beholders too", 2, 0, {"beholder", "slug"}, 30, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CharLevels::Instance()->level = c.clanLevel;
        LevelConfig::Instance()->planetId = c.planet;
        // A count of 200 lets the light slug entry come up beside the heavy ones. The new queue
        // replaces the one before: the last case would otherwise still hold the zombies of the
        // second.
        waves->Compose(200);
        std::vector<std::string> kinds;
        for (const WaveSpawn& s : waves->spawnQueue) {
            if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) kinds.push_back(s.kind);
            // An entry carries the count of its ratio, so one place in the queue stands for two
            // slugs but for a single zombie or beholder.
            EXPECT_EQ(s.count, s.kind == "slug" ? 2 : 1);
        }
        std::sort(kinds.begin(), kinds.end());
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(waves->avgWalkSpeed, c.walk);
        EXPECT_EQ(waves->avgClimbSpeed, c.climb);
    }
    // No kind left: the queue stays as it was.
    waves->ratios.resize(1);
    // The one ratio left is the zombie's, which asks for level 3; at clan level 1 it falls out
    // too. The queue is emptied first, so anything Compose added would show.
    CharLevels::Instance()->level = 1;
    waves->spawnQueue.clear();
    waves->Compose(10);
    EXPECT_TRUE(waves->spawnQueue.empty());
}

TEST_F(WaveTest, TheWeightedDrawFollowsTheWeights) {
    const auto candidate = [](const char* name, float weight) {
        WaveRatio ratio;
        ratio.monster = HashStringBase<32>(name);
        return WaveCandidate(ratio, weight);
    };
    // Weights summing to 0: the first entry.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(MonstersWaves::PickRatio({candidate("a", 0.0f), candidate("b", 0.0f)}).monster,
                  HashStringBase<32>("a"));
    // A weight of 0 never comes up.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(MonstersWaves::PickRatio({candidate("a", 0.0f), candidate("b", 2.0f)}).monster,
                  HashStringBase<32>("b"));
    // Weights of 3 and 1 should give the heavy entry three draws in four, 3000 of 4000. The
    // allowed 150 is more than five standard deviations of about 27, so a fair draw stays well
    // within it.
    int heavy = 0;
    for (int i = 0; i < 4000; ++i)
        if (MonstersWaves::PickRatio({candidate("heavy", 3.0f), candidate("light", 1.0f)}).monster ==
            HashStringBase<32>("heavy"))
            ++heavy;
    EXPECT_NEAR(heavy, 3000, 150);
    // Weights that add up to less than the draw: the heaviest.
    SeedRandom(1);
    // PickWeighted is called directly here. With weights of 0 there is no heaviest entry, and
    // among equals the first is returned.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(
            MonstersWaves::PickWeighted({candidate("a", 0.0f), candidate("b", 0.0f), candidate("c", 0.0f)}).monster,
            HashStringBase<32>("a"));
}

// ---- Waves ----

TEST_F(WaveTest, TheWaveComesAtTheStartOfANightDaysAhead) {
    // Two days of 440 s; 10 s into each phase.
    const struct {
        // The time runs to the next night and then one day more. In phase 0, 10 s in, 290 s of day
        // and 20 s of dusk remain: 310 + 440 = 750. Phase 1 leaves 10 s of late dusk: 450. In
        // phase 2 the night that is about to begin is passed over, so the result is 880 and not
        // 440. In phase 3 the 10 s already spent come off two whole days: 870.
        int phase;
        float seconds;
    } cases[] = {{0, 750.0f}, {1, 450.0f}, {2, 880.0f}, {3, 870.0f}, {4, 770.0f}, {5, 760.0f}};
    MonstersWaves* waves = Fresh();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        Phase(c.phase, 10.0f);
        EXPECT_FLOAT_EQ(waves->TimeUntilWave(), c.seconds);
    }
}

TEST_F(WaveTest, ACountdownStartsOnlyWhenNoneRunsOutsideVeryEasyAndMultiplayer) {
    Phase(0, 10.0f);
    const struct {
        const char* name;
        int difficulty;
        int multiplayer;
        bool alreadyActive;
        bool starts;
    } cases[] = {
        {"normal", 2, 0, false, true},
        {"very easy", 0, 0, false, false},
        {"multiplayer", 2, 1, false, false},
        {"one already scheduled", 2, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersWaves* waves = Fresh();
        LevelConfig::Instance()->header->difficulty = c.difficulty;
        game->multiplayer = c.multiplayer;
        // The fields get values that a start would overwrite, so a refused start shows by leaving
        // them alone: state ATTACK, 3 s on the countdown and 4 monsters.
        waves->active = c.alreadyActive;
        waves->state = MonstersWaves::ATTACK;
        waves->countdown = 3.0f;
        waves->monstersAdded = 4;
        waves->StartCountdown();
        EXPECT_EQ(waves->active, c.starts || c.alreadyActive);
        EXPECT_EQ(waves->state, c.starts ? MonstersWaves::COUNTDOWN : MonstersWaves::ATTACK);
        EXPECT_FLOAT_EQ(waves->countdown, c.starts ? 750.0f : 3.0f);
        // A start stores the full length next to the running countdown. Where it is refused, the
        // total keeps the 0 of fresh waves.
        EXPECT_FLOAT_EQ(waves->countdownTotal, c.starts ? 750.0f : 0.0f);
        EXPECT_EQ(waves->monstersAdded, c.starts ? 0 : 4);
    }
    game->multiplayer = 0;
}

// A countdown that has run out launches the wave in late dusk or at night. At other times the wave
// stays scheduled with a new countdown, while on VeryEasy and in multiplayer it is dropped
// altogether.
TEST_F(WaveTest, AForcedCountdownLaunchesByNightButNotOnVeryEasyNorInMultiplayer) {
    const struct {
        const char* name;
        int difficulty;
        int multiplayer;
        int phase;
        bool launches;
        bool activeAfter;
    } cases[] = {
        {"night", 2, 0, 3, true, true},
        {"dusk", 2, 0, 2, true, true},
        {"day: put off to the next night", 2, 0, 0, false, true},
        {"late dawn: put off", 2, 0, 5, false, true},
        {"very easy: dropped", 0, 0, 3, false, false},
        {"multiplayer: dropped", 2, 1, 3, false, false},
    };
    Dwarves(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersWaves* waves = Fresh("<ratio monster='zombie' value='1'/>");
        LevelConfig::Instance()->header->difficulty = c.difficulty;
        game->multiplayer = c.multiplayer;
        Phase(c.phase);
        waves->active = true;
        // Active, in COUNTDOWN and with no time left: this is what makes a wave due, and the next
        // Update decides what becomes of it.
        waves->countdown = 0.0f;
        waves->state = MonstersWaves::COUNTDOWN;
        testsupport::LogLines log;
        waves->Update(kWaveFrame);
        // The player's log tells of a launch, and only of one.
        EXPECT_EQ(log.CountContaining(L"A wave of strength "), c.launches ? 1u : 0u);
        EXPECT_EQ(waves->active, c.activeAfter);
        EXPECT_EQ(waves->state, c.launches ? MonstersWaves::LAUNCHED : MonstersWaves::COUNTDOWN);
        EXPECT_EQ(waves->portals.empty(), !c.launches);
        EXPECT_EQ(waves->spawnQueue.empty(), !c.launches);
        if (c.launches) {
            EXPECT_EQ(waves->dwarvesAtLaunch, 1);
            // Once launched, the countdown measures the wave itself. It starts with the full night
            // of 100 s, also in the case that launches during dusk.
            EXPECT_FLOAT_EQ(waves->countdown, 100.0f);
        }
        if (!c.launches && c.activeAfter) {
            // A wave put off needs time on its countdown again; at 0 it would be due once more in
            // the very next frame.
            EXPECT_GT(waves->countdown, 0.0f);
        }
    }
    game->multiplayer = 0;
}

TEST_F(WaveTest, ThePortalCountFollowsTheNightLength) {
    const struct {
        const char* name;
        int count;
        float night;
        bool underground;
        size_t portals;
        bool armageddon;
    } cases[] = {
        {"10 in a night of 100 s", 10, 100.0f, false, 1, false},
        {"100 in a night of 70 s", 100, 70.0f, false, 5, true},
        {"underground: half the wave, a third of the room", 40, 100.0f, true, 2, false},
        {"a night too short for any", 10, 10.0f, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unlocked achievements outlast a case, so they are cleared before each launch. Number
        // 42 is expected for the launch with five portals and for none of the smaller ones.
        OnlineAchievements::ClearState();
        MonstersWaves* waves = Fresh("<ratio monster='zombie' value='1'/>");
        Config::Instance()->nighttime = c.night;
        LevelConfig::Instance()->monstersWaveCount = c.count;
        LevelConfig::Instance()->underground = c.underground;
        Phase(3);
        // Launch is called directly, without a countdown, so the portals can be looked at before
        // an Update opens one.
        waves->Launch();
        ASSERT_EQ(waves->portals.size(), c.portals);
        EXPECT_EQ(OnlineAchievements::unlocked[42], c.armageddon ? 1u : 0u);
        for (size_t i = 0; i < waves->portals.size(); ++i) {
            // Portal i opens between 5 and 10 seconds times i: the first at once, the second after
            // 5 to 10 s and the fifth after 20 to 40 s.
            const float step = 5.0f * static_cast<float>(i);
            EXPECT_GE(waves->portals[i].openTimer, step) << i;
            EXPECT_LE(waves->portals[i].openTimer, 2.0f * step) << i;
            EXPECT_FALSE(waves->portals[i].opened);
        }
    }
}

// The two portals differ in their timers. The first has no wait and opens in the first half
// second; the second has 1.0 s and opens when the second Update brings it to 0.
TEST_F(WaveTest, APortalOpensWithItsObjectFogSoundAndNotice) {
    MonstersWaves* waves = Fresh();
    Phase(3);
    waves->active = true;
    waves->state = MonstersWaves::LAUNCHED;
    waves->countdown = 90.0f;
    WavePortal near, later;
    near.cell = vec2<int>(25, 7);
    later.cell = vec2<int>(15, 7);
    later.openTimer = 1.0f;
    waves->portals = {near, later};
    waves->Update(0.5f);
    const WavePortal& opened = waves->portals[0];
    EXPECT_TRUE(opened.opened);
    ASSERT_TRUE(opened.object);
    EXPECT_TRUE(opened.object->HasProperty(PROPERTY_HELL_PORTAL));
    EXPECT_EQ(opened.object->GetCell(), vec2<int>(25, 7));
    ASSERT_GE(opened.fogEffect, 0);
    // The effect is kept as an index into the slots, with -1 for none, so it is checked before it
    // is used here.
    const EffectSlot& fog = Effecter::Instance()->slots[static_cast<size_t>(opened.fogEffect)];
    // The Update has already taken its 0.5 s from the countdown of 90, so the fog is timed from
    // 89.5: it stops 5 s after the wave's time is up and is removed 2 s after that.
    EXPECT_FLOAT_EQ(fog.stopTime, 89.5f + 5.0f);
    EXPECT_FLOAT_EQ(fog.removalTime, 89.5f + 7.0f);
    EXPECT_EQ(fog.layer, 93);
    ASSERT_EQ(EventsManager::Instance()->events.size(), 1u);
    const InfoEvent& notice = *EventsManager::Instance()->events[0];
    EXPECT_EQ(notice.kind, INFO_EVENT_MONSTER_WAVE);
    EXPECT_EQ(notice.cell, vec2<int>(25, 7));
    // How long the notice stays valid comes from eventvalidtimebattle in the configuration, set to
    // 30 s by the fixture.
    EXPECT_FLOAT_EQ(notice.validTime, 30.0f);
    EXPECT_FALSE(waves->portals[1].opened);
    EXPECT_FALSE(waves->portals[1].object);
    waves->Update(0.5f);
    EXPECT_TRUE(waves->portals[1].opened);
    EXPECT_EQ(Portals().size(), 2u);
    EXPECT_TRUE(waves->IsWaveUnderway());
}

TEST_F(WaveTest, QueuedMonstersComeOutOnlyAtDuskAndNight) {
    const struct {
        const char* name;
        int phase;
        bool spawns;
    } cases[] = {{"day", 0, false},  {"early dusk", 1, false}, {"late dusk", 2, true},
                 {"night", 3, true}, {"dawn", 4, false},       {"late dawn", 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersManager::ClearInstance();
        MonstersWaves* waves = Fresh();
        waves->avgWalkSpeed = 33;
        waves->avgClimbSpeed = 44;
        Phase(c.phase);
        WaveSpawn entry;
        entry.kind = "zombie";
        entry.delay = 0.5f;
        // A row above the map is what a portal underground gets, so the waves have to bring it
        // down to the top row when the monster is made.
        entry.spawnCell = vec2<int>(25, -3);
        entry.target = vec2<int>(20, 7);
        entry.count = 2;
        WaveSpawn unknown = entry;
        // This name is missing from the creature data, so no monster can be made of it.
        unknown.kind = "dragon";
        waves->spawnQueue = {entry, unknown};
        // Half of the delay is used up. At night both entries are still waiting, whereas outside
        // late dusk and night the queue is emptied at once, without regard to the delays.
        waves->Update(0.25f);
        EXPECT_EQ(waves->spawnQueue.size(), c.spawns ? 2u : 0u);
        waves->Update(0.25f);
        // What cannot be made leaves the queue all the same.
        EXPECT_TRUE(waves->spawnQueue.empty());
        // The single zombie entry has a count of 2 and makes two monsters; the unknown entry adds
        // none, neither to the list nor to the counter.
        ASSERT_EQ(waves->monsters.size(), c.spawns ? 2u : 0u);
        EXPECT_EQ(waves->monstersAdded, c.spawns ? 2 : 0);
        for (const Ref<Creature>& monster : waves->monsters) {
            // A negative row comes out at row 0.
            EXPECT_EQ(monster->GetCell(), vec2<int>(25, 0));
            // The flag marks a creature as belonging to the wave, and cellPair holds the cell it
            // makes for.
            EXPECT_EQ(monster->speciesFlag, 1);
            EXPECT_EQ(monster->cellPair, vec2<int>(20, 7));
            EXPECT_EQ(monster->walkSpeed, 33);
        }
    }
}

TEST_F(WaveTest, WavesWithoutTheirRegistryMakeNoneAndStayTheCurrentOnes) {
    MonstersWaves* waves = Fresh("<ratio monster='zombie' value='1'/>");
    // A new registry would start new waves and let these go.
    MonstersManager::ClearInstance();
    // At night an entry without delay is due at once. By day the queue would be emptied anyway,
    // and the test would show nothing about the registry.
    Phase(3);
    WaveSpawn entry;
    entry.kind = "zombie";
    entry.spawnCell = vec2<int>(25, 7);
    waves->spawnQueue = {entry};
    waves->Update(kWaveFrame);
    EXPECT_TRUE(waves->spawnQueue.empty());
    WavePortal portal;
    portal.cell = vec2<int>(25, 7);
    waves->portals = {portal};
    // Composing needs just the ratios and the creature data, so the queue is filled although there
    // is no registry to make the monsters.
    waves->Compose(3);
    EXPECT_EQ(waves->spawnQueue.size(), 3u);
    // PeekInstance looks without creating, unlike Instance. Neither Update nor Compose may bring a
    // registry into being here, since that would replace the waves in the middle of their own
    // work.
    EXPECT_EQ(MonstersManager::PeekInstance(), nullptr);
    EXPECT_EQ(MonstersWaves::PeekInstance(), waves);
    EXPECT_TRUE(waves->monsters.empty());
}

TEST_F(WaveTest, AWaveMonsterTakesTheColumnsSpeedsUnlessItIsABeholder) {
    MonstersWaves* waves = Fresh();
    waves->avgWalkSpeed = 33;
    waves->avgClimbSpeed = 44;
    Ref<Creature> zombie = Beast("zombie", 0x8C03, vec2<int>(25, 7));
    Ref<Creature> beholder = Beast("beholder", 0x8C0E, vec2<int>(26, 7));
    Ref<Creature> loner = Beast("loner", 0x8C03, vec2<int>(27, 7));
    // An independent creature does not join the wave: it keeps its flag at 0 and is neither listed
    // nor counted.
    loner->independent = 1;
    for (Ref<Creature>* c : {&zombie, &beholder}) {
        (*c)->walkSpeed = 70;
        (*c)->climbSpeed = 60;
    }
    beholder->lifeTime = 12.0f;
    waves->AddWaveMonster(zombie.Get(), vec2<int>(20, 7));
    // The second call with the same zombie must change neither the list nor the counter, and the
    // null creature further down is passed over as well.
    waves->AddWaveMonster(zombie.Get(), vec2<int>(20, 7));
    waves->AddWaveMonster(beholder.Get(), vec2<int>(20, 7));
    waves->AddWaveMonster(loner.Get(), vec2<int>(20, 7));
    waves->AddWaveMonster(nullptr, vec2<int>(20, 7));
    EXPECT_EQ(zombie->walkSpeed, 33);
    EXPECT_EQ(zombie->climbSpeed, 44);
    EXPECT_EQ(beholder->walkSpeed, 70);
    EXPECT_EQ(beholder->climbSpeed, 60);
    // An unlimited life ends a day and up to a minute later; a set one stays.
    EXPECT_GE(zombie->lifeTime, 440.0f);
    // One day of 440 s and at most 60 s more make 500 s the upper end.
    EXPECT_LE(zombie->lifeTime, 500.0f);
    EXPECT_FLOAT_EQ(beholder->lifeTime, 12.0f);
    EXPECT_EQ(loner->speciesFlag, 0);
    // Listed and counted once each.
    EXPECT_EQ(waves->monsters.size(), 2u);
    // Of the five calls two count: the zombie's first and the beholder's. The repeated zombie, the
    // loner and the null creature add nothing.
    EXPECT_EQ(waves->monstersAdded, 2);
    // Standing on the ground they set off at once, appearing first.
    EXPECT_TRUE(zombie->pathMan);
    EXPECT_EQ(zombie->job, AIAction::TimedAction);
}

TEST_F(WaveTest, AClearedWaveIsWonFiveSecondsLater) {
    Dwarves(2);
    MonstersWaves* waves = Fresh();
    CharLevels* clan = CharLevels::Instance();
    clan->level = 3;
    clan->experience = 0;
    Phase(3);
    waves->active = true;
    waves->state = MonstersWaves::ATTACK;
    waves->countdown = 80.0f;
    // These counters decide the next wave's size. With the last zombie 4 of 5 are slain, 80 %, and
    // neither dwarf is lost, so the next wave grows by 20 %; 35 % would take a larger share of
    // kills.
    waves->monstersAdded = 5;
    waves->dwarvesAtLaunch = 2;
    waves->kills = 3;
    Ref<Creature> last = Beast("zombie", 0x8C03, vec2<int>(25, 7));
    waves->monsters.push_back(last);
    WavePortal portal;
    portal.cell = vec2<int>(25, 7);
    waves->portals = {portal};
    testsupport::LogLines log;
    waves->Update(kWaveFrame);
    // As long as a monster lives the timer stands at its full 5 s; it starts to run when the list
    // is empty.
    EXPECT_FLOAT_EQ(waves->victoryTimer, 5.0f);
    // Dying does not take the monster off the wave's list. The next Update does that, and counts
    // and logs the kill.
    last->Die();
    waves->Update(kWaveFrame);
    EXPECT_TRUE(waves->monsters.empty());
    EXPECT_EQ(waves->kills, 4);
    EXPECT_EQ(log.CountContaining(L"A wave's zombie was killed."), 1u);
    // About 4.83 s pass, so the wave must still be on, with no experience given and no end in the
    // log.
    for (int i = 0; i < 290; ++i) waves->Update(kWaveFrame);
    EXPECT_EQ(waves->state, MonstersWaves::ATTACK);
    EXPECT_EQ(clan->experience, 0);
    EXPECT_EQ(log.CountContaining(L"The wave ended"), 0u);
    // Up to 20 more frames, a third of a second, carry the timer past 5 s. The loop stops as soon
    // as the state changes, so the next countdown is seen right after its start.
    for (int i = 0; i < 20 && waves->state == MonstersWaves::ATTACK; ++i) waves->Update(kWaveFrame);
    EXPECT_EQ(clan->experience, 900);
    EXPECT_EQ(log.CountContaining(L"The wave ended"), 1u);
    EXPECT_TRUE(log.Has(L"The wave ended: won.", engLog::LEVEL_PLAIN));
    // The dwarves cheer, the portals close and the next countdown runs.
    EXPECT_EQ(AIManager::Instance()->workers[0]->state, AIAction::WaveAlert);
    EXPECT_TRUE(waves->portals.empty());
    EXPECT_TRUE(waves->active);
    EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
    EXPECT_EQ(waves->sizeAdjust, 20);
    EXPECT_EQ(OnlineAchievements::unlocked[3], 1u);
}

TEST_F(WaveTest, TheNextWaveGrowsOrShrinksByHowThisOneWent) {
    const struct {
        const char* name;
        int victims;
        int dwarves;
        int kills;
        int added;
        // The losses decide first. Half the dwarves lost gives -10, and 30 % lost gives 0 even if
        // all monsters were slain. With up to 20 % lost the kills count: 12 of 20 is enough for
        // 20, 10 of 20 is not. The 35 needs no losses and 19 of 20 slain; 18 of 20 gives 20. With
        // no dwarves or no monsters there is no share to work out and the result is 0.
        int adjust;
    } cases[] = {
        {"none lost, 95 % slain", 0, 10, 19, 20, 35},
        {"none lost, 90 % slain", 0, 10, 18, 20, 20},
        {"20 % lost, 60 % slain", 2, 10, 12, 20, 20},
        {"30 % lost", 3, 10, 20, 20, 0},
        {"50 % lost", 5, 10, 20, 20, -10},
        {"20 % lost, half slain", 2, 10, 10, 20, 0},
        {"no dwarves at the launch", 0, 0, 20, 20, 0},
        {"no monsters came", 0, 10, 0, 0, 0},
        {"counters restored at their top", INT32_MAX, 1, INT32_MAX, INT32_MAX, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersWaves* waves = Fresh();
        waves->victims = c.victims;
        waves->dwarvesAtLaunch = c.dwarves;
        waves->kills = c.kills;
        waves->monstersAdded = c.added;
        // A value that is in none of the cases, so that an expected 0 shows Finish wrote it and
        // did not just leave the field alone.
        waves->sizeAdjust = 99;
        waves->Finish();
        EXPECT_EQ(waves->sizeAdjust, c.adjust);
    }
}

// The end comes in two steps: when the wave's time is up the living monsters are sent back to the
// portals, and at daybreak those still alive die and the wave is closed.
TEST_F(WaveTest, AtTheEndOfTheNightTheSurvivorsMakeForTheNearestPortalAndDieWhenItEnds) {
    Dwarves(1);
    MonstersWaves* waves = Fresh();
    Phase(3);
    waves->active = true;
    waves->state = MonstersWaves::ATTACK;
    // Less than one frame, so the time runs out within the next Update. The dwarf placed above
    // matters too: without it the retreat would begin for want of dwarves and not because of the
    // time.
    waves->countdown = 0.01f;
    // Two portals share the cell (30, 7), so the second monster, one column away, has two equally
    // near ones to choose from. The first stands two columns from the left portal.
    WavePortal left, right, tie;
    left.cell = vec2<int>(10, 7);
    right.cell = vec2<int>(30, 7);
    tie.cell = vec2<int>(30, 7);
    waves->portals = {left, right, tie};
    Ref<Creature> a = Beast("zombie", 0x8C03, vec2<int>(12, 7));
    Ref<Creature> b = Beast("zombie", 0x8C03, vec2<int>(29, 7));
    Ref<Creature> dead = Beast("zombie", 0x8C03, vec2<int>(20, 7));
    dead->Die();
    waves->monsters = {a, b, dead};
    testsupport::LogLines log;
    waves->Update(kWaveFrame);
    EXPECT_EQ(waves->state, MonstersWaves::RETREAT);
    EXPECT_FLOAT_EQ(waves->countdown, 20.0f);
    // Job 39 is the walk to a target cell, which the retreat gives to the living. The monster that
    // was dead before the Update is taken off the list and keeps job 0.
    EXPECT_EQ(a->job, 39);
    EXPECT_EQ(b->job, 39);
    EXPECT_EQ(dead->job, 0);
    // Inactive monsters leave the list and count as slain.
    EXPECT_EQ(waves->monsters.size(), 2u);
    EXPECT_EQ(waves->kills, 1);
    EXPECT_EQ(log.CountContaining(L"A wave's zombie was killed."), 1u);
    // The portals opened in that frame; day ends the wave: the survivors
    // die, the portal objects go.
    EXPECT_EQ(Portals().size(), 3u);
    Phase(0);
    waves->Update(kWaveFrame);
    EXPECT_TRUE(waves->monsters.empty());
    EXPECT_EQ(a->state, AIAction::Dead);
    EXPECT_EQ(b->state, AIAction::Dead);
    // Ended by the day, not won; the survivors expired, none was killed.
    EXPECT_EQ(log.CountContaining(L"The wave ended"), 1u);
    EXPECT_TRUE(log.Has(L"The wave ended at daybreak.", engLog::LEVEL_PLAIN));
    EXPECT_EQ(log.CountContaining(L" was killed."), 1u);
    EXPECT_FALSE(waves->IsWaveUnderway());
    EXPECT_TRUE(Portals().empty());
}

TEST_F(WaveTest, AMonsterThatReachedItsTargetIsSentToAnotherOne) {
    Dwarves(1);
    world->CreateEntity(world->FindItem(HashStringBase<32>("totem")), vec2<int>(10, 7));
    MonstersWaves* waves = Fresh();
    Phase(3);
    waves->active = true;
    waves->state = MonstersWaves::LAUNCHED;
    waves->countdown = 50.0f;
    // The targets are home in column 20 and the totem in column 10. This monster stands at the
    // totem, the next one at neither, and the third at home but busy with another job.
    Ref<Creature> arrived = Beast("zombie", 0x8C03, vec2<int>(10, 7));
    Ref<Creature> onTheWay = Beast("zombie", 0x8C03, vec2<int>(15, 7));
    Ref<Creature> fighting = Beast("zombie", 0x8C03, vec2<int>(20, 7));
    waves->monsters = {arrived, onTheWay, fighting};
    // The first registered monster turns the launched wave into an attack.
    waves->Update(kWaveFrame);
    ASSERT_EQ(waves->state, MonstersWaves::ATTACK);
    std::vector<vec2<int>> picks;
    for (int round = 0; round < 20; ++round) {
        for (const Ref<Creature>& m : waves->monsters) {
            // The walk is set up again in each round, and the target is set to (0, 0), which is
            // neither of the two, so a new choice can be told from none.
            m->job = 39;
            m->state = 11;
            m->cellPair = vec2<int>(0, 0);
        }
        // With a job other than the walk it must be left alone, although it stands on one of the
        // targets.
        fighting->job = 25;
        // In the last round the lock is set, and then even the monster that has arrived keeps the
        // target it had.
        waves->retargetLock = round == 19;
        waves->Update(kWaveFrame);
        if (round == 19) {
            EXPECT_EQ(arrived->cellPair, vec2<int>(0, 0));
            continue;
        }
        const vec2<int> pick = arrived->cellPair;
        // The draw is made among all targets, including the one where the monster stands already.
        ASSERT_TRUE(pick == vec2<int>(20, 7) || pick == vec2<int>(10, 7)) << pick.x << "," << pick.y;
        // Sent on only when the new target is elsewhere.
        EXPECT_EQ(arrived->state == AIAction::WaitForPath, pick != vec2<int>(10, 7));
        if (std::find(picks.begin(), picks.end(), pick) == picks.end()) picks.push_back(pick);
        EXPECT_EQ(onTheWay->cellPair, vec2<int>(0, 0));
        EXPECT_EQ(onTheWay->state, 11);
        EXPECT_EQ(fighting->cellPair, vec2<int>(0, 0));
    }
    // Both targets must have come up in the 19 rounds without the lock.
    EXPECT_EQ(picks.size(), 2u);
}

// No dwarves are placed, so the first Update turns the attack into a retreat although 50 s are
// left.
TEST_F(WaveTest, WithNoDwarfLeftTheMonstersRetreat) {
    MonstersWaves* waves = Fresh();
    Phase(3);
    waves->active = true;
    waves->state = MonstersWaves::ATTACK;
    waves->countdown = 50.0f;
    waves->monsters = {Beast("zombie", 0x8C03, vec2<int>(12, 7))};
    testsupport::LogLines log;
    waves->Update(kWaveFrame);
    EXPECT_EQ(waves->state, MonstersWaves::RETREAT);
    // The retreat's time out ends the wave, lost.
    for (int i = 0; i < 3000 && waves->state == MonstersWaves::RETREAT; ++i) waves->Update(kWaveFrame);
    // The phase stays at night, because just the waves are updated and not the world. The retreat
    // therefore ends by its own time and not by daybreak, which is why the log line differs. The
    // loop is bounded at 3000 frames, 50 s.
    EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
    EXPECT_EQ(log.CountContaining(L"The wave ended"), 1u);
    EXPECT_TRUE(log.Has(L"The wave ended: the monsters withdrew.", engLog::LEVEL_PLAIN));
}

// ---- The save block ----

struct WaveBlock {
    int version;
    std::string bytes;
};

// The block of a wave with two monsters (the second unknown), one queued
// entry and one open portal, as a save of the version holds it.
savetest::Bytes WaveBytes(int version, int32_t state = 1, float countdown = 42.5f, int32_t perEntry = 3) {
    savetest::Bytes b;
    // The four counters come in the order victims, kills, dwarves at the launch and monsters
    // added.
    b.I32(3).I32(4).I32(5).I32(6);
    // Blocks before version 175 hold two more numbers here and two after the countdowns. No field
    // takes them, but the reader has to step over them to stay in place.
    if (version < 175) b.I32(111).I32(222);
    b.U8(1).I32(state).F32(countdown).F32(300.0f);
    if (version < 175) b.I32(7).I32(8);
    b.I32(20).I32(35).U8(1);
    // Monsters are stored as positions in the registry's list. Position 9 has no creature, so the
    // reader has to leave that monster out.
    b.I32(2).I32(0).I32(9);
    if (version >= 149) {
        // A queued entry has its kind, the cell where it comes out and its delay; the number of
        // monsters per entry joins with version 199. The target is not part of the block.
        b.I32(1).Str("zombie").I32(25).I32(7).F32(2.5f);
        if (version >= 199) b.I32(perEntry);
    }
    if (version >= 166) b.I32(33).I32(44);
    if (version >= 175) {
        b.I32(1).I32(25).I32(7);
        // Version 175 alone has two numbers between a portal's cell and its timer, so the reader
        // must test for exactly this version.
        if (version == 175) b.I32(0).I32(0);
        b.F32(-1.0f).U8(1);
    }
    // The closing mark by which the reader tells that the block was read to its right end.
    b.I32(0x7fffffff);
    return b;
}

TEST_F(WaveTest, TheSaveBlockIsWrittenFieldByField) {
    MonstersWaves* waves = Fresh();
    // Fresh waves write what the section kit holds for them.
    EXPECT_EQ(Written([&](engFile& f) { waves->Save(f); }), creaturesection::FreshWavesBlock(SAVE_FORMAT_VERSION));
    // The first creature is in the registry at position 0. The second is known to the wave alone,
    // so it has no position and is written as -1.
    Ref<Creature> listed = Beast("zombie", 0x8C03, vec2<int>(25, 7));
    Ref<Creature> stray(new Creature(HashStringBase<32>("zombie"), vec2<int>(25, 7), 0x8C03));
    waves->victims = 3;
    waves->kills = 4;
    waves->dwarvesAtLaunch = 5;
    waves->monstersAdded = 6;
    waves->active = true;
    waves->state = MonstersWaves::ATTACK;
    waves->countdown = 42.5f;
    waves->countdownTotal = 300.0f;
    waves->waveBase = 20;
    waves->sizeAdjust = 35;
    waves->retargetLock = 1;
    waves->monsters = {listed, stray};
    WaveSpawn entry;
    entry.kind = "zombie";
    entry.spawnCell = vec2<int>(25, 7);
    // The target is set although the block has no place for it; the expected bytes below go
    // straight from the cell to the delay.
    entry.target = vec2<int>(20, 7);
    entry.delay = 2.5f;
    entry.count = 3;
    waves->spawnQueue = {entry};
    waves->avgWalkSpeed = 33;
    waves->avgClimbSpeed = 44;
    WavePortal portal;
    portal.cell = vec2<int>(25, 7);
    portal.openTimer = -1.0f;
    portal.opened = true;
    waves->portals = {portal};
    const std::string written = Written([&](engFile& f) { waves->Save(f); });
    savetest::Bytes expected;
    expected.I32(3).I32(4).I32(5).I32(6).U8(1).I32(1).F32(42.5f).F32(300.0f).I32(20).I32(35).U8(1);
    expected.I32(2).I32(0).I32(-1);
    expected.I32(1).Str("zombie").I32(25).I32(7).F32(2.5f).I32(3);
    expected.I32(33).I32(44);
    expected.I32(1).I32(25).I32(7).F32(-1.0f).U8(1);
    expected.I32(0x7fffffff);
    EXPECT_EQ(written, expected.data);
}

TEST_F(WaveTest, OlderSaveBlocksReadByTheirVersion) {
    // Made before the loop and kept through it: Fresh replaces the waves but leaves a registry
    // that exists alone, so this creature stays at position 0 for each version.
    Ref<Creature> listed = Beast("zombie", 0x8C03, vec2<int>(25, 7));
    // The versions stand on both sides of each change of layout: 149 brings the queue, 166 the
    // speeds, 175 the portals, 176 drops two of their numbers and 199 adds the count per entry.
    for (int version : {148, 149, 165, 166, 174, 175, 176, 198, 199, SAVE_FORMAT_VERSION}) {
        SCOPED_TRACE(version);
        MonstersWaves* waves = Fresh();
        // The block itself does not say which version it is. The reader goes by this shared value,
        // so it has to be set before Load.
        SaveVersion = version;
        const std::string bytes = WaveBytes(version).data;
        auto stream = Reading(bytes);
        ASSERT_TRUE(waves->Load(*stream));
        // The reader must stop exactly at the block's end; a byte too many or too few would shift
        // whatever follows it in a save.
        EXPECT_EQ(stream->Tell(), static_cast<int>(bytes.size()));
        EXPECT_EQ(waves->victims, 3);
        EXPECT_EQ(waves->kills, 4);
        EXPECT_EQ(waves->dwarvesAtLaunch, 5);
        EXPECT_EQ(waves->monstersAdded, 6);
        EXPECT_TRUE(waves->active);
        EXPECT_EQ(waves->state, MonstersWaves::ATTACK);
        EXPECT_FLOAT_EQ(waves->countdown, 42.5f);
        EXPECT_FLOAT_EQ(waves->countdownTotal, 300.0f);
        EXPECT_EQ(waves->waveBase, 20);
        EXPECT_EQ(waves->sizeAdjust, 35);
        EXPECT_EQ(waves->retargetLock, 1);
        // Index 9 names no creature.
        ASSERT_EQ(waves->monsters.size(), 1u);
        EXPECT_EQ(waves->monsters[0].Get(), listed.Get());
        ASSERT_EQ(waves->spawnQueue.size(), version >= 149 ? 1u : 0u);
        if (version >= 149) {
            EXPECT_EQ(waves->spawnQueue[0].kind, "zombie");
            EXPECT_EQ(waves->spawnQueue[0].spawnCell, vec2<int>(25, 7));
            // The block does not hold the target, so after a load it is (0, 0).
            EXPECT_EQ(waves->spawnQueue[0].target, vec2<int>(0, 0));
            EXPECT_FLOAT_EQ(waves->spawnQueue[0].delay, 2.5f);
            // Entries of versions before 199 have no count and stand for one monster.
            EXPECT_EQ(waves->spawnQueue[0].count, version >= 199 ? 3 : 1);
        }
        EXPECT_EQ(waves->avgWalkSpeed, version >= 166 ? 33 : 0);
        EXPECT_EQ(waves->avgClimbSpeed, version >= 166 ? 44 : 0);
        ASSERT_EQ(waves->portals.size(), version >= 175 ? 1u : 0u);
        if (version >= 175) {
            EXPECT_EQ(waves->portals[0].cell, vec2<int>(25, 7));
            EXPECT_FLOAT_EQ(waves->portals[0].openTimer, -1.0f);
            EXPECT_TRUE(waves->portals[0].opened);
        }
    }
}

TEST_F(WaveTest, ABrokenSaveBlockIsRefusedWithALogLineAndChangesNothing) {
    // Writes a block up to the first count that is not 0 and ends there. A large count is thus
    // followed by no data, and the reader has to refuse it for what is left in the file.
    const auto counts = [](int32_t monsters, int32_t queue, int32_t portals) {
        savetest::Bytes b;
        b.I32(3).I32(4).I32(5).I32(6).U8(1).I32(1).F32(42.5f).F32(300.0f).I32(20).I32(35).U8(1);
        b.I32(monsters);
        if (monsters != 0) return b;
        b.I32(queue);
        if (queue != 0) return b;
        b.I32(33).I32(44).I32(portals);
        if (portals != 0) return b;
        b.I32(0x7fffffff);
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::string bytes;
        // A part of the expected log line, which tells that the block was refused for this reason
        // and not for another.
        const char* line;
    } cases[] = {
        {"monster count beyond the file", counts(1000000, 0, 0).data, "wave monster count"},
        {"negative monster count", counts(-1, 0, 0).data, "wave monster count"},
        {"queue count beyond the file", counts(0, 5000, 0).data, "wave queue count"},
        {"portal count beyond the file", counts(0, 0, 70000).data, "wave portal count"},
        {"state 4", WaveBytes(SAVE_FORMAT_VERSION, 4).data, "wave state 4"},
        {"state -1", WaveBytes(SAVE_FORMAT_VERSION, -1).data, "wave state -1"},
        {"countdown not a number", WaveBytes(SAVE_FORMAT_VERSION, 1, nan).data, "countdown"},
        {"endless countdown", WaveBytes(SAVE_FORMAT_VERSION, 1, inf).data, "countdown"},
        {"cut short", WaveBytes(SAVE_FORMAT_VERSION).data.substr(0, 60), "MonstersWaves::Load()"},
        {"a queued entry of countless monsters", WaveBytes(SAVE_FORMAT_VERSION, 1, 42.5f, 2000000000).data,
         "entry of 2000000000 monsters"},
        {"no end mark", counts(0, 0, 0).data.substr(0, counts(0, 0, 0).size() - 2), "end mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonstersWaves* waves = Fresh();
        // These values differ from those in the blocks, which hold an active wave, state 1 or a
        // wrong one, and a base of 20, so a field taken over from a refused block would show.
        waves->active = false;
        waves->state = MonstersWaves::COUNTDOWN;
        waves->countdown = 12.0f;
        waves->waveBase = 77;
        savetest::LogErrors errors;
        auto stream = Reading(c.bytes);
        EXPECT_FALSE(waves->Load(*stream));
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find("MonstersWaves::Load()"), std::string::npos) << errors.lines[0];
        EXPECT_NE(errors.lines[0].find(c.line), std::string::npos) << errors.lines[0];
        // The case without a whole end mark fails at the very end, after the other fields were
        // read. So Load may set the fields of the waves only when the entire block has passed its
        // checks.
        EXPECT_FALSE(waves->active);
        EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
        EXPECT_FLOAT_EQ(waves->countdown, 12.0f);
        EXPECT_EQ(waves->waveBase, 77);
    }
}

TEST_F(WaveTest, ASaveWithOpenPortalsGetsBackTheirFogAndObjects) {
    const Item* type = world->FindItem(HashStringBase<32>("hell_portal"));
    // The object of the open portal is already on the map, as after loading the world. The second
    // object stands in a cell that no portal of the block names and must not be taken for one.
    ItemEntity* standing = world->CreateEntity(type, vec2<int>(25, 7));
    world->CreateEntity(type, vec2<int>(5, 7));
    MonstersWaves* waves = Fresh();
    savetest::Bytes b;
    // The wave in this block has no monsters and no queue, 60 s on its countdown and two portals:
    // an open one in column 25 and one in column 15 that opens in 4 s.
    b.I32(0).I32(0).I32(2).I32(0).U8(1).I32(3).F32(60.0f).F32(0.0f).I32(10).I32(0).U8(0);
    b.I32(0).I32(0).I32(30).I32(20);
    b.I32(2).I32(25).I32(7).F32(-1.0f).U8(1).I32(15).I32(7).F32(4.0f).U8(0);
    b.I32(0x7fffffff);
    auto stream = Reading(b.data);
    ASSERT_TRUE(waves->Load(*stream));
    ASSERT_EQ(waves->portals.size(), 2u);
    // The block has no reference to the object; the portal finds it again by its cell.
    EXPECT_EQ(waves->portals[0].object.Get(), standing);
    ASSERT_GE(waves->portals[0].fogEffect, 0);
    const EffectSlot& fog = Effecter::Instance()->slots[static_cast<size_t>(waves->portals[0].fogEffect)];
    // The same rule as at the opening: the fog stops 5 s after the remaining 60 s and is removed 2
    // s later.
    EXPECT_FLOAT_EQ(fog.stopTime, 65.0f);
    EXPECT_FLOAT_EQ(fog.removalTime, 67.0f);
    // The unopened one gets its fog and object when it opens.
    EXPECT_FALSE(waves->portals[1].object);
    EXPECT_EQ(waves->portals[1].fogEffect, -1);
    EXPECT_TRUE(waves->IsWaveUnderway());
}

// ---- The developer key ----

TEST_F(WaveTest, KeyKByDayJumpsToNightAndLaunchesAWaveAtTheNextUpdate) {
    Dwarves(1);
    MonstersWaves* waves = Fresh("<ratio monster='zombie' value='1'/>");
    // It is day on purpose: a wave that falls due by day is put off, so the key has to move the
    // time to the night as well.
    Phase(0, 100.0f);
    DeveloperMode = true;
    // The key is pressed with control held, in developer mode; the test sets both up here and
    // undoes them right after the key is released.
    engInput::Instance()->control = 1;
    game->OnKey(kWaveKeyK, true);
    game->OnKey(kWaveKeyK, false);
    engInput::ClearInstance();
    ResetDeveloperSwitches();
    EXPECT_EQ(world->dayPhase, 3);
    EXPECT_FLOAT_EQ(world->phaseTimer, 0.0f);
    ASSERT_FALSE(Messager::Instance()->lines.empty());
    EXPECT_EQ(Messager::Instance()->lines.back().text, "Open portal");
    EXPECT_TRUE(waves->active);
    EXPECT_EQ(waves->state, MonstersWaves::COUNTDOWN);
    // The key itself launches nothing. It leaves an active countdown with no time left, and the
    // Update below finds the wave due and launches it by the usual way.
    EXPECT_FLOAT_EQ(waves->countdown, 0.0f);
    waves->Update(kWaveFrame);
    EXPECT_EQ(waves->state, MonstersWaves::LAUNCHED);
    EXPECT_FALSE(waves->portals.empty());
    // A first wave has no base yet and takes the level's count of 10, and the entry's default
    // count of 1 makes that ten places in the queue.
    EXPECT_EQ(waves->spawnQueue.size(), 10u);
}

}  // namespace
