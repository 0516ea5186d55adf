// The file-system helper over the engine's real file layer (folders and a
// content archive in a temporary program folder) and, for what must be
// observed at the engine boundary, over the recording engine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/FileSystemHelper.h"

namespace {

using coretest::BoundEngine;
using testsupport::Narrow;
using testsupport::Wide;

class FileSystemReal : public ::testing::Test {
protected:
    // Failures here are reported with EXPECT, because the ASSERT macros return from the function
    // and cannot be used in a constructor.
    FileSystemReal() {
        // Disk, the main archive and the language folder each hold part of data/.
        dir.Write("data/b.xml", "disk b");
        dir.Write("data/readme.txt", "");
        dir.Write("data/sub/deep.xml", "");
        dir.Write("lang/english/data/c.xml", "lang c");
        // b.xml also lies on disk, so a listing that simply joined its sources would show it
        // twice. The folder entries check that folders are not taken for files.
        EXPECT_TRUE(testsupport::MakeZip(dir.path() + "/main.pak", {{"data/", ""},
                                                                    {"data/a.xml", "pak a"},
                                                                    {"data/b.xml", "pak b"},
                                                                    {"data/inner/", ""}}));
        // Has to be set before the engine is made. It puts the user folder inside the temporary
        // folder, where the last test of this fixture expects it.
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        engine = testsupport::MakeTestEngine(dir.path());
        bound = std::make_unique<BoundEngine>(engine.get());
    }

    // Members are destroyed in reverse order: the binding goes first, then the engine, and last
    // the folder holding the engine's files. Reordering them would break this.
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    std::unique_ptr<BoundEngine> bound;
    FileSystemHelper* helper = FileSystemHelper::Instance();
};

TEST_F(FileSystemReal, ListsEachFileOnceInEngineOrderWithBareNames) {
    // The old entry must disappear, since a listing replaces the vector's content and does not add
    // to it.
    std::vector<std::string> names = {"stale"};
    helper->ListFiles(names, "data/*.xml");
    // a.xml comes from the archive, c.xml from the language folder, and b.xml from both disk and
    // archive but is listed once.
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml", "c.xml"}));

    // A mask naming the folder lists what it holds, files only, bare names.
    helper->ListFiles(names, "data/");
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml", "c.xml", "readme.txt"}));

    std::vector<std::wstring> wide = {L"stale"};
    // Masks ignore letter case, and the question mark stands for one character. The names come
    // back as they were stored.
    helper->ListFilesWide(wide, L"DATA/?.XML");
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"a.xml", L"b.xml", L"c.xml"}));

    // The vector still holds four names here, so a mask without matches must clear it too.
    helper->ListFiles(names, "data/*.png");
    EXPECT_TRUE(names.empty());
}

