// The skeletons of the graves: which graves raise skeletons and how many,
// which variant rises, the messages of the night, the saved state and the
// quiet graves of a spawner without a positive period.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AgentFixtures.h"
#include "PlacedWorker.h"
#include "creatures/Creature.h"
#include "data/XmlLoader.h"
#include "dwarves/AIManager.h"
#include "framework/core/Random.h"
#include "framework/core/StreamHelpers.h"
#include "monsters/MonstersManager.h"
#include "monsters/MonstersWaves.h"
#include "monsters/SkeletonSpawner.h"
#include "session/GameSaveHeader.h"
#include "session/Messager.h"
#include "world/nature/BlocksManager.h"

namespace {

// Sets the global skeletonSpawner by hand, runs its tick over a four-row map with five graves, and
// checks the creatures, message lines, log lines and saved bytes that come out. The fixture writes
// the XML files, makes the monster registry, which loads the spawner's parameters, and then resets
// the spawner so that each test begins from the default state. Tests that remake the registry must
// set period, countdown or chances again afterwards. The spawner state, the save version and the
// singletons are shared between tests, so the fixture's destructor puts them back.
const char* kGraveSpawnerCreatures =
    "<creatures>"
    "<creature name='skeleton'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "<creature name='skeleton_shielder'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='30'/></params></creature>"
    "<creature name='skeleton_builder'><params><ai value='skeleton'/><height value='28'/><width value='20'/>"
    "<healt value='30'/><builder value='3'/></params></creature>"
    "<spawn name='skeleton'><params><spawn_time value='%TIME%'/><reborn_max value='7'/>"
    "<shielder_chance value='25%'/><builder_chance value='40'/></params></spawn>"
    "</creatures>";

// Works on a copy of the template, so each call starts with the placeholder still in it. The 6 is
// the length of "%TIME%"; if the placeholder were gone, find would give npos and replace would
// throw.
std::string GraveSpawnerXml(const std::string& time) {
    std::string xml = kGraveSpawnerCreatures;
    xml.replace(xml.find("%TIME%"), 6, time);
    return xml;
}

// One fresh fixture is built for each test, but what it touches is mostly global, so everything
// set in the constructor or a test body has its counterpart in the destructor.
class GraveSpawnerTest : public agenttest::AgentTest {
protected:
    GraveSpawnerTest() {
        PutFile("data/creatures.xml", GraveSpawnerXml("30"));
        PutFile("data/templates.xml", "<templates><planets/></templates>");
        // Drops a loader that may still hold an earlier test's XML, so that the files put above
        // are the ones parsed next. It has to come before the registry is made.
        XmlLoader::ClearInstance();
        LoadFixtureBlocks(std::string(agenttest::kAgentBlocks) +
                          "<block name='grave' file='gfx/grave' stayon='true' properties='grave'/>");
        // The symbol has to be known before Map reads the rows, and the "grave" block it names
        // before that, hence the order after LoadFixtureBlocks.
        legend['G'] = worldtest::MapSymbol{"grave", "", 0, 0};
        skeletonSpawner = SkeletonSpawnerState();
        SeedRandom(5);
        // The registry reads the spawner's parameters when it is made; the
        // tests set the state they need after that.
        MonstersManager::Instance();
        skeletonSpawner = SkeletonSpawnerState();
        // Graves at columns 14, 7, 12, 8 and 13; home in column 10.
        Map({"....................", "....................", ".......G....GGG.....", "####################"});
        // The surface lies on the graves' own row. A value of 0 here would keep every grave quiet,
        // as the test of a surface at the top shows.
        world->horizonRow = 2;
        world->trackedCell = vec2<int>(10, 2);
        // The rows above draw G at columns 7, 12, 13 and 14; column 8 gets its grave from this
        // loop. The creation order matters too: 12 is made before 8 and 7 before 13, which is the
        // order expected when two graves are equally far from home.
        for (int x : {14, 7, 12, 8, 13}) BlocksManager::Instance()->GetOrCreate({x, 2}, TypeIndex("grave"), true);
        // Reorder to the instance order the test names: 14 first, then 7, 12, 8, 13.
        std::vector<vec2<int>> graves;
        BlocksManager::Instance()->CollectCellsWithProperty(PROPERTY_GRAVE, graves);
        // An EXPECT because GoogleTest's fatal ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(graves.size(), 5u);
    }
    ~GraveSpawnerTest() override {
        MonstersManager::ClearInstance();
        MonstersWaves::ClearInstance();
        AIManager::ClearInstance();
        BlocksManager::ClearInstance();
        skeletonSpawner = SkeletonSpawnerState();
        // One test lowers the save version to 27; without this line later tests would read and
        // write in the old format.
        SaveVersion = SAVE_FORMAT_VERSION;
    }

