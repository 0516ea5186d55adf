// Level files read into the level configuration, the templates laid over
// them, and the configuration's section of a save game across its versions.
#include <gtest/gtest.h>

#include <string>

#include "DataFixtures.h"

namespace {

using savetest::Bytes;

// The entries are uneven on purpose. Planet 0 is marked as default, planet 1 carries a "use" name
// besides its own, "storm" has no percent sign, "grass" is replaced twice and "dry" gives nothing
// but rain. The tests below lean on these differences, so an edit here changes their expected
// numbers.
const char* const TEMPLATES =
    "<templates>"
    "<planets>"
    "<planet id='0' name='usual_medium' temp='normal' fauna='forest' landscape='hills' default='true'/>"
    "<planet id='1' name='desert' temp='hot' fauna='dunes' landscape='flat' use='dry_lands'/>"
    "</planets>"
    "<humidity>"
    "<normal><rainInterval value='31-41'/><mrain value='10%'/><rain value='20%'/><storm value='5'/>"
    "<waterAbsorb value='250'/><smallWARatio value='0.4'/><waterPondsHeight value='2.5-4.5'/></normal>"
    "<dry><rain value='2%'/></dry>"
    "</humidity>"
    "<block_replace><usual_medium><grass to='moss'/><dirt to='clay'/><grass to='fern'/></usual_medium>"
    "<desert><grass to='sand'/></desert></block_replace>"
    "</templates>";

class LevelConfigTest : public datatest::DataTest {
protected:
    // The data files are put in place before Config is built, because Config is given
    // "data/world.xml" at once. A test that wants another template file must replace it before it
    // calls Load.
    LevelConfigTest() {
        PutFile("data/templates.xml", TEMPLATES);
        PutFile("data/creatures.xml", "<creatures/>");
        // These three lines come back as temperatureLine: 30 for class 0, 40 for class 1 and 50
        // for class 2.
        PutFile("data/world.xml",
                "<world><param name='tcoldline' value='30'/><param name='tnormalline' value='40'/>"
                "<param name='thotline' value='50'/></world>");
        PutFile("data/local.xml", "<local><level_3_name>Frozen Shore</level_3_name></local>");
        new Config("data/world.xml");
    }
    // Takes one level element as text, wraps it in the list element and overwrites the same file
    // on each call. The returned object is new, so nothing from an earlier call carries over into
    // it.
    LevelConfig* Load(const std::string& level) {
        PutFile("levels/test.xml", "<levels>" + level + "</levels>");
        return new LevelConfig("levels/test.xml");
    }
};

TEST_F(LevelConfigTest, ParamsTakeTheirDefaultsOrTheirWrittenValues) {
    const LevelConfig* c = Load(
        "<level name='  %level_3_name' horizont='12'><params>"
        "<nosea value='false'/><caveHeight value='2.5-6.5'/><caveWidth value='3'/>"
        "<caveArea value='40%'/><movesArea value='40'/><caveBorder/><monsterHealt value='1.5'/>"
        "<mountainsSpace value='1.5-2.5'/><planetType value='Desert'/><difficulty value='hard'/>"
        "</params></level>");
    // The blanks before the name are dropped, and the leading percent sign turns the rest into a
    // key looked up in "data/local.xml".
    EXPECT_EQ(c->name, "Frozen Shore");
    // The presence of the element is what counts: its written value is "false" and the flag is
    // still set.
    EXPECT_TRUE(c->noSea);
    // The ends of a whole-number range are rounded with halves going up: 2.5 gives 3 and 6.5 gives
    // 7. Rounding to even would give 2 and 6.
    EXPECT_EQ(c->caveHeight, (IntRange{3, 7}));
    // A single number serves as both ends of the range.
    EXPECT_EQ(c->caveWidth, (IntRange{3, 3}));
    // A share needs its percent sign. "40%" reads as 40, while the bare "40" of movesArea below
    // reads as 0.
    EXPECT_EQ(c->caveArea, 40);
    EXPECT_EQ(c->movesArea, 0);
    // The element is there but has no value attribute, which reads as 0.
    EXPECT_EQ(c->caveBorder, 0);
    EXPECT_FLOAT_EQ(c->monsterHealt, 1.5f);
    // A range of floats keeps its fractions, unlike the cave ranges above.
    EXPECT_EQ(c->mountainsSpace, (FloatRange{1.5f, 2.5f}));
    // The level has no coastline element, so this range is a default. The same holds for the stone
    // number, plant, crystal and vegetation values that follow.
    EXPECT_EQ(c->coastline, (IntRange{3, 15}));
    EXPECT_EQ(c->coastlineLimit, 12);
    EXPECT_EQ(c->caveNoStoneNumber, 2);
    EXPECT_FLOAT_EQ(c->plantsLevelCoef, 10.0f);
    EXPECT_EQ(c->crystalAndMushroomsRatio, 1000);
    EXPECT_EQ(c->vegetationTemplate, "normal");
    EXPECT_FALSE(c->underground);
    EXPECT_EQ(c->header->difficulty, 3);
    // The header keeps the planet's name as the level spelled it, capital included, although a
    // hash of the name ignores case. Size and humidity are not written in the level and read
    // "normal".
    EXPECT_EQ(c->header->planetName, "Desert");
    EXPECT_EQ(c->header->sizeName, "normal");
    EXPECT_EQ(c->header->humidityName, "normal");
}

TEST_F(LevelConfigTest, AFileWithoutALevelChangesOnlyThePath) {
    LevelConfig* c = Load("<level><params><caveBorder value='9'/></params></level>");
    // The file does not exist. The call still records the path but leaves the values of the level
    // loaded before it.
    c->LoadFile("levels/missing.xml");
    // This one parses well but holds no level element, which is treated like the missing file.
    PutFile("levels/other.xml", "<levels><stage/></levels>");
    c->LoadFile("levels/other.xml");
    EXPECT_EQ(c->path, "levels/other.xml");
    EXPECT_EQ(c->caveBorder, 9);
    // Neither attempt is logged, so a caller can't learn from the messages that nothing was read.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LevelConfigTest, TheTemplatesCompleteTheLevel) {
    const struct {
        const char* params;
        int planetId;
        // Holds the planet's "use" name where it has one, so "desert" comes out as "dry_lands".
        const char* planetName;
        int temperatureClass;
        int temperatureLine;
        const char* fauna;
        const char* landscape;
    } cases[] = {
        {"", 0, "usual_medium", 1, 40, "forest", "hills"},
        {"<planetType value='desert'/>", 1, "dry_lands", 2, 50, "dunes", "flat"},
        {"<temperatureTemplate value='cold'/>", 0, "usual_medium", 0, 30, "forest", "hills"},
        {"<temperatureTemplate value='Cold'/>", 0, "usual_medium", 1, 40, "forest", "hills"},
        {"<temperatureTemplate value='cold'/><underground/>", 0, "usual_medium", 0, 200, "forest", "hills"},
        {"<planetType value='moon'/><faunaTemplate value='bats'/>", -1, "", 1, 40, "bats", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        // A fresh level for each case matters, since templates fill fields that an earlier case
        // would otherwise have left behind.
        const LevelConfig* level = Load(std::string("<level><params>") + c.params + "</params></level>");
        EXPECT_EQ(level->planetId, c.planetId);
        EXPECT_EQ(level->planetName, c.planetName);
        EXPECT_EQ(level->temperatureClass, c.temperatureClass);
        EXPECT_EQ(level->temperatureLine, c.temperatureLine);
        EXPECT_EQ(level->faunaTemplate, c.fauna);
        EXPECT_EQ(level->lanscapeTemplate, c.landscape);
    }
}

TEST_F(LevelConfigTest, HumidityWeatherAndBlockReplacementsComeFromTheTemplates) {
    LevelConfig* c = Load("<level/>");
    EXPECT_EQ(c->rainInterval, (IntRange{31, 41}));
    // The "normal" humidity has no rain duration, so this is a default, as is the width of the
    // ponds below.
    EXPECT_EQ(c->rainDuration, (IntRange{20, 30}));
    EXPECT_EQ(c->lightRainPercent, 10);
    EXPECT_EQ(c->rainPercent, 20);
    // The template writes "5" without a percent sign, so the share reads 0, by the same rule as in
    // the level's own parameters.
    EXPECT_EQ(c->stormPercent, 0);
    EXPECT_EQ(c->waterAbsorb, 250);
    EXPECT_FLOAT_EQ(c->smallWaterRatio, 0.4f);
    // Rounded like the cave ranges: 2.5-4.5 becomes 3 to 5.
    EXPECT_EQ(c->waterPondsHeight, (IntRange{3, 5}));
    EXPECT_EQ(c->waterPondsWidth, (IntRange{5, 10}));
    // Three replacements are written but two keys remain, because the second one for grass
    // overwrites the first: "moss" gives way to "fern".
    EXPECT_EQ(c->blockReplacements.values.size(), 2u);
    EXPECT_STREQ(c->blockReplacements.Get(HashStringBase<32>("grass").hash).to.text, "fern");
    EXPECT_STREQ(c->blockReplacements.Get(HashStringBase<32>("dirt").hash).to.text, "clay");
    // A block without a replacement answers with an empty name, not with its own.
    EXPECT_STREQ(c->blockReplacements.Get(HashStringBase<32>("stone").hash).to.text, "");

    // An unknown humidity keeps the weather; a planet without replacements
    // empties them, and a planet the list lacks reads no planet's.
    c->humidityTemplate = "stormy";
    c->planetType = HashStringBase<32>("moon");
    // The fields were changed by hand, so nothing follows from them until the templates are
    // applied again. This call shows that a second pass also removes what the first one put in.
    c->ApplyTemplates();
    EXPECT_EQ(c->rainPercent, 20);
    EXPECT_TRUE(c->blockReplacements.values.empty());
}

TEST_F(LevelConfigTest, WithoutTemplatesTheWeatherStaysAndTheLogSaysSo) {
    // Replaces the good template file of the fixture before the level is read.
    PutFile("data/templates.xml", "<broken");
    // "Hard" with a capital is not one of the difficulty words, and the last check of this test
    // relies on that.
    LevelConfig* c = Load("<level><params><difficulty value='Hard'/></params></level>");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"ERROR: Loading templates."}));
    EXPECT_EQ(Messager::Instance()->lines[0].category, 2);
    EXPECT_EQ(c->rainPercent, 0);
    EXPECT_EQ(c->planetId, -1);
    // Not a difficulty word: the header gets Normal.
    c->header->difficulty = 4;
    // The number is set to 4 first so that the 2 below can only come from this call. The header's
    // difficulty is thus worked out again from the level's word, even when no templates could be
    // read.
    c->ApplyTemplates();
    EXPECT_EQ(c->header->difficulty, 2);
}

