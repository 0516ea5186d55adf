// The platform layer of the engine object and the interface operations that
// only reach the operating system.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::Narrow;
using testsupport::TempDir;
using testsupport::Wide;

namespace {

// The platform layer without the construction steps, with its state in
// reach of the tests.
class LayerProbe : public EngineImplWin32 {
public:
    // A program starts in the "C" locale, where wide character functions treat only ASCII as
    // letters. The setting holds for the whole process and outlasts the probe.
    LayerProbe() { std::setlocale(LC_CTYPE, "C.UTF-8"); }

    // Writes the two folders that normalizePath compares with. The tests give the user folder with
    // a slash at its end and the program folder without.
    void SetFolders(const std::wstring& user, const std::wstring& program) {
        userFolder_ = user;
        programFolder_ = program;
    }
    void SetPowerSupplyFolder(const std::string& folder) { powerSupplyFolder_ = folder; }
    size_t OpenerCount() const { return children_.size(); }
    // The tests call this before reading what an opener wrote; afterwards the opener no longer
    // counts in OpenerCount.
    void WaitForOpeners() { reapChildren(true); }

    // Records the request before answering, so refused attempts are listed too. Unless refuseOpen
    // is set, the platform's own implementation decides.
    bool openInputDevice(int index) override {
        opened.push_back(index);
        return refuseOpen ? false : EngineImplWin32::openInputDevice(index);
    }
    // Only records the call and leaves the platform's implementation out.
    void closeInputDevice(int index) override { closed.push_back(index); }
    // Keeps the data pointer itself, not a copy of the bytes, so a test can check that the very
    // same buffer arrived.
    void sendMail(const char* to, const char*, const char*, const void* data, int size,
                  const char*, const char*) override {
        mails.push_back({to, data, size});
    }
    // arguments points to a va_list or is null. Reading from a copy leaves the caller's list where
    // it was. The first argument is read as an int, so a test has to pass one. A null text is
    // recorded as an empty string.
    void platformMessage(const char* a, const char*, int count, void* arguments) override {
        int first = 0;
        if (arguments) {
            va_list copy;
            va_copy(copy, *static_cast<va_list*>(arguments));
            first = va_arg(copy, int);
            va_end(copy);
        }
        messages.push_back({a ? a : "", count, first});
    }

