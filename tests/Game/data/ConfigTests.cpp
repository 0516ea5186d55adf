// Tuning parameters of "data/world.xml", the count formatter, the readers of
// "params/..." values and the creature definitions of the data loader.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

#include "DataFixtures.h"
#include "data/ParamReaders.h"
#include "framework/core/engXml.h"
#include "world/generation/LevelGenerator.h"

namespace {

class ConfigTest : public datatest::DataTest {};

TEST_F(ConfigTest, ParamsAreReadByTypeFromEveryElementAfterTheFirstParam) {
    // The note before the first param must not count, or blocksize would be 99. The "other"
    // element after it is read like a param and supplies risefalltime.
    PutFile("data/world.xml",
            "<world>"
            "<note name='blocksize' value='99'/>"
            "<param name='Blocksize' value='40.9'/>"
            "<param name='chanceofbreak' value='-2.9'/>"
            "<param name='daytime' value='120.5'/>"
            "<param name='nighttime' value='60'/>"
            "<other name='risefalltime' value='10.25'/>"
            "<param name='raindownfall' value='3-7'/>"
            "<param name='stormdownfall' value='4'/>"
            "<param name='mraindownfall' value='2.5-3.49'/>"
            "<param name='debugpath' value='/tmp/dev'/>"
            "<param name='liftcapacity' value='1'/>"
            "<param name='liftcapacity' value='5'/>"
            "<param name='nosuchparameter' value='5'/>"
            "<param name='treesnearhome'/>"
            "</world>");
    // There is no delete: the new object becomes the current instance, as the next line checks.
    const Config& config = *new Config("data/world.xml");
    EXPECT_EQ(Config::PeekInstance(), &config);
    // Whole numbers are cut towards zero: 40.9 gives 40 and -2.9 gives -2, where rounding down
    // would give -3.
    EXPECT_EQ(config.blocksize, 40);
    EXPECT_EQ(config.chanceofbreak, -2);
    EXPECT_FLOAT_EQ(config.daytime, 120.5f);
    EXPECT_FLOAT_EQ(config.risefalltime, 10.25f);
    // Day, night and the rise and fall time counted twice: 120.5 + 60 + 2 * 10.25 = 201.
    EXPECT_FLOAT_EQ(config.dayLength, 120.5f + 60.0f + 20.5f);
    EXPECT_EQ(config.raindownfall, (IntRange{3, 7}));
    // A single number stands for both ends of the range.
    EXPECT_EQ(config.stormdownfall, (IntRange{4, 4}));
    // Range ends are rounded, unlike plain whole numbers: 2.5 goes up to 3 and 3.49 down to 3.
    EXPECT_EQ(config.mraindownfall, (IntRange{3, 3}));
    EXPECT_EQ(config.debugpath, "/tmp/dev");
    // The name occurs twice and the later value stands.
    EXPECT_EQ(config.liftcapacity, 5);
    EXPECT_EQ(config.treesnearhome, 0);
    EXPECT_EQ(config.hillbase, (IntRange{0, 0}));
    // Neither the unknown name nor the param without a value is reported as a problem.
    EXPECT_TRUE(log->Problems().empty());
}

TEST_F(ConfigTest, NumbersReadTheSameWhateverTheUserLocale) {
    PutFile("data/world.xml", "<world><param name='waterslowdown' value='0.5'/></world>");
    // Copied into a string, because the text setlocale returns may be overwritten by the next
    // call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German numbers use a decimal comma. A reader that follows the locale would stop at the point
    // and turn "0.5" into 0.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.utf8") != nullptr;
    const Config& config = *new Config("data/world.xml");
    // The locale belongs to the whole process, so it is restored before the skip below can leave
    // the test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // If the locale could not be set, the file was read under the old one and the check would
    // prove nothing.
    if (!comma) GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_FLOAT_EQ(config.waterslowdown, 0.5f);
}

TEST_F(ConfigTest, AMissingFileLeavesEveryParameterUnsetAndSaysSo) {
    const Config& config = *new Config("data/world.xml");
    EXPECT_EQ(config.blocksize, 0);
    EXPECT_EQ(config.debugpath, "");
    // The whole list is compared: one line for the missing file and none for each unset parameter.
    EXPECT_EQ(log->Problems(), (std::vector<std::string>{"Config: can't read 'data/world.xml'"}));
    // The getter makes an unloaded one when none is current.
    Config::ClearInstance();
    // This Config has read no file, so its values are zero as well.
    EXPECT_EQ(Config::Instance()->autosavetime, 0.0f);
}

TEST(FormatThousands, ShortCounts) {
    const struct {
        int n;
        const char* text;
    } cases[] = {{0, "0"},        {999, "999"},       {1000, "1k"},         {1050, "1k"},
                 {1500, "1.5k"},  {12345, "12.3k"},   {999999, "999.9k"},   {-5000, "-5000"}};
    // The tenth is cut, not rounded: 999999 gives 999.9k and not 1000k, and 1050 loses its zero
    // tenth and becomes 1k. Negative numbers lie below 1000 and are printed in full.
    for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.n), c.text) << c.n;
    // The largest 64-bit value; passed through a signed type it would print as -1.
    EXPECT_EQ(UInt64ToString(18446744073709551615ull), "18446744073709551615");
}

