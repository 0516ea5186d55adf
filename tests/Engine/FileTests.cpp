// The engine's file layer over zips that each test builds and over files on
// disk, all inside a temporary program folder.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::MakeZip;
using testsupport::Narrow;
using testsupport::TempDir;
using testsupport::Wide;

// The test engine with access to the file layer's state.
class FileEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;

    // Registers the name without a picture behind it: the key is the hash of the name, and the
    // value is default-made. That is enough for FileExists, which the tests expect to answer true
    // for such a name although no archive or disk file carries it.
    void AddAtlasName(const std::wstring& name) {
        atlasNames_.emplace(NameHash(name.c_str()), decltype(atlasNames_)::mapped_type{});
    }
    // What the end of the main loop leaves behind.
    void LoseFileSystem() { fileSystem_ = nullptr; }
    // The pointer is stored as it comes, with no reference taken here. A test has to set it back
    // to null before it drops the file, or the engine would keep a pointer to a released object.
    void SetDumpFile(irr::io::IWriteFile* file) { dumpFile_ = file; }
    size_t MountCount() const { return archives_.size(); }
    // The last element is the newest mount. With nothing mounted the answer is an empty string,
    // which a mount without a password could give as well, so tests check MountCount separately.
    std::string NewestArchivePassword() const {
        return archives_.empty() ? std::string() : archives_.back().password;
    }

    // Stands in for the platform's answer. It notes its arguments as one line, so path a.txt with
    // 0 and 2 becomes "a.txt|0|2", and says yes. An empty queries list therefore proves that a
    // call was turned down before it got here.
    bool platformFileQuery(const wchar_t* path, int a, int b) override {
        queries.push_back(std::wstring(path) + L"|" + std::to_wstring(a) + L"|" +
                          std::to_wstring(b));
        return true;
    }
    std::vector<std::wstring> queries;
};

// A template because both TempDir and LowerCaseFolder serve as program folder; path() and wpath()
// are all it needs from them. Archives that should be mounted from the start, such as main.pak and
// lang.pak, have to be on disk before this call, since Construct picks them up. Archives written
// later need AddArchive.
template <typename Folder>
std::unique_ptr<FileEngine> MakeFileEngine(const Folder& dir) {
    // Never the real user's data folder.
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    auto engine = std::make_unique<FileEngine>(dir.wpath(), true);
    engine->Construct();
    return engine;
}

// Returned in place of file content when a file can't be opened. No test file holds this text, so
// a failed open can't be mistaken for an empty file.
const std::string kMissing = "<missing>";

// Reads from the current position, not from the start, and leaves the handle open. The buffer is
// smaller than some test files on purpose of no rule but with a useful effect: 100 bytes arrive as
// 64, then 36, and the following 0 ends the loop.
std::string ReadAll(IEngine& engine, int handle) {
    std::string text;
    char buffer[64];
    for (int got; (got = engine.ReadFile(handle, buffer, 1, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// Opens, reads to the end and closes again, so the slot is free for the next call. With resource
// set it goes through OpenResourceFile, which skips the language folder.
std::string ReadThrough(IEngine& engine, const std::wstring& path, bool resource = false) {
    int handle = resource ? engine.OpenResourceFile(path.c_str())
                          : engine.OpenFile(path.c_str(), IEngine::FILE_READ);
    if (handle == IEngine::INVALID_HANDLE) return kMissing;
    std::string text = ReadAll(engine, handle);
    engine.CloseFile(handle);
    return text;
}

// True needs both a successful open and a full write count. The handle is closed before the
// return, so a test can look at the bytes on disk right afterwards.
bool WriteThrough(IEngine& engine, const std::wstring& path, const std::string& text, int mode) {
    int handle = engine.OpenFile(path.c_str(), mode);
    if (handle == IEngine::INVALID_HANDLE) return false;
    int written = engine.WriteFile(handle, text.data(), 1, static_cast<int>(text.size()));
    engine.CloseFile(handle);
    return written == static_cast<int>(text.size());
}

// Walks one search to its end and keeps the names in the order the engine gives them. Comparing
// the result with a list therefore checks order and duplicates too. Each name is copied before the
// next call to FindNextFile.
std::vector<std::wstring> FindAll(IEngine& engine, const std::wstring& pattern, int kind) {
    std::vector<std::wstring> names;
    for (const wchar_t* name = engine.FindFirstFile(pattern.c_str(), kind); name;
         name = engine.FindNextFile())
        names.emplace_back(name);
    return names;
}

// A file that can't be opened reads as an empty string, so comparing with expected text fails
// instead of throwing.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held before. The stream closes when the function returns, so the
// bytes are on disk before the engine is asked to open them.
void PutBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The lines logged between two snapshots. It relies on the queue having only grown in between: the
// first before.size() lines are skipped by count, without being compared.
std::vector<std::wstring> NewLines(const std::vector<std::wstring>& before,
                                   const std::vector<std::wstring>& after) {
    return std::vector<std::wstring>(after.begin() + static_cast<long>(before.size()), after.end());
}

// ---- Lookup order ---------------------------------------------------------------

TEST(EngineFileLookup, LanguageFolderThenNewestArchiveThenDisk) {
    // The same paths are spread over two archives and the disk with different content, so the text
    // that comes back names its source. lang.pak counts as newer than main.pak, and "lang/english"
    // is the language folder.
    TempDir dir;
    ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"data/x.xml", "main"},
                                                   {"data/only_main.txt", "main"},
                                                   {"lang/english/data/y.xml", "main-lang"},
                                                   {"Data/Lang/Strings.csv", "strings"}}));
    ASSERT_TRUE(
        MakeZip(dir.path() + "/lang.pak", {{"data/x.xml", "lang"}, {"data/w.txt", "lang-plain"}}));
    dir.Write("data/x.xml", "disk");
    dir.Write("data/only_main.txt", "disk");
    dir.Write("data/only_disk.txt", "disk");
    dir.Write("data/y.xml", "disk-plain");
    dir.Write("lang/english/data/w.txt", "disk-lang");
    auto engine = MakeFileEngine(dir);

    struct Case {
        const wchar_t* path;
        std::string read;      // OpenFile, language folder first
        std::string resource;  // OpenResourceFile, never the language folder
    };
    // The language folder is searched through archives and disk before the plain path gets a turn.
    // So data/w.txt reads "disk-lang" although lang.pak holds a plain entry, and data/y.xml reads
    // "main-lang". OpenResourceFile skips that folder: for data/y.xml no archive has a plain
    // entry, which leaves "disk-plain". The two strings.csv rows show that case, backslashes, a
    // leading slash and doubled slashes make no difference.
    const std::vector<Case> cases = {
        {L"data/x.xml", "lang", "lang"},
        {L"data/only_main.txt", "main", "main"},
        {L"data/only_disk.txt", "disk", "disk"},
        {L"data/y.xml", "main-lang", "disk-plain"},
        {L"data/w.txt", "disk-lang", "lang-plain"},
        {L"Data\\Lang\\Strings.CSV", "strings", "strings"},
        {L"/data//lang/strings.csv", "strings", "strings"},
        {L"data/nothing.xml", kMissing, kMissing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadThrough(*engine, c.path), c.read) << Narrow(c.path);
        EXPECT_EQ(ReadThrough(*engine, c.path, true), c.resource) << Narrow(c.path);
    }
}