TEST_F(LevelConfigTest, AwardsDrawTheirCountOnceWhenRead) {
    // A fixed seed makes the drawn count the same on each run. The checks still accept the whole
    // range from 2 to 4, so they don't depend on the generator's sequence.
    SeedRandom(7);
    const LevelConfig* c = Load(
        "<level><mp_awards><award res='Gold, coal,,' count='2-4' winner='TRUE'/>"
        "<bonus res='bone'/></mp_awards></level>");
    ASSERT_EQ(c->awards.size(), 2u);
    // The list is split at commas, trimmed and put in lower case, and empty parts are dropped:
    // four parts leave two names.
    EXPECT_EQ(c->awards[0].resources, (std::vector<std::string>{"gold", "coal"}));
    EXPECT_GE(c->awards[0].count, 2);
    EXPECT_LE(c->awards[0].count, 4);
    EXPECT_TRUE(c->awards[0].winner);
    // The second entry is a "bonus" element, so the element's name does not decide what is an
    // award. With no count written it is 1, and with no winner attribute it is false.
    EXPECT_EQ(c->awards[1].count, 1);
    EXPECT_FALSE(c->awards[1].winner);
}

TEST_F(LevelConfigTest, DifficultyWordsAndTechnologyModes) {
    // Matching is exact, so "Hard" and the empty word fall back to 2, the index of "normal".
    const struct {
        const char* word;
        int index;
    } words[] = {{"very_easy", 0}, {"easy", 1},      {"normal", 2}, {"hard", 3},
                 {"very_hard", 4}, {"nightmare", 5}, {"Hard", 2},   {"", 2}};
    for (const auto& w : words) EXPECT_EQ(DifficultyIndex(w.word), w.index) << w.word;

    LevelConfig* c = new LevelConfig();
    // TechRodadTree and TechTree both answer as tree modes, and the two narrower questions tell
    // them apart. TechSandbox is neither.
    const struct {
        int mode;
        bool tree, sandbox, rodad, tech;
    } modes[] = {{TechRodadTree, true, false, true, false},
                 {TechSandbox, false, true, false, false},
                 {TechTree, true, false, false, true}};
    for (const auto& m : modes) {
        c->header->techMode = m.mode;
        EXPECT_EQ(c->IsTreeMode(), m.tree);
        EXPECT_EQ(c->IsSandboxMode(), m.sandbox);
        EXPECT_EQ(c->IsRodadTreeMode(), m.rodad);
        EXPECT_EQ(c->IsTechTreeMode(), m.tech);
    }
    EXPECT_TRUE(c->IsNumberedLevel());
    // Without a header all three questions answer false instead of reading through an empty
    // reference. A fresh header counts as a numbered level, as the line above shows.
    c->header.Reset();
    EXPECT_FALSE(c->IsTreeMode() || c->IsSandboxMode() || c->IsNumberedLevel());
}