    struct Mail {
        std::string to;
        const void* data;
        int size;
    };
    struct Message {
        std::string a;
        int count;
        int firstArgument;
    };
    bool refuseOpen = false;
    std::vector<int> opened;
    std::vector<int> closed;
    std::vector<Mail> mails;
    std::vector<Message> messages;
};

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name saves the old value; a second one in the same test would
        // otherwise save the test's own value. The text is copied, because the pointer from getenv
        // may not outlive a setenv.
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left empty: nullopt tells that
    // case apart from one that was set to "".
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// ---- Path normal form ---------------------------------------------------------

TEST(PlatformLayerPaths, GameRelativeNamesGetTheFullNormalForm) {
    LayerProbe layer;
    // Backslashes count as slashes, runs of them shrink to one, a leading one goes and a trailing
    // one stays. Lower case reaches beyond ASCII, here to umlauts, Greek and Cyrillic. A lone
    // slash is a leading one, so it leaves nothing.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"/data//lang/strings.csv", L"data/lang/strings.csv"},
        {L"Data\\Lang\\Strings.CSV", L"data/lang/strings.csv"},
        {L"\\\\Gfx\\\\\\Ui//\\Icons", L"gfx/ui/icons"},
        {L"Lang/Deutsch/", L"lang/deutsch/"},
        {L"\u00C4\u00D6\u00DC/\u03A3\u039F\u03A6\u0399\u0391/\u041C\u043E\u0441\u043A\u0432\u0430",
         L"\u00E4\u00F6\u00FC/\u03C3\u03BF\u03C6\u03B9\u03B1/\u043C\u043E\u0441\u043A\u0432\u0430"},
        {L"/", L""},
        {L"", L""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(layer.normalizePath(path), expected) << Narrow(path);
}

TEST(PlatformLayerPaths, OnlyTheFirst511CharactersCount) {
    LayerProbe layer;
    EXPECT_EQ(layer.normalizePath(std::wstring(600, L'X')), std::wstring(511, L'x'));
    // Cut first, then collapsed: the slashes beyond 511 are gone before.
    std::wstring path = std::wstring(505, L'a') + L"//////" + L"bbbb";
    // The 505 letters and six slashes make exactly 511 characters, so the cut removes just "bbbb".
    // Collapsing first would have left 505 letters, one slash and all four b's.
    EXPECT_EQ(layer.normalizePath(path), std::wstring(505, L'a') + L"/");
}

TEST(PlatformLayerPaths, UserAndProgramFoldersKeepTheirCase) {
    LayerProbe layer;
    const std::wstring user = L"/home/U/.local/share/Quillmoss/Tolvane/";
    const std::wstring program = L"/opt/Tolvane";
    layer.SetFolders(user, program);
    // The part that matches a known folder keeps its spelling, and what follows gets the normal
    // form. The match respects case, so "/HOME/U/..." is taken for a game name: lower case and
    // without its leading slash. A backslash after the program folder ends its name just as a
    // slash does.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {user + L"Saves\\Slot1//Game.sav", user + L"saves/slot1/game.sav"},
        {user + L"/Config.XML", user + L"config.xml"},
        {user, user},
        {L"/opt/Tolvane/Data//X.pak", L"/opt/Tolvane/data/x.pak"},
        {L"/opt/Tolvane\\Data", L"/opt/Tolvane/data"},
        {L"/opt/Tolvane", L"/opt/Tolvane"},
        // Not the folder itself, only a name that starts alike.
        {L"/opt/Tolvane2/Data", L"opt/tolvane2/data"},
        {L"/HOME/U/.local/share/Quillmoss/Tolvane/X", L"home/u/.local/share/quillmoss/tolvane/x"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(layer.normalizePath(path), expected) << Narrow(path);
}

TEST(PlatformLayerPaths, UserFolderInsideTheProgramFolderWins) {
    // The user folder begins with the program folder, so both match. If the shorter one were tried
    // first, "Quillmoss/TestProduct" would come out in lower case. The second path differs in case
    // from the user folder, so only the program folder matches there.
    LayerProbe layer;
    const std::wstring user = L"/tmp/P/xdg/Quillmoss/TestProduct/";
    layer.SetFolders(user, L"/tmp/P");
    EXPECT_EQ(layer.normalizePath(user + L"Saves/A.sav"), user + L"saves/a.sav");
    EXPECT_EQ(layer.normalizePath(L"/tmp/P/XDG/B"), L"/tmp/P/xdg/b");
}

// ---- Folders and files ---------------------------------------------------------

TEST(PlatformLayerFiles, CreateDirectoriesMakesEveryLevel) {
    LayerProbe layer;
    TempDir dir;
    // The repeated "a/b/c" shows that a folder already there counts as success. The literals are
    // split because a following "b" or "a" would be read as another hex digit of the escape.
    const std::vector<std::string> paths = {"a/b/c", "d/e/", "a/b/c",
                                            "\xC3\x9C" "ber/\xC3\xA7" "a"};
    for (const std::string& relative : paths) {
        EXPECT_TRUE(layer.createDirectories(Wide(dir.path() + "/" + relative))) << relative;
        EXPECT_TRUE(fs::is_directory(dir.path() + "/" + relative)) << relative;
    }
}

TEST(PlatformLayerFiles, CreateDirectoriesRefusesWhatCannotBeAFolder) {
    LayerProbe layer;
    TempDir dir;
    // An ordinary file stands where a folder is wanted, once as a parent and once as the last
    // name. Unlike an existing folder, an existing file is a failure.
    dir.Write("file", "x");
    EXPECT_FALSE(layer.createDirectories(Wide(dir.path() + "/file/sub")));
    EXPECT_FALSE(layer.createDirectories(Wide(dir.path() + "/file")));
    EXPECT_FALSE(layer.createDirectories(L"/proc/tolvane-no-folder/x"));
    EXPECT_FALSE(layer.createDirectories(L""));
    // A system call would read this path only up to the zero character and create "/ok". The whole
    // name has to be refused, and the last check shows that no such folder appeared.
    std::wstring embedded = Wide(dir.path()) + L"/ok";
    embedded += L'\0';
    embedded += L"/hidden";
    EXPECT_FALSE(layer.createDirectories(embedded));
    EXPECT_FALSE(fs::exists(dir.path() + "/ok"));
}

TEST(PlatformLayerFiles, CopyIsByteExactAndOverwrites) {
    LayerProbe layer;
    TempDir dir;
    std::string content;
    // Since 7 is odd, i * 7 runs through all 256 byte values, zeros and line ends among them, so a
    // copy that treated the content as text would be noticed.
    for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>((i * 7) & 0xFF));
    dir.Write("from.bin", content);
    dir.Write("to.bin", std::string(300000, 'o'));  // longer than the new content
    const std::wstring from = Wide(dir.path() + "/from.bin");
    const std::wstring to = Wide(dir.path() + "/to.bin");

    EXPECT_TRUE(layer.copyFile(from, to));
    EXPECT_EQ(dir.Read("to.bin"), content);
    EXPECT_TRUE(layer.copyFile(Wide(dir.path() + "/from.bin"), Wide(dir.path() + "/new.bin")));
    EXPECT_EQ(dir.Read("new.bin"), content);
    // Nothing but the files themselves is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(PlatformLayerFiles, FailedCopyLeavesTheTargetAlone) {
    LayerProbe layer;
    TempDir dir;
    dir.Write("from.txt", "new");
    dir.Write("to.txt", "old");
    const std::wstring base = Wide(dir.path());
    // Four reasons to fail: no source, source and target the same, no target folder, and a folder
    // as the source. The old target must keep its content, and the folder must hold its two files
    // and nothing else, so no temporary may stay behind.
    EXPECT_FALSE(layer.copyFile(base + L"/missing.txt", base + L"/to.txt"));
    EXPECT_FALSE(layer.copyFile(base + L"/to.txt", base + L"/to.txt"));  // onto itself
    EXPECT_FALSE(layer.copyFile(base + L"/from.txt", base + L"/no/such/folder.txt"));
    EXPECT_FALSE(layer.copyFile(base, base + L"/folder-copy"));  // a folder is no file
    EXPECT_EQ(dir.Read("to.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Sorted because a directory iterator gives names in no particular order, and the tests compare
// whole lists.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy killed half way leaves "target.tmp"; the next copy of that target
// takes the name over, and nothing accumulates however often that happens.
TEST(PlatformLayerFiles, ACopyReplacesWhatAKilledCopyLeft) {
    LayerProbe layer;
    TempDir dir;
    dir.Write("from.txt", "new content");
    dir.Write("to.txt", "old");
    // Stands for the remains of a killed copy. It must neither block the new copy nor end up in
    // the target.
    dir.Write("to.txt.tmp", "half of a copy");
    dir.Write("elsewhere.txt", "someone else's");
    const std::wstring base = Wide(dir.path());
    EXPECT_TRUE(layer.copyFile(base + L"/from.txt", base + L"/to.txt"));
    EXPECT_EQ(dir.Read("to.txt"), "new content");
    EXPECT_EQ(FolderNames(dir.path()),
              (std::vector<std::string>{"elsewhere.txt", "from.txt", "to.txt"}));

    // What lies at the temporary name is replaced, never written through.
    fs::create_symlink(dir.path() + "/elsewhere.txt", dir.path() + "/to.txt.tmp");
    dir.Write("from.txt", "newer");
    EXPECT_TRUE(layer.copyFile(base + L"/from.txt", base + L"/to.txt"));
    EXPECT_EQ(dir.Read("to.txt"), "newer");
    // Opening the temporary name for writing would follow the link and overwrite this file. Its
    // unchanged content shows that the link itself was replaced.
    EXPECT_EQ(dir.Read("elsewhere.txt"), "someone else's");
    // symlink_status looks at the link and not at what it points to; a plain exists would follow
    // the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() + "/to.txt.tmp")));
}

// Copies killed wherever they are: besides source and target at most the one
// temporary is left, and the next copy takes it away.
TEST(PlatformLayerFiles, KilledCopiesLeaveOneTemporaryAtMost) {
    LayerProbe layer;
    TempDir dir;
    // One MiB gives a copy enough work for the kill to have a fair chance of landing in the middle
    // of it.
    dir.Write("from.bin", std::string(1 << 20, 'x'));
    const std::wstring from = Wide(dir.path() + "/from.bin");
    const std::wstring to = Wide(dir.path() + "/to.bin");
    for (int round = 0; round < 10; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child copies without end until it is killed, and reports through the pipe once its
        // first copy is done. _exit leaves without running the exit handlers it inherited from the
        // test program.
        if (child == 0) {
            close(started[0]);
            for (bool first = true;; first = false) {
                layer.copyFile(from, to);
                if (first && write(started[1], "c", 1) != 1) _exit(1);
            }
        }
        // The parent gives up its own writing end. Otherwise read would wait for ever if the child
        // died before it wrote, instead of returning 0 and failing the assertion.
        close(started[1]);
        char byte = 0;
        ASSERT_EQ(read(started[0], &byte, 1), 1);  // one copy done, the next under way
        close(started[0]);
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. Waiting for it then
        // makes sure that it is gone before the folder is listed.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (const std::string& name : FolderNames(dir.path()))
            EXPECT_TRUE(name == "from.bin" || name == "to.bin" || name == "to.bin.tmp") << name;
        // The next copy must succeed over whatever the kill left and remove the temporary, so that
        // each round starts from the same two files.
        ASSERT_TRUE(layer.copyFile(from, to));
        EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"from.bin", "to.bin"}));
    }
}

// A writer's "name.tmp" copied onto "name" is moved into place whole.
TEST(PlatformLayerFiles, AWritersTemporaryFileIsRenamedOntoItsTarget) {
    LayerProbe layer;
    TempDir dir;
    dir.Write("profile", "old");
    dir.Write("profile.tmp", "written in full");
    const std::wstring base = Wide(dir.path());
    EXPECT_TRUE(layer.copyFile(base + L"/profile.tmp", base + L"/profile"));
    EXPECT_EQ(dir.Read("profile"), "written in full");
    // Unlike in an ordinary copy the source is gone afterwards: "name.tmp" became "name" rather
    // than being duplicated.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"profile"});
}

TEST(PlatformLayerFiles, DeleteOnlyFiles) {
    LayerProbe layer;
    TempDir dir;
    dir.Write("gone.txt", "x");
    fs::create_directory(dir.path() + "/folder");
    EXPECT_TRUE(layer.deleteFile(Wide(dir.path() + "/gone.txt")));
    EXPECT_FALSE(dir.Exists("gone.txt"));
    // The file is already gone, so a second deletion reports failure. The folder is empty, so it
    // is refused for being a folder and not for its content.
    EXPECT_FALSE(layer.deleteFile(Wide(dir.path() + "/gone.txt")));
    EXPECT_FALSE(layer.deleteFile(Wide(dir.path() + "/folder")));
    EXPECT_FALSE(layer.deleteFile(L""));
    EXPECT_TRUE(dir.Exists("folder"));
}

// ---- UTF-8 ----------------------------------------------------------------------

TEST(PlatformLayerUtf8, BoundaryCodePointsBothWays) {
    LayerProbe layer;
    struct Case {
        uint32_t codePoint;
        std::string bytes;
    };
    // The first and last code points of each encoded length, the two neighbours of the surrogate
    // range, one emoji and the highest code point. An error of one in a range check would show at
    // one of these.
    const std::vector<Case> cases = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        // The result counts the terminator, so one character gives 2. The buffer starts as ones,
        // so a zero in wide[1] must have been written by the call.
        wchar_t wide[4] = {1, 1, 1, 1};
        EXPECT_EQ(layer.Utf8ToWide(c.bytes.c_str(), wide, 4), 2) << std::hex << c.codePoint;
        EXPECT_EQ(static_cast<uint32_t>(wide[0]), c.codePoint);
        EXPECT_EQ(wide[1], 0);

        const wchar_t text[] = {static_cast<wchar_t>(c.codePoint), 0};
        char bytes[8];
        // The same count the other way: U+10000 takes four bytes, so 5 is returned.
        EXPECT_EQ(layer.WideToUtf8(text, bytes, 8), static_cast<int>(c.bytes.size() + 1));
        EXPECT_EQ(std::string(bytes), c.bytes);
    }
}

TEST(PlatformLayerUtf8, InvalidUtf8IsRefused) {
    LayerProbe layer;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"\xC3", "cut two-byte sequence"},
        {"ab\xF0\x9F\x98", "cut four-byte sequence at the end"},
        {"\xC3\x28", "bad continuation"},
        {"\x80", "lone continuation"},
        {"\xC0\xAF", "overlong two-byte"},
        {"\xE0\x80\xAF", "overlong three-byte"},
        {"\xF0\x80\x80\xAF", "overlong four-byte"},
        {"\xED\xA0\x80", "surrogate"},
        {"\xF4\x90\x80\x80", "above U+10FFFF"},
        {"\xFF", "never a UTF-8 byte"},
    };
    for (const auto& [text, what] : cases) {
        // The mark in the first place shows that a refused text leaves the buffer untouched, even
        // where good characters come before the bad bytes, as in "ab" and a cut sequence.
        wchar_t buffer[8] = {L'#'};
        EXPECT_EQ(layer.Utf8ToWide(text, buffer, 8), 0) << what;
        EXPECT_EQ(buffer[0], L'#') << what;
        EXPECT_EQ(layer.Utf8ToWideString(text), L"") << what;
    }
}

