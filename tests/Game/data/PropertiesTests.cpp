// Property keywords, creature kinds, property records parsed from
// "properties" attributes, and the keyed value table with its stream form.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DataFixtures.h"
#include "data/Properties.h"
#include "data/PropertyKeywords.h"
#include "data/TaggedValueMap.h"
#include "framework/core/engXml.h"

namespace {

using savetest::Bytes;

// The text is pasted between double quotes, so it must not contain a double quote or any other
// character that XML wants escaped. The record starts empty, which lets callers treat values[0] as
// the first item of their text.
Properties Parse(const std::string& attribute) {
    engXml document;
    EXPECT_TRUE(document.Parse("<block properties=\"" + attribute + "\"/>"));
    Properties record;
    ParseProperties(record, document.root);
    return record;
}

TEST(PropertyKeywords, EveryKeywordHasItsFixedId) {
    std::set<int> ids;
    // Counted apart from the set: two keywords sharing an id would raise this number but not the
    // size of the set.
    int words = 0;
// The keyword table is a macro that calls this one with every entry, so a keyword added there is
// checked without a change here.
#define CHECK_KEYWORD(id, name, word)                          \
    EXPECT_EQ(PropertyIdByName(HashStringBase<32>(word)), id) << word; \
    ids.insert(id);                                            \
    ++words;
    TOLVANE_PROPERTY_KEYWORDS(CHECK_KEYWORD)
#undef CHECK_KEYWORD
    EXPECT_EQ(words, PROPERTY_KEYWORD_COUNT);
    // Counting from 1 to 325 and leaving out 74 gives 324, so there is no second gap and no id is
    // used twice unnoticed. The id 0 is the answer for unknown words.
    EXPECT_EQ(ids.size(), 324u);
    EXPECT_EQ(ids.count(74), 0u);
    EXPECT_EQ(*ids.rbegin(), 325);
}

TEST(PropertyKeywords, MisspeltWordsAreTheContract) {
    // Data files must use these spellings: "healt" is found, while "health" answers 0. Correcting
    // a keyword in the table would silently turn existing properties into unknown ones. Case is
    // ignored, as "DOOR" and "Nodig_Under" show.
    const struct {
        const char* word;
        int id;
    } cases[] = {{"healt", 22},        {"get_healt", 322}, {"bricken", 41},   {"magic_compas", 128},
                 {"magic_elexir", 183}, {"health", 0},     {"magic_elixir", 0}, {"DOOR", 28},
                 {"Nodig_Under", 62}};
    for (const auto& c : cases) EXPECT_EQ(PropertyIdByName(HashStringBase<32>(c.word)), c.id) << c.word;
}

TEST(PropertyKeywords, AnUnknownWordAnswersZeroNowAndLater) {
    EXPECT_EQ(PropertyIdByName(HashStringBase<32>("no_such_keyword")), 0);
    // Asked twice because a failed lookup must not leave an entry behind that changes the next
    // answer.
    EXPECT_EQ(PropertyIdByName(HashStringBase<32>("no_such_keyword")), 0);
    EXPECT_EQ(PropertyIdByName(HashStringBase<32>("speed")), 1);
}

TEST(CreatureKinds, WordsGiveTheirMasks) {
    // A kind is a set of bits, and a word may include a wider group: zombie 0x8C03 contains the
    // monster bit 0x8000, slug 0x0C09 does not. "all" is 0xFC00, which shares no bit with worker
    // 0x0001. Case is ignored but a leading blank is not, so " animal" gives 0.
    const struct {
        const char* word;
        int mask;
    } cases[] = {{"monster", 0x8000}, {"ANIMAL", 0x4000}, {"zombie", 0x8C03}, {"worker", 0x0001},
                 {"all", 0xFC00},     {"slug", 0x0C09},   {"tesla_tower", 0x1019}, {"larva", 0x8C17},
                 {"dragon", 0},       {" animal", 0}};
    for (const auto& c : cases) EXPECT_EQ(CreatureKindByName(c.word), c.mask) << c.word;
}

TEST(ParseProperties, ValuesByKindAndMode) {
    // The form of the text picks the mode, not the keyword. A percent sign makes a percentage and
    // a leading "x" a multiple, even in "xylophone". Two numbers make a range, three or four a
    // colour, five plain text. A single part that is no number turns the whole list into text.
    const struct {
        const char* attribute;
        int id;
        int kind;
        int mode;
        // Just the slots listed are compared, so an empty list checks none. A colour of three
        // parts gets a full alpha, 255 or 1, and one decimal point makes all its parts floats.
        std::vector<float> slots;
        // Values are trimmed and put in lower case. The keyword keeps its blank: "Door = Left" has
        // id 0 but the text "left".
        std::string text;
    } cases[] = {
        {"speed", 1, 0, PROPERTY_MODE_NONE, {}, ""},
        {"attack=-5", 2, EntityMessage::KIND_INT, PROPERTY_MODE_PLAIN, {}, ""},
        {"attack=-1-3", 2, EntityMessage::KIND_POINT, PROPERTY_MODE_RANGE, {1, 3}, ""},
        {"attack=1.5-2.5", 2, EntityMessage::KIND_POINT, PROPERTY_MODE_RANGE, {1.5f, 2.5f}, ""},
        {"radius=7.5", 123, EntityMessage::KIND_FLOAT, PROPERTY_MODE_PLAIN, {7.5f}, ""},
        {"attack=20%", 2, EntityMessage::KIND_FLOAT, PROPERTY_MODE_PERCENT, {20}, ""},
        {"attack=%20", 2, EntityMessage::KIND_FLOAT, PROPERTY_MODE_PERCENT, {0}, ""},
        {"speed=x1.5", 1, EntityMessage::KIND_FLOAT, PROPERTY_MODE_MULTIPLE, {1.5f}, ""},
        {"speed=x", 1, EntityMessage::KIND_FLOAT, PROPERTY_MODE_MULTIPLE, {0}, ""},
        {"sound=xylophone", 164, EntityMessage::KIND_FLOAT, PROPERTY_MODE_MULTIPLE, {0}, ""},
        {"range=4|9", 133, EntityMessage::KIND_POINT, PROPERTY_MODE_RANGE, {4, 9}, ""},
        {"color=255|128|0", 158, EntityMessage::KIND_INT_COLOR, PROPERTY_MODE_COLOR, {255, 128, 0, 255}, ""},
        {"color=10|20|30|40", 158, EntityMessage::KIND_INT_COLOR, PROPERTY_MODE_COLOR, {10, 20, 30, 40}, ""},
        {"color=1|0.5|0", 158, EntityMessage::KIND_FLOAT_COLOR, PROPERTY_MODE_COLOR, {1, 0.5f, 0, 1}, ""},
        {"sound=door_open", 164, EntityMessage::KIND_TEXT, PROPERTY_MODE_TEXT, {}, "door_open"},
        {"count=1|2|3|4|5", 124, EntityMessage::KIND_TEXT, PROPERTY_MODE_TEXT, {}, "1|2|3|4|5"},
        {"count=1|b|3", 124, EntityMessage::KIND_TEXT, PROPERTY_MODE_TEXT, {}, "1|b|3"},
        {"Door = Left", 0, EntityMessage::KIND_TEXT, PROPERTY_MODE_TEXT, {}, "left"},
        {"door=left|right", 28, 0, PROPERTY_MODE_NONE, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        const Properties record = Parse(c.attribute);
        // Stops this test on a wrong count, because the next line would otherwise read an item
        // that isn't there.
        ASSERT_EQ(record.values.size(), 1u);
        const PropertyValue& value = record.values[0];
        EXPECT_EQ(value.id, c.id);
        // Holds for unknown words as well, which set bit 0.
        EXPECT_TRUE(record.bits.Has(c.id));
        EXPECT_EQ(value.value.kind, c.kind);
        EXPECT_EQ(value.mode, c.mode);
        for (size_t i = 0; i < c.slots.size(); ++i) EXPECT_FLOAT_EQ(value.value.FloatAt(static_cast<int>(i)), c.slots[i]);
        EXPECT_EQ(value.value.text, c.text);
    }
    // The table compares float slots, so plain whole numbers are read here as integers. A lone
    // number keeps its minus sign, while "-1-3" in the table loses the first one and gives 1 to 3.
    EXPECT_EQ(Parse("attack=-5").values[0].value.IntAt(0), -5);
    EXPECT_EQ(Parse("radius=7").values[0].value.IntAt(0), 7);
}

TEST(ParseProperties, ListsOfDirectionsKindsAndKeywords) {
    // Directions are bits added together: 24 is 8 + 16 for these two words, and the 38 below is 2
    // + 4 + 32, so the two sets don't overlap. The unknown "sideways" adds nothing.
    EXPECT_EQ(Parse("door=left|right").FindValue(PROPERTY_DOOR).directions, 24);
    EXPECT_EQ(Parse("collide=up|down|center|sideways").GetDirectionFlags(PROPERTY_COLLIDE), 38);
    // Kinds stay a list with one mask per part; they are not merged into a single mask.
    EXPECT_EQ(Parse("creature=monster|animal").values[0].creatureKinds, (std::vector<int32_t>{0x8000, 0x4000}));
    // The second part keeps its blank, so it names no creature.
    EXPECT_EQ(Parse("creature=monster| animal").values[0].creatureKinds, (std::vector<int32_t>{0x8000, 0}));
    // For some keywords the value is itself a list of keywords and is stored as ids. A single word
    // makes a list of one, as the next lines show.
    EXPECT_EQ(Parse("props=wood|stone").values[0].propertyIds, (std::vector<int32_t>{159, 160}));
    EXPECT_EQ(Parse("skill=miner").values[0].propertyIds, (std::vector<int32_t>{203}));
    EXPECT_EQ(Parse("buildonp=ladder").values[0].propertyIds, (std::vector<int32_t>{67}));
    EXPECT_EQ(Parse("magic_item=magic_fireball").values[0].propertyIds, (std::vector<int32_t>{127}));
}

TEST(ParseProperties, ItemsInOrderWithUnknownWordsOnBitZero) {
    // The empty item and the blank one at the end are skipped. The two attack items both stay,
    // since keywords are matched without regard to case.
    const Properties record = Parse("attack=1, Attack=2,,mystery=7, ");
    ASSERT_EQ(record.values.size(), 3u);
    // A lookup finds the first item with the id, so the later "Attack=2" never shows through.
    EXPECT_EQ(record.FindValue(PROPERTY_ATTACK).value.IntAt(0), 1);
    EXPECT_FLOAT_EQ(record.GetFloat(PROPERTY_ATTACK, 1.0f, 9.0f), 1.0f);
    EXPECT_EQ(record.values[2].id, 0);
    EXPECT_TRUE(record.bits.Has(0));
    // Nothing listed: the shared empty record.
    EXPECT_EQ(record.FindValue(PROPERTY_SPEED).id, 0);
    EXPECT_EQ(record.FindValue(PROPERTY_SPEED).value.kind, 0);
}

TEST(ParseProperties, AMissingAttributeOrElementAddsNothing) {
    engXml document;
    ASSERT_TRUE(document.Parse("<block/>"));
    Properties record;
    ParseProperties(record, document.root);
    // An empty node is accepted and leaves the record as it is.
    ParseProperties(record, engXmlNode());
    EXPECT_TRUE(record.values.empty());
}

TEST(PropertyQueries, GetFloatReadsByMode) {
    // A percentage takes its share of the base, 20% of 50 being 10, and a multiple scales it, 1.5
    // times 2 being 3. A plain number ignores the base. A keyword without a value, a text, a
    // colour and an absent keyword all give the fallback, here -1.
    const struct {
        const char* attribute;
        int id;
        float base;
        float expected;
    } cases[] = {
        {"attack=20%", 2, 50, 10},  {"speed=x1.5", 1, 2, 3},   {"time=7", 20, 123, 7},
        {"time=7.25", 20, 2, 7.25f}, {"speed", 1, 2, -1},       {"sound=door", 164, 2, -1},
        {"color=1|2|3", 158, 2, -1}, {"attack=5", 1, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Parse(c.attribute).GetFloat(c.id, c.base, -1.0f), c.expected) << c.attribute;
}

TEST(PropertyQueries, ARangeGivesAFreshIntegerInItOnEveryCall) {
    // A fixed seed keeps the run repeatable. With even draws the chance of missing one of the four
    // numbers in 200 calls is about 4 times 0.75 to the 200th power, far too small to matter.
    SeedRandom(5489u);
    const Properties record = Parse("count=2-5");
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) seen.insert(record.GetFloat(PROPERTY_COUNT, 1.0f, 0.0f));
    // Both ends belong to the range, and the results are whole although the function returns a
    // float.
    EXPECT_EQ(seen, (std::set<float>{2, 3, 4, 5}));
    // A pair with equal ends always gives that number.
    EXPECT_FLOAT_EQ(Parse("range=3|3").GetFloat(PROPERTY_RANGE, 1.0f, 9.0f), 3.0f);
}

TEST(PropertyQueries, ColoursAndBitTests) {
    EXPECT_EQ(Parse("color=255|128|0").GetColor(), TBaseColor3<int>(255, 128, 0));
    // Float parts are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and then 127.
    EXPECT_EQ(Parse("color=1|0.5|0").GetColor(), TBaseColor3<int>(255, 127, 0));
    // A text is no colour and reads as white, just like a missing one.
    EXPECT_EQ(Parse("color=red").GetColor(), TBaseColor3<int>(255, 255, 255));
    EXPECT_EQ(Parse("speed").GetColor(), TBaseColor3<int>(255, 255, 255));

    const Properties door = Parse("door=left");
    // The id 400 lies above the highest keyword id and must simply count as not set, in both the
    // any and the all test.
    EXPECT_TRUE(HasAnyProperty(door, {400, 28}));
    EXPECT_FALSE(HasAnyProperty(door, {400, 1}));
    EXPECT_FALSE(HasAllProperties(door, {28, 400}));
    EXPECT_TRUE(HasAllProperties(door, {28}));
    // The first number past the last keyword id, 325.
    EXPECT_FALSE(door.bits.Has(326));
}

TEST(PropertyQueries, NumberText) {
    EXPECT_TRUE(IsNumberText("-1.5"));
    // The test looks at the characters alone, so signs and a point pass without any digit. An
    // exponent fails because of its letter, and the empty text fails too.
    EXPECT_TRUE(IsNumberText("+-."));
    EXPECT_FALSE(IsNumberText(""));
    EXPECT_FALSE(IsNumberText("1e5"));
    EXPECT_FALSE(IsNumberText("1|2"));
}

class TaggedValueMapTest : public datatest::DataTest {};

// Fills all four slots as floats, for the integer colour too, so both kinds are built the same
// way.
EntityMessage Colour(int32_t kind, float r, float g, float b, float a) {
    EntityMessage m;
    m.kind = kind;
    for (int i = 0; i < 4; ++i) m.SetFloatAt(i, std::vector<float>{r, g, b, a}[static_cast<size_t>(i)]);
    return m;
}

TEST_F(TaggedValueMapTest, SetReplacesAndGetFindsByHash) {
    TaggedValueMap map;
    map.Set(HashStringBase<32>("ready").hash, EntityMessage::FromBool(false));
    // The two spellings have the same hash, because case is ignored, so this replaces the first
    // value instead of adding one.
    map.Set(HashStringBase<32>("READY").hash, EntityMessage::FromBool(true));
    EXPECT_EQ(map.values.size(), 1u);
    EXPECT_TRUE(map.Get(HashStringBase<32>("Ready")).GetBool());
    EXPECT_EQ(map.Get(HashStringBase<32>("absent")).kind, EntityMessage::KIND_EMPTY);
}

TEST_F(TaggedValueMapTest, KeysAreWrittenInAscendingOrderWithTheirPayloads) {
    TaggedValueMap map;
    // The keys are set out of order on purpose. They compare as unsigned numbers: 0xFFFFFFF0 comes
    // last, where a signed comparison would put it first as -16.
    map.Set(300u, EntityMessage::FromText("ab"));
    map.Set(7u, EntityMessage::FromInt(-2));
    map.Set(0xFFFFFFF0u, EntityMessage::FromBool(true));
    map.Set(20u, EntityMessage::FromPoint(vec2<float>(1.5f, -2.0f)));
    const std::string bytes = Written([&](engFile& f) { map.Save(f); });
    // The count comes first, then key, kind and payload for each entry. A bool takes one byte, a
    // point two floats, and a text its length before its characters.
    const std::string expected = Bytes()
                                     .I32(4)
                                     .U32(7).I32(2).I32(-2)
                                     .U32(20).I32(5).F32(1.5f).F32(-2.0f)
                                     .U32(300).I32(4).Str("ab")
                                     .U32(0xFFFFFFF0u).I32(1).U8(1)
                                     .data;
    EXPECT_EQ(bytes, expected);
}

TEST_F(TaggedValueMapTest, EveryKindReadsBackByteForByte) {
    TaggedValueMap map;
    map.Set(1u, EntityMessage::FromBool(true));
    map.Set(2u, EntityMessage::FromInt(77));
    map.Set(3u, EntityMessage::FromFloat(0.25f));
    map.Set(4u, EntityMessage::FromText("planet_usual"));
    map.Set(5u, EntityMessage::FromPoint(vec2<float>(5, 80)));
    map.Set(6u, Colour(EntityMessage::KIND_INT_COLOR, 255, 128, 0, 255));
    map.Set(7u, Colour(EntityMessage::KIND_FLOAT_COLOR, 1, 0.5f, 0, 1));
    // A message without a value has nothing after its kind, so a reader that expected a payload
    // here would run out of step.
    map.Set(8u, EntityMessage());
    const std::string bytes = Written([&](engFile& f) { map.Save(f); });

    TaggedValueMap loaded;
    ASSERT_TRUE(loaded.Load(*Reading(bytes)));
    EXPECT_EQ(loaded.values.size(), 8u);
    EXPECT_EQ(loaded.Get(HashStringBase<32>()).kind, 0);
    EXPECT_EQ(Written([&](engFile& f) { loaded.Save(f); }), bytes);
}

TEST_F(TaggedValueMapTest, ATruncatedStreamKeepsWhatWasRead) {
    const Bytes full = Bytes().I32(3).U32(1).I32(2).I32(10).U32(2).I32(4).Str("abc").U32(3).I32(2).I32(30);
    // The count ends at byte 4, the first entry at 16, the second at 31 and the third at 43. A cut
    // at 12 leaves the first entry without its payload, and one at 24 stops the second before its
    // text. Entries are kept only when complete.
    const struct {
        size_t cut;
        size_t kept;
    } cases[] = {{4, 0}, {12, 0}, {16, 1}, {24, 1}, {full.size() - 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        TaggedValueMap map;
        // Put in beforehand to show that loading empties the map first, even when it then fails.
        map.Set(99u, EntityMessage::FromInt(1));
        EXPECT_FALSE(map.Load(*Reading(full.data.substr(0, c.cut))));
        EXPECT_EQ(map.values.size(), c.kept);
        EXPECT_EQ(map.Get(HashStringBase<32>()).kind, 0);
    }
    TaggedValueMap map;
    EXPECT_TRUE(map.Load(*Reading(full.data)));
    EXPECT_EQ(map.values.size(), 3u);
}

TEST_F(TaggedValueMapTest, AClosedStreamLoadsEmptyAndTooLongATextIsRefused) {
    TaggedValueMap map;
    map.Set(1u, EntityMessage::FromInt(1));
    engFile closed;
    // A closed stream counts as a successful load of nothing and still empties the map. The
    // functions for single messages below report failure instead.
    EXPECT_TRUE(map.Load(closed));
    EXPECT_TRUE(map.values.empty());
    EntityMessage value;
    EXPECT_FALSE(ReadEntityMessage(closed, value));
    EXPECT_FALSE(WriteEntityMessage(closed, value));

    // All 1001 characters are present, so the text is refused for its length and not because the
    // stream ends.
    const Bytes longText = Bytes().I32(1).U32(5).I32(4).I32(1001).Raw(std::string(1001, 'a'));
    EXPECT_FALSE(map.Load(*Reading(longText.data)));
    EXPECT_TRUE(map.values.empty());
}

}  // namespace