TEST(EngineFileLookup, InternalReadsStayOutOfTheTable) {
    TempDir dir;
    dir.Write("music/song.ogg", "notes");
    auto engine = MakeFileEngine(dir);
    // OpenReadFile hands out the Irrlicht stream itself instead of a handle. The caller owns a
    // reference and gives it back with drop() at the end.
    irr::io::IReadFile* stream = engine->OpenReadFile(L"music/song.ogg");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getSize(), 5);
    EXPECT_EQ(engine->OpenReadFile(L"music/none.ogg"), nullptr);
    EXPECT_EQ(engine->OpenReadFile(L"music"), nullptr) << "a folder is no file";
    // The stream is still open at this point, yet the first handle is 0, so it took no slot in the
    // handle table.
    EXPECT_EQ(engine->OpenFile(L"music/song.ogg", IEngine::FILE_READ), 0);
    stream->drop();
}

// A program folder without capitals: the archive reader lower-cases entry
// names, and only so can an entry spell a program-folder path exactly.
class LowerCaseFolder {
public:
    // The process id keeps two runs at the same time out of each other's folder, and digits bring
    // in no capitals.
    LowerCaseFolder() : path_("/tmp/tolvane-files-" + std::to_string(getpid())) {
        fs::create_directories(path_);
    }
    // The overload with an error code reports a failed removal through that code, which suits a
    // destructor better than a throw.
    ~LowerCaseFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }
    std::wstring wpath() const { return Wide(path_); }
    // Makes no folders, so the relative path has to name a file directly in the program folder or
    // in a folder that already exists.
    void Write(const std::string& relative, const std::string& content) const {
        PutBytes(path_ + "/" + relative, content);
    }

private:
    std::string path_;
};

TEST(EngineFileLookup, AbsolutePathsAndHostileEntryNamesStayApart) {
    LowerCaseFolder dir;
    // Entries named like a disk file of the program folder, like a file
    // outside it, and climbing out of the folder.
    const std::string absoluteEntry = dir.path() + "/secret.txt";
    // An entry can carry the exact spelling of an absolute path. Those two entries must not answer
    // for the disk path, while the last two are reached by relative names.
    ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{absoluteEntry, "from-archive"},
                                                   {dir.path() + "/nothing.txt", "shadow"},
                                                   {"../escape.txt", "escaped"},
                                                   {"/rooted.txt", "rooted"}}));
    dir.Write("secret.txt", "from-disk");
    auto engine = MakeFileEngine(dir);

    // An absolute path into the program folder goes to the disk, whatever an archive entry of the
    // same spelling holds.
    EXPECT_EQ(ReadThrough(*engine, Wide(absoluteEntry)), "from-disk");
    // Here just the archive knows the name. Neither reading nor FileExists may take the entry for
    // the disk file that isn't there.
    EXPECT_EQ(ReadThrough(*engine, Wide(dir.path() + "/nothing.txt")), kMissing);
    EXPECT_FALSE(engine->FileExists(Wide(dir.path() + "/nothing.txt").c_str()));
    // To the lookup "../escape.txt" is an entry name like others, matched inside the archive. The
    // check of the parent folder below confirms that reading it unpacks nothing onto the disk.
    EXPECT_EQ(ReadThrough(*engine, L"../escape.txt"), "escaped");
    // The entry is stored with a leading slash and found without it, so both spellings meet in the
    // same form.
    EXPECT_EQ(ReadThrough(*engine, L"rooted.txt"), "rooted");
    EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escape.txt"));
    // A search returns the bare name, without the folder part of the pattern.
    EXPECT_EQ(FindAll(*engine, L"../escape*", 0), std::vector<std::wstring>{L"escape.txt"});
}

TEST(EngineFileLookup, UserFolderPathsKeepTheirCase) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    const std::wstring user = engine->GetString(IEngine::STRING_USER_FOLDER);
    // The prefix contains capitals. Lower-casing a full path as it is done for relative ones would
    // point to a folder that doesn't exist, hence the checks below.
    ASSERT_EQ(user, dir.wpath() + L"/xdg/Quillmoss/TestProduct/");

    // The user folder prefix stays as it is, and just the part behind it is normalised:
    // "Saves\Slot1.SAV" lands on disk as "saves/slot1.sav". Reading, FileExists and the search
    // have to apply the same split, or a saved file could not be found again.
    ASSERT_TRUE(WriteThrough(*engine, user + L"Saves\\Slot1.SAV", "save", IEngine::FILE_WRITE));
    EXPECT_EQ(FileBytes(dir.path() + "/xdg/Quillmoss/TestProduct/saves/slot1.sav"), "save");
    EXPECT_EQ(ReadThrough(*engine, user + L"saves/slot1.sav"), "save");
    EXPECT_TRUE(engine->FileExists((user + L"Saves/Slot1.sav").c_str()));
    EXPECT_EQ(FindAll(*engine, user + L"saves/*.sav", 0), std::vector<std::wstring>{L"slot1.sav"});
}

// ---- Writing ------------------------------------------------------------------------

TEST(EngineFileWrite, CreatesFoldersTruncatesAndAppends) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    // Opening for writing creates the folders on the way, in lower case, which is why the later
    // calls and the disk checks use "saves/new".
    ASSERT_TRUE(WriteThrough(*engine, L"Saves/New/Game.sav", "abc", IEngine::FILE_WRITE));
    EXPECT_TRUE(fs::is_directory(dir.path() + "/saves/new"));
    // Append keeps the "abc" already there and continues behind it; the FILE_WRITE after it cuts
    // the file back to a single "x".
    ASSERT_TRUE(WriteThrough(*engine, L"saves/new/game.sav", "def", IEngine::FILE_APPEND));
    EXPECT_EQ(dir.Read("saves/new/game.sav"), "abcdef");
    ASSERT_TRUE(WriteThrough(*engine, L"saves/new/game.sav", "x", IEngine::FILE_WRITE));
    EXPECT_EQ(dir.Read("saves/new/game.sav"), "x");
    // Append doesn't need an existing file; it creates one.
    ASSERT_TRUE(WriteThrough(*engine, L"fresh.log", "y", IEngine::FILE_APPEND));
    EXPECT_EQ(dir.Read("fresh.log"), "y");
}