TEST(PlatformLayerUtf8, InvalidWideTextIsRefused) {
    LayerProbe layer;
    // Both ends of the surrogate range, the first value above U+10FFFF, and -1, which becomes the
    // largest 32-bit value. A check that compares signed numbers with an upper limit alone would
    // let -1 through.
    const std::vector<wchar_t> bad = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                                      static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)};
    for (wchar_t c : bad) {
        // The valid letter in front shows that the whole text is refused and not just cut at the
        // bad character.
        const wchar_t text[] = {L'a', c, 0};
        char buffer[16] = {'#'};
        EXPECT_EQ(layer.WideToUtf8(text, buffer, 16), 0) << std::hex << static_cast<uint32_t>(c);
        EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(layer.WideToUtf8String(text), "");
    }
}

TEST(PlatformLayerUtf8, BufferLimits) {
    LayerProbe layer;
    wchar_t wide[8];
    // Marks the buffer, so a failed call can be seen to write neither at the start nor at the
    // place just past the given size.
    std::wmemset(wide, L'#', 8);
    EXPECT_EQ(layer.Utf8ToWide("abc", wide, 3), 0);  // no room for the terminator
    EXPECT_EQ(wide[0], L'#');
    EXPECT_EQ(wide[3], L'#');
    // Exactly enough room: three characters and the terminator. An empty text likewise needs room
    // for one, and with that it succeeds and returns 1.
    EXPECT_EQ(layer.Utf8ToWide("abc", wide, 4), 4);
    EXPECT_STREQ(wide, L"abc");
    EXPECT_EQ(layer.Utf8ToWide("", wide, 1), 1);
    // Null text, null buffer and sizes of zero or less return 0, the same answer as invalid text.
    EXPECT_EQ(layer.Utf8ToWide(nullptr, wide, 8), 0);
    EXPECT_EQ(layer.Utf8ToWide("abc", nullptr, 8), 0);
    EXPECT_EQ(layer.Utf8ToWide("abc", wide, 0), 0);
    EXPECT_EQ(layer.Utf8ToWide("abc", wide, -5), 0);

    char bytes[8];
    std::memset(bytes, '#', sizeof bytes);
    EXPECT_EQ(layer.WideToUtf8(L"\u20AC", bytes, 3), 0);  // three bytes and the terminator
    EXPECT_EQ(bytes[0], '#');
    EXPECT_EQ(bytes[3], '#');
    EXPECT_EQ(layer.WideToUtf8(L"\u20AC", bytes, 4), 4);
    EXPECT_EQ(layer.WideToUtf8(nullptr, bytes, 8), 0);
    EXPECT_EQ(layer.WideToUtf8(L"a", nullptr, 8), 0);
}

