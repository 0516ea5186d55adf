// engFile and engTextFile over the engine's real file layer (a temporary
// program folder) and, where a fault must be provoked, over the recording
// engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/engFile.h"
#include "framework/core/engTextFile.h"

namespace {

using coretest::FakeEngineWorld;
using coretest::RealEngineWorld;

// Each test gets a fresh instance of this fixture, so files from one test do not reach the next.
// Tests plant input with world.dir.Write(), open it through Path(), and check written output with
// world.dir.Read(), which bypasses the classes under test.
class EngFileReal : public ::testing::Test {
protected:
    RealEngineWorld world;

    // The separator is added here, so relative must not start with a slash.
    std::wstring Path(const std::string& relative) const {
        return world.dir.wpath() + L"/" + testsupport::Wide(relative);
    }
};

TEST_F(EngFileReal, ModesReadAppendWriteAndMemoryAgreeOnContent) {
    const std::wstring path = Path("saves/slot1/game.sav");
    {
        // Neither block calls Close(); the content check after them relies on the destructor to
        // finish the file, and the append must not start before the first writer is gone.
        engFile file(path.c_str(), engFile::MODE_WRITE);
        ASSERT_TRUE(file.IsOpen()) << "write mode creates the missing folders";
        EXPECT_TRUE(file.Write("head", 4));
    }
    {
        engFile file(path.c_str(), engFile::MODE_APPEND);
        ASSERT_TRUE(file.IsOpen());
        unsigned put = 0;
        EXPECT_TRUE(file.Write("-tail", 5, &put));
        EXPECT_EQ(put, 5u);
    }
    EXPECT_EQ(world.dir.Read("saves/slot1/game.sav"), "head-tail");

    // The file now holds nine bytes. Reading through the engine and reading from the memory image
    // must give identical answers, so both modes run the same steps.
    for (int mode : {engFile::MODE_READ, engFile::MODE_MEMORY}) {
        SCOPED_TRACE(mode);
        engFile file;
        ASSERT_TRUE(file.Open(path.c_str(), mode));
        EXPECT_EQ(file.GetSize(), 9);
        EXPECT_EQ(std::wstring(file.GetPath()), path);
        char buffer[9] = {};
        unsigned got = 0;
        EXPECT_TRUE(file.Read(buffer, 4, &got));
        EXPECT_EQ(got, 4u);
        EXPECT_EQ(std::string(buffer, 4), "head");
        EXPECT_EQ(file.Tell(), 4);
        EXPECT_FALSE(file.IsEof());
        // An offset from the end counts backwards: 9 - 4 = 5, and the new position is returned.
        EXPECT_EQ(file.Seek(4, engFile::SEEK_FROM_END), 5);
        EXPECT_TRUE(file.Read(buffer, 4));
        EXPECT_EQ(std::string(buffer, 4), "tail");
        // The position now equals the size. End of file is reported at once, without a failed read
        // having to come first.
        EXPECT_TRUE(file.IsEof());
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(std::wstring(file.GetPath()), L"");
    }

    // A new write truncates.
    engFile file(path.c_str(), engFile::MODE_WRITE);
    ASSERT_TRUE(file.IsOpen());
    // Nothing is written in between, so opening in write mode is by itself what empties the file.
    file.Close();
    EXPECT_EQ(world.dir.Read("saves/slot1/game.sav"), "");
}

TEST_F(EngFileReal, EachModeReadsOrWritesOnly) {
    world.dir.Write("data/x.bin", "xyz");
    const std::wstring path = Path("data/x.bin");
    struct Case {
        int mode;
        bool canRead;
        bool canWrite;
    };
    // The order matters: the write-mode case destroys the content, so it has to come last, while
    // the cases before it still need a byte to read.
    for (const Case& c : {Case{engFile::MODE_READ, true, false},
                          Case{engFile::MODE_MEMORY, true, false},
                          Case{engFile::MODE_APPEND, false, true},
                          Case{engFile::MODE_WRITE, false, true}}) {
        SCOPED_TRACE(c.mode);
        engFile file(path.c_str(), c.mode);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.CanRead(), c.canRead);
        EXPECT_EQ(file.CanWrite(), c.canWrite);
        char byte = 0;
        EXPECT_EQ(file.Read(&byte, 1) != 0, c.canRead);
        // Writing is tried just where it must be refused, so the append case leaves the file as it
        // was.
        if (!c.canWrite) {
            EXPECT_EQ(file.Write("q", 1), 0u);
        }
    }
    EXPECT_EQ(world.dir.Read("data/x.bin"), "") << "the last write-mode open truncated it";
}