TEST(EngineFileWrite, FailuresLogOneLineAndLeaveTheSlotFree) {
    TempDir dir;
    // A plain file takes the name that the path needs for a folder, so creating blocked/sub fails.
    // The folder "taken" provokes the other failure: its path is fine, but it can't be opened as a
    // file.
    dir.Write("blocked", "a file where a folder must go");
    fs::create_directories(dir.path() + "/taken");
    auto engine = MakeFileEngine(dir);
    struct Case {
        const wchar_t* path;
        int mode;
        std::vector<std::wstring> lines;
    };
    // The two failed writes log one line each with the normalised path, and the wording tells a
    // folder problem from a file problem. A read of an absent file and unknown modes fail
    // silently.
    const std::vector<Case> cases = {
        {L"Blocked/Sub/F.txt",
         IEngine::FILE_WRITE,
         {L"Can't create file 'blocked/sub/f.txt' (directory creating failed)"}},
        {L"taken", IEngine::FILE_APPEND, {L"Can't create file 'taken'"}},
        {L"missing.txt", IEngine::FILE_READ, {}},
        {L"x.txt", 3, {}},
        {L"x.txt", -1, {}},
    };
    for (const Case& c : cases) {
        auto before = engine->QueuedLogLines();
        EXPECT_EQ(engine->OpenFile(c.path, c.mode), IEngine::INVALID_HANDLE) << Narrow(c.path);
        // Compares the complete set of new lines, so a second line for the same failure would fail
        // the test as well.
        EXPECT_EQ(NewLines(before, engine->QueuedLogLines()), c.lines) << Narrow(c.path);
    }
    // An unknown mode is refused before anything is created on disk.
    EXPECT_FALSE(dir.Exists("x.txt"));
    // Handle 0 shows that none of the failed opens kept a slot.
    EXPECT_EQ(engine->OpenFile(L"ok.txt", IEngine::FILE_WRITE), 0);
}

// ---- Reading, seeking, end of file ------------------------------------------------

std::string Hundred() {
    std::string bytes;
    // Since 37 is odd, the values don't repeat within 256 steps, so all 100 bytes differ: 11, 48,
    // 85 and so on. A read from the wrong position therefore can't match the expected bytes by
    // chance.
    for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    return bytes;
}

// The same rules hold for a disk file and for both kinds of archive entry
// (a stored one read in place, a deflated one unpacked into memory).
class FileSources : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive must exist before the engine is built. A failed assertion here also keeps
        // the test body from running without an engine.
        ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"stored.bin", Hundred()},
                                                       {"deflated.bin", std::string(100, 'a')},
                                                       {"empty.bin", ""},
                                                       {"one.bin", "1"}}));
        dir.Write("disk.bin", Hundred());
        engine = MakeFileEngine(dir);
    }
    // Declared before the engine, so it is destroyed after it: the engine can still use its files
    // while it shuts down.
    TempDir dir;
    std::unique_ptr<FileEngine> engine;
};

// WithParamInterface adds the parameter alone. FileSources already derives from the gtest base
// class, and TestWithParam would bring that base in a second time.
class EngineFileSeek : public FileSources, public ::testing::WithParamInterface<const wchar_t*> {};
// A suite without a parameter, since TEST_F tests can't share the parameterised one.
class EngineFileEnd : public FileSources {};

TEST_P(EngineFileSeek, SeekReadAndEndFollowTheRules) {
    const std::wstring path = GetParam();
    // The expected bytes depend on the source: the deflated entry holds 100 times 'a', the other
    // two hold the pattern from Hundred. All three are 100 bytes long, so the same positions apply
    // to each.
    const std::string content = path == L"deflated.bin" ? std::string(100, 'a') : Hundred();
    int h = engine->OpenFile(path.c_str(), IEngine::FILE_READ);
    ASSERT_NE(h, IEngine::INVALID_HANDLE);
    EXPECT_EQ(engine->GetFileSize(h), 100);
    EXPECT_FALSE(engine->IsEndOfFile(h));

    // SeekFile returns the resulting position. Origin 0 counts from the start, 1 from the current
    // position, and 2 backwards from the end, so an offset of 10 gives 100 - 10 = 90 and a
    // positive offset moves towards the start.
    EXPECT_EQ(engine->SeekFile(h, 10, 2), 90);
    EXPECT_EQ(engine->SeekFile(h, 0, 1), 90);
    EXPECT_EQ(engine->SeekFile(h, -30, 1), 60);
    EXPECT_EQ(engine->SeekFile(h, 5, 0), 5);
    // Moves that would leave the file, and unknown origins, move nothing.
    EXPECT_EQ(engine->SeekFile(h, -1, 0), 5);
    // From position 5, moving by -6 would give -1. The move is refused as a whole rather than cut
    // off at 0, and the old position comes back. The same goes for origin 2 with -1, which would
    // be 101.
    EXPECT_EQ(engine->SeekFile(h, -6, 1), 5);
    EXPECT_EQ(engine->SeekFile(h, -1, 2), 5);
    EXPECT_EQ(engine->SeekFile(h, 101, 0), 5);
    EXPECT_EQ(engine->SeekFile(h, 3, 7), 5);
    // Both limits belong to the file: 100 back from the end is position 0, and further down
    // position 100, right behind the last byte, is accepted as well.
    EXPECT_EQ(engine->SeekFile(h, 100, 2), 0);

    EXPECT_EQ(engine->SeekFile(h, 95, 0), 95);
    char buffer[12] = {};
    // Asks for 4 * 3 = 12 bytes with 5 left. The result counts bytes, not whole items as fread
    // would: 5 rather than 1.
    EXPECT_EQ(engine->ReadFile(h, buffer, 4, 3), 5);
    EXPECT_EQ(std::string(buffer, 5), content.substr(95));
    EXPECT_TRUE(engine->IsEndOfFile(h));
    // Reading at the end gives 0 and not an error, which is what lets the loop in ReadAll stop.
    EXPECT_EQ(engine->ReadFile(h, buffer, 4, 3), 0);
    EXPECT_EQ(engine->SeekFile(h, 0, 2), 100);

    // Reaching the end isn't final: after a seek back the whole content reads again.
    EXPECT_EQ(engine->SeekFile(h, 0, 0), 0);
    EXPECT_EQ(ReadAll(*engine, h), content);
    EXPECT_EQ(engine->WriteFile(h, "zz", 1, 2), 0) << "a read handle takes no writes";
    engine->CloseFile(h);
}

INSTANTIATE_TEST_SUITE_P(Sources, EngineFileSeek,
                         ::testing::Values(L"disk.bin", L"stored.bin", L"deflated.bin"));

TEST_F(EngineFileEnd, EmptyAndOneByteFiles) {
    int empty = engine->OpenFile(L"empty.bin", IEngine::FILE_READ);
    ASSERT_NE(empty, IEngine::INVALID_HANDLE);
    // An empty file is at its end before the first read, unlike the one-byte file below, which
    // gets there after reading its byte.
    EXPECT_TRUE(engine->IsEndOfFile(empty));
    EXPECT_EQ(engine->GetFileSize(empty), 0);

    int one = engine->OpenFile(L"one.bin", IEngine::FILE_READ);
    ASSERT_NE(one, IEngine::INVALID_HANDLE);
    EXPECT_FALSE(engine->IsEndOfFile(one));
    char c = 0;
    EXPECT_EQ(engine->ReadFile(one, &c, 1, 1), 1);
    EXPECT_EQ(c, '1');
    EXPECT_TRUE(engine->IsEndOfFile(one));
}

