// The animal spawner: its parameters, the first population ordered at once
// and the countdown after it, the census of the wild animals, the choice of
// a kind by weight with its fallback, the band around the view, the
// developer line, the switch-off below a territory of 1, the saved block
// and the single random animal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimalFixture.h"
#include "LogLines.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engMemoryFile.h"
#include "framework/core/engXml.h"
#include "data/LevelConfig.h"
#include "session/GameSaveHeader.h"

namespace {

// The spawner keeps its state in statics, so the tests set and read it directly, and the base
// fixture resets it around them.
class AnimalSpawnerTest : public animaltest::AnimalTest {
protected:
    // A flat dirt plain w cells wide, its surface at row 5, the view of 20
    // columns at the left edge.
    void Plain(int w) {
        // Rows 0 to 4 are air, and the row added next is the open row 5 where animals stand. Dirt
        // follows in row 6 and rock in row 7.
        std::vector<std::string> rows(5, std::string(static_cast<size_t>(w), '.'));
        rows.push_back(std::string(static_cast<size_t>(w), '.'));
        rows.push_back(std::string(static_cast<size_t>(w), 'd'));
        rows.push_back(std::string(static_cast<size_t>(w), '#'));
        Map(rows);
        world->horizonRow = 6;
        // Cells are 32 units wide, so this is a view of 640 by 320. With the scroll at zero the
        // band around it runs from column -10 to 30, and a wide plain leaves room for spawns to
        // the right of it.
        world->viewSizeWorld = vec2<float>(20.0f * 32.0f, 10.0f * 32.0f);
        world->scroll = vec2<float>();
        world->trackedCell = vec2<int>(0, 0);
    }
    // The spawn element of the text, read by the spawner.
    void LoadSpawn(const std::string& params) {
        // A failed ASSERT here leaves this helper but not the test that called it, which then goes
        // on with the parameters it had.
        engXml document;
        ASSERT_TRUE(document.Parse("<spawn name='animal'><params>" + params + "</params></spawn>"));
        AnimalSpawner::LoadParams(document.root);
    }
    // Lists whatever the registry holds, in its order and without the filters of the census. The
    // pointers are borrowed, so they must not outlive the registry's own references.
    std::vector<Creature*> Wild() const {
        std::vector<Creature*> out;
        for (const Ref<Creature>& c : MonstersManager::Instance()->creatures) out.push_back(c.Get());
        return out;
    }
};

// A kind without a number weighs 1, and the space after a comma is not part of the name. The
// three-part yak-1-x is not dropped from the list: it stays as an entry with an empty name and
// weight 0, hence three entries.
TEST_F(AnimalSpawnerTest, TheListReadsKindsWithAndWithoutWeightsAndRefusesMoreParts) {
    Ground();
    LoadSpawn("<spawn_count value='50%'/><spawn_time value='30'/><territory value='40'/>"
              "<animals value='chicken, sheep-2, yak-1-x'/>");
    ASSERT_EQ(AnimalSpawner::entries.size(), 3u);
    struct Case {
        const char* name;
        int weight;
    };
    const Case expected[] = {{"chicken", 1}, {"sheep", 2}, {"", 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::string(AnimalSpawner::entries[i].name.text), expected[i].name) << i;
        EXPECT_EQ(AnimalSpawner::entries[i].weight, expected[i].weight) << i;
    }
    // The percentage is kept as 50, not as the fraction 0.5.
    EXPECT_FLOAT_EQ(AnimalSpawner::spawnCount, 50.0f);
    EXPECT_FLOAT_EQ(AnimalSpawner::spawnTime, 30.0f);
    EXPECT_EQ(AnimalSpawner::territory, 40);
    // Both are still zero after loading, which is the state in which the first Update orders the
    // whole population.
    EXPECT_EQ(AnimalSpawner::populated, 0);
    EXPECT_FLOAT_EQ(AnimalSpawner::countdown, 0.0f);
}

// Without the percent sign the value is not taken as 50 but as 0. The binding swaps the name
// chicken for hen while the entry keeps its weight of 3.
TEST_F(AnimalSpawnerTest, ACountWithoutAPercentSignReadsZeroAndBoundNamesAreSubstituted) {
    Ground();
    CreatureBinding binding;
    binding.typeName = HashStringBase<32>("chicken");
    binding.boundName = HashStringBase<32>("hen");
    // The binding has to be in the registry before the spawn element is read, because the names
    // are swapped during that reading.
    MonstersManager::Instance()->bindings.push_back(binding);
    LoadSpawn("<spawn_count value='50'/><territory value='40'/><animals value='chicken-3'/>");
    EXPECT_FLOAT_EQ(AnimalSpawner::spawnCount, 0.0f);
    ASSERT_EQ(AnimalSpawner::entries.size(), 1u);
    EXPECT_EQ(std::string(AnimalSpawner::entries[0].name.text), "hen");
    EXPECT_EQ(AnimalSpawner::entries[0].weight, 3);
    // A new registry hands the spawner its spawn element with the planet's
    // bindings it has just read.
    PutFile("data/creatures.xml", std::string("<creatures><spawn name='animal'><params><territory value='40'/>") +
                                      "<animals value='chicken-2, sheep'/></params></spawn></creatures>");
    PutFile("data/templates.xml",
            "<templates><planets/><creatures><green><chicken bind='hen'/></green></creatures></templates>");
    // Dropping the loader makes the next Instance() read the two replaced files. The planet's name
    // must be set before the registry is built, since the bindings are looked up under green.
    XmlLoader::ClearInstance();
    XmlLoader::Instance();
    LevelConfig::Instance()->planetName = "green";
    // Building the registry is the step under test: its constructor passes the spawn element on.
    // Two entries afterwards, not three, show that the list read earlier was replaced.
    new MonstersManager();
    ASSERT_EQ(AnimalSpawner::entries.size(), 2u);
    EXPECT_EQ(std::string(AnimalSpawner::entries[0].name.text), "hen");
    EXPECT_EQ(std::string(AnimalSpawner::entries[1].name.text), "sheep");
    EXPECT_EQ(AnimalSpawner::territory, 40);
}

// 50 % of 400 / 40 animals at once; the countdown from the animals counted
// before the batch.
TEST_F(AnimalSpawnerTest, TheFirstTickOrdersTheWholePopulationThenCountsDown) {
    Plain(400);
    LoadSpawn("<spawn_count value='50%'/><spawn_time value='30'/><territory value='40'/>"
              "<animals value='chicken'/>");
    // Three animals in view: they keep no spawn spot outside it from being
    // taken.
    MakeChicken(5, 5);
    MakeChicken(7, 5);
    MakeChicken(9, 5);
    // No time passes in this call: the batch depends on populated being 0, not on the countdown.
    AnimalSpawner::Update(0.0f);
    EXPECT_EQ(Wild().size(), 3u + 5u);
    // With the 3 animals from before the batch this is (1 + 1) * 30 = 60 seconds. Counting all 8
    // would give 110.
    EXPECT_FLOAT_EQ(AnimalSpawner::countdown, (3 * 0.33333334f + 1.0f) * 30.0f);
    EXPECT_EQ(AnimalSpawner::populated, 1);
    EXPECT_EQ(AnimalSpawner::spawnedFlag, 0) << "cleared by the creations";
    int first = 0, last = 0;
    AnimalSpawner::ViewBand(*world, first, last);
    const std::vector<Creature*> all = Wild();
    // The first three are the chickens placed in view, so the check of the band starts after them.
    for (size_t i = 3; i < all.size(); ++i) {
        // The view starts at column 0, so the band is -10 to 30 and a valid spawn lies at column
        // 31 or beyond.
        EXPECT_TRUE(all[i]->cell.x < first || all[i]->cell.x > last) << all[i]->cell.x;
        EXPECT_EQ(all[i]->cell.y, 5) << "on the surface";
    }
    // The next one comes when the countdown has run out, one at a time.
    AnimalSpawner::Update(59.0f);
    EXPECT_EQ(Wild().size(), 8u);
    // About one second of the 60 is left after the step of 59, so 1.5 runs it out and a single
    // animal comes.
    AnimalSpawner::Update(1.5f);
    EXPECT_EQ(Wild().size(), 9u);
    // Again the count from before the creation is used: 8 animals give (8 / 3 + 1) * 30, about 110
    // seconds.
    EXPECT_FLOAT_EQ(AnimalSpawner::countdown, (8 * 0.33333334f + 1.0f) * 30.0f);
}

TEST_F(AnimalSpawnerTest, TheBandAroundTheViewReachesHalfAViewToEachSide) {
    Ground();
    struct Case {
        float viewWidth;
        float scrollX;
        int first;
        int last;
    };
    // A negative scroll moves the view to the right, and widths are cut to whole columns. In the
    // last case 330 units are 10 columns and a scroll of -100 starts the view at column 3. Half a
    // view is 5, so the band runs from 3 - 5 = -2 to 3 + 10 + 5 = 18.
    for (const Case& c : {Case{640.0f, 0.0f, -10, 30}, Case{650.0f, -320.0f, 0, 40}, Case{330.0f, -100.0f, -2, 18}}) {
        world->viewSizeWorld.x = c.viewWidth;
        world->scroll.x = c.scrollX;
        int first = 0, last = 0;
        AnimalSpawner::ViewBand(*world, first, last);
        EXPECT_EQ(first, c.first) << c.viewWidth << " " << c.scrollX;
        EXPECT_EQ(last, c.last) << c.viewWidth << " " << c.scrollX;
    }
}

// Chicken 3, sheep 1, three chickens alive: a kind without a count first,
// then neither 3/4 > 3/4 nor 1/4 > 1/4, so the first entry, no count change.
TEST_F(AnimalSpawnerTest, AKindNotYetSeenComesFirstAndTheFirstEntryIsTheFallback) {
    Ground();
    LoadSpawn("<territory value='4'/><animals value='chicken-3, sheep-1'/>");
    AnimalSpawner::Census census;
    census.liveCount = 3;
    census.counts[HashStringBase<32>("chicken").hash] = 3;
    // The second argument is the sum of the weights, 3 + 1 = 4. The sheep has no count yet, so it
    // is chosen ahead of the chicken although the chicken comes first in the list, and its count
    // rises to 1.
    const AnimalSpawnEntry* first = AnimalSpawner::ChooseEntry(census, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->name.text), "sheep");
    EXPECT_EQ(census.counts[HashStringBase<32>("sheep").hash], 1);
    // The live total is set to 4 to match three chickens and one sheep, so both shares equal their
    // weights exactly and the strict comparison lets neither through.
    census.liveCount = 4;
    const AnimalSpawnEntry* second = AnimalSpawner::ChooseEntry(census, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second->name.text), "chicken");
    EXPECT_EQ(census.counts[HashStringBase<32>("chicken").hash], 3);
    EXPECT_EQ(census.counts[HashStringBase<32>("sheep").hash], 1);
    // A disabled kind is passed over.
    AnimalSpawner::entries[1].disabled = 1;
    AnimalSpawner::Census fresh;
    // With the sheep disabled its weight of 1 drops out of the sum, so 3 is passed instead of 4.
    EXPECT_EQ(std::string(AnimalSpawner::ChooseEntry(fresh, 3)->name.text), "chicken");
}