// ---- The save section ----------------------------------------------------

class LevelSectionTest : public LevelConfigTest {
protected:
    // Each file's caveBorder equals its number. The section does not carry that field, so after a
    // load it tells which level file was read. The files also set noSea, which makes a flag taken
    // from the section stand out.
    LevelSectionTest() {
        for (int n : {0, 1, 2})
            PutFile("levels/" + std::to_string(n) + ".xml",
                    "<levels><level name='file " + std::to_string(n) +
                        "'><params><nosea/><caveBorder value='" + std::to_string(n) +
                        "'/></params></level></levels>");
        PutFile("levels/default.xml", "<levels><level name='custom'/></levels>");
    }

    // A section as an older writer left it: items 1 to 27, the flags from
    // 250, the texts, the difficulty from 128, the header from 153.
    static Bytes Section(int version, const std::string& temperature) {
        Bytes b;
        // The numbers are nearly all different, so a field read from the wrong place shows up as a
        // wrong value. All 31 numbers up to the flags are four bytes wide, which puts number n at
        // byte 4n; the range test below writes by that rule.
        for (int i = 0; i < 9; ++i) b.I32(100 + i);
        b.F32(1.5f).I32(109).F32(0.75f).F32(2.0f).F32(0.25f).F32(12.0f);
        for (int i = 0; i < 7; ++i) b.I32(200 + i);
        b.F32(20.0f).F32(30.0f).I32(207).I32(2).I32(99);
        for (int i = 0; i < 4; ++i) b.I32(300 + i);
        // One byte each: noSea off and underground on, both the opposite of what the level file
        // leaves.
        if (version >= 250) b.U8(0).U8(1);
        // The first text is the planet type, the sixth the temperature word under test, the
        // seventh the name and the last the fauna.
        b.Str("desert").Str("lush").Str("big").Str("dry").Str("plains").Str(temperature).Str("Saved").Str("fish");
        if (version >= 128) b.Str("nightmare");
        if (version >= 153) {
            // The header begins with a version of its own, 153 whatever version the section has.
            // Its technology mode follows, and 9.5 is the play time.
            b.I32(153).I32(TechSandbox).I32(1).I32(4).I32(0).I32(3).I32(1).F32(9.5f);
            b.Str("desert").Str("big").Str("dry");
        }
        return b;
    }
};