TEST(EngineFileHandles, WriteHandlesAnswerAsWriteHandles) {
    TempDir dir;
    dir.Write("out.bin", "old");
    auto engine = MakeFileEngine(dir);
    int h = engine->OpenFile(L"out.bin", IEngine::FILE_WRITE);
    ASSERT_NE(h, IEngine::INVALID_HANDLE);
    // Size 2 times count 5 writes 10 bytes, and the result is in bytes here too.
    EXPECT_EQ(engine->WriteFile(h, "0123456789", 2, 5), 10);
    // The read-side questions get fixed answers on a write handle: at the end, size 0 and nothing
    // to read, although 10 bytes have just been written.
    EXPECT_TRUE(engine->IsEndOfFile(h));
    EXPECT_EQ(engine->GetFileSize(h), 0);
    char buffer[4];
    EXPECT_EQ(engine->ReadFile(h, buffer, 1, 4), 0);
    EXPECT_EQ(engine->SeekFile(h, 4, 2), 10) << "origin 2 moves read files only";
    // Origins 0 and 1 do work for writing: to 2, then 3 further to 5. The "ab" written there
    // replaces the bytes 5 and 6, turning 0123456789 into 01234ab789.
    EXPECT_EQ(engine->SeekFile(h, 2, 0), 2);
    EXPECT_EQ(engine->SeekFile(h, 3, 1), 5);
    EXPECT_EQ(engine->WriteFile(h, "ab", 1, 2), 2);
    // A negative size or a null buffer writes nothing and leaves the position alone, as the
    // content checked after closing shows.
    EXPECT_EQ(engine->WriteFile(h, "ab", -1, 2), 0);
    EXPECT_EQ(engine->WriteFile(h, nullptr, 1, 2), 0);
    engine->CloseFile(h);
    // Closing comes first so that the written bytes are on disk. The old content "old" is gone
    // because FILE_WRITE truncates.
    EXPECT_EQ(dir.Read("out.bin"), "01234ab789");
}

TEST(EngineFileHandles, ReuseDoubleCloseAndHandlesOutsideTheTable) {
    TempDir dir;
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
    auto engine = MakeFileEngine(dir);
    int a = engine->OpenFile(L"a.txt", IEngine::FILE_READ);
    int b = engine->OpenFile(L"b.txt", IEngine::FILE_READ);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Freeing slot 0 while 1 stays open makes a hole, and the next open fills that hole instead of
    // growing the table.
    engine->CloseFile(0);
    EXPECT_EQ(engine->OpenFile(L"a.txt", IEngine::FILE_READ), 0);
    engine->CloseFile(0);
    engine->CloseFile(0);
    EXPECT_EQ(ReadAll(*engine, 1), "B") << "a second close touched another handle";
    // Slot 0 was closed twice but is handed out once: this open gets 0, and the next one has to
    // take the new slot 2. A slot counted as free twice would show up here.
    EXPECT_EQ(engine->OpenFile(L"b.txt", IEngine::FILE_READ), 0);
    EXPECT_EQ(engine->OpenFile(L"a.txt", IEngine::FILE_READ), 2);

    // Leaves slot 1 empty between the open slots 0 and 2, so the loop covers a freed handle inside
    // the table next to negative ones, the first one behind the end (3) and one far behind it.
    engine->CloseFile(1);
    char buffer[4];
    for (int handle : {1, -1, -7, 3, 1000}) {
        // Seeking answers -1 here because 0 would be a valid position. The other calls use the
        // values that end a read loop: 0 bytes and end of file.
        EXPECT_EQ(engine->SeekFile(handle, 0, 0), -1) << handle;
        EXPECT_EQ(engine->ReadFile(handle, buffer, 1, 4), 0) << handle;
        EXPECT_EQ(engine->WriteFile(handle, "x", 1, 1), 0) << handle;
        EXPECT_TRUE(engine->IsEndOfFile(handle)) << handle;
        EXPECT_EQ(engine->GetFileSize(handle), 0) << handle;
        engine->CloseFile(handle);
    }
}

// ---- Name search --------------------------------------------------------------------

class EngineFileFind : public ::testing::Test {
protected:
    void SetUp() override {
        // Besides ordinary files the archive has an explicit folder entry, "." and ".." entries
        // that must not turn up as names, a file one level deeper, and a name in capitals.
        ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"data/a.xml", "a"},
                                                       {"data/b.xml", "b"},
                                                       {"data/sub/", ""},
                                                       {"data/./", ""},
                                                       {"data/../", ""},
                                                       {"data/sub/deep.xml", "d"},
                                                       {"DATA/Loud.XML", "l"},
                                                       {"top.xml", "t"}}));
        // This archive has no plain data folder. Its c.xml appears under data/ in the results
        // because a search includes the language folder.
        ASSERT_TRUE(MakeZip(dir.path() + "/lang.pak", {{"lang/english/data/c.xml", "c"}}));
        // The name b.xml is now both in the archive and on disk, and the search must list it once.
        // Upper.XML is there to come back in lower case.
        dir.Write("data/b.xml", "disk");
        dir.Write("data/Upper.XML", "disk");
        dir.Write("data/readme.txt", "disk");
        dir.Write("data/diskdir/inner.xml", "disk");
        engine = MakeFileEngine(dir);
    }
    TempDir dir;
    std::unique_ptr<FileEngine> engine;
};

