// Text conversion at its limits, the word splitter, the number placeholders
// and the colour part of drawable objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/TextConverter.h"
#include "framework/core/TextHelpers.h"
#include "framework/core/engObject.h"

namespace {

using coretest::BoundEngine;

// Over the real engine's converters: no device is needed for them.
class Conversion : public ::testing::Test {
protected:
    // Initialisation follows the order of declaration: the directory must exist before Make reads
    // its path, and the engine before it is bound. Reordering the members would break this
    // whatever the list here says.
    Conversion() : engine(Make(dir)), bound(engine.get()) {}
    static std::unique_ptr<testsupport::TestEngine> Make(const testsupport::TempDir& dir) {
        // Set before the engine is built, so that its data home lies inside the temporary
        // directory. The variable belongs to the whole process; the final 1 makes each test
        // overwrite the value left by the one before.
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        return testsupport::MakeTestEngine(dir.path());
    }
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    BoundEngine bound;
    // Declared last, so the instance is fetched only once the engine is bound.
    TextConverter* converter = TextConverter::Instance();
};

TEST_F(Conversion, Utf8ToWideGivesOneWideCharacterPerCodePoint) {
    // Expecting U+1F600 as a single element relies on a wchar_t of 32 bits; with 16 bits it would
    // take a surrogate pair.
    EXPECT_EQ(converter->Utf8ToWide("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"),
              std::wstring(L"Gr\u00FC\u00DFe ") + wchar_t(0x1F600));
    EXPECT_EQ(converter->Utf8ToWide("\xEF\xBB\xBF" "abc"), L"abc") << "byte-order mark skipped";
    EXPECT_EQ(converter->Utf8ToWide("\xEF\xBB"), L"") << "a cut mark is invalid UTF-8";
    // One bad sequence empties the whole result: the valid "ab" in front of the cut character is
    // dropped as well.
    EXPECT_EQ(converter->Utf8ToWide("ab\xC3"), L"");
    EXPECT_EQ(converter->Utf8ToWide("\xC0\xAF"), L"") << "overlong form";
    EXPECT_EQ(converter->Utf8ToWide(nullptr), L"");
    EXPECT_EQ(converter->WideToUtf8(L"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(converter->WideToUtf8(nullptr), "");
}

// Text over a limit converts to nothing instead of being shortened. WideToUtf8 counts the bytes it
// produces, at most 10238: 3412 three-byte characters plus "ab" make 10236 + 2 and fit, and one
// more letter does not.
TEST_F(Conversion, LimitsAreExactOnBothSides) {
    struct Case {
        std::wstring text;
        size_t utf8Bytes;  // 0: too long, converts to ""
    };
    const Case cases[] = {
        {std::wstring(10238, L'a'), 10238},
        {std::wstring(10239, L'a'), 0},
        {std::wstring(5119, L'\u00E9'), 10238},  // two bytes each
        {std::wstring(3412, L'\u20AC') + L"ab", 10238},
        {std::wstring(3412, L'\u20AC') + L"abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(converter->WideToUtf8(c.text.c_str()).size(), c.utf8Bytes);
    }
    // The opposite direction counts characters produced, at most 5118, and not the bytes read. The
    // emoji text below has 20472 bytes and still passes.
    EXPECT_EQ(converter->Utf8ToWide(std::string(5118, 'x').c_str()).size(), 5118u);
    EXPECT_EQ(converter->Utf8ToWide(std::string(5119, 'x').c_str()).size(), 0u);
    // Four-byte sequences are one character each here.
    std::string emoji;
    for (int i = 0; i < 5118; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(converter->Utf8ToWide(emoji.c_str()).size(), 5118u);
    EXPECT_EQ(converter->Utf8ToWide(("\xEF\xBB\xBF" + std::string(5118, 'x')).c_str()).size(),
              5118u)
        << "the mark does not count";
}

// Only the space separates words, so a tab stays inside its word.
TEST(TextHelpers, SplitWordsDropsEmptyParts) {
    struct Case {
        std::wstring text;
        std::vector<std::wstring> words;
    };
    const Case cases[] = {
        {L"  word   other", {L"word", L"other"}},
        {L"tolvane.bin -lang:German -debug", {L"tolvane.bin", L"-lang:German", L"-debug"}},
        {L"", {}},
        {L"   ", {}},
        {L"one", {L"one"}},
        {L"tab\tstays one ", {L"tab\tstays", L"one"}},
    };
    for (const Case& c : cases) {
        // Words are appended to what the vector already holds, and the return value counts just
        // the added ones, not the final size.
        std::vector<std::wstring> out = {L"kept"};
        EXPECT_EQ(SplitWords(c.text, out), static_cast<int>(c.words.size()));
        std::vector<std::wstring> expected = {L"kept"};
        expected.insert(expected.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(out, expected);
    }
}

// Each call picks the lowest placeholder number still in the text and fills all its occurrences,
// so the order of calls decides which value goes where. The first call fills both %1 and leaves %2
// and %3 alone.
TEST(TextHelpers, NumberPlaceholdersFillTheLowestFirst) {
    std::string text = "%2 at %1:%3 and %1";
    FormatArgTwoDigits(text, 300);  // the low byte of 300 is 44
    EXPECT_EQ(text, "%2 at 44:%3 and 44");
    FormatArgThreeDigits(text, 7);
    EXPECT_EQ(text, "007 at 44:%3 and 44");
    FormatArgFormatted(text, "%04X", 0x12ABCD);  // taken as 16 bits
    EXPECT_EQ(text, "007 at 44:ABCD and 44");
    FormatArgTwoDigits(text, 5);
    EXPECT_EQ(text, "007 at 44:ABCD and 44") << "no placeholder left";

    std::wstring wide = L"%1/%2/%3";
    FormatArgTwoDigits(wide, 9);
    // Three digits is a minimum width: 7 becomes 007, while 1234 is written in full.
    FormatArgThreeDigits(wide, 1234);
    // Cut to 16 unsigned bits, -1 becomes 65535.
    FormatArgFormatted(wide, L"%u", -1);
    EXPECT_EQ(wide, L"09/1234/65535");
}

// Counts notifications, to tell a setter call from a write through the pointer that GetColor
// returns.
class ColourProbe : public engColoredItem {
public:
    void OnColorChanged() override { ++changes; }
    int changes = 0;
};

// Values outside 0 to 255, such as -1, 300 and 999, are stored as given, so code that reads the
// colour must allow for them. The overloads without an alpha set it to 255.
TEST(ColoredItem, EverySetterStoresUnclampedAndNotifies) {
    ColourProbe item;
    item.SetColor(TBaseColor<int>(1, 2, 3, 4));
    EXPECT_EQ(*item.GetColor(), TBaseColor<int>(1, 2, 3, 4));
    item.SetColor(TBaseColor3<int>(5, 6, 7));
    EXPECT_EQ(*item.GetColor(), TBaseColor<int>(5, 6, 7, 255));
    item.SetColor(-1, 300, 8);
    EXPECT_EQ(*item.GetColor(), TBaseColor<int>(-1, 300, 8, 255));
    item.SetColor(9, 10, 11, 999);
    EXPECT_EQ(*item.GetColor(), TBaseColor<int>(9, 10, 11, 999));
    EXPECT_EQ(item.changes, 4);
    item.GetColor()->r = 42;  // in place: no notification
    EXPECT_EQ(item.changes, 4);
    EXPECT_EQ(item.GetColor()->r, 42);
}

}  // namespace