    // Adds to the workers already listed and does not clear them, so a test that changes the
    // number must clear AIManager first. Worker i gets id 100 + i and stands in column 2 + i of
    // the graves' row.
    void Dwarves(int n) {
        for (int i = 0; i < n; ++i)
            AIManager::Instance()->workers.push_back(
                Ref<Worker>(new testsupport::PlacedWorker(100 + static_cast<uint32_t>(i), {2 + i, 2})));
    }
    // Hands the spawn element to the spawner directly, without remaking the registry. The loader
    // must be cleared between writing the file and asking for the instance, or the old period
    // would be read again.
    void LoadParams(const std::string& time) {
        PutFile("data/creatures.xml", GraveSpawnerXml(time));
        XmlLoader::ClearInstance();
        XmlLoader* loader = XmlLoader::Instance();
        engXmlNode spawn = loader->creatures.root.FirstChildElement("spawn");
        LoadSkeletonSpawnerParams(spawn);
    }
    // Keeps the registry's own order, so comparing the result with a list checks the order of
    // rising as well as the cells. Without a registry the list is empty.
    std::vector<vec2<int>> RisenCells() const {
        std::vector<vec2<int>> cells;
        if (MonstersManager* monsters = MonstersManager::PeekInstance())
            for (const Ref<Creature>& c : monsters->creatures) cells.push_back(c->GetCell());
        return cells;
    }
    // Matches the whole text and returns the first hit, or null when there is none. The pointer
    // leads into the messager's own list, so it should be read before another tick or a clear
    // changes that list.
    const MessageEntry* Line(const std::string& text) const {
        if (Messager* messager = Messager::PeekInstance())
            for (const MessageEntry& line : messager->lines)
                if (line.text == text) return &line;
        return nullptr;
    }
};

TEST_F(GraveSpawnerTest, TheParametersComeFromTheSpawnElement) {
    LoadParams("30");
    EXPECT_FLOAT_EQ(skeletonSpawner.period, 30.0f);
    // Loading also fills the countdown, so the first wait is one full period.
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 30.0f);
    EXPECT_EQ(skeletonSpawner.riseMax, 7);
    EXPECT_FLOAT_EQ(skeletonSpawner.shielderChance, 25.0f);
    // A chance without its per-cent sign reads 0.
    EXPECT_FLOAT_EQ(skeletonSpawner.builderChance, 0.0f);
    EXPECT_FALSE(skeletonSpawner.nightPending);
    EXPECT_EQ(skeletonSpawner.riseCount, 0);
}

