// The exported plain functions: bounded texts, numbers, random numbers and
// memory blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform.h"

namespace {

// Turns each char into one wchar_t without decoding, so a table written once in narrow text can
// drive both overloads. Only ASCII keeps its meaning: where char is signed, "\x80" becomes a
// negative wchar_t.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// ---- Bounded copies ----------------------------------------------------------

TEST(PlatformText, CopyCutsToTheDestinationAndNeverWritesPastIt) {
    struct Case {
        // The limit passed to the call, terminator included. It stays below the 16 elements of the
        // real buffers, so the element just past it can be inspected.
        size_t size;
        const char* source;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {4, "ninechars", "nin"},
        {9, "ninechars", "ninechar"},
        {10, "ninechars", "ninechars"},
        {1, "abc", ""},
        {8, "", ""},
    };
    for (const Case& c : cases) {
        char narrow[16];
        // The fill makes a stray write visible: narrow[c.size] must still be 'X' after the call.
        // With size 4, "nin" and its terminator take indexes 0 to 3, and index 4 is checked.
        std::memset(narrow, 'X', sizeof narrow);
        // A cut text still counts as success here; string_ncopy, in contrast, reports a cut as
        // false.
        EXPECT_TRUE(Platform::string_copy(narrow, c.size, c.source)) << c.source;
        EXPECT_STREQ(narrow, c.expected);
        EXPECT_EQ(narrow[c.size], 'X') << "wrote past size " << c.size;

        wchar_t wide[16];
        std::wmemset(wide, L'X', 16);
        EXPECT_TRUE(Platform::string_copy(wide, c.size, Widen(c.source).c_str()));
        EXPECT_EQ(std::wstring(wide), Widen(c.expected));
        EXPECT_EQ(wide[c.size], L'X');
    }
}

TEST(PlatformText, CopyRefusesBrokenLimits) {
    char narrow[4] = {'a', 'b', 'c', 0};
    EXPECT_FALSE(Platform::string_copy(narrow, sizeof narrow, static_cast<const char*>(nullptr)));
    // A null source is refused, but the destination is emptied, so a caller that ignores the
    // result doesn't read the old "abc".
    EXPECT_STREQ(narrow, "");
    // The call above left an empty text, so a visible mark is needed. With size 0 there is no room
    // even for a terminator, and the mark must survive.
    narrow[0] = 'q';
    EXPECT_FALSE(Platform::string_copy(narrow, 0, "xyz"));
    EXPECT_EQ(narrow[0], 'q');
    EXPECT_FALSE(Platform::string_copy(static_cast<char*>(nullptr), 4, "xyz"));

    wchar_t wide[4] = {L'a', 0};
    EXPECT_FALSE(Platform::string_copy(wide, 4, static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(wide[0], 0);
}

TEST(PlatformText, NCopyTakesAtMostCountAndRefusesWhatDoesNotFit) {
    struct Case {
        size_t size;
        const char* source;
        // The most characters to take from the source, terminator not counted.
        size_t count;
        const char* expected;
        // False only when the size limit drops characters that count asked for. A source shorter
        // than count is still a success.
        bool result;
    };
    const std::vector<Case> cases = {
        {8, "abcdef", 3, "abc", true},
        {8, "ab", 5, "ab", true},     // the source ends first
        {4, "abcdef", 3, "abc", true},  // exactly size - 1
        {8, "abcdef", 0, "", true},
        {4, "abcdef", 5, "abc", false},  // cut, and said so
        {1, "abcdef", 1, "", false},
    };
    // With size 4 and count 5, five characters of "abcdef" are wanted but three fit beside the
    // terminator: "abc" and false. With size 1 and count 1 nothing fits, which leaves "" and
    // false.
    for (const Case& c : cases) {
        char narrow[16];
        std::memset(narrow, 'X', sizeof narrow);
        EXPECT_EQ(Platform::string_ncopy(narrow, c.size, c.source, c.count), c.result)
            << c.source << " " << c.size << " " << c.count;
        EXPECT_STREQ(narrow, c.expected);
        EXPECT_EQ(narrow[c.size], 'X');

        wchar_t wide[16];
        std::wmemset(wide, L'X', 16);
        EXPECT_EQ(Platform::string_ncopy(wide, c.size, Widen(c.source).c_str(), c.count), c.result);
        EXPECT_EQ(std::wstring(wide), Widen(c.expected));
    }
    // The old 'a' has to disappear: a refused null source leaves an empty text, as with
    // string_copy.
    char narrow[4] = {'a', 0};
    EXPECT_FALSE(Platform::string_ncopy(narrow, 4, static_cast<const char*>(nullptr), 2));
    EXPECT_STREQ(narrow, "");
}

TEST(PlatformText, DupCopiesOntoTheHeap) {
    char* narrow = Platform::string_dup("Tolvane");
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "Tolvane");
    // The caller owns the copy and releases it with free, so string_dup must allocate with the
    // malloc family, not with new.
    std::free(narrow);
    wchar_t* wide = Platform::string_dup(L"\u00C4pfel");
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(wide, L"\u00C4pfel");
    std::free(wide);
    // Null in gives null out, with no empty copy allocated. The cast picks the overload, since a
    // bare nullptr would suit both pointer types.
    EXPECT_EQ(Platform::string_dup(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Platform::string_dup(static_cast<const wchar_t*>(nullptr)), nullptr);
}

// ---- Comparison ----------------------------------------------------------------

TEST(PlatformText, CaseSensitiveCompareAnswersExactlyMinusOneZeroOne) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const std::vector<Case> cases = {
        {"abc", "abc", 0},   {"ab", "abc", -1},  {"abc", "ab", 1},  {"a", "z", -1},
        {"z", "a", 1},       {"B", "a", -1},     {"", "", 0},       {"", "a", -1},
        {"\x80", "\x7F", 1},  // bytes compare unsigned
    };
    // Results are matched exactly, not just by sign. "ab" sorts before "abc" because it ends
    // first, and "B" (0x42) before "a" (0x61) because case isn't folded.
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::string_compare(c.a, c.b, true), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(Platform::string_compare(Widen(c.a).c_str(), Widen(c.b).c_str(), true),
                  c.expected)
            << c.a << " " << c.b;
    }
    // Where wchar_t is a signed 32-bit type this value is negative, yet it must sort above 'a'.
    // The wide comparison therefore has to be unsigned too.
    const wchar_t high[] = {static_cast<wchar_t>(0x80000000u), 0};
    EXPECT_EQ(Platform::string_compare(high, L"a", true), 1);
    // Order follows the code values, 0xE9 against 0x7A, not the alphabet of a language.
    EXPECT_EQ(Platform::string_compare(L"\u00E9", L"z", true), 1);
}

TEST(PlatformText, CaseInsensitiveCompareFoldsAsciiLetters) {
    EXPECT_EQ(Platform::string_compare("TolVane", "tolvANE", false), 0);
    // Without folding the answer would flip, since 'a' (0x61) is above 'A' (0x41). Folded, the
    // texts first differ at c against d. Only the sign is checked in this mode.
    EXPECT_LT(Platform::string_compare("abc", "ABD", false), 0);
    EXPECT_GT(Platform::string_compare("Zeta", "alpha", false), 0);
    EXPECT_EQ(Platform::string_compare(L"TolVane", L"tolvANE", false), 0);
    EXPECT_LT(Platform::string_compare(L"abc", L"ABD", false), 0);
}

TEST(PlatformText, CompareSurvivesNullTexts) {
    // Null equals null and sorts before a text, so a null argument still gets a definite order
    // from the same -1, 0, 1 set.
    EXPECT_EQ(Platform::string_compare(static_cast<const char*>(nullptr), nullptr, true), 0);
    EXPECT_EQ(Platform::string_compare(nullptr, "a", false), -1);
    EXPECT_EQ(Platform::string_compare(L"a", nullptr, true), 1);
}

// ---- Numbers ---------------------------------------------------------------------

TEST(PlatformNumbers, TextToInteger) {
    struct Case {
        const char* text;
        // Base 0 lets the prefix decide: "0x1A" is read as hexadecimal, 16 + 10 = 26, and "017" as
        // octal, 8 + 7 = 15.
        int base;
        long expected;
    };
    const std::vector<Case> cases = {
        {"42", 10, 42},     {"-17", 10, -17}, {"  8", 10, 8},      {"12abc", 10, 12},
        {"ff", 16, 255},    {"0x1A", 16, 26}, {"0x1A", 0, 26},     {"017", 0, 15},
        {"101", 2, 5},      {"", 10, 0},      {"abc", 10, 0},
    };
    // Reading skips leading blanks and stops at the first character that isn't a digit of the
    // base, so "12abc" gives 12. Text without a leading number gives 0, which can't be told apart
    // from a real zero.
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::string_atoi(c.text, c.base), c.expected) << c.text;
        EXPECT_EQ(Platform::string_atoi(Widen(c.text).c_str(), c.base), c.expected) << c.text;
    }
    // 4294967295 is 2^32 - 1, too large for a signed 32-bit integer, so a detour through int would
    // spoil it.
    EXPECT_EQ(Platform::string_atoui("4294967295", 10), 4294967295UL);
    EXPECT_EQ(Platform::string_atoui(L"ffffffff", 16), 4294967295UL);
    EXPECT_EQ(Platform::string_atoi(static_cast<const char*>(nullptr), 10), 0);
    EXPECT_EQ(Platform::string_atoui(static_cast<const wchar_t*>(nullptr), 10), 0UL);
}