TEST_F(EngFileReal, UnknownModesAndMissingFilesLeaveTheFileClosed) {
    world.dir.Write("data/x.bin", "xyz");
    // The file exists, so the mode value is the sole reason for these opens to fail.
    for (int mode : {4, -1, 99}) {
        engFile file(Path("data/x.bin").c_str(), mode);
        EXPECT_FALSE(file.IsOpen()) << mode;
    }
    for (int mode : {engFile::MODE_READ, engFile::MODE_MEMORY}) {
        engFile file(Path("data/missing.bin").c_str(), mode);
        EXPECT_FALSE(file.IsOpen()) << mode;
    }
}

TEST(EngFileClosed, EveryOperationFailsQuietly) {
    // No engine world is set up here: a file that was never opened has to answer from its own
    // state.
    engFile file;
    char byte = 0;
    // An arbitrary non-zero value, so that a refusal that stored 0 in got would show.
    unsigned got = 77;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(&byte, 1, &got), 0u);
    EXPECT_EQ(got, 77u) << "got is left alone on refusal";
    EXPECT_EQ(file.Write(&byte, 1), 0u);
    EXPECT_EQ(file.Seek(0, engFile::SEEK_FROM_START), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), 0);
    // A closed file counts as being at its end, so a loop that reads until IsEof() stops instead
    // of spinning.
    EXPECT_TRUE(file.IsEof());
    EXPECT_FALSE(file.CanRead());
    EXPECT_FALSE(file.CanWrite());
    // Closing and releasing without a prior open must be harmless, as cleanup code may do both
    // unconditionally.
    file.Close();
    file.Release();
}

TEST_F(EngFileReal, MemoryImageOfAnEmptyFile) {
    world.dir.Write("empty.txt", "");
    engFile file(Path("empty.txt").c_str(), engFile::MODE_MEMORY);
    // A size of zero is a valid image and must not be mistaken for a failed load.
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_TRUE(file.IsEof());
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    // Zero is a successful position here; failure is -1, so callers must not test the result of
    // Seek() for being non-zero.
    EXPECT_EQ(file.Seek(0, engFile::SEEK_FROM_END), 0);
}

TEST_F(EngFileReal, MemoryImageSeeksWithinItsBoundsOnly) {
    world.dir.Write("ten.bin", "0123456789");
    engFile file(Path("ten.bin").c_str(), engFile::MODE_MEMORY);
    ASSERT_TRUE(file.IsOpen());
    struct Step {
        int offset;
        int origin;
        int result;
        int positionAfter;
    };
    // The steps share one file, so each starts where the previous one left off. From 3, +2 gives
    // 5; -6 would give -1 and is refused, leaving 5. Position 10, just past the last byte, is
    // allowed, but 11 is not. From the end, 11 would give 10 - 11 = -1. The last step uses an
    // unknown origin and also moves nothing.
    const Step steps[] = {
        {3, engFile::SEEK_FROM_START, 3, 3},
        {2, engFile::SEEK_FROM_CURRENT, 5, 5},
        {-6, engFile::SEEK_FROM_CURRENT, -1, 5},
        {0, engFile::SEEK_FROM_END, 10, 10},
        {11, engFile::SEEK_FROM_END, -1, 10},
        {11, engFile::SEEK_FROM_START, -1, 10},
        {10, engFile::SEEK_FROM_END, 0, 0},
        {1, 7, -1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << "/" << s.origin);
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.result);
        EXPECT_EQ(file.Tell(), s.positionAfter);
    }
}