TEST_F(EngineFileFind, PatternsAndKinds) {
    using Names = std::vector<std::wstring>;
    struct Case {
        const wchar_t* pattern;
        int kind;
        Names names;
    };
    // Kind 0 lists files, 1 folders and 2 both; an unknown kind lists nothing. Sources are merged
    // into one alphabetical list. A pattern ending in a slash means everything in that folder. "?"
    // stands for exactly one character, so "?.xml" leaves out loud.xml, and a pattern doesn't
    // reach into subfolders: "*.xml" finds top.xml alone.
    const std::vector<Case> cases = {
        {L"data/*.xml", 0, {L"a.xml", L"b.xml", L"c.xml", L"loud.xml", L"upper.xml"}},
        {L"Data\\?.XML", 0, {L"a.xml", L"b.xml", L"c.xml"}},
        {L"data/",
         2,
         {L"a.xml", L"b.xml", L"c.xml", L"diskdir", L"loud.xml", L"readme.txt", L"sub",
          L"upper.xml"}},
        {L"data/*", 1, {L"diskdir", L"sub"}},
        {L"data/*.png", 0, {}},
        {L"data/*.xml", 3, {}},
        {L"*.xml", 0, {L"top.xml"}},
        {L"data/sub/*", 0, {L"deep.xml"}},
        {L"nowhere/*", 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAll(*engine, c.pattern, c.kind), c.names)
            << Narrow(c.pattern) << " " << c.kind;
}

TEST_F(EngineFileFind, SearchRestartsAndCloses) {
    // Takes two names out of a longer list and then abandons it, so that the next search would
    // show any names left over from this one.
    const wchar_t* first = engine->FindFirstFile(L"data/*.xml", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, L"a.xml");
    EXPECT_STREQ(engine->FindNextFile(), L"b.xml");
    // A new search starts over; closing it ends the names.
    EXPECT_STREQ(engine->FindFirstFile(L"data/*.txt", 0), L"readme.txt");
    // readme.txt was the sole match. Asking again after the end keeps giving null instead of
    // starting over.
    EXPECT_EQ(engine->FindNextFile(), nullptr);
    EXPECT_EQ(engine->FindNextFile(), nullptr);
    EXPECT_STREQ(engine->FindFirstFile(L"data/*.xml", 0), L"a.xml");
    engine->FindClose();
    EXPECT_EQ(engine->FindNextFile(), nullptr);
    // A search without a match returns null at once, and no names of the earlier *.xml search may
    // follow.
    EXPECT_EQ(engine->FindFirstFile(L"data/*.png", 0), nullptr);
    EXPECT_EQ(engine->FindNextFile(), nullptr);
    // The listing never moves the current folder.
    EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
}

TEST(EngineFileWildcard, Matches) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    };
    // The pattern has to cover the whole name, so "*.xml" rejects "a.xml.bak". A star may stand
    // for nothing, while "?" needs a character: "a*b?" rejects "ab". For "a*c" against "abcbc" the
    // star can't stop at the first c, since "bc" would be left over; it has to stretch to "bcb".
    // "*b*b" against "abcbdb" needs the same second try.
    const Case cases[] = {
        {L"a*b?", L"axxbc", true},
        {L"a*b?", L"abc", true},
        {L"a*b?", L"ab", false},
        {L"*", L"anything.xml", true},
        {L"*", L"", true},
        {L"?", L"x", true},
        {L"?", L"xy", false},
        {L"?", L"", false},
        {L"", L"", true},
        {L"", L"a", false},
        {L"a*c", L"abcbc", true},
        {L"a*c", L"abcb", false},
        {L"*.xml", L"a.xml.bak", false},
        {L"*.xml", L".xml", true},
        {L"a**b", L"ab", true},
        {L"*x*", L"yyy", false},
        {L"*b*b", L"abcbdb", true},
        {L"abc", L"abd", false},
        {L"\u00e4*", L"\u00e4pfel", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineImpl::WildcardMatch(c.pattern, c.name), c.match)
            << Narrow(c.pattern) << " ~ " << Narrow(c.name);
}

// ---- Existence --------------------------------------------------------------------

TEST(EngineFileExists, ArchivesDiskLanguageFolderAndAtlas) {
    TempDir dir;
    // data/sub/ is in the archive as a folder entry, which must not count as an existing file, and
    // l.txt lies in the language folder alone.
    ASSERT_TRUE(
        MakeZip(dir.path() + "/main.pak",
                {{"data/a.xml", "a"}, {"data/sub/", ""}, {"lang/english/data/l.txt", "l"}}));
    dir.Write("data/disk.txt", "d");
    auto engine = MakeFileEngine(dir);
    engine->AddAtlasName(L"gfx/ui/button");

    struct Case {
        const wchar_t* path;
        bool exists;
    };
    // data/l.txt exists by way of the language folder, the same route OpenFile takes. Atlas names
    // match without regard to case but otherwise in full: the name with ".png" added is a
    // different one.
    const std::vector<Case> cases = {
        {L"data/a.xml", true},    {L"DATA\\A.XML", true},       {L"data/l.txt", true},
        {L"data/disk.txt", true}, {L"data/missing.txt", false}, {L"data/sub", false},
        {L"gfx/ui/button", true}, {L"Gfx/UI/Button", true},     {L"gfx/ui/button.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine->FileExists(c.path), c.exists) << Narrow(c.path);
}

TEST(EngineFileExists, WithoutFileSystemOnlyTheAtlasAnswers) {
    TempDir dir;
    ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"data/a.xml", "a"}}));
    dir.Write("data/disk.txt", "d");
    // A valid archive under a name that isn't mounted at the start. When AddArchive refuses it
    // below, the cause is the lost file system and not the file.
    dir.Write("extra.pak", FileBytes(dir.path() + "/main.pak"));
    auto engine = MakeFileEngine(dir);
    engine->AddAtlasName(L"gfx/ui/button");
    // Comes after MakeFileEngine, so the archives were mounted normally and the pointer disappears
    // from a working engine.
    engine->LoseFileSystem();

    // The atlas names live in the engine's own table, so this answer doesn't need the file system.
    // The calls after it must notice the null pointer and report failure in their usual way.
    EXPECT_TRUE(engine->FileExists(L"gfx/ui/button"));
    EXPECT_FALSE(engine->FileExists(L"data/a.xml"));
    EXPECT_FALSE(engine->FileExists(L"data/disk.txt"));
    EXPECT_EQ(engine->OpenFile(L"data/a.xml", IEngine::FILE_READ), IEngine::INVALID_HANDLE);
    EXPECT_EQ(engine->OpenFile(L"new.txt", IEngine::FILE_WRITE), IEngine::INVALID_HANDLE);
    EXPECT_EQ(engine->OpenResourceFile(L"data/disk.txt"), IEngine::INVALID_HANDLE);
    EXPECT_EQ(engine->OpenReadFile(L"data/disk.txt"), nullptr);
    EXPECT_EQ(engine->OpenWriteFile(L"new.txt", false), nullptr);
    EXPECT_EQ(engine->FindFirstFile(L"data/*", 2), nullptr);
    EXPECT_FALSE(engine->AddArchive(L"extra.pak", nullptr));
    EXPECT_FALSE(dir.Exists("new.txt"));
}

// ---- Archives -------------------------------------------------------------------------