// The nearest graves to the home column rise first, one per living dwarf;
// equal distances keep the blocks' order (12 before 8, 7 before 13).
TEST_F(GraveSpawnerTest, OneSkeletonRisesPerLivingDwarfFromTheGravesNearestHome) {
    // Home is column 10, so the distances are 2 for columns 12 and 8, 3 for 7 and 13, and 4 for
    // 14. Four dwarves therefore leave out only column 14, and nine dwarves still raise five
    // skeletons because there are no more graves.
    struct Case {
        int dwarves;
        std::vector<vec2<int>> risen;
    } cases[] = {
        {0, {}},
        {2, {{12, 2}, {8, 2}}},
        {4, {{12, 2}, {8, 2}, {7, 2}, {13, 2}}},
        {9, {{12, 2}, {8, 2}, {7, 2}, {13, 2}, {14, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwarves);
        MonstersManager::ClearInstance();
        // Gives each case an empty creature list. Making the registry reloads the spawner's
        // parameters, which is why period and countdown are set only after it.
        MonstersManager::Instance();
        AIManager::ClearInstance();
        Messager::ClearInstance();
        Dwarves(c.dwarves);
        skeletonSpawner.period = 30.0f;
        // A countdown already at 0 runs out at the next tick, so the test does not have to set up
        // a night.
        skeletonSpawner.countdown = 0.0f;
        UpdateSkeletonSpawner(1.0f / 60.0f);
        EXPECT_EQ(RisenCells(), c.risen);
        // The countdown is refilled even when no dwarf lives and nothing rises; otherwise the
        // spawner would fire again at every tick.
        EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 30.0f);
        if (c.risen.empty()) {
            const MessageEntry* none = Line("No skeletons spawned.");
            ASSERT_NE(none, nullptr);
            EXPECT_EQ(none->category, 8);
        } else {
            // The number in the text is the number of graves used, so nine dwarves give "5
            // skeletons spawned."
            const MessageEntry* some = Line(std::to_string(c.risen.size()) + " skeletons spawned.");
            ASSERT_NE(some, nullptr);
            EXPECT_EQ(some->category, 4);
            EXPECT_EQ(some->id, -1);
        }
    }
}

// The registry's frame runs the tick: the night's skeletons rise without
// anyone calling the spawner by hand.
TEST_F(GraveSpawnerTest, TheRegistrysFrameRaisesTheSkeletons) {
    Dwarves(1);
    skeletonSpawner.period = 30.0f;
    skeletonSpawner.countdown = 0.0f;
    MonstersManager::Instance()->Update(1.0f / 60.0f);
    EXPECT_EQ(RisenCells(), std::vector<vec2<int>>({{12, 2}}));
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 30.0f);
}

// Each risen skeleton climbs out of its grave: a second of rising and
// fading in, two seconds of standing still, falling switched off meanwhile.
TEST_F(GraveSpawnerTest, ARisenSkeletonClimbsOutOfItsGrave) {
    Dwarves(1);
    skeletonSpawner.period = 30.0f;
    skeletonSpawner.countdown = 0.0f;
    UpdateSkeletonSpawner(1.0f / 60.0f);
    ASSERT_EQ(MonstersManager::Instance()->creatures.size(), 1u);
    // Only the spawner's tick has run, not a creature frame, so the checks below see the values a
    // skeleton starts with. The alpha of 0 is the transparent start of its fade.
    Creature* risen = MonstersManager::Instance()->creatures[0].Get();
    EXPECT_EQ(risen->GetJob(), AIAction::TimedAction);
    EXPECT_EQ(risen->GetState(), AIAction::TimedAction);
    EXPECT_FLOAT_EQ(risen->timedActionTimer, 2.0f);
    EXPECT_EQ(risen->resumeJob, 0);
    EXPECT_EQ(risen->resumeState, 0);
    EXPECT_EQ(risen->falls, 0);
    EXPECT_EQ(risen->movesByVelocity, 0);
    EXPECT_EQ(risen->tint.a, 0);
    EXPECT_EQ(risen->animations.size(), 2u);
}