TEST(PlatformLayerUtf8, ShortcutKeepsAtMost511Characters) {
    LayerProbe layer;
    // The string form shortens long text instead of refusing it, unlike the calls with a buffer,
    // which return 0 when the room is too small.
    EXPECT_EQ(layer.Utf8ToWideString(std::string(600, 'a').c_str()), std::wstring(511, L'a'));
    EXPECT_EQ(layer.Utf8ToWideString("Fran\xC3\xA7" "ais"), L"Fran\u00E7ais");
    EXPECT_EQ(layer.Utf8ToWideString(nullptr), L"");
    EXPECT_EQ(layer.WideToUtf8String(L"Fran\u00E7ais"), "Fran\xC3\xA7" "ais");
}

// ---- User folder, locale, program ----------------------------------------------

TEST(PlatformLayerSystem, UserDirFromTheEnvironment) {
    struct Case {
        const char* dataHome;
        const char* home;
        std::wstring product;
        std::wstring expected;
    };
    // Has to outlive the table, which keeps only the pointer from c_str().
    const std::string longHome = "/" + std::string(600, 'h');
    // XDG_DATA_HOME wins when it is an absolute path. Empty or relative, it is passed over for
    // HOME with ".local/share" added. With neither usable the answer is empty, as it is for a
    // folder of more than 600 characters, which is not cut short. An empty product adds no part
    // and no second slash.
    const std::vector<Case> cases = {
        {"/x/data", "/home/u", L"Tolvane", L"/x/data/Quillmoss/Tolvane/"},
        {"/x/data/", nullptr, L"Tolvane", L"/x/data/Quillmoss/Tolvane/"},
        {nullptr, "/home/U", L"Tolvane 2", L"/home/U/.local/share/Quillmoss/Tolvane 2/"},
        {"", "/home/u", L"T", L"/home/u/.local/share/Quillmoss/T/"},
        {"relative/data", "/home/u", L"T", L"/home/u/.local/share/Quillmoss/T/"},
        {"/x/data", nullptr, L"", L"/x/data/Quillmoss/"},
        {nullptr, nullptr, L"Tolvane", L""},
        {nullptr, "relative", L"Tolvane", L""},
        {longHome.c_str(), nullptr, L"Tolvane", L""},
    };
    LayerProbe layer;
    for (const Case& c : cases) {
        // Made anew in each round, so one case's variables are put back before the next case sets
        // its own.
        ScopedEnv env;
        env.Set("XDG_DATA_HOME", c.dataHome);
        env.Set("HOME", c.home);
        EXPECT_EQ(layer.getUserDir(c.product), c.expected)
            << (c.dataHome ? c.dataHome : "-") << " " << (c.home ? c.home : "-");
    }
}

TEST(PlatformLayerSystem, UserDirIsNotCreated) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_DATA_HOME", dir.path().c_str());
    LayerProbe layer;
    EXPECT_EQ(layer.getUserDir(L"Tolvane"), Wide(dir.path()) + L"/Quillmoss/Tolvane/");
    // Asking for the folder only builds its name; creating it is left to the caller.
    EXPECT_FALSE(dir.Exists("Quillmoss"));
}