TEST(EngineFileArchives, MountingOverridesAndMountsOnce) {
    TempDir dir;
    ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"data/x.xml", "main"}}));
    ASSERT_TRUE(MakeZip(dir.path() + "/lang.pak", {{"data/x.xml", "lang"}}));
    ASSERT_TRUE(
        MakeZip(dir.path() + "/extra.pak", {{"data/x.xml", "extra"}, {"data/new.xml", "n"}}));
    auto engine = MakeFileEngine(dir);
    // main.pak and lang.pak are mounted by Construct; extra.pak lies beside them but waits for
    // AddArchive.
    ASSERT_EQ(engine->MountCount(), 2u);
    EXPECT_FALSE(engine->FileExists(L"data/new.xml"));

    // The archive path is normalised like other paths, so "Extra.PAK" finds extra.pak. As the
    // newest mount it now wins over lang.pak for data/x.xml.
    EXPECT_TRUE(engine->AddArchive(L"Extra.PAK", nullptr));
    EXPECT_EQ(ReadThrough(*engine, L"data/x.xml"), "extra");
    EXPECT_TRUE(engine->FileExists(L"data/new.xml"));

    // Another spelling of a mounted file is the same mount; a password
    // replaces the kept one, no password keeps it.
    EXPECT_TRUE(engine->AddArchive((dir.wpath() + L"/./extra.pak").c_str(), "secret"));
    EXPECT_EQ(engine->NewestArchivePassword(), "secret");
    EXPECT_TRUE(engine->AddArchive(L"extra.pak", nullptr));
    // An empty password counts as none and doesn't wipe the kept one.
    EXPECT_TRUE(engine->AddArchive(L"extra.pak", ""));
    EXPECT_EQ(engine->NewestArchivePassword(), "secret");
    // Four successful calls for extra.pak have added one mount to the first two.
    EXPECT_EQ(engine->MountCount(), 3u);
    EXPECT_FALSE(engine->AddArchive(nullptr, nullptr));
}

// A zip of a few entries, stored and deflated, as bytes.
std::string SampleZip(const TempDir& dir) {
    // Leaves sample.zip in the folder and returns its bytes, which the tests change and save under
    // another name. The engine has to be mounting by explicit call in these tests, so MountCount
    // counts just what they add.
    const std::string path = dir.path() + "/sample.zip";
    EXPECT_TRUE(MakeZip(path, {{"data/one.txt", "first entry"},
                               {"data/big.txt", std::string(4000, 'z')},
                               {"data/three.txt", "third"}}));
    return FileBytes(path);
}

void PatchLe32(std::string& bytes, size_t at, uint32_t value) {
    // Least significant byte first, as zip stores its numbers: 0x7FFFFFF0 becomes F0 FF FF 7F.
    // Four bytes from the given position must exist, as nothing here checks the length.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

uint32_t Le32At(const std::string& bytes, size_t at) {
    // Starts with the highest byte and shifts it up. The cast to unsigned char keeps bytes from
    // 0x80 on from being sign-extended over the rest. Callers get a two-byte field by masking the
    // result with 0xFFFF.
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

size_t FirstCentralHeader(const std::string& bytes) {
    // The end record takes the last 22 bytes when the zip has no comment, and its field at 16
    // holds the directory's offset. With a comment behind it this would read the wrong bytes.
    return Le32At(bytes, bytes.size() - 22 + 16);
}

// The zip as a streaming writer leaves it: checksum and sizes only in the
// central directory, every entry flagged as followed by a data descriptor.
std::string WithDataDescriptors(std::string bytes) {
    size_t at = 0;
    while (at + 30 <= bytes.size() && Le32At(bytes, at) == 0x04034b50u) {
        // Worked out before the sizes are cleared, because the step needs the packed size at 18:
        // 30 fixed bytes plus name, extra field and data. Clearing first would make the walk stop
        // inside the entry's data.
        size_t next = at + 30 + (Le32At(bytes, at + 26) & 0xFFFF) +
                      (Le32At(bytes, at + 28) & 0xFFFF) + Le32At(bytes, at + 18);
        // Bit 3 of the flags says that checksum and sizes follow the data. The three fields are
        // then zeroed, and as no byte is inserted, the offsets in the central directory still
        // hold.
        bytes[at + 6] = static_cast<char>(bytes[at + 6] | 0x08);
        PatchLe32(bytes, at + 14, 0);
        PatchLe32(bytes, at + 18, 0);
        PatchLe32(bytes, at + 22, 0);
        at = next;
    }
    // The directory records get the same flag but keep their sizes, which are now the only ones in
    // the zip. Each record is 46 fixed bytes plus name, extra field and comment; the walk ends at
    // the end record, whose signature differs.
    for (at = FirstCentralHeader(bytes); at + 46 <= bytes.size() && Le32At(bytes, at) == 0x02014b50u;
         at += 46 + (Le32At(bytes, at + 28) & 0xFFFF) + (Le32At(bytes, at + 30) & 0xFFFF) +
               (Le32At(bytes, at + 32) & 0xFFFF))
        bytes[at + 8] = static_cast<char>(bytes[at + 8] | 0x08);
    return bytes;
}

TEST(EngineFileArchives, DataDescriptorArchivesAreReadThroughTheCentralDirectory) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    const std::string zip = WithDataDescriptors(SampleZip(dir));
    PutBytes(dir.path() + "/streamed.pak", zip);
    ASSERT_TRUE(engine->AddArchive(L"streamed.pak", nullptr));
    EXPECT_EQ(ReadThrough(*engine, L"data/one.txt"), "first entry");
    EXPECT_EQ(ReadThrough(*engine, L"data/big.txt"), std::string(4000, 'z'));

    // Here the central directory is what the reader trusts.
    std::string forged = zip;
    const size_t central = FirstCentralHeader(forged);
    ASSERT_EQ(Le32At(forged, central), 0x02014b50u);
    // The packed size in the first directory record becomes the size of the whole file. Data that
    // starts behind a header can't be that long and still fit.
    PatchLe32(forged, central + 20, static_cast<uint32_t>(forged.size()));
    PutBytes(dir.path() + "/forged.pak", forged);
    EXPECT_FALSE(engine->AddArchive(L"forged.pak", nullptr));
    EXPECT_EQ(engine->MountCount(), 1u);
}

TEST(EngineFileArchives, BadFilesAreRefusedAndChangeNothing) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    const std::string zip = SampleZip(dir);
    ASSERT_GT(zip.size(), 100u);
    // The search starts at 4 to step over the first header's own signature.
    const size_t secondHeader = zip.find(std::string("PK\x03\x04", 4), 4);
    ASSERT_NE(secondHeader, std::string::npos);

    struct Case {
        const char* name;
        // A function rather than a string, so that each variant is built when its turn comes,
        // including the one that has to write a gzip file first.
        std::function<std::string()> bytes;
    };
    const std::vector<Case> cases = {
        {"text", [] { return std::string("this is not a zip archive at all"); }},
        {"empty", [] { return std::string(); }},
        {"gzip",
         [&dir] {
             const std::string path = dir.path() + "/data.gz";
             gzFile out = gzopen(path.c_str(), "wb");
             gzputs(out, "gzip is not zip");
             gzclose(out);
             return FileBytes(path);
         }},
        {"cut in half", [&zip] { return zip.substr(0, zip.size() / 2); }},
        {"cut by one byte", [&zip] { return zip.substr(0, zip.size() - 1); }},
        {"only the first header", [&zip] { return zip.substr(0, 40); }},
        {"entry larger than the file",
         [&zip] {
             std::string bytes = zip;
             // Offset 18 of a local header is the packed size. The central directory stays intact
             // in this and the next three cases, so the refusal has to come from looking at the
             // local headers as well.
             PatchLe32(bytes, 18, 0x7FFFFFF0u);
             return bytes;
         }},
        {"second entry past the end",
         [&zip, secondHeader] {
             std::string bytes = zip;
             // A packed size equal to the whole file is too long for an entry that starts behind
             // the first one.
             PatchLe32(bytes, secondHeader + 18, static_cast<uint32_t>(zip.size()));
             return bytes;
         }},
        {"impossible unpacked size",
         [&zip, secondHeader] {
             std::string bytes = zip;
             // Offset 22 is the unpacked size: the packed data is in place, but it could not give
             // that many bytes.
             PatchLe32(bytes, secondHeader + 22, 0x7FFFFFF0u);
             return bytes;
         }},
        {"encrypted without its AES record",
         [&zip] {
             std::string bytes = zip;
             // Bit 0 marks the entry as encrypted and method 99 as AES. Such an entry needs an
             // extra field with the AES details, which this one doesn't have.
             bytes[6] = static_cast<char>(bytes[6] | 1);
             bytes[8] = 99;
             bytes[9] = 0;
             return bytes;
         }},
    };
    for (const Case& c : cases) {
        // The same name is used for each variant, so a refused file must leave nothing behind that
        // affects the next attempt.
        PutBytes(dir.path() + "/bad.pak", c.bytes());
        EXPECT_FALSE(engine->AddArchive(L"bad.pak", nullptr)) << c.name;
        EXPECT_EQ(engine->MountCount(), 0u) << c.name;
    }
    EXPECT_FALSE(engine->AddArchive(L"missing.pak", nullptr));
    fs::create_directories(dir.path() + "/folder.pak");
    EXPECT_FALSE(engine->AddArchive(L"folder.pak", nullptr));

    // The intact archive mounts, and every entry reads whole.
    PutBytes(dir.path() + "/good.pak", zip);
    // The same engine that turned down all the variants still accepts the unchanged bytes.
    ASSERT_TRUE(engine->AddArchive(L"good.pak", nullptr));
    EXPECT_EQ(ReadThrough(*engine, L"data/one.txt"), "first entry");
    EXPECT_EQ(ReadThrough(*engine, L"data/big.txt"), std::string(4000, 'z'));
    EXPECT_EQ(ReadThrough(*engine, L"data/three.txt"), "third");
}