TEST_F(EngFileReal, MemoryReadPastTheEndFailsWholeAndMovesNothing) {
    world.dir.Write("ten.bin", "0123456789");
    engFile file(Path("ten.bin").c_str(), engFile::MODE_MEMORY);
    ASSERT_TRUE(file.IsOpen());
    // Two bytes remain from here, so a read of three is one too many.
    ASSERT_EQ(file.Seek(8, engFile::SEEK_FROM_START), 8);
    // The dashes reveal any partial copy made before the refusal.
    char buffer[4] = {'-', '-', '-', '-'};
    unsigned got = 99;
    EXPECT_EQ(file.Read(buffer, 3, &got), 0u);
    EXPECT_EQ(got, 99u);
    EXPECT_EQ(std::string(buffer, 4), "----");
    EXPECT_EQ(file.Tell(), 8);
    // A count that would wrap the position around is refused the same way.
    EXPECT_EQ(file.Read(buffer, 0xFFFFFFFFu), 0u);
    // In 32-bit arithmetic 8 + 0xFFFFFFFF wraps to 7 and 8 + 0xFFFFFFF9 wraps to 1. Both are below
    // the size of 10, so comparing the wrapped sum with the size would let them through.
    EXPECT_EQ(file.Read(buffer, 0xFFFFFFF9u), 0u);
    EXPECT_EQ(file.Tell(), 8);
    // An exact fit, 8 + 2 = 10, still succeeds after the refusals.
    EXPECT_TRUE(file.Read(buffer, 2, &got));
    EXPECT_EQ(std::string(buffer, 2), "89");
}

TEST_F(EngFileReal, EngineReadShortOfTheCountReportsWhatArrived) {
    world.dir.Write("five.bin", "abcde");
    engFile file(Path("five.bin").c_str(), engFile::MODE_READ);
    ASSERT_TRUE(file.IsOpen());
    char buffer[8] = {};
    unsigned got = 0;
    // Unlike the memory image, engine mode hands over the bytes it has. The return value is still
    // 0, so got is what tells a short read from an outright refusal.
    EXPECT_EQ(file.Read(buffer, 8, &got), 0u);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
    EXPECT_TRUE(file.IsEof());
}

TEST_F(EngFileReal, Utf8PathsOpenTheSameFile) {
    world.dir.Write("caf\xC3\xA9.txt", "ok");
    engFile file;
    ASSERT_TRUE(file.OpenUtf8((world.dir.path() + "/caf\xC3\xA9.txt").c_str(), engFile::MODE_MEMORY));
    EXPECT_EQ(file.GetSize(), 2);
}

// The engine reports a size but delivers fewer bytes, as when a file shrinks
// between the size query and the read: the image must not be served.
TEST(EngFileMemoryImage, ShortDeliveryFailsTheOpenAndLogs) {
    FakeEngineWorld world;
    world.engine.PutFile(L"data/world.xml", "0123456789");
    // The engine will deliver 6 of the 10 bytes.
    world.engine.readLimits[L"data/world.xml"] = 6;
    engFile file;
    EXPECT_FALSE(file.Open(L"data/world.xml", engFile::MODE_MEMORY));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 0);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(world.engine.OpenFileCount(), 0) << "the engine handle is closed";
    auto log = world.engine.FileContent(L"/user/Tolvane.log");
    ASSERT_TRUE(log.has_value());
    // The search starts at the level letter, so the time stamp in front of it does not matter.
    EXPECT_NE(log->find("e engFile::Open() Can't read whole file 'data/world.xml'"),
              std::string::npos)
        << *log;

    // The same file read whole opens.
    world.engine.readLimits.clear();
    // The same object is used again, so a failed open must leave nothing behind that blocks the
    // next one.
    ASSERT_TRUE(file.Open(L"data/world.xml", engFile::MODE_MEMORY));
    EXPECT_EQ(file.GetSize(), 10);
}