// Chances of 0 and 100 take the luck out of the draw, and twelve skeletons per case would show a
// stray variant. With both at 100 the shielder wins, so its chance is decided before the
// builder's.
TEST_F(GraveSpawnerTest, TheChancesPickTheVariant) {
    struct Case {
        float shielder;
        float builder;
        const char* type;
    } cases[] = {{100.0f, 0.0f, "skeleton_shielder"},
                 {100.0f, 100.0f, "skeleton_shielder"},
                 {0.0f, 100.0f, "skeleton_builder"},
                 {0.0f, 0.0f, "skeleton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MonstersManager::ClearInstance();
        MonstersManager::Instance();
        // Set after the registry is remade, since making it loads the chances from the XML again.
        skeletonSpawner.shielderChance = c.shielder;
        skeletonSpawner.builderChance = c.builder;
        for (int i = 0; i < 12; ++i) {
            Creature* made = CreateRandomSkeleton({3 + i, 2});
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->GetName(), HashStringBase<32>(c.type));
        }
    }
}

TEST_F(GraveSpawnerTest, ALevelWithItsSurfaceAtTheTopRaisesNoSkeleton) {
    Dwarves(2);
    world->horizonRow = 0;
    skeletonSpawner.period = 30.0f;
    skeletonSpawner.countdown = 0.0f;
    UpdateSkeletonSpawner(1.0f / 60.0f);
    EXPECT_TRUE(RisenCells().empty());
    // The countdown stays at 0 and is not refilled to 30: the tick gives up before it reaches the
    // refill.
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 0.0f);
}

// The countdown runs only in a night whose first second it saw, and shows
// its whole seconds in place under one id.
TEST_F(GraveSpawnerTest, TheNightCountsDownAndReportsEvenSkeletonsThatCouldNotBeMade) {
    Dwarves(2);
    skeletonSpawner.period = 5.0f;
    skeletonSpawner.countdown = 5.0f;
    // Phase 3 is the night for the spawner. With the phase timer at 10 its first second is long
    // past, so the first tick must leave the countdown alone.
    world->dayPhase = 3;
    world->phaseTimer = 10.0f;
    UpdateSkeletonSpawner(0.5f);
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 5.0f) << "a night begun before the spawner saw it";
    world->phaseTimer = 0.5f;
    UpdateSkeletonSpawner(0.5f);
    EXPECT_TRUE(skeletonSpawner.nightPending);
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 4.5f);
    // The tick takes 0.5 from 5.0, and the 4.5 left is shown as 4: the fraction is cut off, not
    // rounded.
    const MessageEntry* remains = Line("To spawn skeletons remains: 4 sec");
    ASSERT_NE(remains, nullptr);
    EXPECT_EQ(remains->id, 9);
    EXPECT_EQ(remains->category, 1);
    // The night's first second is over, but nightPending was set during it, so the countdown goes
    // on. The next tick takes the remaining 4.5 and brings it to exactly 0.
    world->phaseTimer = 3.0f;
    // No skeleton type can be made any more: the count still reports both.
    PutFile("data/creatures.xml", "<creatures/>");
    // Without this the loader would go on serving the skeleton types it has already parsed.
    XmlLoader::ClearInstance();
    UpdateSkeletonSpawner(4.5f);
    EXPECT_TRUE(RisenCells().empty());
    EXPECT_FALSE(skeletonSpawner.nightPending);
    const MessageEntry* spawned = Line("2 skeletons spawned.");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->category, 4);
}

// A period of 0 or less, or no spawn element at all, would count as run out
// at every tick: the graves stay quiet and the log says why.
TEST_F(GraveSpawnerTest, WithoutAPositivePeriodTheGravesStayQuiet) {
    Dwarves(2);
    for (const char* time : {"0", "-4"}) {
        SCOPED_TRACE(time);
        log->lines.clear();
        LoadParams(time);
        // Loading a bad period already logs the line, before any tick has run.
        EXPECT_EQ(log->CountContaining(L"the graves stay quiet"), 1u);
        for (int frame = 0; frame < 3; ++frame) UpdateSkeletonSpawner(1.0f / 60.0f);
        EXPECT_TRUE(RisenCells().empty());
    }
    // Never loaded: the program-start state.
    skeletonSpawner = SkeletonSpawnerState();
    log->lines.clear();
    for (int frame = 0; frame < 3; ++frame) UpdateSkeletonSpawner(1.0f / 60.0f);
    EXPECT_TRUE(RisenCells().empty());
    // Nothing was loaded here, so the line comes from the ticks themselves, and three of them
    // write it just once.
    EXPECT_EQ(log->CountContaining(L"the graves stay quiet"), 1u);
}