// The zip with bytes between its central directory and its end record, the
// directory's stated size counting them or not.
std::string WithGapBeforeTheEnd(const std::string& zip, size_t gap, bool counted) {
    const size_t end = zip.size() - 22;
    std::string out = zip.substr(0, end) + std::string(gap, 'Z') + zip.substr(end);
    // Offset 12 of the end record is the directory's size; the record itself has moved back by the
    // gap. The directory's offset needs no change, since the gap lies behind it.
    if (counted) PatchLe32(out, end + gap + 12, Le32At(zip, end + 12) + static_cast<uint32_t>(gap));
    return out;
}

// One more directory record than the directory holds, starting in a gap of
// less than a record before the end record and running on over it into a
// long comment: a stored 11-byte entry said to unpack to 2 GB.
std::string WithARecordOverTheEnd(const std::string& zip) {
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain
    // conversion would stop. The record is 12 + 8 + 10 + 16 = 46 fixed bytes plus the name "evil",
    // 50 in all.
    std::string record = std::string("PK\x01\x02\x14\0\x14\0\0\0\0\0", 12) + std::string(8, '\0');
    record += std::string("\x0B\0\0\0\xF0\xFF\xFF\x7F\x04\0", 10) + std::string(16, '\0') + "evil";
    const size_t end = zip.size() - 22;
    std::string tail = zip.substr(end);
    PatchLe32(tail, 8, Le32At(tail, 8) + 0x00010001u);  // one more entry, on disk and in all
    // The stated directory size grows by the 30 bytes of the record that stand before the end
    // record. The other 20 open the comment, which with its 40 filler bytes is 60 long and fits
    // the low byte of the length field.
    PatchLe32(tail, 12, Le32At(tail, 12) + 30);
    const std::string comment = record.substr(30) + std::string(40, 'c');
    tail[20] = static_cast<char>(comment.size());
    tail[21] = 0;
    return zip.substr(0, end) + record.substr(0, 30) + tail + comment;
}

// The directory record of the first entry saying it unpacks to 2 GB.
std::string WithAHugeFirstEntry(const std::string& zip, uint16_t method) {
    std::string bytes = zip;
    const size_t central = FirstCentralHeader(bytes);
    // Offset 10 is the method and 24 the unpacked size in a directory record. The local header
    // keeps its true values. Only the low byte of the method is written, which is enough for 0
    // (stored) and 8 (deflated).
    bytes[central + 10] = static_cast<char>(method);
    PatchLe32(bytes, central + 24, 0x7FFFFFF0u);
    return bytes;
}

TEST(EngineFileArchives, HostileArchivesAreRefusedQuicklyAndWithinTheirSize) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    const std::string zip = SampleZip(dir);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a gap before the end record", WithGapBeforeTheEnd(zip, 30, false)},
        {"a gap the directory counts", WithGapBeforeTheEnd(zip, 30, true)},
        {"a record over the end record", WithARecordOverTheEnd(zip)},
        {"a stored entry of 2 GB", WithAHugeFirstEntry(zip, 0)},
        {"a deflated entry of 2 GB", WithAHugeFirstEntry(zip, 8)},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        PutBytes(dir.path() + "/dlc1.pak", bytes);
        const auto before = engine->QueuedLogLines();
        // A few MB: the archive's own bytes, and nothing of what it claims.
        EXPECT_TRUE(testsupport::RunsWithinMemory(32u << 20, [&engine] {
            if (engine->AddArchive(L"dlc1.pak", nullptr)) std::_Exit(1);
        }));
        // Repeats the refusal in the test's own process, where the log line and the mount count
        // can be examined.
        EXPECT_FALSE(engine->AddArchive(L"dlc1.pak", nullptr));
        EXPECT_EQ(NewLines(before, engine->QueuedLogLines()),
                  std::vector<std::wstring>{
                      L"Can't mount archive 'dlc1.pak' (not a zip archive or damaged)"});
        EXPECT_EQ(engine->MountCount(), 0u);
    }
}