TEST(PlatformNumbers, TextToFloat) {
    struct Case {
        const char* text;
        float expected;
    };
    const std::vector<Case> cases = {
        {"0.5", 0.5f}, {"-2.25", -2.25f}, {"1e3", 1000.0f}, {"3", 3.0f}, {"abc", 0.0f},
        {"0,5", 0.0f},  // a comma is no decimal point
    };
    // "0,5" yields 0 because reading stops at the comma, after the leading zero.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Platform::string_atof(c.text), c.expected) << c.text;
        EXPECT_FLOAT_EQ(Platform::string_atof(Widen(c.text).c_str()), c.expected) << c.text;
    }
    EXPECT_FLOAT_EQ(Platform::string_atof(static_cast<const char*>(nullptr)), 0.0f);
}

TEST(PlatformNumbers, IntegerToText) {
    struct Case {
        long value;
        int base;
        // Room in characters, terminator included: 1234 fits in 5, while 12345 would need 6.
        size_t size;
        const char* expected;
        bool result;
    };
    const std::vector<Case> cases = {
        {123, 10, 16, "123", true},
        {-45, 10, 16, "-45", true},
        {0, 10, 16, "0", true},
        {255, 16, 16, "ff", true},
        {5, 2, 16, "101", true},
        {35, 36, 16, "z", true},
        {LONG_MIN, 10, 32, "-9223372036854775808", true},
        {-1, 16, 32, "ffffffffffffffff", true},  // other bases show the bits
        {1234, 10, 5, "1234", true},
        {12345, 10, 5, "", false},  // a cut number would be another number
        {-1, 10, 2, "", false},
        {5, 1, 16, "", false},
        {5, 37, 16, "", false},
    };
    // Valid bases run from 2 to 36, the ten digits plus 26 letters, so 35 in base 36 is "z". Bases
    // 1 and 37 are refused, and a refusal leaves an empty text.
    for (const Case& c : cases) {
        char narrow[40];
        std::memset(narrow, 'X', sizeof narrow);
        EXPECT_EQ(Platform::string_itoa(c.value, narrow, c.size, c.base), c.result)
            << c.value << " base " << c.base;
        EXPECT_STREQ(narrow, c.expected);
        // Left unfilled on purpose of the check below: the text is read up to its terminator, so
        // string_itoa must write one even when it refuses.
        wchar_t wide[40];
        EXPECT_EQ(Platform::string_itoa(c.value, wide, c.size, c.base), c.result);
        EXPECT_EQ(std::wstring(wide), Widen(c.expected));
    }
    EXPECT_FALSE(Platform::string_itoa(1, static_cast<char*>(nullptr), 8, 10));
}