TEST_F(LevelSectionTest, ASavedSectionReadsBackByteForByte) {
    LevelConfig* saved = new LevelConfig("levels/1.xml");
    // The level file sets this flag, so finding it false after the load proves that the section
    // was read over the file.
    saved->noSea = false;
    saved->underground = true;
    saved->difficulty = "easy";
    saved->monstersWavePortalOffset = FloatRange{21.5f, 33.0f};
    saved->header->techMode = TechSandbox;
    // The last character lies outside the basic plane and takes two units where wchar_t is 16 bits
    // wide, so the title covers the harder path of the text conversion.
    saved->header->title = L"Mine \U0001F600";
    saved->header->playTime = 61.0f;
    // Loading applies the templates after reading. They must be applied before saving too, or
    // derived fields such as temperatureLine would differ and the two byte strings could not
    // match.
    saved->ApplyTemplates();
    const std::string bytes = Written([&](engFile& f) { saved->Save(f); });

    // The version gates read this global, so it has to be set before Load.
    SaveVersion = SAVE_FORMAT_VERSION;
    LevelConfig* loaded = new LevelConfig();
    ASSERT_TRUE(loaded->Load(*Reading(bytes), 1));
    EXPECT_FALSE(loaded->noSea);
    EXPECT_TRUE(loaded->underground);
    EXPECT_EQ(loaded->difficulty, "easy");
    EXPECT_EQ(loaded->header->techMode, TechSandbox);
    EXPECT_EQ(loaded->header->title, L"Mine \U0001F600");
    EXPECT_EQ(loaded->temperatureLine, 200);
    EXPECT_EQ(Written([&](engFile& f) { loaded->Save(f); }), bytes);
}