// Seven animals are placed and two count: the chicken at column 2 and the sheep at column 9. The
// others differ by one mark each, a flag, the dead state, the removal or the kind, so a failure
// points to a single rule.
TEST_F(AnimalSpawnerTest, FencedSentDeadAndSkyAnimalsAreNotCounted) {
    Ground();
    MakeChicken(2, 5);
    MakeChicken(3, 5)->farmAnimal = 1;
    Make("sheep", 4, 5)->speciesFlag = 1;
    MakeChicken(5, 5)->SetState(AIAction::Dead);
    MakeChicken(6, 5)->removed = true;
    // The octopus is checked for null so that its absence from the census cannot come from a
    // failed creation.
    ASSERT_NE(Make("octopus", 7, 2), nullptr);
    Make("sheep", 9, 5);
    const AnimalSpawner::Census census = AnimalSpawner::TakeCensus();
    EXPECT_EQ(census.liveCount, 2);
    // The cells follow the order in which the counted animals were made, so the comparison depends
    // on that order as well.
    EXPECT_EQ(census.cells, (std::vector<vec2<int>>{{2, 5}, {9, 5}}));
    EXPECT_EQ(census.counts.at(HashStringBase<32>("chicken").hash), 1);
    EXPECT_EQ(census.counts.at(HashStringBase<32>("sheep").hash), 1);
}

