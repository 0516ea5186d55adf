// Tagged values: building each kind, and the conversions between kinds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "RecordingEngine.h"
#include "framework/core/TaggedValue.h"

namespace {

using coretest::BoundEngine;

// Text conversion goes through the engine.
class TaggedValues : public ::testing::Test {
protected:
    // Declared ahead of bound, which takes its address. Members are built in this order and
    // destroyed in reverse, so the engine outlives the object that points at it.
    testsupport::RecordingEngine engine;
    BoundEngine bound{&engine};
};

TaggedValue Text(const wchar_t* text) { return TaggedValue::FromWideString(text); }
TaggedValue List(std::vector<TaggedValue> items) { return TaggedValue::FromList(items); }
TaggedValue Real(float f) { return TaggedValue(f); }
// Overwrites the tag of a finished int, so the number 5 stays stored under a kind that does not
// describe it. A conversion has to refuse by kind and must not fall back on the leftover number.
TaggedValue OtherKind(int32_t kind) {
    TaggedValue v(5);
    v.kind = kind;
    return v;
}
// Serves only as an input: NaN compares unequal even to itself, so no equality check on a result
// could match it. ToInt and ToCell refuse it, while ToBool reads it as true.
const float QuietNaN = std::numeric_limits<float>::quiet_NaN();

// Reals round to the nearest integer with halves going up, as floor(x + 0.5) does: 2.5 gives 3,
// -2.5 gives -2 and -2.6 gives -3. Values outside the int range stop at INT_MAX or INT_MIN and
// still succeed.
TEST_F(TaggedValues, ToIntByKind) {
    struct Case {
        const char* name;
        TaggedValue value;
        bool ok;
        int expected;
    };
    // Text is accepted or refused as a whole before it is read, so "1e5" fails instead of yielding
    // 1. Accepted text is cut, not rounded: "1.5" gives 1. A list converts only through a single
    // item, at any depth: the nested 1.6 is unwrapped twice and then rounds to 2.
    const Case cases[] = {
        {"bool true", TaggedValue::FromBool(true), true, 1},
        {"int", TaggedValue(-7), true, -7},
        {"real 2.5 rounds up", Real(2.5f), true, 3},
        {"real -2.5 rounds up", Real(-2.5f), true, -2},
        {"real -2.6", Real(-2.6f), true, -3},
        {"real beyond int", Real(3.0e9f), true, INT_MAX},
        {"real below int", Real(-3.0e9f), true, INT_MIN},
        {"real NaN", Real(QuietNaN), false, 0},
        {"text -12", Text(L"-12"), true, -12},
        {"text 1.5 reads its integer part", Text(L"1.5"), true, 1},
        {"text +7", Text(L"+7"), true, 7},
        {"text abc", Text(L"abc"), false, 0},
        {"empty text", Text(L""), false, 0},
        {"exponent", Text(L"1e5"), false, 0},
        {"leading blank", Text(L" 5"), false, 0},
        {"one-item list", List({TaggedValue(4)}), true, 4},
        {"nested one-item list", List({List({Real(1.6f)})}), true, 2},
        {"two-item list", List({TaggedValue(1), TaggedValue(2)}), false, 0},
        {"empty list", List({}), false, 0},
        {"empty", TaggedValue(), false, 0},
        {"kind 5", OtherKind(5), false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a conversion that fails but still writes a result, even 0, is
        // caught by the second check.
        int out = 12345;
        EXPECT_EQ(c.value.ToInt(out), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? c.expected : 12345) << c.name;
    }
}

// Text never fails here, unlike in ToInt. The words true and false match in any letter case, and
// other text is true only when its leading number is above zero. That makes "-4" false although
// the int -1 is true.
TEST_F(TaggedValues, ToBoolByKind) {
    struct Case {
        const char* name;
        TaggedValue value;
        bool ok;
        bool expected;
    };
    // The row "  3x" shows that the number reader used here skips blanks and stops at the first
    // letter, where ToInt would refuse the text. "truex" is false because the word must match
    // completely and no number leads it.
    const Case cases[] = {
        {"bool false", TaggedValue::FromBool(false), true, false},
        {"int 0", TaggedValue(0), true, false},
        {"int 2", TaggedValue(2), true, true},
        {"int -1", TaggedValue(-1), true, true},
        {"real 0", Real(0.0f), true, false},
        {"real -0", Real(-0.0f), true, false},
        {"real 0.1", Real(0.1f), true, true},
        {"real NaN", Real(QuietNaN), true, true},
        {"TRUE", Text(L"TRUE"), true, true},
        {"False", Text(L"False"), true, false},
        {"text 0", Text(L"0"), true, false},
        {"text 7", Text(L"7"), true, true},
        {"text -4", Text(L"-4"), true, false},
        {"blanks then digits then letters", Text(L"  3x"), true, true},
        {"abc", Text(L"abc"), true, false},
        {"truex", Text(L"truex"), true, false},
        {"empty text", Text(L""), true, false},
        {"one-item list", List({Text(L"true")}), true, true},
        {"two-item list", List({Text(L"a"), Text(L"b")}), false, false},
        {"empty", TaggedValue(), false, false},
        {"kind 9", OtherKind(9), false, false},
    };
    for (const Case& c : cases) {
        // A bool has no spare value to act as a marker. Running each row from both starting values
        // exposes a failed conversion that writes either one.
        for (bool start : {false, true}) {
            bool out = start;
            EXPECT_EQ(c.value.ToBool(out), c.ok) << c.name;
            EXPECT_EQ(out, c.ok ? c.expected : start) << c.name;
        }
    }
}

TEST_F(TaggedValues, ToFloatByKind) {
    struct Case {
        const char* name;
        TaggedValue value;
        bool ok;
        float expected;
    };
    // Passing the character check does not mean that a number is present: "+-" succeeds and gives
    // 0. "1.2.3" passes too, and reading stops at the second point. "1e5" and " 5" contain
    // characters outside the accepted set, so they fail.
    const Case cases[] = {
        {"bool true", TaggedValue::FromBool(true), true, 1.0f},
        {"int", TaggedValue(-3), true, -3.0f},
        {"real", Real(2.25f), true, 2.25f},
        {"text 1.5", Text(L"1.5"), true, 1.5f},
        {"text -0.25", Text(L"-0.25"), true, -0.25f},
        {"text .5", Text(L".5"), true, 0.5f},
        {"text 1.2.3 reads the leading number", Text(L"1.2.3"), true, 1.2f},
        {"text +-", Text(L"+-"), true, 0.0f},
        {"exponent", Text(L"1e5"), false, 0.0f},
        {"leading blank", Text(L" 5"), false, 0.0f},
        {"letters", Text(L"abc"), false, 0.0f},
        {"empty text", Text(L""), false, 0.0f},
        {"one-item list", List({Text(L"4.5")}), true, 4.5f},
        {"two-item list", List({Real(1.0f), Real(2.0f)}), false, 0.0f},
        {"empty", TaggedValue(), false, 0.0f},
    };
    for (const Case& c : cases) {
        float out = -99.0f;
        EXPECT_EQ(c.value.ToFloat(out), c.ok) << c.name;
        // The tolerant float comparison leaves room for the last-digit difference that parsing
        // decimal text such as 1.2 may bring.
        EXPECT_FLOAT_EQ(out, c.ok ? c.expected : -99.0f) << c.name;
    }
}

// Both conversions follow the same rules and differ only in encoding. A whole-numbered real prints
// without decimals, any other real in the table with six places.
TEST_F(TaggedValues, ToStringAndToWideStringByKind) {
    struct Case {
        const char* name;
        TaggedValue value;
        bool ok;
        const char* utf8;
        const wchar_t* wide;
    };
    // Nested lists are flattened, so {1, {2, 3}} and {1, 2, 3} give the same "1|2|3" and the
    // structure cannot be recovered from the text. An empty list succeeds with empty text, whereas
    // an empty value fails and makes every list that contains it fail.
    const Case cases[] = {
        {"true", TaggedValue::FromBool(true), true, "true", L"true"},
        {"false", TaggedValue::FromBool(false), true, "false", L"false"},
        {"int", TaggedValue(-42), true, "-42", L"-42"},
        {"integral real", Real(3.0f), true, "3", L"3"},
        {"real", Real(4.5f), true, "4.500000", L"4.500000"},
        {"text", Text(L"h\u00e9llo"), true, "h\xc3\xa9llo", L"h\u00e9llo"},
        {"list", List({Text(L"a"), Text(L"b")}), true, "a|b", L"a|b"},
        {"nested list",
         List({TaggedValue(1), List({TaggedValue(2), TaggedValue(3)})}), true, "1|2|3",
         L"1|2|3"},
        {"empty list", List({}), true, "", L""},
        {"list with an empty value", List({TaggedValue(1), TaggedValue()}), false, "", L""},
        {"list with a kind-5 value deep inside", List({List({OtherKind(5)})}), false, "", L""},
        {"empty", TaggedValue(), false, "", L""},
        {"kind 8", OtherKind(8), false, "", L""},
    };
    for (const Case& c : cases) {
        // The failing list rows have an item that could be converted before the bad one. Starting
        // from a known text shows that no partial result such as "1" leaks into the output.
        std::string narrow = "unchanged";
        std::wstring wide = L"unchanged";
        EXPECT_EQ(c.value.ToString(narrow), c.ok) << c.name;
        // The left operand is a std::string, so this compares contents and not the addresses of
        // the two literals.
        EXPECT_EQ(narrow, c.ok ? c.utf8 : "unchanged") << c.name;
        EXPECT_EQ(c.value.ToWideString(wide), c.ok) << c.name;
        EXPECT_EQ(wide, c.ok ? c.wide : L"unchanged") << c.name;
    }
}

// Unlike the other conversions, this one writes channel by channel as it goes. After a false
// return the output may be a mix of old and new channels, so a caller that needs the old colour
// must keep its own copy.
TEST_F(TaggedValues, ToColorNeedsThreeIntegerItems) {
    struct Case {
        const char* name;
        TaggedValue value;
        bool ok;
        TBaseColor<int> expected;  // what out holds afterwards
    };
    // Four different channel values, so each one that survives a failed read can be recognised in
    // the result.
    const TBaseColor<int> start(1, 2, 3, 4);
    // The item count is checked before anything is written, so two items leave the start colour
    // whole. With {10, "x", 30} red becomes 10, green fails and 2, 3, 4 remain. Three items get
    // alpha 255, and items past the fourth are not read: the "x" in fifth place does no harm.
    const Case cases[] = {
        {"three items", List({TaggedValue(10), TaggedValue(20), TaggedValue(30)}), true,
         {10, 20, 30, 255}},
        {"four items", List({TaggedValue(10), Text(L"20"), Real(29.6f), TaggedValue(40)}), true,
         {10, 20, 30, 40}},
        {"five items",
         List({TaggedValue(1), TaggedValue(1), TaggedValue(1), TaggedValue(9), Text(L"x")}), true,
         {1, 1, 1, 9}},
        {"two items", List({TaggedValue(10), TaggedValue(20)}), false, start},
        {"bad green stops after red", List({TaggedValue(10), Text(L"x"), TaggedValue(30)}), false,
         {10, 2, 3, 4}},
        {"bad alpha keeps rgb", List({TaggedValue(7), TaggedValue(8), TaggedValue(9), Text(L"?")}),
         false, {7, 8, 9, 4}},
        {"not a list", TaggedValue(5), false, start},
        {"colour constructor", TaggedValue(TBaseColor<int>(11, 22, 33, 44)), true,
         {11, 22, 33, 44}},
    };
    for (const Case& c : cases) {
        TBaseColor<int> out = start;
        EXPECT_EQ(c.value.ToColor(out), c.ok) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// The kind numbers are checked as plain literals, so renumbering them fails here: 1 is a bool, 2
// an int, 3 a float, 4 text and 6 a list.
TEST_F(TaggedValues, ConstructorsAndSettersMakeTheirKind) {
    const TaggedValue t = TaggedValue::FromBool(true);
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.number.asInt, 1);
    EXPECT_EQ(TaggedValue::FromBool(false).number.asInt, 0);
    EXPECT_EQ(TaggedValue(17).kind, 2);
    EXPECT_EQ(TaggedValue(17).number.asInt, 17);
    EXPECT_EQ(Real(1.5f).kind, 3);

    const TaggedValue utf8("gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(utf8.kind, 4);
    EXPECT_EQ(utf8.text, L"gr\u00fc\u00df");
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // gap, "ab" would become part of the last escape.
    EXPECT_EQ(TaggedValue::FromString("\xEF\xBB\xBF" "ab").text, L"ab");  // mark skipped

    const TaggedValue pair = TaggedValue::FromIntPair({3, -4});
    ASSERT_EQ(pair.kind, 6);
    // Fatal on a wrong size, since the checks below index into the items.
    ASSERT_EQ(pair.items.size(), 2u);
    EXPECT_EQ(pair.items[0].kind, 2);
    EXPECT_EQ(pair.items[0].number.asInt, 3);
    EXPECT_EQ(pair.items[1].number.asInt, -4);

    // Every setter starts from an empty value: no items or text remain.
    TaggedValue v = TaggedValue(TBaseColor<int>(1, 2, 3, 4));
    // Confirms that there are items to lose; otherwise the emptiness check after SetBool would
    // prove nothing.
    ASSERT_EQ(v.items.size(), 4u);
    v.SetBool(true);
    EXPECT_EQ(v.kind, 1);
    EXPECT_TRUE(v.items.empty());
    v.SetUtf8Text("x");
    EXPECT_EQ(v.kind, 4);
    EXPECT_EQ(v.text, L"x");
    v.SetIntPair({5, 6});
    EXPECT_EQ(v.kind, 6);
    EXPECT_TRUE(v.text.empty());
    v.SetColor3(TBaseColor3<int>(7, 8, 9));
    TBaseColor<int> c;
    ASSERT_TRUE(v.ToColor(c));
    EXPECT_EQ(c, TBaseColor<int>(7, 8, 9, 255));
}

// Changing an item two levels down in the copy must not show in the original, so nested lists
// cannot be shared between values.
TEST_F(TaggedValues, CopiesAreDeepAndCutTheTextAtItsFirstNul) {
    TaggedValue original = List({TaggedValue(1), List({Text(L"inner")})});
    TaggedValue copy = original;
    copy.items[1].items[0].text = L"changed";
    EXPECT_EQ(original.items[1].items[0].text, L"inner");

    // The explicit length 5 carries the text past its embedded NUL; built from the pointer alone,
    // the string would already end at "ab". The cut seen below therefore comes from copying the
    // value.
    const TaggedValue withNul = TaggedValue::FromWideString(std::wstring(L"ab\0cd", 5));
    TaggedValue assigned(3);
    assigned = withNul;
    EXPECT_EQ(assigned.kind, 4);
    EXPECT_EQ(assigned.text, L"ab");

    // Assigning a value its own item, or itself, leaves a whole value.
    TaggedValue nested = List({List({TaggedValue(8), TaggedValue(9)})});
    // The source lives inside the target. An assignment that cleared the target's items first
    // would destroy the source before reading it.
    nested = nested.items[0];
    std::string text;
    ASSERT_TRUE(nested.ToString(text));
    EXPECT_EQ(text, "8|9");
    const TaggedValue& same = nested;
    nested = same;
    ASSERT_TRUE(nested.ToString(text));
    EXPECT_EQ(text, "8|9");
}

// AssignReplace differs from plain assignment in keeping the text beyond an embedded NUL: all
// three characters of "x\0y" arrive. It also has to cope with a source that is one of the target's
// own items.
TEST_F(TaggedValues, AssignReplaceTakesTheSourceWhole) {
    TaggedValue target = List({Text(L"a"), List({TaggedValue(1), TaggedValue(2)})});
    TaggedValue::AssignReplace(target, target.items[1]);
    std::string text;
    ASSERT_TRUE(target.ToString(text));
    EXPECT_EQ(text, "1|2");

    TaggedValue::AssignReplace(target, TaggedValue::FromWideString(std::wstring(L"x\0y", 3)));
    EXPECT_EQ(target.kind, 4);
    EXPECT_EQ(target.text, std::wstring(L"x\0y", 3));
    EXPECT_TRUE(target.items.empty());
}

// A list supplies its first two items and ignores the rest; a single number or numeric text fills
// both halves, so 6 gives {6, 6}. A one-item list is refused here, although ToInt would unwrap it.
TEST_F(TaggedValues, ToCellReadsNumbersTextsAndPairs) {
    struct Case {
        const char* name;
        TaggedValue value;
        bool ok;
        std::pair<int, int> expected;  // what out holds afterwards
    };
    const std::pair<int, int> start(-1, -1);
    // Both items must convert before the output is touched: {1, "x"} leaves (-1, -1), not (1, -1).
    // This is stricter than ToColor, which keeps the channels it managed to read.
    const Case cases[] = {
        {"int pair", TaggedValue::FromIntPair({3, -4}), true, {3, -4}},
        {"longer list", List({TaggedValue(1), Real(2.4f), TaggedValue(9)}), true, {1, 2}},
        {"numeric text items", List({Text(L"7"), Text(L"8")}), true, {7, 8}},
        {"int", TaggedValue(6), true, {6, 6}},
        {"float rounds", Real(2.6f), true, {3, 3}},
        {"numeric text", Text(L"-5"), true, {-5, -5}},
        {"one item", List({TaggedValue(1)}), false, start},
        {"bad second item", List({TaggedValue(1), Text(L"x")}), false, start},
        {"word", Text(L"cell"), false, start},
        {"NaN", Real(QuietNaN), false, start},
        {"empty", TaggedValue(), false, start},
        {"other kind", OtherKind(9), false, start},
    };
    for (const Case& c : cases) {
        std::pair<int, int> out = start;
        EXPECT_EQ(c.value.ToCell(out), c.ok) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST_F(TaggedValues, ToListOnlyOfAList) {
    // The one existing item makes both outcomes visible: a failed read must keep it, and a
    // successful one must replace it rather than append.
    std::vector<TaggedValue> out{TaggedValue(99)};
    EXPECT_FALSE(TaggedValue(4).ToList(out));
    // Text with bars is not split back into items, even though ToString writes lists in that form.
    EXPECT_FALSE(Text(L"1|2").ToList(out));
    ASSERT_EQ(out.size(), 1u) << "a failed read leaves the output";
    ASSERT_TRUE(List({TaggedValue(4), Text(L"a")}).ToList(out));
    ASSERT_EQ(out.size(), 2u);
    int first = 0;
    EXPECT_TRUE(out[0].ToInt(first));
    EXPECT_EQ(first, 4);
    EXPECT_TRUE(List({}).ToList(out));
    EXPECT_TRUE(out.empty());
}

// Only the set of characters is tested, not their order, so "+-." counts as numeric. Callers still
// need to handle text without any digit. Digits means 0 to 9: the Arabic-Indic three is refused,
// as are blanks, commas and empty text.
TEST(IsNumericWideText, OnlyDigitsSignsAndPoints) {
    struct Case {
        const wchar_t* text;
        bool numeric;
    };
    const Case cases[] = {{L"0", true},    {L"-12", true},  {L"1.5", true},  {L"+-.", true},
                          {L"", false},    {L"1e5", false}, {L" 5", false},  {L"5 ", false},
                          {L"0x1", false}, {L"abc", false}, {L"1,5", false}, {L"\u0663", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNumericWideText(c.text), c.numeric) << testsupport::Narrow(c.text);
}

}  // namespace