TEST_F(GraveSpawnerTest, TheStateIsSavedWithItsEndMark) {
    skeletonSpawner.nightPending = true;
    skeletonSpawner.countdown = 12.5f;
    skeletonSpawner.riseCount = 3;
    const std::string bytes = Written([](engFile& f) { SaveSkeletonSpawnerState(f); });
    // The record is 13 bytes: one for the flag, four each for countdown, rise count and end mark.
    // The lengths are passed explicitly because the count's zero bytes would otherwise end the
    // string early.
    std::string expected("\x01", 1);
    const float countdown = 12.5f;
    expected.append(reinterpret_cast<const char*>(&countdown), 4);
    expected.append("\x03\x00\x00\x00", 4);
    expected.append("\xff\xff\xff\x7f", 4);
    EXPECT_EQ(bytes, expected);

    // Back to the defaults, so the values checked below can only come from the stream.
    skeletonSpawner = SkeletonSpawnerState();
    auto stream = Reading(bytes);
    ASSERT_TRUE(LoadSkeletonSpawnerState(*stream));
    EXPECT_TRUE(skeletonSpawner.nightPending);
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 12.5f);
    EXPECT_EQ(skeletonSpawner.riseCount, 3);
}

// Before version 28 the rise count is not in the file: the marker follows
// the countdown and the count keeps its value.
TEST_F(GraveSpawnerTest, TheRiseCountIsReadFromVersion28) {
    // The length of 1 keeps the zero byte; without it the string would be empty. The old record
    // has 9 bytes, 1 + 4 + 4, against 13 from version 28 on.
    std::string old("\x00", 1);
    const float countdown = 7.0f;
    old.append(reinterpret_cast<const char*>(&countdown), 4);
    old.append("\xff\xff\xff\x7f", 4);
    skeletonSpawner.riseCount = 5;
    SaveVersion = 27;
    auto stream = Reading(old);
    ASSERT_TRUE(LoadSkeletonSpawnerState(*stream));
    EXPECT_EQ(skeletonSpawner.riseCount, 5);
    EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 7.0f);
    SaveVersion = 28;
    // The same 9 bytes in a new stream, since the first one has been read to its end.
    auto short28 = Reading(old);
    EXPECT_FALSE(LoadSkeletonSpawnerState(*short28)) << "the marker is read as the count, then nothing is left";
}

TEST_F(GraveSpawnerTest, ABrokenStateIsRefusedAndChangesNothing) {
    const float nan = std::nanf("");
    std::string notANumber("\x01", 1);
    notANumber.append(reinterpret_cast<const char*>(&nan), 4);
    // The count and the end mark are in order, so the countdown that is no number is the sole
    // reason to refuse this record.
    notANumber.append("\x01\x00\x00\x00\xff\xff\xff\x7f", 8);
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"short", std::string("\x01\x00\x00", 3)}, {"not a number", notANumber}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Recognisable values set anew for each case: a loader that stored fields as it read them,
        // before finding the fault, would overwrite them.
        skeletonSpawner.countdown = 9.0f;
        skeletonSpawner.riseCount = 2;
        log->lines.clear();
        auto stream = Reading(c.bytes);
        EXPECT_FALSE(LoadSkeletonSpawnerState(*stream));
        EXPECT_FLOAT_EQ(skeletonSpawner.countdown, 9.0f);
        EXPECT_EQ(skeletonSpawner.riseCount, 2);
        EXPECT_GE(log->CountContaining(L"Skeleton spawner"), 1u);
    }
}

}  // namespace