class ParamReaderTest : public ::testing::Test {
protected:
    ParamReaderTest() {
        EXPECT_TRUE(document.Parse("<level><params>"
                                   "<flag value='True'/><one value='1'/><none/>"
                                   "<ratio value='2.5'/><percent value='12.5%'/><plain value='12.5'/>"
                                   "<lead value='%5'/><pair value='2-5'/><single value='3'/>"
                                   "<three value='1-2-3'/><empty value=''/><minus value='-4'/>"
                                   "</params></level>"));
    }
    // Paths such as "params/flag" start below this root element. The document is a member, so it
    // outlives the nodes the tests take from it.
    engXmlNode Root() const { return document.root; }
    engXml document;
};

TEST_F(ParamReaderTest, BoolFloatAndPercent) {
    EXPECT_TRUE(ReadParamBool(Root(), "params/flag", false));
    // The word "true" is what counts: "1" reads as false, and so does an element without a value.
    // The fallback serves a missing element alone, hence the opposite fallbacks in these calls.
    EXPECT_FALSE(ReadParamBool(Root(), "params/one", true));
    EXPECT_FALSE(ReadParamBool(Root(), "params/none", true));
    EXPECT_TRUE(ReadParamBool(Root(), "params/missing", true));

    EXPECT_FLOAT_EQ(ReadParamFloat(Root(), "params/ratio", 9.0f), 2.5f);
    // As with the flags, an element without a value gives 0 and not the fallback.
    EXPECT_FLOAT_EQ(ReadParamFloat(Root(), "params/none", 9.0f), 0.0f);
    EXPECT_FLOAT_EQ(ReadParamFloat(Root(), "params/missing", 9.0f), 9.0f);

    EXPECT_FLOAT_EQ(ReadParamPercent(Root(), "params/percent"), 12.5f);
    // The number is what stands before the percent sign. With no sign, or with nothing in front of
    // it, the result is 0.
    EXPECT_FLOAT_EQ(ReadParamPercent(Root(), "params/plain"), 0.0f);
    EXPECT_FLOAT_EQ(ReadParamPercent(Root(), "params/lead"), 0.0f);
    EXPECT_FLOAT_EQ(ReadParamPercent(Root(), "params/missing"), 0.0f);
}

TEST_F(ParamReaderTest, RangesAndTheGeneratorsRangeDifferOnlyInTheirFallback) {
    const FloatRange fallback{7, 8};
    // In "-4" the dash is taken as the separator, which leaves one number, 4. Three parts or an
    // empty value fit no range: the parameter reader then uses the fallback and the generator
    // zeros, while a missing attribute or element gives the fallback in both.
    const struct {
        const char* path;
        FloatRange param;
        FloatRange generator;
    } cases[] = {
        {"params/pair", {2, 5}, {2, 5}},           {"params/single", {3, 3}, {3, 3}},
        {"params/minus", {4, 4}, {4, 4}},          {"params/three", fallback, {0, 0}},
        {"params/empty", fallback, {0, 0}},        {"params/none", fallback, fallback},
        {"params/missing", fallback, fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadParamRange(Root(), c.path, fallback), c.param);
        const engXmlNode element = Root().FindElement(c.path);
        // The generator takes the element and the attribute's name instead of a path, so for a
        // missing element it is handed the result of a failed search.
        EXPECT_EQ(LevelGenerator::ReadRange(element, "value", fallback), c.generator);
    }
}

class XmlLoaderTest : public datatest::DataTest {};

TEST_F(XmlLoaderTest, CreaturesAreFoundByNameAndALaterDefinitionWins) {
    PutFile("data/templates.xml", "<templates><planets/></templates>");
    PutFile("data/creatures.xml",
            "<creatures><creature name='Zombie' n='1'/><note name='mite'/>"
            "<creature name='mite' n='2'/><creature name='zombie' n='3'/></creatures>");
    XmlLoader* loader = XmlLoader::Instance();
    EXPECT_TRUE(loader->templates.loaded);
    // "Zombie" and "zombie" share one slot, since names ignore case, and the note element is not a
    // creature.
    EXPECT_EQ(loader->creatureNodes.size(), 2u);
    int n = 0;
    loader->GetCreatureNode(HashStringBase<32>("ZOMBIE")).GetAttributeInt("n", n);
    EXPECT_EQ(n, 3);
    // An unknown name gets one empty slot, the same one every time.
    EXPECT_FALSE(loader->GetCreatureNode(HashStringBase<32>("dragon")).IsValid());
    EXPECT_FALSE(loader->GetCreatureNode(HashStringBase<32>("dragon")).IsValid());
    // Two known names and one slot for "dragon"; a second slot for the repeated lookup would make
    // it 4.
    EXPECT_EQ(loader->creatureNodes.size(), 3u);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(XmlLoaderTest, AMissingCreatureFileIsReportedOnTheMessageLog) {
    XmlLoader::Instance();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"ERROR: Loading creatures.xml."}));
    EXPECT_EQ(Messager::Instance()->lines[0].category, 2);
}

}  // namespace
