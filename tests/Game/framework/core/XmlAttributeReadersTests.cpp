// The data loaders' attribute readers: defaults, booleans, points, lists,
// colours and child values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/XmlAttributeReaders.h"

namespace {

// Both helpers parse into the shared `xml` and return its root, so each call replaces the document
// of the one before. Use a node before asking for the next.
class XmlAttributeReaders : public ::testing::Test {
protected:
    // One element <e a="text"/>.
    engXmlNode With(const std::string& text) {
        // The text goes in unescaped, so a double quote, an ampersand or a less-than sign in it
        // would break the element.
        EXPECT_TRUE(xml.Parse("<e a=\"" + text + "\"/>"));
        return xml.root;
    }
    engXmlNode Without() {
        EXPECT_TRUE(xml.Parse("<e/>"));
        return xml.root;
    }

    // Declared before `xml` so that the engine world is set up first and torn down last.
    coretest::FakeEngineWorld world;
    engXml xml;
};

TEST_F(XmlAttributeReaders, StringsAndBooleans) {
    EXPECT_EQ(ReadAttributeString(With(" As Is "), "a", "x"), " As Is ");
    EXPECT_EQ(ReadAttributeString(Without(), "a", "x"), "x");
    EXPECT_EQ(ReadAttributeString(With(""), "a", "x"), "") << "present, though empty";

    struct Case {
        const char* text;
        bool expected;
    };
    // Only the word "true" counts, in any letter case. Blanks are not trimmed, and "1" or "yes"
    // read as false.
    for (const Case& c : {Case{"true", true}, Case{"TRUE", true}, Case{"True", true}, Case{"false", false},
                          Case{"1", false}, Case{"yes", false}, Case{"", false}, Case{" true", false}}) {
        SCOPED_TRACE(c.text);
        // The fallback is the opposite of the expected value, so a reader that returned it would
        // fail in every row.
        EXPECT_EQ(ReadAttributeBool(With(c.text), "a", !c.expected), c.expected);
    }
    EXPECT_TRUE(ReadAttributeBool(Without(), "a", true));
    EXPECT_FALSE(ReadAttributeBool(Without(), "a", false));
}

TEST_F(XmlAttributeReaders, Points) {
    struct Case {
        const char* text;
        float x, y;
    };
    // Empty parts are skipped, so ",,7,,8" gives 7 and 8. A single number fills both coordinates,
    // and a third is ignored. An attribute that is present but holds no number gives zeros, not
    // the fallback of 9.
    const Case cases[] = {
        {"3,4", 3, 4}, {"2.5", 2.5f, 2.5f}, {"", 0, 0},       {",", 0, 0},
        {"1,2,3", 1, 2}, {",,7,,8", 7, 8}, {" -1.5 , 2", -1.5f, 2}, {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const vec2<float> v = ReadAttributeVec2(With(c.text), "a", 9.0f, 9.0f);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
    }
    const vec2<float> missing = ReadAttributeVec2(Without(), "a", 5.0f, 6.0f);
    EXPECT_EQ(missing, vec2<float>(5.0f, 6.0f));
}

TEST_F(XmlAttributeReaders, ListsAreLowerCasedTrimmedAndSkipEmptyParts) {
    using L = std::vector<std::string>;
    EXPECT_EQ(ReadAttributeList(With("Gold, Silver,,Iron "), "a", ','), (L{"gold", "silver", "iron"}));
    // The blank part survives as an empty string, since it is trimmed only after the empty parts
    // have been dropped.
    EXPECT_EQ(ReadAttributeList(With("a, ,b"), "a", ','), (L{"a", "", "b"}));
    EXPECT_EQ(ReadAttributeList(With("x|Y"), "a", '|'), (L{"x", "y"}));
    EXPECT_EQ(ReadAttributeList(With(""), "a", ','), L{});
    EXPECT_EQ(ReadAttributeList(Without(), "a", ','), L{});
}

TEST_F(XmlAttributeReaders, ColoursReplaceTheFallbackPartByPart) {
    struct Case {
        const char* text;
        TBaseColor<int> expected;
    };
    // Parts that are not given keep the fallback of 255. Nothing is clamped, so 300 and -5 pass
    // through. A part without a number, like "x", becomes 0, and a fifth part is ignored.
    const Case cases[] = {
        {"10|20", {10, 20, 255, 255}},
        {"300|0|0|0", {300, 0, 0, 0}},
        {"1|2|3|4|5", {1, 2, 3, 4}},
        {"-5| 7 |x", {-5, 7, 0, 255}},
        {"", {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TBaseColor<int> got = ReadXmlColor(With(c.text), "a", 255, 255, 255, 255);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
    const TBaseColor<int> missing = ReadXmlColor(Without(), "a", 1, 2, 3, 4);
    // Packs the four channels into one number, 1 + 20 + 300 + 4000, so that two swapped channels
    // would change the sum.
    EXPECT_EQ(missing.r + missing.g * 10 + missing.b * 100 + missing.a * 1000, 4321);
}

TEST_F(XmlAttributeReaders, ChildValues) {
    ASSERT_TRUE(xml.Parse("<e><n value='12abc'/><t value='abc'/><bare/>"
                          "<deep><er value=' -8'/></deep></e>"));
    const engXmlNode e = xml.root;
    EXPECT_EQ(ReadChildValueInt(e, "n", 5), 12);
    // The fallback stands in only for an absent child. A child whose value is not a number reads
    // as 0.
    EXPECT_EQ(ReadChildValueInt(e, "t", 5), 0);
    EXPECT_EQ(ReadChildValueInt(e, "bare", 5), 0) << "a child without a value";
    EXPECT_EQ(ReadChildValueInt(e, "missing", 5), 5);
    // The name may be a path through nested children, and the blank before the number is skipped.
    EXPECT_EQ(ReadChildValueInt(e, "deep/er", 5), -8);

    EXPECT_EQ(ReadChildValueString(e, "t", "fb"), "abc");
    EXPECT_EQ(ReadChildValueString(e, "bare", "fb"), "");
    EXPECT_EQ(ReadChildValueString(e, "missing", "fb"), "fb");
}

}  // namespace