TEST(PlatformNumbers, FloatToText) {
    char narrow[32];
    wchar_t wide[32];
    EXPECT_TRUE(Platform::string_ftoa(0.5f, narrow, sizeof narrow));
    EXPECT_STREQ(narrow, "0.500000");
    // The size counts elements, not bytes, so the wide call passes 32 where sizeof would give a
    // larger number.
    EXPECT_TRUE(Platform::string_ftoa(-1.25f, wide, 32));
    EXPECT_STREQ(wide, L"-1.250000");
    // "0.500000" has eight characters, so size 8 is one short. The buffer still holds the earlier
    // result, and the empty text expected next shows that it was cleared rather than cut.
    EXPECT_FALSE(Platform::string_ftoa(0.5f, narrow, 8));  // needs 9 with the terminator
    EXPECT_STREQ(narrow, "");
    EXPECT_FALSE(Platform::string_ftoa(0.5f, wide, 4));
    EXPECT_STREQ(wide, L"");
}

TEST(PlatformNumbers, FormatCutsToTheDestination) {
    char narrow[16];
    Platform::string_format(narrow, sizeof narrow, "%d-%s-%.1f", 7, "x", 2.5);
    EXPECT_STREQ(narrow, "7-x-2.5");
    // Unlike the number conversions, formatting keeps what fits: size 5 leaves four characters and
    // the terminator.
    Platform::string_format(narrow, 5, "%s", "abcdefgh");
    EXPECT_STREQ(narrow, "abcd");
    Platform::string_format(narrow, sizeof narrow, static_cast<const char*>(nullptr));
    EXPECT_STREQ(narrow, "");
    // Puts a mark in the buffer, which the null format has just emptied, to show that size 0
    // writes nothing at all.
    narrow[0] = 'q';
    Platform::string_format(narrow, 0, "%d", 1);
    EXPECT_EQ(narrow[0], 'q');

    wchar_t wide[16];
    Platform::string_format(wide, 16, L"%d-%ls", 7, L"\u00E4\u20AC");
    EXPECT_STREQ(wide, L"7-\u00E4\u20AC");
    // Wipes the previous result so that index 5, the first element outside the limit, holds a
    // known value.
    std::wmemset(wide, L'X', 16);
    Platform::string_format(wide, 5, L"%ls", L"abcdefgh");
    EXPECT_STREQ(wide, L"abcd");
    EXPECT_EQ(wide[5], L'X');
}