TEST(EngFileMemoryImage, ResourceFlagSkipsTheLanguageFolder) {
    FakeEngineWorld world;
    world.engine.PutFile(L"lang/english/data/x.xml", "localised");
    world.engine.PutFile(L"data/x.xml", "plain");
    // Both files answer to the same relative path; the flag alone decides which one is found.
    for (bool resource : {false, true}) {
        engFile file;
        ASSERT_TRUE(file.Open(L"data/x.xml", engFile::MODE_MEMORY, resource));
        // The buffer takes its length from GetSize() because a memory read that asks for more than
        // is left fails whole.
        std::string text(static_cast<size_t>(file.GetSize()), '\0');
        ASSERT_TRUE(file.Read(text.data(), static_cast<unsigned>(text.size())));
        EXPECT_EQ(text, resource ? "plain" : "localised");
    }
}

// ---- Text files ------------------------------------------------------------------

TEST_F(EngFileReal, ReadLineHandlesLineEndsCapsAndLongLines) {
    const std::string thousand(1000, 'k');
    world.dir.Write("lines.txt", "abcdef\nxy\r\n\r\n" + thousand + "\nlast");
    engTextFile file(Path("lines.txt").c_str(), engFile::MODE_READ);
    ASSERT_TRUE(file.IsOpen());
    std::string line;
    // With a cap of 3, "abc" is returned and 'd' is used up in noticing the cap. The rest of the
    // line stays, so the next call starts at 'e'.
    EXPECT_EQ(file.ReadLine(line, 3), 3);
    EXPECT_EQ(line, "abc") << "the fourth letter is consumed and dropped";
    // A cap of 0 means no limit, as the line of 1000 letters further down confirms.
    EXPECT_EQ(file.ReadLine(line, 0), 2);
    EXPECT_EQ(line, "ef");
    EXPECT_EQ(file.ReadLine(line, 0), 2);
    EXPECT_EQ(line, "xy");
    // An empty line and the end of the file both return 0, so callers need IsEof() to tell them
    // apart.
    EXPECT_EQ(file.ReadLine(line, 0), 0);
    EXPECT_EQ(line, "");
    EXPECT_FALSE(file.IsEof()) << "an empty line is not the end";
    EXPECT_EQ(file.ReadLine(line, 0), 1000);
    EXPECT_EQ(line, thousand);
    // The final line has no line end and must still be returned.
    EXPECT_EQ(file.ReadLine(line, 0), 4);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(file.ReadLine(line, 0), 0);
    EXPECT_TRUE(file.IsEof());
}