TEST(PlatformLayerSystem, LocaleNameFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // LC_ALL comes before LC_MESSAGES, and that before LANG. The name ends at the first "." or
    // "@", so "de_DE.UTF-8@euro" gives "de_DE". "C", "POSIX", nothing at all, and whatever does
    // not look like a language with an optional region give "en", which also keeps a path such as
    // "../../etc/passwd" out of the name.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "de_DE.UTF-8@euro", "de_DE"},
        {nullptr, nullptr, "fr", "fr"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS"},
        {nullptr, nullptr, "es_419.UTF-8", "es_419"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "../../etc/passwd", "en"},
        {nullptr, nullptr, "de_DE_extra", "en"},
        {"pt_BR.UTF-8", "de_DE", "fr_FR", "pt_BR"},
        {nullptr, "it_IT.UTF-8", "fr_FR", "it_IT"},
        {"", "", "nl_NL", "nl_NL"},  // empty counts as not set
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.Set("LC_ALL", c.all);
        env.Set("LC_MESSAGES", c.messages);
        env.Set("LANG", c.lang);
        // A new layer for each case, so no answer from an earlier environment can be carried over
        // within the object.
        LayerProbe layer;
        EXPECT_EQ(layer.getLocaleName(), c.expected) << (c.lang ? c.lang : "-");
        const char* text = layer.GetLocale();
        EXPECT_STREQ(text, c.expected);
        EXPECT_EQ(layer.GetLocale(), text);  // the same static buffer each time
    }
}

TEST(PlatformLayerSystem, ProgramFolderAndCommandLine) {
    LayerProbe layer;
    // The link the kernel keeps to the running program gives the true folder, independent of
    // argv[0] and the current directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(layer.getProgramFolder(), Wide(exe.parent_path().string()));
    EXPECT_NE(layer.getProgramFolder().back(), L'/');

    std::string joined;
    // The arguments are expected with single spaces between them and no quoting, the program's own
    // name first.
    for (const std::string& argument : testing::internal::GetArgvs())
        joined += (joined.empty() ? "" : " ") + argument;
    EXPECT_EQ(layer.getCommandLine(), Wide(joined));
}

TEST(PlatformLayerSystem, LocalDateAndTime) {
    ScopedEnv env;
    env.Set("TZ", "UTC0");
    // Makes the C library read the changed TZ, so that local time equals the UTC computed below.
    tzset();
    LayerProbe layer;
    // The clock may tick during the calls. A moment is taken on each side, and a match with either
    // of them is enough.
    const std::time_t before = std::time(nullptr);
    EngineDate date{};
    EngineTime time{};
    layer.GetDate(&date);
    layer.GetTime(&time);
    const std::time_t after = std::time(nullptr);
    layer.GetDate(nullptr);
    layer.GetTime(nullptr);

    bool matched = false;
    for (std::time_t moment : {before, after}) {
        // struct tm counts years from 1900 and months from 0, hence the additions. The day of the
        // week needs none, as both sides start at 0 for Sunday.
        struct tm utc;
        gmtime_r(&moment, &utc);
        matched |= date.year == utc.tm_year + 1900 && date.month == utc.tm_mon + 1 &&
                   date.day == utc.tm_mday && date.dayOfWeek == utc.tm_wday &&
                   time.hour == utc.tm_hour && time.minute == utc.tm_min &&
                   time.second == utc.tm_sec;
    }
    EXPECT_TRUE(matched) << date.year << "-" << int(date.month) << "-" << date.day << " "
                         << int(time.hour) << ":" << int(time.minute) << ":"
                         << int(time.second);
}

TEST(PlatformLayerSystem, DesktopResolution) {
    const char* display = std::getenv("DISPLAY");
    // Copied before the environment is changed, since the pointer from getenv may not survive
    // that.
    const std::string original = display ? display : "";
    LayerProbe layer;
    // The sevens show whether a failed call left the outputs alone.
    uint32_t width = 7;
    uint32_t height = 7;
    int32_t bits = 7;
    EXPECT_FALSE(layer.getDesktopResolution(nullptr, nullptr, nullptr));
    {
        // Lives in its own block, so that DISPLAY is back before the second half of the test asks
        // a real display.
        ScopedEnv env;
        env.Set("DISPLAY", nullptr);
        EXPECT_FALSE(layer.getDesktopResolution(&width, &height, &bits));
        EXPECT_EQ(width, 7u);
        EXPECT_EQ(bits, 7);
    }
    if (original.empty()) GTEST_SKIP() << "no display to ask";
    ASSERT_TRUE(layer.getDesktopResolution(&width, &height, &bits));
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    EXPECT_GE(bits, 1);
    // Each output may be left out on its own; with all three null, as above, there is no question
    // to answer and the call fails.
    int32_t onlyBits = 0;
    EXPECT_TRUE(layer.getDesktopResolution(nullptr, nullptr, &onlyBits));
    EXPECT_EQ(onlyBits, bits);
}

// A refused connection is asked again with growing waits that share one
// second; after that a display that never answers is asked once per question.
TEST(PlatformLayerSystem, ADisplayThatNeverAnswersIsGivenUpWithinASecond) {
    ScopedEnv env;
    env.Set("DISPLAY", ":4711");
    TempDir dir;
    auto engine = testsupport::MakeTestEngine(dir.path(), /*nullDevice=*/false);
    // Far more refusals than attempts will be made, so it is the layer that gives up and not the
    // supply of refusals that ends.
    engine->refusedConnections = 1000;
    uint32_t width = 0, height = 0;
    int32_t bits = 0;
    // Counts the queued log lines that equal the text exactly; a comparison adds 1 or 0.
    auto refusals = [&engine](const std::wstring& line) {
        int n = 0;
        for (const std::wstring& queued : engine->QueuedLogLines()) n += queued == line;
        return n;
    };

    EXPECT_FALSE(engine->getDesktopResolution(&width, &height, &bits));
    // One attempt at once and one after each of four waits. 100 + 200 + 300 + 400 makes 1000, the
    // whole second.
    EXPECT_EQ(engine->connectionAttempts, 5);
    EXPECT_EQ(engine->displayWaits, (std::vector<uint32_t>{100, 200, 300, 400}));
    EXPECT_EQ(refusals(L"Can't connect to X display ':4711'"), 1);

    EXPECT_FALSE(engine->getDesktopResolution(&width, &height, &bits));
    // The allowance belongs to the engine object and not to a single question, so the second
    // question gets one attempt and no wait, but still its own log line.
    EXPECT_EQ(engine->connectionAttempts, 6);
    EXPECT_EQ(engine->displayWaits.size(), 4u) << "the second is spent";
    EXPECT_EQ(refusals(L"Can't connect to X display ':4711'"), 2);

    // Without a display name there is nothing to wait for.
    env.Set("DISPLAY", nullptr);
    // With no refusals left, the failure below can come only from the missing name. The attempt is
    // still counted, and the log line names the reason.
    engine->refusedConnections = 0;
    EXPECT_FALSE(engine->getDesktopResolution(&width, &height, &bits));
    EXPECT_EQ(engine->connectionAttempts, 7);
    EXPECT_EQ(engine->displayWaits.size(), 4u);
    EXPECT_EQ(refusals(L"Can't connect to X display: DISPLAY is not set"), 1);
}