TEST_F(LevelSectionTest, VersionGatesSkipTheFieldsOlderFilesLack) {
    // The versions sit on both sides of each gate: 250 and 249 for the flags, 153 and 152 for the
    // header, 128 and 127 for the difficulty. Where the flags are missing, noSea is true from the
    // level file and underground stays false.
    const struct {
        int version;
        bool noSea;
        bool underground;
        const char* difficulty;
        int techMode;
    } cases[] = {
        {273, false, true, "nightmare", TechSandbox},
        {250, false, true, "nightmare", TechSandbox},
        {249, true, false, "nightmare", TechSandbox},
        {153, true, false, "nightmare", TechSandbox},
        {152, true, false, "nightmare", TechTree},
        {128, true, false, "nightmare", TechTree},
        {127, true, false, "", TechTree},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SaveVersion = c.version;
        LevelConfig* loaded = new LevelConfig();
        // Differs from the TechSandbox in the section, so a header that was skipped can be told
        // from one that was read.
        loaded->header->techMode = TechTree;
        const Bytes section = Section(c.version, "hot");
        ASSERT_TRUE(loaded->Load(*Reading(section.data), 1));
        EXPECT_EQ(loaded->coastline, (IntRange{100, 101}));
        // The last number before the first gate. Its being right in all versions means that the
        // fields before it were read with the right widths.
        EXPECT_EQ(loaded->crystalAndMushroomsIterMax, 303);
        EXPECT_EQ(loaded->noSea, c.noSea);
        EXPECT_EQ(loaded->underground, c.underground);
        EXPECT_STREQ(loaded->planetType.text, "desert");
        // The text after the gate at 250 still lines up when the two flag bytes are absent, and
        // the saved name replaces "file 1".
        EXPECT_EQ(loaded->name, "Saved");
        EXPECT_EQ(loaded->faunaTemplate, "fish");
        EXPECT_EQ(loaded->difficulty, c.difficulty);
        EXPECT_EQ(loaded->header->techMode, c.techMode);
        // The embedded header is read under its own version and leaves the
        // section's version as it was.
        EXPECT_EQ(SaveVersion, c.version);
        if (c.version >= 153) {
            EXPECT_FLOAT_EQ(loaded->header->playTime, 9.5f);
        }
        // The level file's value stays where the section has none.
        EXPECT_EQ(loaded->caveBorder, 1);
    }
    // The version is shared by the whole program, so the loop's last value must not remain for
    // later tests.
    SaveVersion = SAVE_FORMAT_VERSION;
}

TEST_F(LevelSectionTest, TheTemplatesAreAppliedAgainAfterTheSavedValues) {
    SaveVersion = SAVE_FORMAT_VERSION;
    LevelConfig* loaded = new LevelConfig();
    ASSERT_TRUE(loaded->Load(*Reading(Section(273, "cold").data), 1));
    // Saved: class 2, line 99; the saved templates give cold, planet desert.
    EXPECT_EQ(loaded->temperatureClass, 0);
    // The section's underground flag decides this: neither the saved 99 nor the 30 of the cold
    // class remains.
    EXPECT_EQ(loaded->temperatureLine, 200);
    EXPECT_EQ(loaded->planetId, 1);
    EXPECT_EQ(loaded->planetName, "dry_lands");
    // The saved humidity word is "dry", whose template gives 2%.
    EXPECT_EQ(loaded->rainPercent, 2);
    // The template gives every weather value, its defaults included.
    EXPECT_EQ(loaded->rainInterval, (IntRange{30, 40}));
}