TEST_F(FileSystemReal, FindFirstAndFindNextShareOneTextBuffer) {
    const char* first = helper->FindFirst("data/*.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "a.xml");
    const char* next = helper->FindNext();
    // The returned pointer leads into the helper's own buffer. After FindNext, first reads
    // "b.xml", so a caller who needs a name for longer must copy it before the next search call.
    EXPECT_EQ(next, first) << "the same storage is handed out again";
    EXPECT_STREQ(first, "b.xml");
    EXPECT_STREQ(helper->FindNext(), "c.xml");
    EXPECT_EQ(helper->FindNext(), nullptr);
    // Reaching the end returns null but leaves the last name in the buffer, so the text alone
    // cannot show that the search is over.
    EXPECT_EQ(helper->lastFound, "c.xml");
    EXPECT_EQ(helper->FindFirst("nothing/*"), nullptr);
}

TEST_F(FileSystemReal, ExistenceLooksInArchivesDiskAndLanguageFolder) {
    struct Case {
        const char* path;
        bool exists;
    };
    // Backslashes and upper-case letters find the same files as the plain spelling. data/inner
    // exists, but as a folder, and so gives false.
    for (const Case& c : {Case{"data/a.xml", true}, Case{"DATA\\B.xml", true},
                          Case{"data/c.xml", true}, Case{"data/sub/deep.xml", true},
                          Case{"data/d.xml", false}, Case{"data/inner", false}}) {
        EXPECT_EQ(helper->FileExists(c.path), c.exists) << c.path;
    }
}

TEST_F(FileSystemReal, MoveReplacesTheTargetAndAFailedCopyChangesNothing) {
    dir.Write("from.txt", "new");
    dir.Write("to.txt", "old");
    const std::wstring from = Wide(dir.path() + "/from.txt");
    const std::wstring to = Wide(dir.path() + "/to.txt");
    EXPECT_TRUE(helper->MoveFile(from.c_str(), to.c_str()));
    EXPECT_EQ(dir.Read("to.txt"), "new");
    EXPECT_FALSE(dir.Exists("from.txt"));

    // The first move took the source away, so this one has nothing to copy. It must fail before it
    // touches the target.
    EXPECT_FALSE(helper->MoveFile(from.c_str(), to.c_str()));
    EXPECT_EQ(dir.Read("to.txt"), "new");

    EXPECT_TRUE(helper->DeleteFile((dir.path() + "/to.txt").c_str()));
    EXPECT_FALSE(dir.Exists("to.txt"));
    // Deleting a file that is no longer there reports failure.
    EXPECT_FALSE(helper->DeleteFile((dir.path() + "/to.txt").c_str()));
}

TEST_F(FileSystemReal, MountsArchivesAndHandsOutTheEngineFolders) {
    EXPECT_TRUE(testsupport::MakeZip(dir.path() + "/dlc1.pak", {{"data/z.xml", "dlc"}}));
    // The bare name is found in the program folder, where the archive was written above. Both the
    // narrow and the wide overload are used.
    EXPECT_TRUE(helper->MountArchive(std::string("dlc1.pak")));
    EXPECT_FALSE(helper->MountArchive(std::wstring(L"missing.pak")));
    EXPECT_TRUE(helper->FileExists("data/z.xml"));
    EXPECT_EQ(helper->GetLanguageFolder(), L"lang/english/");
    EXPECT_EQ(Narrow(helper->GetUserFolder()), dir.path() + "/xdg/Quillmoss/TestProduct/");
}

TEST(FileSystemFake, ListingsAlwaysEndTheEngineListing) {
    testsupport::RecordingEngine engine;
    BoundEngine bound(&engine);
    std::vector<std::string> names;
    FileSystemHelper::Instance()->ListFiles(names, "data/*.xml");
    EXPECT_TRUE(names.empty());
    std::vector<std::wstring> wide;
    FileSystemHelper::Instance()->ListFilesWide(wide, L"data/*.xml");
    // Even when the first find fails, a FindClose follows it, and FindNextFile is not called. One
    // such pair comes from each of the two listings.
    EXPECT_EQ(engine.CallNames({"FindFirstFile", "FindNextFile", "FindClose"}),
              (std::vector<std::string>{"FindFirstFile", "FindClose", "FindFirstFile",
                                        "FindClose"}));
    for (const auto& call : engine.CallsNamed("FindFirstFile"))
        EXPECT_EQ(call.numbers, std::vector<double>{0}) << "files only";
}

TEST(FileSystemFake, ALookupScopeAsksOncePerNameAndForgetsItsAnswersWhenItCloses) {
    testsupport::RecordingEngine engine;
    BoundEngine bound(&engine);
    engine.PutFile(L"gfx/a.png", "a");
    FileSystemHelper* helper = FileSystemHelper::Instance();
    {
        const FileLookupScope scope;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(helper->FileExists("gfx/a.png"));
            EXPECT_FALSE(FileLookupScope::Exists(L"gfx/b.png"));
        }
        // Three rounds with two names make six lookups but two engine calls. The negative answer
        // for b.png is remembered as well.
        EXPECT_EQ(engine.CallsNamed("FileExists").size(), 2u) << "one question per name";
        // Nested scopes keep their own answers and give the outer one back.
        {
            const FileLookupScope inner;
            EXPECT_TRUE(FileLookupScope::Exists(L"gfx/a.png"));
        }
        // The inner scope does not see the outer one's answers, so it asks about a.png again: 2 +
        // 1 = 3.
        EXPECT_EQ(engine.CallsNamed("FileExists").size(), 3u);
        // Answered by the outer scope from what FileExists stored under the narrow name, so both
        // ways of asking share the same answers.
        EXPECT_TRUE(FileLookupScope::Exists(L"gfx/a.png"));
        EXPECT_EQ(engine.CallsNamed("FileExists").size(), 3u);
    }
    // Closed, every question reaches the engine and sees files that came.
    engine.PutFile(L"gfx/b.png", "b");
    EXPECT_TRUE(helper->FileExists("gfx/b.png"));
    EXPECT_TRUE(helper->FileExists("gfx/b.png"));
    // Two more calls for the same name, 3 + 2 = 5, show that nothing is remembered without a
    // scope. Inside one, b.png would still have been reported as absent.
    EXPECT_EQ(engine.CallsNamed("FileExists").size(), 5u);
}