TEST(PlatformLayerSystem, AltKeyDownOrPressedSinceTheLastQuery) {
    LayerProbe layer;
    const int menu = 0x12, leftMenu = 0xA4, rightMenu = 0xA5, letterA = 0x41;
    EXPECT_FALSE(layer.isAltDown());

    // Left, right and plain Alt codes all count. While a key is held, asking does not use up the
    // answer. Once it was seen held, its release leaves nothing to report.
    layer.observeKey(leftMenu, true);
    EXPECT_TRUE(layer.isAltDown());
    EXPECT_TRUE(layer.isAltDown());  // still held
    layer.observeKey(leftMenu, false);
    EXPECT_FALSE(layer.isAltDown());

    // Pressed and released between two queries: seen once.
    layer.observeKey(menu, true);
    // The press is remembered past the release until one query has seen it, so a short tap between
    // two frames is not lost. The second query finds it used up.
    layer.observeKey(menu, false);
    EXPECT_TRUE(layer.isAltDown());
    EXPECT_FALSE(layer.isAltDown());

    // One of two held Alt keys released: Alt is still down.
    layer.observeKey(leftMenu, true);
    layer.observeKey(rightMenu, true);
    // The two keys have to be followed separately. A single flag cleared by this release would
    // wrongly say that Alt is up.
    layer.observeKey(leftMenu, false);
    EXPECT_TRUE(layer.isAltDown());
    EXPECT_TRUE(layer.isAltDown());
    layer.observeKey(rightMenu, false);
    EXPECT_FALSE(layer.isAltDown());

    layer.observeKey(letterA, true);
    EXPECT_FALSE(layer.isAltDown());
}

TEST(PlatformLayerSystem, ConsoleLinesOnlyWhileOpen) {
    LayerProbe layer;
    testing::internal::CaptureStdout();
    layer.writeConsole(L"before");
    EXPECT_TRUE(layer.enableConsole(true));
    layer.writeConsole(L"Gr\u00FC\u00DFe");
    layer.writeConsole(nullptr);
    // A lone surrogate cannot be written as UTF-8. WideToUtf8 refuses such text, but the console
    // still prints the line, with U+FFFD (EF BF BD) in its place.
    const wchar_t broken[] = {L'x', static_cast<wchar_t>(0xD800), 0};
    layer.writeConsole(broken);  // still a line, with a replacement mark
    EXPECT_TRUE(layer.enableConsole(false));
    layer.writeConsole(L"after");
    // Two lines are expected: the ones written before opening and after closing are missing, and
    // the null text adds not even an empty line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Gr\xC3\xBC\xC3\x9F" "e\nx\xEF\xBF\xBD\n");
}

// ---- Battery ------------------------------------------------------------------------

TEST(PlatformLayerBattery, ReadsTheSupplyFolder) {
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        Files files;
        bool result;
        bool onMains;
        int percent;
    };
    // The first battery by name counts, whatever order the files were written in. Mains or USB
    // with online 1 means external power. A battery that is not present or whose scope is "Device"
    // is passed over. A capacity above 100, or one that is no number, makes the whole answer a
    // failure instead of being clamped.
    const std::vector<Case> cases = {
        {"battery on mains",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "57\n"},
          {"AC/type", "Mains\n"}, {"AC/online", "1\n"}},
         true, true, 57},
        {"battery, mains unplugged",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "100\n"},
          {"AC/type", "Mains\n"}, {"AC/online", "0\n"}},
         true, false, 100},
        {"charging over USB",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "0\n"},
          {"ucsi/type", "USB\n"}, {"ucsi/online", "1\n"}},
         true, true, 0},
        {"first battery by name",
         {{"BAT1/type", "Battery\n"}, {"BAT1/capacity", "20\n"},
          {"BAT0/type", "Battery\n"}, {"BAT0/capacity", "80\n"}},
         true, false, 80},
        {"battery not present",
         {{"BAT0/type", "Battery\n"}, {"BAT0/present", "0\n"}, {"BAT0/capacity", "50\n"}},
         false, false, 0},
        {"mouse battery is not ours",
         {{"hid-mouse/type", "Battery\n"}, {"hid-mouse/scope", "Device\n"},
          {"hid-mouse/capacity", "90\n"}, {"AC/type", "Mains\n"}, {"AC/online", "1\n"}},
         false, false, 0},
        {"mains only", {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, false, false, 0},
        {"capacity above 100",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "101\n"}}, false, false, 0},
        {"capacity unreadable",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "lots\n"}}, false, false, 0},
        {"empty folder", {}, false, false, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [file, content] : c.files) dir.Write(file, content);
        LayerProbe layer;
        layer.SetPowerSupplyFolder(dir.path());
        // Starts as the opposite of the expected value, and percent as -1, so a success that
        // forgets to write an output is noticed.
        bool onMains = !c.onMains;
        int percent = -1;
        EXPECT_EQ(layer.getBatteryStatus(&onMains, &percent), c.result) << c.what;
        // The outputs are compared only on success; on failure these cases expect nothing of them.
        if (c.result) {
            EXPECT_EQ(onMains, c.onMains) << c.what;
            EXPECT_EQ(percent, c.percent) << c.what;
        }
    }
    LayerProbe layer;
    layer.SetPowerSupplyFolder("/no/such/folder");
    EXPECT_FALSE(layer.getBatteryStatus(nullptr, nullptr));
}