TEST_F(LevelSectionTest, TheLevelNumberChoosesTheLevelFile) {
    // Levels 5 and 6 open files 1 and 2, four below their own numbers. The single level flag beats
    // the number and leads to the default file.
    const struct {
        int levelNumber;
        int single;
        const char* file;
    } cases[] = {{1, 0, "levels/1.xml"}, {6, 0, "levels/2.xml"}, {0, 0, "levels/0.xml"},
                 {5, 0, "levels/1.xml"}, {2, 1, "levels/default.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelNumber);
        LevelConfig* loaded = new LevelConfig();
        // Must be set before Load, because the level file is chosen before the section is read.
        loaded->header->singleLevel = c.single;
        // The stream is empty, so the load fails, but the path already names the chosen file.
        EXPECT_FALSE(loaded->Load(*Reading(""), c.levelNumber));
        EXPECT_EQ(loaded->path, c.file);
    }
}

TEST_F(LevelSectionTest, AShortSectionFailsKeepingWhatWasRead) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const Bytes section = Section(273, "hot");
    LevelConfig* loaded = new LevelConfig();
    // Sixteen bytes hold the numbers 100 to 103, which fill exactly two ranges. The read for the
    // third one fails.
    EXPECT_FALSE(loaded->Load(*Reading(section.data.substr(0, 16)), 2));
    EXPECT_EQ(loaded->coastline, (IntRange{100, 101}));
    // Still the saved pair, so the templates were not applied after the failure; they would have
    // put their own interval here.
    EXPECT_EQ(loaded->rainInterval, (IntRange{102, 103}));
    EXPECT_EQ(loaded->rainDuration, (IntRange{20, 30}));
    EXPECT_EQ(loaded->caveBorder, 2);

    Bytes longText = Section(273, "hot");
    // The cut falls four bytes before the first text, where its length is stored, so that a new
    // length can take its place.
    longText.data.resize(longText.data.find("desert") - 4);
    // All 1001 characters follow the length, so the text itself is not cut short.
    longText.I32(1001).Raw(std::string(1001, 'x'));
    LevelConfig* refused = new LevelConfig();
    EXPECT_FALSE(refused->Load(*Reading(longText.data), 1));
}

// The save's numbers that are squared, multiplied or added to rows are held
// to what a level can use; one out of range keeps the level file's value.
// The first case is the fuzzer's: a distance the crystal spawner squared.
TEST_F(LevelSectionTest, NumbersOutOfRangeKeepTheLevelFilesValues) {
    SaveVersion = SAVE_FORMAT_VERSION;
    const struct {
        const char* name;
        size_t field;  // its place among the section's first 31 numbers
        // The lowest 32-bit number is written as -0x7FFFFFFF - 1, because its magnitude does not
        // fit a signed 32-bit literal.
        int32_t value;
        int32_t LevelConfig::*member;
        int32_t fromFile;  // the level file's default
    } cases[] = {
        {"crystal distance of 2^31 - 1", 28, 0x7FFFFFFF, &LevelConfig::crystalAndMushroomsDistance, 5},
        {"negative crystal distance", 28, -1, &LevelConfig::crystalAndMushroomsDistance, 5},
        {"crystal search rings of 2^31 - 1", 30, 0x7FFFFFFF, &LevelConfig::crystalAndMushroomsIterMax, 20},
        {"negative crystal ratio", 27, -0x7FFFFFFF - 1, &LevelConfig::crystalAndMushroomsRatio, 1000},
        {"harmless plants 2^31 - 1 rows deep", 15, 0x7FFFFFFF, &LevelConfig::plantHarmlessDeep, 3},
        {"wave count of 2^31 - 1", 24, 0x7FFFFFFF, &LevelConfig::monstersWaveCount, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes section = Section(273, "hot");
        // Overwrites one number in place: field 28 starts at byte 112, where the section had 301.
        section.PutI32(c.field * 4, c.value);
        // Cleared for each case, so that the single problem expected below belongs to this load.
        log->lines.clear();
        LevelConfig* loaded = new LevelConfig();
        // A refused number does not fail the load; it costs one logged problem and the reading
        // goes on.
        ASSERT_TRUE(loaded->Load(*Reading(section.data), 1));
        EXPECT_EQ(loaded->*c.member, c.fromFile);
        ASSERT_EQ(log->Problems().size(), 1u);
        EXPECT_NE(log->Problems()[0].find("is out of range"), std::string::npos) << log->Problems()[0];
        // The other numbers are the save's.
        EXPECT_EQ(loaded->crystalAndMushroomsTimer, 302);
        EXPECT_EQ(loaded->coastline, (IntRange{100, 101}));
    }
}

}  // namespace