TEST(FileSystemFake, AReplacementCutShortLeavesTheOldFileEvenWhenNothingReportsIt) {
    testsupport::RecordingEngine engine;
    BoundEngine bound(&engine);
    FileSystemHelper* helper = FileSystemHelper::Instance();
    for (const bool silently : {false, true}) {
        SCOPED_TRACE(silently ? "lost at the close" : "a short write");
        // Written anew in each round, so the second also starts from the old content.
        engine.PutFile(L"saves/a.sav", "old");
        // Four of the nine bytes fit. In the first round the write itself comes up short; in the
        // second the loss shows only at the close, so checking the write's result is not enough.
        engine.writeBudget = 4;
        engine.budgetLostSilently = silently;
        EXPECT_FALSE(helper->ReplaceFile(L"saves/a.sav", "new bytes", 9));
        EXPECT_EQ(engine.FileContent(L"saves/a.sav"), std::optional<std::string>("old"));
        // The new content is written beside the target under the added ".tmp" name, and a failed
        // attempt must not leave that file behind.
        EXPECT_FALSE(engine.FileContent(L"saves/a.sav.tmp").has_value());
    }
    // A budget of -1 lifts the limit, and the same call then succeeds.
    engine.writeBudget = -1;
    EXPECT_TRUE(helper->ReplaceFile(L"saves/a.sav", "new bytes", 9));
    EXPECT_EQ(engine.FileContent(L"saves/a.sav"), std::optional<std::string>("new bytes"));
}

TEST(FileSystemFake, MissingEngineTextsGiveEmptyFolders) {
    testsupport::RecordingEngine engine;
    BoundEngine bound(&engine);
    engine.strings.erase(IEngine::STRING_USER_FOLDER);
    engine.strings.erase(IEngine::STRING_LANGUAGE_FOLDER);
    EXPECT_EQ(FileSystemHelper::Instance()->GetUserFolder(), L"");
    EXPECT_EQ(FileSystemHelper::Instance()->GetLanguageFolder(), L"");
}

TEST(FileSystemFake, Utf8PathsReachTheEngineWithoutByteOrderMark) {
    testsupport::RecordingEngine engine;
    BoundEngine bound(&engine);
    // The literal is split because a hex escape takes in as many hex digits as follow. Written in
    // one piece, the c, a and f of the name would become part of \xBF.
    FileSystemHelper::Instance()->FileExists("\xEF\xBB\xBF" "caf\xC3\xA9.txt");
    FileSystemHelper::Instance()->MountArchive(std::string("dlc\xC3\xA9.pak"));
    EXPECT_EQ(engine.CallsNamed("FileExists").at(0).texts,
              std::vector<std::string>{"caf\xC3\xA9.txt"});
    // AddArchive receives a second text after the path, and the helper passes it empty.
    EXPECT_EQ(engine.CallsNamed("AddArchive").at(0).texts,
              (std::vector<std::string>{"dlc\xC3\xA9.pak", ""}));
}

TEST(JoinPathTest, StripsSlashesThenBackslashesAtBothEnds) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // Slashes are stripped first and backslashes second, each in one pass. In "saves/\" the last
    // character stops the slash pass, then the backslash goes and the slash stays, giving
    // "saves//x". Leading separators go as well, so a folder given from the root loses its root
    // slash. An empty folder still gets the joining slash.
    const Case cases[] = {
        {"saves", "game.sav", "saves/game.sav"},
        {"saves/", "game.sav", "saves/game.sav"},
        {"//saves//", "x", "saves/x"},
        {"saves\\", "x", "saves/x"},
        {"saves/\\", "x", "saves//x"},  // the slash pass stops at the backslash
        {"\\saves/", "x", "saves/x"},
        {"a/b", "c", "a/b/c"},
        {"", "name", "/name"},
        {"/", "name", "/name"},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
}

}  // namespace