// Under a locale whose decimal point is a comma, numbers still use a point.
TEST(PlatformNumbers, CommaDecimalLocaleDoesNotChangeNumbers) {
    // Copied into a string because setlocale returns storage that later calls may overwrite, and
    // the name is needed at the end to restore the locale.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    // Systems spell locale names differently. A failed setlocale returns null and changes nothing,
    // so the loop ends with the first name that is accepted.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if ((found = std::setlocale(LC_ALL, name))) break;
    }
    ASSERT_NE(found, nullptr) << "no comma-decimal locale (scripts/setup generates de_DE.UTF-8)";
    char check[8];
    // Plain snprintf has to print a comma here; otherwise the checks below would pass without
    // testing anything.
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    EXPECT_STREQ(check, "0,5");  // the locale really is in force

    EXPECT_FLOAT_EQ(Platform::string_atof("0.5"), 0.5f);
    EXPECT_FLOAT_EQ(Platform::string_atof(L"0.5"), 0.5f);
    char narrow[32];
    EXPECT_TRUE(Platform::string_ftoa(0.5f, narrow, sizeof narrow));
    EXPECT_STREQ(narrow, "0.500000");
    wchar_t wide[32];
    EXPECT_TRUE(Platform::string_ftoa(0.5f, wide, 32));
    EXPECT_STREQ(wide, L"0.500000");
    Platform::string_format(narrow, sizeof narrow, "%.2f", 1.5);
    EXPECT_STREQ(narrow, "1.50");
    // The character set stays the locale's: non-ASCII text still converts.
    Platform::string_format(wide, 32, L"%s %.1f", "\xC3\xA4", 2.5);
    // The bytes C3 A4 are UTF-8 for U+00E4, and %s in a wide format converts them by the locale's
    // character set. Switching the whole locale to "C" to get the point would break this.
    EXPECT_STREQ(wide, L"\u00E4 2.5");
    // The locale belongs to the whole process, so it must be put back for tests that run later.
    // The checks since the switch are EXPECTs, which don't leave the test early.
    std::setlocale(LC_ALL, previous.c_str());
}

// ---- Random numbers ---------------------------------------------------------------