TEST_F(EngFileReal, ReadLineWideJoinsSurrogatePairsAndDropsCr) {
    // "Aé😀" CR LF, a lone high surrogate before 'b', LF, then "z" without end.
    const std::vector<uint16_t> units = {0x41,   0xE9, 0xD83D, 0xDE00, 13, 10,
                                         0xD800, 0x62, 10,     0x7A};
    std::string bytes;
    // The units are stored low byte first: 0xD83D becomes the bytes 3D D8.
    for (uint16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    world.dir.Write("utf16.txt", bytes);
    engTextFile file(Path("utf16.txt").c_str(), engFile::MODE_MEMORY);
    ASSERT_TRUE(file.IsOpen());
    std::wstring line;
    // The count is in characters, not units: 0xD83D and 0xDE00 join into 0x10000 + 0x3D * 0x400 +
    // 0x200 = 0x1F600, which needs a wchar_t wider than 16 bits.
    EXPECT_EQ(file.ReadLineWide(line, 0), 3);
    EXPECT_EQ(line, std::wstring(L"A\u00E9") + wchar_t(0x1F600));
    // The lone surrogate turns into U+FFFD, and the 'b' read while looking for its partner must
    // not be lost.
    EXPECT_EQ(file.ReadLineWide(line, 0), 2);
    EXPECT_EQ(line, std::wstring(L"\uFFFDb"));
    EXPECT_EQ(file.ReadLineWide(line, 0), 1);
    EXPECT_EQ(line, L"z");
    EXPECT_TRUE(file.IsEof());
}

TEST_F(EngFileReal, ReadLineWideEndsAtAnOddTrailingByte) {
    // The explicit length of 7 is needed because the text contains zero bytes; without it the
    // string would stop after "a". Three whole units are followed by one stray byte.
    world.dir.Write("odd.txt", std::string("a\0\n\0b\0\x63", 7));
    for (int mode : {engFile::MODE_READ, engFile::MODE_MEMORY}) {
        SCOPED_TRACE(mode);
        engTextFile file(Path("odd.txt").c_str(), mode);
        ASSERT_TRUE(file.IsOpen());
        std::vector<std::wstring> lines;
        std::wstring line;
        // A read-to-end loop, bounded here only so that a fault shows as a failure.
        for (int i = 0; i < 5 && !file.IsEof(); ++i) {
            file.ReadLineWide(line, 0);
            lines.push_back(line);
        }
        EXPECT_TRUE(file.IsEof());
        // Reading "b" must also use up the stray byte. Otherwise IsEof() would stay false and the
        // loop would add a third line.
        EXPECT_EQ(lines, (std::vector<std::wstring>{L"a", L"b"}));
    }
}

TEST_F(EngFileReal, WriteWideWritesLongTextWhole) {
    // Far beyond any small fixed buffer: 3000 two-byte and 1000 four-byte characters.
    std::wstring text(3000, L'\u00E9');
    text += std::wstring(1000, wchar_t(0x1F600));
    text += L"end";
    {
        engTextFile file(Path("wide.txt").c_str(), engFile::MODE_WRITE);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.WriteWide(text.c_str()));
        // Empty text writes nothing but still counts as success.
        EXPECT_TRUE(file.WriteWide(L""));
        EXPECT_TRUE(file.WriteString("!"));
    }
    const std::string written = world.dir.Read("wide.txt");
    ASSERT_EQ(written.size(), 3000u * 2 + 1000u * 4 + 3 + 1);
    EXPECT_EQ(written.substr(0, 2), "\xC3\xA9");
    // The four-byte characters begin right after 3000 * 2 = 6000 bytes, and the plain tail after
    // another 4000.
    EXPECT_EQ(written.substr(6000, 4), "\xF0\x9F\x98\x80");
    EXPECT_EQ(written.substr(10000), "end!");
}

TEST(EngTextFileFake, WriteWideRefusesTextThatIsNotUnicodeAndWritesNothing) {
    FakeEngineWorld world;
    engTextFile file(L"out.txt", engFile::MODE_WRITE);
    ASSERT_TRUE(file.IsOpen());
    // The middle unit is a surrogate without a partner; the array is terminated by hand.
    const wchar_t bad[] = {L'a', wchar_t(0xD800), L'b', 0};
    EXPECT_FALSE(file.WriteWide(bad));
    // Not even the 'a' arrives, so the whole text has to be checked before output starts. Reading
    // is more lenient and substitutes U+FFFD.
    EXPECT_EQ(*world.engine.FileContent(L"out.txt"), "");
}

TEST(EngTextFileFake, TextOperationsRespectTheMode) {
    FakeEngineWorld world;
    world.engine.PutFile(L"in.txt", "line\n");
    engTextFile reader(L"in.txt", engFile::MODE_READ);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.WriteString("x"), 0);
    EXPECT_EQ(reader.WriteWide(L"x"), 0);
    engTextFile writer("new.txt", engFile::MODE_WRITE);
    ASSERT_TRUE(writer.IsOpen());
    std::string line = "untouched";
    EXPECT_EQ(writer.ReadLine(line, 0), 0);
    // A refused read leaves the string alone, whereas an empty line clears it.
    EXPECT_EQ(line, "untouched");
    // A write the engine takes only in part is a failure.
    world.engine.writeBudget = 2;
    // Two of the four bytes fit the budget, and the result is 0 rather than a partial count.
    EXPECT_EQ(writer.WriteString("abcd"), 0);
}

}  // namespace
