// The recording engine's file layer and answers, which the game's tests
// lean on: it must behave like the engine's where they look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingEngine.h"

namespace {

using testsupport::RecordingEngine;

// Runs one search to its end. FindNextFile() takes no handle, so the engine has one current search
// and two listings can't be interleaved.
std::vector<std::wstring> List(RecordingEngine& engine, const wchar_t* pattern, int kind) {
    std::vector<std::wstring> names;
    for (const wchar_t* n = engine.FindFirstFile(pattern, kind); n; n = engine.FindNextFile())
        names.emplace_back(n);
    return names;
}

TEST(RecordingEngineFiles, ListsLikeTheEngineSortedUniqueWithWildcards) {
    RecordingEngine engine;
    engine.PutFile(L"Data\\B.xml", "");
    engine.PutFile(L"data/a.xml", "");
    engine.PutFile(L"data/abc", "");
    engine.PutFile(L"data/sub/deep.xml", "");
    engine.PutFile(L"lang/english/data/b.xml", "");
    engine.PutFile(L"lang/english/data/c.xml", "");
    // b.xml exists in both data folders but is listed once, and c.xml comes from the language
    // folder alone. deep.xml is absent because subfolders are not entered.
    EXPECT_EQ(List(engine, L"data/*.xml", 0),
              (std::vector<std::wstring>{L"a.xml", L"b.xml", L"c.xml"}));
    // The star may match nothing: in "abc" it is empty and the question mark takes the c.
    EXPECT_EQ(List(engine, L"data/a*b?", 0), (std::vector<std::wstring>{L"abc"}));
    EXPECT_EQ(List(engine, L"data/", 1), (std::vector<std::wstring>{L"sub"}));
    // Kind 2 lists files and folders together: a.xml, abc, b.xml, c.xml and sub.
    EXPECT_EQ(List(engine, L"data/", 2).size(), 5u);
    EXPECT_TRUE(List(engine, L"data/*.png", 0).empty());
    EXPECT_EQ(engine.FindNextFile(), nullptr);
}

TEST(RecordingEngineFiles, ReadsSeeksAndWritesLikeEngineHandles) {
    RecordingEngine engine;
    engine.PutFile(L"data/x.bin", std::string(100, 'x'));
    const int file = engine.OpenFile(L"DATA/X.BIN", IEngine::FILE_READ);
    ASSERT_EQ(file, 0);
    EXPECT_EQ(engine.GetFileSize(file), 100);
    // Origin 2 counts back from the end, 100 - 10 = 90; origin 1 moves on from there to 95. The
    // new position is returned.
    EXPECT_EQ(engine.SeekFile(file, 10, 2), 90);
    EXPECT_EQ(engine.SeekFile(file, 5, 1), 95);
    char buffer[12];
    // Asks for 4 * 3 = 12 bytes with 5 left; the result counts bytes, not items.
    EXPECT_EQ(engine.ReadFile(file, buffer, 4, 3), 5);
    EXPECT_TRUE(engine.IsEndOfFile(file));
    EXPECT_EQ(engine.WriteFile(file, "a", 1, 1), 0);

    const int out = engine.OpenFile(L"saves/s.sav", IEngine::FILE_WRITE);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(engine.WriteFile(out, "abc", 1, 3), 3);
    engine.CloseFile(out);
    // Closing a closed handle changes nothing: slot 1 is handed out again below.
    engine.CloseFile(out);
    const int more = engine.OpenFile(L"saves/s.sav", IEngine::FILE_APPEND);
    EXPECT_EQ(more, 1) << "the lowest free slot is reused";
    EXPECT_EQ(engine.WriteFile(more, "de", 2, 1), 2);
    EXPECT_EQ(engine.FileContent(L"saves/s.sav"), std::string("abcde"));
    EXPECT_EQ(engine.OpenFile(L"saves/s.sav", 3), -1);
    EXPECT_EQ(engine.OpenFile(L"missing", IEngine::FILE_READ), -1);
    // Slot 0 was not closed and slot 1 is open again; the failed opens take no slot.
    EXPECT_EQ(engine.OpenFileCount(), 2);
}

TEST(RecordingEngineAnswers, RecordsCallsAndAnswersWhatTheTestSets) {
    RecordingEngine engine;
    EXPECT_EQ(engine.LoadTexture(L"gfx/a.png", 0), 0);
    EXPECT_EQ(engine.LoadTexture(L"gfx/b.png", 0), 1);
    // A set answer replaces the running numbers 0, 1, but the call is still recorded, so three
    // loads are found below.
    engine.SetResult("LoadTexture", -1);
    EXPECT_EQ(engine.LoadTexture(L"gfx/missing.png", 0), -1);
    engine.SetString(IEngine::STRING_LANGUAGE, L"Deutsch");
    EXPECT_EQ(std::wstring(engine.GetString(IEngine::STRING_LANGUAGE)), L"Deutsch");
    engine.strings.erase(IEngine::STRING_EXTRA);
    EXPECT_EQ(engine.GetString(IEngine::STRING_EXTRA), nullptr);
    const auto loads = engine.CallsNamed("LoadTexture");
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[2].texts, std::vector<std::string>{"gfx/missing.png"});
    wchar_t wide[4];
    // The result includes the terminator: "abc" fills all 4 places, "abcd" would need 5.
    EXPECT_EQ(engine.Utf8ToWide("abc", wide, 4), 4);
    EXPECT_EQ(engine.Utf8ToWide("abcd", wide, 4), 0) << "no room for the terminator";
    EXPECT_EQ(engine.Utf8ToWide("\xED\xA0\x80", wide, 4), 0) << "a surrogate is not UTF-8";
}

}  // namespace