// Relies on a fresh process, as ctest runs every test: the float generator
// is never reseeded.
TEST(PlatformRandom, FloatStartsWithKnownValuesWhateverTheIntSeed) {
    // The three values are consecutive draws of one sequence. A rand_float call earlier in the
    // process would shift them, and a rand_seed that touched this generator would change the
    // second or third.
    EXPECT_NEAR(Platform::rand_float(), 0.52464f, 1e-5f);
    Platform::rand_seed(12345);
    EXPECT_NEAR(Platform::rand_float(), 0.37788f, 1e-5f);
    Platform::rand_seed(7);
    EXPECT_NEAR(Platform::rand_float(), 0.71859f, 1e-5f);
}

TEST(PlatformRandom, FloatStaysBelowOne) {
    // Both start at the opposite end of the range, so the first draw replaces them.
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        float value = Platform::rand_float();
        ASSERT_GE(value, 0.0f);
        // One is excluded, so scaling a draw by a count n is meant to stay under n. Rounding to
        // float can lift a value just below one up to 1.0, which this would catch.
        ASSERT_LT(value, 1.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // Guards against a generator that stays in range but covers only part of it. An even spread
    // would put about 200 of the 200000 draws below 0.001.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

TEST(PlatformRandom, IntFollowsItsSeed) {
    Platform::rand_seed(1);
    const int first[] = {Platform::rand_int(), Platform::rand_int(), Platform::rand_int()};
    EXPECT_EQ(first[0], 41);
    EXPECT_EQ(first[1], 18467);
    EXPECT_EQ(first[2], 6334);

    // Another seed must give another first value, and seeding with 1 again must restart at 41, so
    // no state from earlier draws is carried over.
    Platform::rand_seed(2);
    EXPECT_NE(Platform::rand_int(), 41);
    Platform::rand_seed(1);
    EXPECT_EQ(Platform::rand_int(), 41);

    int highest = 0;
    for (int i = 0; i < 100000; ++i) {
        int value = Platform::rand_int();
        ASSERT_GE(value, 0);
        // Results fill 15 bits, 0 to 32767. The check on the highest draw after the loop shows
        // that the upper end is reached as well.
        ASSERT_LE(value, 32767);
        highest = std::max(highest, value);
    }
    EXPECT_GT(highest, 32000);
}

// ---- Memory blocks ---------------------------------------------------------------

TEST(PlatformMemory, CompareIsUnsignedAndExact) {
    struct Case {
        std::vector<unsigned char> a;
        std::vector<unsigned char> b;
        int expected;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{0x80}, {0x7F}, 1},
        {{0x7F}, {0x80}, -1},
        {{0x00}, {0xFF}, -1},
        {{1, 2, 9}, {1, 2, 3}, 1},
    };
    // The length is taken from a, so both blocks of a case must be equally long. 0x80 must rank
    // above 0x7F, 128 against 127; read as signed bytes it would be -128 and rank below.
    for (const Case& c : cases)
        EXPECT_EQ(Platform::memory_compare(c.a.data(), c.b.data(), c.a.size()), c.expected)
            << int(c.a[0]) << " vs " << int(c.b[0]);
    const char a[] = "x";
    const char b[] = "y";
    // With length 0 the differing contents don't count and the blocks are equal.
    EXPECT_EQ(Platform::memory_compare(a, b, 0), 0);
    EXPECT_EQ(Platform::memory_compare(nullptr, b, 1), -1);
}

TEST(PlatformMemory, MoveCopySet) {
    char overlap[] = "abcdef";
    // Source and destination overlap: "abcd" moves one place right and the final 'f' stays. A
    // plain forward byte copy would reread its own output and give "aaaaaf".
    Platform::memory_move(overlap + 1, overlap, 4);
    EXPECT_STREQ(overlap, "aabcdf");
    // Zeroed so that the fourth byte ends the text, as the copy below writes only three.
    char copy[4] = {};
    Platform::memory_copy(copy, "xyz", 3);
    EXPECT_STREQ(copy, "xyz");
    Platform::memory_set(copy, '-', 2);
    EXPECT_STREQ(copy, "--z");
    // Null blocks are refused, not dereferenced.
    Platform::memory_copy(nullptr, "xyz", 3);
    // A null source leaves the destination as it was, whereas string_copy empties it; "--z" must
    // still be there at the end.
    Platform::memory_move(copy, nullptr, 3);
    Platform::memory_set(nullptr, 0, 3);
    EXPECT_STREQ(copy, "--z");
}

}  // namespace