TEST_F(AnimalSpawnerTest, ItPostsItsCountdownAsADeveloperLine) {
    Plain(100);
    LoadSpawn("<spawn_count value='0%'/><spawn_time value='10'/><territory value='40'/><animals value='chicken'/>");
    // Marking the population as placed skips the first batch, and the tick goes straight to the
    // countdown.
    AnimalSpawner::populated = 1;
    AnimalSpawner::countdown = 7.9f;
    AnimalSpawner::Update(0.5f);
    const std::vector<MessageEntry>& lines = Messager::Instance()->lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].id, 5);
    EXPECT_EQ(lines[0].category, 1);
    // The fraction is cut, not rounded: both 7.9 and the 7.4 left after the step show as 7.
    EXPECT_EQ(lines[0].text, "To spawn animal remains: 7 sec");
}

TEST_F(AnimalSpawnerTest, ATerritoryBelowOneSwitchesTheSpawnerOffWithOneLogLine) {
    Plain(100);
    // The log has to be listening before the parameters are loaded, because the line is written
    // during loading and not by the later ticks.
    testsupport::LogLines log;
    // The territory is left out and reads 0. The three updates that follow neither create an
    // animal nor mark the population as placed.
    LoadSpawn("<spawn_count value='50%'/><spawn_time value='10'/><animals value='chicken'/>");
    EXPECT_EQ(log.CountContaining(L"AnimalSpawner::LoadParams() territory 0 is below 1"), 1u);
    for (int i = 0; i < 3; ++i) AnimalSpawner::Update(1.0f);
    EXPECT_TRUE(Wild().empty());
    EXPECT_EQ(AnimalSpawner::populated, 0);
}