TEST(EngineFileArchives, AnEntryWhoseDataIsDamagedIsNotReadAndTheSearchGoesOn) {
    TempDir dir;
    ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"data/one.txt", "from main"}}));
    auto engine = MakeFileEngine(dir);
    std::string zip = SampleZip(dir);
    // The text can be found in the zip because this entry is stored without packing, so changing
    // one byte damages the data and no header.
    const size_t data = zip.find("first entry");
    ASSERT_NE(data, std::string::npos);
    zip[data] = 'F';  // the checksum no longer holds
    PutBytes(dir.path() + "/dlc1.pak", zip);
    // Mounting still succeeds: it goes by the headers and the directory, and the checksum matters
    // when the entry is read.
    ASSERT_TRUE(engine->AddArchive(L"dlc1.pak", nullptr));
    const auto before = engine->QueuedLogLines();
    EXPECT_EQ(ReadThrough(*engine, L"data/one.txt"), "from main");
    const auto lines = NewLines(before, engine->QueuedLogLines());
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 asks whether the line starts with this text; the archive's path that
    // follows is left open.
    EXPECT_EQ(lines[0].rfind(L"Can't read 'data/one.txt' from archive '", 0), 0u);
    // This entry is in dlc1.pak alone, so one damaged entry doesn't cost the archive its other
    // files.
    EXPECT_EQ(ReadThrough(*engine, L"data/three.txt"), "third");
}

// An entry encrypted by a method libzip does not decrypt (strong encryption)
// is passed over quietly, even with a password, for the archives below it.
TEST(EngineFileArchives, AnEntryNoPasswordCanOpenIsLeftToTheArchivesBelow) {
    TempDir dir;
    ASSERT_TRUE(MakeZip(dir.path() + "/main.pak", {{"data/one.txt", "from main"}}));
    auto engine = MakeFileEngine(dir);
    std::string zip = SampleZip(dir);
    const size_t central = FirstCentralHeader(zip);
    // 0x41 sets bit 0, encrypted, and bit 6, strong encryption. The same bits go into the
    // directory record so that both headers agree and the archive can be mounted.
    zip[6] = static_cast<char>(zip[6] | 0x41);
    zip[central + 8] = static_cast<char>(zip[central + 8] | 0x41);
    PutBytes(dir.path() + "/dlc1.pak", zip);
    ASSERT_TRUE(engine->AddArchive(L"dlc1.pak", "secret"));
    const auto before = engine->QueuedLogLines();
    EXPECT_EQ(ReadThrough(*engine, L"data/one.txt"), "from main");
    // Unlike the damaged entry above, this one leaves no line in the log.
    EXPECT_TRUE(NewLines(before, engine->QueuedLogLines()).empty());
    EXPECT_EQ(ReadThrough(*engine, L"data/three.txt"), "third");
}

TEST(EngineFileArchives, RefusalIsLoggedOnlyForFilesThatExist) {
    TempDir dir;
    dir.Write("bad.pak", "nope");
    auto engine = MakeFileEngine(dir);
    auto before = engine->QueuedLogLines();
    // An absent archive is an ordinary case, for instance an optional one, and stays silent.
    EXPECT_FALSE(engine->AddArchive(L"missing.pak", nullptr));
    EXPECT_TRUE(NewLines(before, engine->QueuedLogLines()).empty());
    EXPECT_FALSE(engine->AddArchive(L"Bad.pak", nullptr));
    // Measured from before both calls, so the single line also confirms that the first call added
    // none. The path appears in its lower-case form.
    EXPECT_EQ(
        NewLines(before, engine->QueuedLogLines()),
        std::vector<std::wstring>{L"Can't mount archive 'bad.pak' (not a zip archive or damaged)"});
}

// ---- Delete, copy, platform query ---------------------------------------------------

TEST(EngineFileDeleteCopy, PathsPassUnchanged) {
    TempDir dir;
    dir.Write("Source.TXT", "new");
    dir.Write("target.txt", "old");
    auto engine = MakeFileEngine(dir);

    // Unlike OpenFile, CopyFile and DeleteFile take the path as given: the file on disk is
    // Source.TXT, so "source.txt" finds nothing.
    EXPECT_FALSE(engine->CopyFile(L"source.txt", L"target.txt")) << "paths keep their case";
    // An existing target is overwritten, and the source stays until it is deleted below.
    EXPECT_TRUE(engine->CopyFile(L"Source.TXT", L"target.txt"));
    EXPECT_EQ(dir.Read("target.txt"), "new");
    EXPECT_FALSE(engine->CopyFile(nullptr, L"target.txt"));
    EXPECT_FALSE(engine->CopyFile(L"Source.TXT", nullptr));

    EXPECT_TRUE(engine->DeleteFile(L"Source.TXT"));
    EXPECT_FALSE(dir.Exists("Source.TXT"));
    // Deleting a file that is already gone reports failure.
    EXPECT_FALSE(engine->DeleteFile(L"Source.TXT"));
    EXPECT_FALSE(engine->DeleteFile(nullptr));
    EXPECT_TRUE(dir.Exists("target.txt"));
}

TEST(EngineFileDeleteCopy, PlatformQueryNeedsAPathAndAValue) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    // Both numbers being 0 stops the call before platformFileQuery, and so does a null path. One
    // number other than 0 is enough to let it through, with the arguments unchanged.
    EXPECT_FALSE(engine->Reserved132(L"a.txt", 0, 0));
    EXPECT_FALSE(engine->Reserved132(nullptr, 1, 1));
    EXPECT_TRUE(engine->queries.empty());
    EXPECT_TRUE(engine->Reserved132(L"a.txt", 0, 2));
    EXPECT_EQ(engine->queries, std::vector<std::wstring>{L"a.txt|0|2"});
}

// ---- Texture dump lines --------------------------------------------------------------

TEST(EngineFileDump, LinesGoOutOnlyWhileTheFileIsOpen) {
    TempDir dir;
    auto engine = MakeFileEngine(dir);
    // No dump file is set yet, so this line vanishes; it isn't kept for the file opened
    // afterwards.
    engine->DumpPrint(L"dropped %d\n", 1);

    irr::io::IWriteFile* file = engine->OpenWriteFile(L"texture.txt", false);
    ASSERT_NE(file, nullptr);
    engine->SetDumpFile(file);
    engine->DumpPrint(L"%ls: %dx%d\n", L"gfx/\u00e4.png", 64, 32);
    // A line is cut at 511 bytes, so 89 of the 600 characters are lost. No line break is added
    // either: the next text follows directly.
    engine->DumpPrint(L"%ls", std::wstring(600, L'x').c_str());
    engine->DumpPrint(L"%ls", std::wstring(300, L'\u00e4').c_str());
    // Detached before the drop, so the engine holds no pointer to a released file. The drop gives
    // back the test's reference, and with it closed the content can be read from disk.
    engine->SetDumpFile(nullptr);
    file->drop();
    engine->DumpPrint(L"dropped %d\n", 2);

    // In UTF-8 the a with dots takes two bytes, C3 A4. Of the 300 in the last line, 255 fit whole
    // into 511 bytes, which makes 510 bytes, and the one left over is not filled with half a
    // character.
    std::string expected = "gfx/\xc3\xa4.png: 64x32\n" + std::string(511, 'x');
    // 511 bytes end inside a two-byte character, which is left out whole.
    for (int i = 0; i < 255; ++i) expected += "\xc3\xa4";
    EXPECT_EQ(dir.Read("texture.txt"), expected);
}

}  // namespace