// ---- Opening URLs --------------------------------------------------------------------

// Puts a fake xdg-open first in PATH that writes its arguments to a file.
class PlatformLayerOpenUrl : public testing::Test {
protected:
    void SetUp() override {
        // The script prints each argument on a line of its own, so an argument split at a space or
        // two joined together would show in the file.
        dir_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir_.path() +
                                       "/arguments'\n");
        chmod((dir_.path() + "/bin/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        // The fake is found first, whether or not a real xdg-open is installed. The old PATH
        // follows, so that other programs can still be found.
        env_.Set("PATH", (dir_.path() + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str());
        dir_.Write("docs/readme.txt", "read me");
        dir_.Write("docs/-n", "a name like an option");
    }

    // The arguments the opener saw, or nullopt when none was started.
    std::optional<std::string> Open(LayerProbe& layer, const char* text) {
        std::error_code ignored;
        // Removes the arguments of an earlier call, which could otherwise be taken for those of
        // this one.
        fs::remove(dir_.path() + "/arguments", ignored);
        layer.OpenUrl(text);
        // The count has to be read before waiting, because waiting empties the list.
        if (layer.OpenerCount() == 0) return std::nullopt;
        // Without waiting, the file might be read before the script has written it.
        layer.WaitForOpeners();
        return dir_.Read("arguments");
    }

    // Members are destroyed in reverse order, so env_ puts PATH back before dir_, which holds the
    // fake program, goes away.
    TempDir dir_;
    ScopedEnv env_;
};

TEST_F(PlatformLayerOpenUrl, WebAndMailUrlsAndExistingFilesAreOpened) {
    LayerProbe layer;
    const std::string file = dir_.path() + "/docs/readme.txt";
    // Each text must arrive unchanged as one argument. The last one holds a command substitution,
    // backticks and a semicolon; it comes through literally only if no shell reads it on the way.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://example.org/a?b=c&d=e", "https://example.org/a?b=c&d=e\n"},
        {"HTTP://Example.org", "HTTP://Example.org\n"},
        {"mailto:team@example.org", "mailto:team@example.org\n"},
        {file, file + "\n"},
        {"https://example.org/$(touch x);`id`", "https://example.org/$(touch x);`id`\n"},
    };
    for (const auto& [text, arguments] : cases)
        EXPECT_EQ(Open(layer, text.c_str()), arguments) << text;
    EXPECT_EQ(layer.OpenerCount(), 0u);
}

TEST_F(PlatformLayerOpenUrl, RelativeFileIsPassedAbsolute) {
    LayerProbe layer;
    const fs::path previous = fs::current_path();
    fs::current_path(dir_.path() + "/docs");
    // Passed as it stands, "-n" would look like an option to the opener; as an absolute path it
    // begins with a slash. The expected folder is made canonical because the current directory is
    // reported with symbolic links resolved.
    EXPECT_EQ(Open(layer, "-n"), fs::canonical(dir_.path()).string() + "/docs/-n\n");
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow.
    fs::current_path(previous);
}

TEST_F(PlatformLayerOpenUrl, EverythingElseIsRefused) {
    LayerProbe layer;
    // Other schemes, "file:" among them, web addresses without a host or without the two slashes,
    // a line break inside an otherwise good address, and names of files that do not exist. For
    // none of them may a program be started.
    const std::vector<const char*> refused = {
        "ftp://example.org/file",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "http://",
        "http:example.org",
        "https://example.org/\nsecond line",
        "/no/such/file",
        "; rm -rf ~",
        "",
        nullptr,
    };
    for (const char* text : refused) {
        EXPECT_EQ(Open(layer, text), std::nullopt) << (text ? text : "null");
        EXPECT_FALSE(dir_.Exists("arguments"));
    }
}

// ---- Interface hooks -------------------------------------------------------------------

TEST(PlatformHooks, InputDeviceIndicesAndStates) {
    LayerProbe layer;
    // Indices 0 and 1 exist; the neighbours on both sides and the extreme int values do not, and
    // must not be used to look up a state.
    const std::vector<std::pair<int, int>> available = {
        {-1, 0}, {0, 1}, {1, 1}, {2, 0}, {5, 0}, {6, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& [index, expected] : available) {
        EXPECT_EQ(layer.IsInputDeviceAvailable(index), expected) << index;
        // Opening reports 1 only when it changes something, so device 0, which exists but is
        // already open, gives 0. Neither it nor an unknown index reaches the platform hook.
        EXPECT_EQ(layer.OpenInputDevice(index), index == 1 ? 1 : 0) << index;
    }
    // Device 0 was open from the start; device 1 is open now.
    EXPECT_EQ(layer.opened, std::vector<int>{1});
    EXPECT_EQ(layer.OpenInputDevice(1), 0);
    EXPECT_EQ(layer.IsInputDeviceOpen(0), 1);
    EXPECT_EQ(layer.IsInputDeviceOpen(1), 1);

    layer.CloseInputDevice(1);
    // The second close finds the device already closed, and 2 and -1 do not exist, so the hook
    // sees a single call.
    layer.CloseInputDevice(1);
    layer.CloseInputDevice(2);
    layer.CloseInputDevice(-1);
    EXPECT_EQ(layer.closed, std::vector<int>{1});
    EXPECT_EQ(layer.IsInputDeviceOpen(1), 0);
    EXPECT_EQ(layer.IsInputDeviceOpen(-1), 0);
    EXPECT_EQ(layer.IsInputDeviceOpen(6), 0);
    // A closed device can be opened again; closing reset its state.
    EXPECT_EQ(layer.OpenInputDevice(1), 1);
}

TEST(PlatformHooks, InputDeviceOpenTakesThePlatformsAnswer) {
    LayerProbe layer;
    // The platform says no, so the device must stay closed although its index is valid. Closing it
    // afterwards must not reach the hook, because it was never open.
    layer.refuseOpen = true;
    EXPECT_EQ(layer.OpenInputDevice(1), 0);
    EXPECT_EQ(layer.IsInputDeviceOpen(1), 0);
    layer.CloseInputDevice(1);
    EXPECT_TRUE(layer.closed.empty());
}

TEST(PlatformHooks, MailAndMessagesNeedTheirTexts) {
    LayerProbe layer;
    // A mail needs its recipient, subject and body. This one, the next and the attachment without
    // a subject are dropped, so two of the five calls arrive. The plain mail comes with null data
    // and size 0.
    layer.SendMail("a@example.org", "subject", nullptr);
    layer.SendMail(nullptr, "subject", "body");
    layer.SendMail("a@example.org", "subject", "body");
    const char data[] = "attachment";
    layer.SendMailWithAttachment("b@example.org", nullptr, "body", data, 10, "text/plain", "a.txt");
    layer.SendMailWithAttachment("b@example.org", "s", "body", data, 10, "text/plain", "a.txt");
    ASSERT_EQ(layer.mails.size(), 2u);
    EXPECT_EQ(layer.mails[0].to, "a@example.org");
    EXPECT_EQ(layer.mails[0].data, nullptr);
    EXPECT_EQ(layer.mails[0].size, 0);
    // The caller's own pointer reaches the hook. The size is the 10 that was passed, not the 11
    // bytes of the array with its terminator.
    EXPECT_EQ(layer.mails[1].data, data);
    EXPECT_EQ(layer.mails[1].size, 10);

    // One of the two texts is enough, but with neither the message is dropped, in the variadic
    // form too. There the hook gets a count of 1 and the extra argument, 42, through the list.
    layer.PlatformMessage(nullptr, nullptr, 3, nullptr);
    layer.PlatformMessage("a", nullptr, 3, nullptr);
    layer.PlatformMessageV(nullptr, nullptr, 1);
    layer.PlatformMessageV(nullptr, "b", 42);
    ASSERT_EQ(layer.messages.size(), 2u);
    EXPECT_EQ(layer.messages[0].count, 3);
    EXPECT_EQ(layer.messages[1].count, 1);
    EXPECT_EQ(layer.messages[1].firstArgument, 42);
}

TEST(PlatformHooks, MixInt) {
    LayerProbe layer;
    // The values agree with v + (v >> 12) + (v >> 14) + (v >> 25) + 13 in 32 bits. For 0x2000000
    // the shifts give 0x2000, 0x800 and 1. For 0xFFFFFFFF they give 0xFFFFF, 0x3FFFF and 0x7F, and
    // the sum wraps to 0x00140089; signed shifts would give 9.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {0u, 13u},
        {1u, 14u},
        {0x2000000u, 0x2002800u + 1u + 13u},
        {0xFFFFFFFFu, 0x00140089u},  // wraps, and the shifts are logical
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(layer.MixInt(value), expected) << value;
}

TEST(PlatformHooks, CompressRoundTrip) {
    LayerProbe layer;
    std::vector<unsigned char> source(10000);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i % 61);
    for (int level : {-1, 0, 1, 9}) {
        // Level 0 stores the data without packing, so the result is slightly longer than the
        // source; the 64 extra bytes leave room for that.
        std::vector<unsigned char> packed(source.size() + 64);
        // The length goes in as the room available and comes back as the bytes used, so it is set
        // anew for each call.
        unsigned long packedLength = packed.size();
        ASSERT_TRUE(layer.CompressData(packed.data(), &packedLength, source.data(), source.size(),
                                       level))
            << level;
        if (level != 0) {
            EXPECT_LT(packedLength, source.size()) << level;
        }
        std::vector<unsigned char> unpacked(source.size());
        unsigned long unpackedLength = unpacked.size();
        ASSERT_TRUE(layer.UncompressData(unpacked.data(), &unpackedLength, packed.data(),
                                         packedLength));
        EXPECT_EQ(unpackedLength, source.size());
        EXPECT_EQ(unpacked, source);
    }
}

TEST(PlatformHooks, CompressRefusals) {
    LayerProbe layer;
    const std::string text(4000, 'z');
    std::vector<unsigned char> packed(8);
    unsigned long length = packed.size();
    // Eight bytes cannot hold the packed text, however well 4000 equal letters compress.
    EXPECT_FALSE(layer.CompressData(packed.data(), &length, text.data(), text.size(), 6));
    length = 64;
    packed.resize(64);
    // The buffer is large enough now, so the level above 9 is the reason for the refusal.
    EXPECT_FALSE(layer.CompressData(packed.data(), &length, text.data(), text.size(), 10));
    EXPECT_FALSE(layer.CompressData(nullptr, &length, text.data(), text.size(), 6));
    EXPECT_FALSE(layer.CompressData(packed.data(), nullptr, text.data(), text.size(), 6));
    EXPECT_FALSE(layer.CompressData(packed.data(), &length, nullptr, 4, 6));

    // Restores the room before a good run, whose output the refusals below spoil in different
    // ways.
    length = packed.size();
    ASSERT_TRUE(layer.CompressData(packed.data(), &length, text.data(), text.size(), 9));
    std::vector<unsigned char> out(text.size());
    unsigned long outLength = out.size();

    std::vector<unsigned char> corrupt(packed.begin(), packed.begin() + length);
    // Changes one byte in the middle, with the length kept, so the damage lies in the content.
    corrupt[length / 2] ^= 0x5A;
    EXPECT_FALSE(layer.UncompressData(out.data(), &outLength, corrupt.data(), corrupt.size()));
    outLength = out.size();
    EXPECT_FALSE(layer.UncompressData(out.data(), &outLength, packed.data(), length - 3));  // cut
    const unsigned char garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    outLength = out.size();
    EXPECT_FALSE(layer.UncompressData(out.data(), &outLength, garbage, sizeof garbage));
    // The data is whole this time; the room is too small. The call has to fail rather than hand
    // back the first 100 bytes as a success.
    outLength = 100;  // too small for the 4000 bytes
    EXPECT_FALSE(layer.UncompressData(out.data(), &outLength, packed.data(), length));
    outLength = out.size();
    EXPECT_FALSE(layer.UncompressData(out.data(), &outLength, nullptr, length));
}

}  // namespace