TEST_F(AnimalSpawnerTest, TheSpawnerBlockRoundTripsInTheCreatureSectionAndAShortOneIsRefused) {
    Ground();
    AnimalSpawner::spawnedFlag = 1;
    // 12.25 has an exact binary form, so it comes back from the file unchanged.
    AnimalSpawner::countdown = 12.25f;
    AnimalSpawner::populated = 1;
    engMemoryFile out;
    WriteUInt8(out, AnimalSpawner::spawnedFlag);
    WriteFloat(out, AnimalSpawner::countdown);
    WriteUInt8(out, AnimalSpawner::populated);
    WriteInt32(out, CreatureSpawners::MARKER);
    const std::string block = out.Bytes();
    // One byte for the flag, four for the countdown, one for populated and four for the marker
    // make ten.
    ASSERT_EQ(block.size(), 10u);
    // The registry writes the same ten bytes after its zombie and fluffy
    // blocks.
    engMemoryFile section;
    MonstersManager::Instance()->Save(section);
    EXPECT_NE(section.Bytes().find(block), std::string::npos);
    // The reset clears the statics, so the values checked below can only have come from Load.
    AnimalSpawner::Reset();
    engMemoryFile in(block);
    ASSERT_TRUE(AnimalSpawner::Load(in));
    EXPECT_EQ(AnimalSpawner::spawnedFlag, 1);
    EXPECT_FLOAT_EQ(AnimalSpawner::countdown, 12.25f);
    EXPECT_EQ(AnimalSpawner::populated, 1);
    // The lengths end the block before its first byte, after the flag, after the countdown, after
    // populated and one byte short of a whole marker. Load must report failure for all of them, so
    // the marker is a required part of the block.
    for (size_t cut : {0u, 1u, 5u, 6u, 9u}) {
        engMemoryFile shortIn(block.substr(0, cut));
        EXPECT_FALSE(AnimalSpawner::Load(shortIn)) << cut;
    }
}

TEST_F(AnimalSpawnerTest, ARandomAnimalIsOfAListedKindAndNoneWithoutAList) {
    Ground();
    const vec2<int> at(5, 5);
    // The list is still empty here, and the call answers with null instead of falling back to some
    // kind.
    EXPECT_EQ(AnimalSpawner::SpawnRandomAnimal(at), nullptr);
    LoadSpawn("<territory value='4'/><animals value='sheep'/>");
    Creature* one = AnimalSpawner::SpawnRandomAnimal(at);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::string(one->name.text), "sheep");
    LoadSpawn("<territory value='4'/><animals value='sheep, chicken'/>");
    bool sheep = false, chicken = false;
    // Both kinds have to turn up within twenty draws. The fixture's fixed seeds make the outcome
    // repeatable, but a change in how random numbers are used can shift it.
    for (int i = 0; i < 20; ++i) {
        Creature* made = AnimalSpawner::SpawnRandomAnimal(at);
        ASSERT_NE(made, nullptr);
        sheep = sheep || made->name == HashStringBase<32>("sheep");
        chicken = chicken || made->name == HashStringBase<32>("chicken");
    }
    EXPECT_TRUE(sheep && chicken);
}

}  // namespace
