/*
 * Runs the text helpers over tables of inputs and expected results: placeholder filling, number
 * conversion, trimming, cutting, replacing, splitting and logging. Where a helper has a narrow and
 * a wide form, many tables serve both, with the narrow text widened character by character. The
 * tables dwell on the limits, such as numbers beyond int, empty texts and positions past the end.
 * Two tests touch state shared by the whole process, the numeric locale and the log's listeners,
 * and put it back before they end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/StringHelpers.h"

namespace {

// One template, the arguments applied to it one call at a time, and the text expected after the
// last call.
struct FormatCase {
    const char* text;
    std::vector<const char*> args;
    const char* expected;
};

// Each call fills one placeholder number. "%3%2%1" with c, b, a becomes "%3%2c", then "%3bc", then
// "abc". In "%1 %2" the first argument "%2" gives "%2 %2", and the second call then fills both.
const FormatCase FORMAT_CASES[] = {
    {"%2 and %1", {"x", "y"}, "y and x"},
    {"%1/%1", {"a"}, "a/a"},
    {"no placeholder", {"a"}, "no placeholder"},
    {"%1", {"%1"}, "%1"},            // inserted text is not searched again
    {"%1 %2", {"%2", "b"}, "b b"},   // ...but the next call does
    {"%2 %3", {"a"}, "a %3"},        // skipped numbers: lowest present first
    {"%8", {"z"}, "z"},
    {"%9 %0", {"z"}, "%9 %0"},       // only %1..%8
    {"%10", {"x"}, "x0"},            // %1 matches the start of %10
    {"%10 %1", {"x"}, "x0 x"},
    {"100%", {"x"}, "100%"},
    {"%1%1%1", {"ab"}, "ababab"},
    {"%3%2%1", {"c", "b", "a"}, "abc"},
    {"", {"x"}, ""},
};

TEST(FormatArg, FillsTheLowestPlaceholderEverywhere) {
    for (const FormatCase& c : FORMAT_CASES) {
        std::string narrow = c.text;
        // Widening byte by byte is correct for ASCII alone, so the table has to stay within it.
        std::wstring wide(narrow.begin(), narrow.end());
        for (const char* arg : c.args) {
            FormatArg(narrow, arg);
            const std::string a(arg);
            FormatArg(wide, std::wstring(a.begin(), a.end()));
        }
        const std::string expected(c.expected);
        EXPECT_EQ(narrow, expected) << "template '" << c.text << "'";
        EXPECT_EQ(wide, std::wstring(expected.begin(), expected.end()))
            << "wide template '" << c.text << "'";
    }
}

TEST(FormatArg, NumberForms) {
    std::string text = "%1 of %2 at %3";
    // The three calls use up %1, %2 and %3 in turn. A float with a fraction gets six decimals, a
    // whole one none.
    FormatArgInt(text, -42);
    FormatArgFloat(text, 0.5f);
    FormatArgFloat(text, 3.0f);
    EXPECT_EQ(text, "-42 of 0.500000 at 3");
    std::wstring wide = L"%1 dwarves (%1)";
    EXPECT_EQ(WStringArgInt(wide, 2147483647), L"2147483647 dwarves (2147483647)");
}

// Timers read from a file reach the message log: none may be undefined to
// convert.
TEST(Conversions, WholeSecondsOfAnyTimer) {
    // The fraction is cut toward zero, so -3.7 gives -3. Converting a float outside int's range is
    // undefined in C++, so such values are limited to the nearest end and NaN becomes 0.
    const std::pair<float, int> cases[] = {
        {12.9f, 12},
        {-3.7f, -3},
        {0.0f, 0},
        {1.78886e22f, INT_MAX},
        {-1.0e30f, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MAX},
        {-std::numeric_limits<float>::infinity(), INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& [seconds, whole] : cases) EXPECT_EQ(WholeSecondsOf(seconds), whole) << seconds;
}

TEST(Conversions, IntToTextAtTheLimits) {
    // INT_MIN has no positive counterpart in int, so a conversion that negates first would go
    // wrong on it.
    const int values[] = {0, 7, -7, INT_MAX, INT_MIN};
    const char* texts[] = {"0", "7", "-7", "2147483647", "-2147483648"};
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(IntToString(values[i]), texts[i]);
        const std::string t(texts[i]);
        EXPECT_EQ(WStringFromInt(values[i]), std::wstring(t.begin(), t.end()));
    }
}

TEST(Conversions, FloatToText) {
    struct Case {
        float value;
        const char* text;
    };
    // A value without a fraction prints as a whole number, and negative zero loses its sign. 1e-7
    // has a fraction, so it keeps six decimals even though they all round to zero.
    const Case cases[] = {
        {3.0f, "3"},
        {-2.0f, "-2"},
        {0.5f, "0.500000"},
        {4.5f, "4.500000"},
        {-0.25f, "-0.250000"},
        {-0.0f, "0"},
        {1e-7f, "0.000000"},
        {16777216.0f, "16777216"},
        // Integral values beyond int print whole, not through an int.
        {2147483648.0f, "2147483648"},
        {-2147483648.0f, "-2147483648"},
        {3e9f, "3000000000"},
        {-1e10f, "-10000000000"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToString(c.value), c.text) << c.value;
    // Only the start is compared, since what follows "nan" may differ between C libraries.
    EXPECT_EQ(FloatToString(std::numeric_limits<float>::quiet_NaN()).find("nan"), 0u);
}

TEST(Conversions, FloatTextIgnoresTheUserLocale) {
    // A locale with a decimal comma must not reach the text.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text behind the returned pointer.
    const std::string saved = old ? old : "C";
    // Either locale will do. If neither is installed the test stops here, since with a decimal
    // point in force the checks below would prove nothing.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        << "no locale with a decimal comma (scripts/setup generates de_DE.UTF-8)";
    EXPECT_EQ(FloatToString(0.5f), "0.500000");
    EXPECT_EQ(StringToInt("12,5"), 12);
    // The locale belongs to the whole process and would reach later tests. The checks above are
    // EXPECTs, so a failure still gets to this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Conversions, TextToInt) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks are skipped and reading stops at the first character that is not a digit:
    // "3.9" gives 3, "0x1F" gives 0. A text with no number also gives 0, so the result can't tell
    // the two apart.
    const Case cases[] = {
        {"42", 42},
        {"  42x", 42},
        {"-17", -17},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"3.9", 3},
        {"0x1F", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        // Beyond int: limited, never wrapped into another number.
        {"2147483648", INT_MAX},
        {"4294967296", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(StringToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(StringHelpers, TrimAndLower) {
    struct Case {
        const char* text;
        const char* chars;
        const char* expected;
    };
    // `chars` is a set of characters, not a sequence, and is taken off both ends. Matches inside
    // the text stay, as the blank in "a b" does.
    const Case cases[] = {
        {" -x- ", " -", "x"},
        {"--", "-", ""},
        {"", " ", ""},
        {"a b", " ", "a b"},
        {"xxaxx", "x", "a"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        StringTrim(text, c.chars);
        EXPECT_EQ(text, c.expected) << '"' << c.text << '"';
    }
    std::string quoted = "\"name\"";
    TrimChar(quoted, '"');
    EXPECT_EQ(quoted, "name");
    // Only U+0020 goes: tabs and the ideographic space stay.
    for (const auto& [wide, trimmed] :
         {std::pair<std::wstring, std::wstring>{L"  a b  ", L"a b"}, {L"   ", L""}, {L"", L""},
          {L"\ta\t", L"\ta\t"}, {L" \u3000x ", L"\u3000x"}}) {
        std::wstring text = wide;
        WStringTrim(text);
        EXPECT_EQ(text, trimmed);
    }

    // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so they catch a range that is one too
    // wide. The byte above ASCII has to pass unchanged.
    std::string mixed = "Gfx/UI/\xC4rger_Z@[";
    StringToLower(mixed);
    EXPECT_EQ(mixed, "gfx/ui/\xC4rger_z@[");
}

TEST(StringHelpers, SubStrings) {
    struct Case {
        int start;
        int count;
        const char* expected;
    };
    // A count of 0 means the rest of the text, and a count that is too large is cut at the end:
    // from 5, ten characters give "es". A start that is negative, at the length of 7 or beyond it
    // gives an empty text.
    const Case cases[] = {
        {0, 0, "dwarves"}, {2, 0, "arves"}, {2, 3, "arv"}, {5, 10, "es"},
        {7, 1, ""},        {100, 0, ""},    {-1, 2, ""},
    };
    const std::string text = "dwarves";
    const std::wstring wide = L"dwarves";
    for (const Case& c : cases) {
        EXPECT_EQ(SubString(text, c.start, c.count), c.expected) << c.start << "," << c.count;
        const std::string e(c.expected);
        EXPECT_EQ(WideSubstring(wide, c.start, c.count), std::wstring(e.begin(), e.end()));
    }
}

TEST(StringHelpers, ReplaceAll) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* with;
        const char* expected;
        int count;
    };
    // The result is the number of replacements. Matches don't overlap, so "aaaa" holds "aa" twice,
    // and an empty pattern matches nothing instead of everywhere.
    const Case cases[] = {
        {"a.b.c", ".", "/", "a/b/c", 2},
        {"aaa", "a", "aa", "aaaaaa", 3},  // inserted text is skipped
        {"aaaa", "aa", "b", "bb", 2},
        {"abc", "", "x", "abc", 0},
        {"abc", "d", "x", "abc", 0},
        {"abab", "ab", "", "", 2},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ReplaceAll(text, c.pattern, c.with), c.count) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
        const std::string t(c.text), p(c.pattern), w(c.with), e(c.expected);
        std::wstring wide(t.begin(), t.end());
        EXPECT_EQ(WStringReplaceAll(wide, std::wstring(p.begin(), p.end()),
                                    std::wstring(w.begin(), w.end())),
                  c.count);
        EXPECT_EQ(wide, std::wstring(e.begin(), e.end()));
    }
}

TEST(StringHelpers, Split) {
    struct Case {
        const char* text;
        bool keepEmpty;
        std::vector<std::string> parts;
    };
    // With empty parts kept, there is one part more than there are separators, so even an empty
    // text yields one. Without them, an empty text yields none.
    const Case cases[] = {
        {"a,,b,", true, {"a", "", "b", ""}},
        {"a,,b,", false, {"a", "b"}},
        {"", true, {""}},
        {"", false, {}},
        {",", true, {"", ""}},
        {"one", false, {"one"}},
    };
    for (const Case& c : cases) {
        // The entry already present shows that parts are appended and the vector is not cleared.
        // The return value counts the added parts alone.
        std::vector<std::string> out{"kept"};
        const int added = SplitString(c.text, ',', out, 16, c.keepEmpty);
        EXPECT_EQ(added, static_cast<int>(c.parts.size())) << '"' << c.text << '"';
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(out, expected) << '"' << c.text << '"';
        // The 16 passed above is capacity to reserve, not a limit on the parts.
        EXPECT_GE(out.capacity(), 16u);
    }
    std::vector<std::string> out;
    // Leading and doubled separators leave empty parts, which are dropped: of ";x;;y" two remain.
    EXPECT_EQ(SplitStringSkipEmpty(";x;;y", ';', out, 0), 2);
    EXPECT_EQ(out, (std::vector<std::string>{"x", "y"}));
}

TEST(StringHelpers, ExactComparisonAndWideCopy) {
    EXPECT_TRUE(StringEqualsExact("Door", "Door"));
    EXPECT_FALSE(StringEqualsExact("Door", "door"));
    EXPECT_FALSE(StringEqualsExact("Door", "Doors"));
    EXPECT_TRUE(StringEqualsExact("", ""));

    // The explicit length of 7 gets the zero into the string; built from the literal alone it
    // would already end at "abc". WStringCopy() cuts at that zero.
    const std::wstring withNul(L"abc\0def", 7);
    EXPECT_EQ(WStringCopy(withNul), L"abc");
    EXPECT_EQ(WStringCopy(L"\U0001F600x"), L"\U0001F600x");  // one wchar_t above U+FFFF
}

}  // namespace


namespace {

// Copies each message as it arrives, so the test can look at text and level after the call has
// returned.
struct LogRecorder : engLog::Listener {
    void OnLogMessage(const wchar_t* text, unsigned level) override {
        lines.emplace_back(text);
        levels.push_back(level);
    }
    std::vector<std::wstring> lines;
    std::vector<unsigned> levels;
};

TEST(StringHelpers, WriteLogLineGoesToTheConsoleAndTheLog) {
    coretest::FakeEngineWorld world;
    LogRecorder recorder;
    // The log is given the address of a local object, so it has to be removed before the test
    // ends. That happens ahead of the first ASSERT, whose early return would otherwise skip it.
    engLog::Instance()->AddListener(&recorder);
    testing::internal::CaptureStdout();
    WriteLogLine("dwarf \xC3\xA9 ready");
    const std::string out = testing::internal::GetCapturedStdout();
    engLog::Instance()->RemoveListener(&recorder);
    // Searched for, not compared whole, so other console output does not matter. The console gets
    // the UTF-8 bytes as they are, while the log gets wide text in which \xC3\xA9 has become the
    // one character U+00E9.
    EXPECT_NE(out.find("dwarf \xC3\xA9 ready\n"), std::string::npos);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0], L"dwarf \u00E9 ready");
    EXPECT_EQ(recorder.levels[0], engLog::LEVEL_PLAIN);
}

}  // namespace
