// The crash report and dump, built in this process from faults the tests
// make up: names and dump numbers, the report's text layout, its fixed
// buffer, the dump's sections and where the files go.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "CrashTestKit.h"
#include "TestSupport.h"
#include "crash/CrashDump.h"
#include "crash/CrashHandler.h"
#include "crash/CrashReport.h"

namespace {

using crashtest::ReadU32;
using crashtest::ReadU64;

// Lets the tests compare the UTF-16 report with ordinary UTF-8 literals.
std::string ReportUtf8(const crash::ReportText& text) {
    return crashtest::Utf16ToUtf8(text.Units(), text.Length());
}

// Splits at CR LF and also keeps what follows the last break: "A\r\n" gives "A" and an empty line,
// and an empty text gives one empty line. The expected line lists and counts below depend on this.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string ExePath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Upper case without padding or prefix, the form of the offsets in the call stack: 26 becomes
// "1A".
std::string Hex(uint64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lX", static_cast<unsigned long>(value));
    return buffer;
}

// Two functions of this program, for addresses inside a known module.
__attribute__((noinline)) int ProbeFunctionA(int x) { return x * 3 + 1; }
// Its body differs from that of ProbeFunctionA, so the two cannot be merged into one address.
__attribute__((noinline)) int ProbeFunctionB(int x) { return x * 5 + 2; }

// Four bytes past the entry, so the address lies inside the function as a faulting instruction or
// a return address would. Nothing is executed there; the address is merely looked up.
uintptr_t AddressOf(int (*function)(int)) { return reinterpret_cast<uintptr_t>(function) + 4; }

// The load address of the object holding address, from the dynamic loader.
uintptr_t LoaderBase(uintptr_t address) {
    Dl_info info{};
    // dladdr returns zero when no loaded object holds the address. The base is then 0, and an
    // offset computed from it equals the raw address.
    return dladdr(reinterpret_cast<void*>(address), &info) ? reinterpret_cast<uintptr_t>(info.dli_fbase)
                                                          : 0;
}

// ---- Names and dump numbers -------------------------------------------

struct NameCase {
    // Split into a date as it stands, with no time zone applied: 0 has to give 1970-01-01 00:00:00
    // whatever zone the machine is set to.
    int64_t seconds;
    const char* name;
    int number;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DumpNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DumpNames, FollowTheLocalTimeAndItsMinuteOfTheDay) {
    const NameCase& c = GetParam();
    crash::CivilTime time = crash::SplitTime(c.seconds);
    char name[128];
    ASSERT_TRUE(crash::FormatDumpName(time, name, sizeof name));
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(crash::DumpNumber(time), c.number);
}

// The number is hour * 60 + minute: 12:00 on the leap day gives 720, 23:59 gives 1439, and 01:02
// on the day after 29 February 2000 gives 62.
INSTANTIATE_TEST_SUITE_P(
    Times, DumpNames,
    ::testing::Values(NameCase{0, "crashdump-1970-01-01-00-00-00_N0.dmp", 0},
                      NameCase{1797120907, "crashdump-2026-12-13-00-15-07_N15.dmp", 15},
                      NameCase{1709208000, "crashdump-2024-02-29-12-00-00_N720.dmp", 720},
                      NameCase{946684799, "crashdump-1999-12-31-23-59-59_N1439.dmp", 1439},
                      NameCase{951872523, "crashdump-2000-03-01-01-02-03_N62.dmp", 62}));

// The full name has 36 characters and needs 37 bytes. With 20 the function reports failure but
// still leaves a terminated text, cut to 19 characters.
TEST(DumpNames, AreRefusedWhenTheBufferIsTooSmall) {
    char name[20];
    EXPECT_FALSE(crash::FormatDumpName(crash::SplitTime(0), name, sizeof name));
    EXPECT_EQ(std::string(name).size(), sizeof name - 1);
}

// ---- The report's text buffer -------------------------------------------

struct DecodeCase {
    const char* utf8;
    std::u16string units;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.units.size() << " units"; }

class ReportTextDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReportTextDecoding, TurnsUtf8IntoUtf16AndBadBytesIntoReplacements) {
    // The buffer is static and keeps its text from one case to the next, so it has to be cleared
    // before use.
    static crash::ReportText text;
    text.Clear();
    text.Append(GetParam().utf8);
    EXPECT_EQ(std::u16string(text.Units(), text.Length()), GetParam().units);
    // The closing zero stands just behind the counted units and is not part of Length.
    EXPECT_EQ(text.Units()[text.Length()], 0);
}

// In these rows a bad sequence gives one U+FFFD per byte, not one per sequence: the two bytes left
// of a cut three-byte character give two. The valid four-byte character U+1F600 becomes the pair
// D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReportTextDecoding,
    ::testing::Values(DecodeCase{"Ab1", u"Ab1"}, DecodeCase{"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
                      DecodeCase{"\xE2\x82\xAC", u"\u20AC"},
                      DecodeCase{"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                      DecodeCase{"\xC0\xAF", u"\xFFFD\xFFFD"},           // overlong
                      DecodeCase{"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},  // a surrogate
                      DecodeCase{"\xF5\x80", u"\xFFFD\xFFFD"},            // beyond U+10FFFF
                      DecodeCase{"a\xE2\x82", u"a\xFFFD\xFFFD"}));        // cut short

TEST(ReportText, EndsAtItsCapacityAndStaysTerminated) {
    static crash::ReportText text;
    text.Clear();
    text.Append(std::string(20000, 'x').c_str());
    EXPECT_TRUE(text.Truncated());
    // One unit of the capacity is reserved for the closing zero.
    EXPECT_EQ(text.Length(), crash::ReportText::kCapacity - 1);
    EXPECT_EQ(text.Units()[text.Length()], 0);
    // Appending to a full text must change nothing, neither the length nor the terminator.
    text.Append("more");
    EXPECT_EQ(text.Length(), crash::ReportText::kCapacity - 1);
}

TEST(ReportText, NeverSplitsASurrogatePairAtTheEnd) {
    static crash::ReportText text;
    text.Clear();
    // Leaves exactly one free unit before the terminator. The next character needs two, so neither
    // half may go in. The "y" after it would fit but must be dropped as well, or the text would
    // continue past a gap.
    text.Append(std::string(crash::ReportText::kCapacity - 2, 'x').c_str());
    text.Append("\xF0\x9F\x98\x80y");
    EXPECT_TRUE(text.Truncated());
    EXPECT_EQ(text.Length(), crash::ReportText::kCapacity - 2);
    EXPECT_EQ(text.Units()[text.Length() - 1], u'x');
}

// Two leading breaks lose just the first, and a break at the end is untouched. The report builder
// needs this because its parts begin with a line break, which would leave an empty first line when
// the system text is missing.
TEST(ReportText, LosesOnlyOneLeadingLineBreak) {
    static crash::ReportText text;
    text.Clear();
    text.Append("\r\n\r\nA");
    text.RemoveLeadingLineBreak();
    EXPECT_EQ(ReportUtf8(text), "\r\nA");
    text.Clear();
    text.Append("A\r\n");
    text.RemoveLeadingLineBreak();
    EXPECT_EQ(ReportUtf8(text), "A\r\n");
}

// The bytes are divided by 1048576 and rounded down: 1572864 is one and a half and prints 1M,
// while 1048575 is one byte short and prints 0M. The last case shows that the count is not cut to
// 32 bits before dividing.
TEST(MemoryLine, CountsWholeMebibytes) {
    static crash::ReportText text;
    const std::pair<uint64_t, const char*> cases[] = {
        {1572864, "\r\nMemory usage: 1M"},
        {0, "\r\nMemory usage: 0M"},
        {1048575, "\r\nMemory usage: 0M"},
        {5ull * 1048576, "\r\nMemory usage: 5M"},
        {3ull << 40, "\r\nMemory usage: 3145728M"},
    };
    for (const auto& [bytes, expected] : cases) {
        text.Clear();
        crash::AppendMemoryLine(text, bytes);
        EXPECT_EQ(ReportUtf8(text), expected) << bytes;
    }
}

// ---- The report's layout --------------------------------------------------

struct FaultCase {
    // Also serves as the test name, so it may hold letters, digits and underscores alone.
    const char* label;
    int signal;
    // Without an access the report has no address line at all; with one, write chooses between
    // "Write Address" and "Read Address".
    bool access;
    bool write;
    // Printed with at least eight hexadecimal digits: 0 gives 00000000, while 0x7FFF12345678 keeps
    // its twelve.
    uintptr_t address;
    bool insideProgram;  // the instruction lies in this test program
    // When null, the report has no "Uncaught exception" line.
    const char* reason;
    std::vector<std::string> faultLines;  // after the module lines, before the registers
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class ReportLayout : public ::testing::TestWithParam<FaultCase> {
protected:
    // Turns the table row into what a signal handler would have gathered, without raising a
    // signal.
    crash::FaultInfo Fault() const {
        const FaultCase& c = GetParam();
        crash::FaultInfo fault;
        fault.signal = c.signal;
        fault.code = 1;
        fault.hasAccess = c.access;
        fault.write = c.write;
        fault.accessAddress = c.address;
        fault.instructionAddress = c.insideProgram ? AddressOf(&ProbeFunctionA) : 0x10;
        fault.reason = c.reason;
        fault.hasRegisters = true;
        // Values 1 to 18, so a register printed in the wrong place shows up: RIP has to read 11
        // and EFlags 12 in hexadecimal.
        for (int i = 0; i < crash::kRegisterCount; ++i) fault.registers[i] = static_cast<uint64_t>(i + 1);
        fault.frames[0] = 0x30;  // the handler's own frame
        // Repeats the faulting address, since that is where the printed stack has to begin. Frame
        // 0 stands before it and must not appear in the report.
        fault.frames[1] = fault.instructionAddress;
        fault.frames[2] = AddressOf(&ProbeFunctionB);
        fault.frameCount = 3;
        return fault;
    }

    // Shared by the cases and not cleared between them, so BuildCrashReport has to start the text
    // afresh each time.
    static crash::ReportText text;
};

crash::ReportText ReportLayout::text;

TEST_P(ReportLayout, ListsTheSectionsInOrder) {
    const FaultCase& c = GetParam();
    const char* logLines[] = {"first line", "second %1 line", "third"};
    // The inputs refer to texts and to an array of this function, which have to stay alive until
    // the report is built.
    crash::ReportInputs inputs;
    inputs.system = "System:  TestOS 1.0, #1, x86_64";
    inputs.processPath = "/opt/tolvane/tolvane";
    inputs.version = "1.2.005";
    inputs.logLines = logLines;
    inputs.logCount = 3;
    crash::FaultInfo fault = Fault();
    crash::BuildCrashReport(&fault, inputs, text);

    std::vector<std::string> expected = {"System:  TestOS 1.0, #1, x86_64",
                                         "Process:  /opt/tolvane/tolvane", "Game version: 1.2.005",
                                         ""};
    std::string exe = ExePath();
    if (c.insideProgram) {
        struct stat status{};
        ASSERT_EQ(stat(exe.c_str(), &status), 0);
        struct tm date{};
        time_t modified = status.st_mtime;
        // The report gives the file's date in UTC. A local conversion here could differ by a day
        // near midnight.
        gmtime_r(&modified, &date);
        char dateLine[64];
        // tm_mon counts from 0 and tm_year from 1900, hence the two additions; the order is month,
        // day, year.
        std::snprintf(dateLine, sizeof dateLine, "Date Modified:  %02d/%02d/%d", date.tm_mon + 1,
                      date.tm_mday, date.tm_year + 1900);
        expected.push_back("Module:  " + exe);
        expected.push_back(dateLine);
    } else {
        expected.push_back("Exception Addr:  00000010");
    }
    expected.insert(expected.end(), c.faultLines.begin(), c.faultLines.end());
    expected.insert(expected.end(),
                    {"Registers:",
                     "RAX: 0000000000000001  RBX: 0000000000000002  RCX: 0000000000000003  "
                     "RDX: 0000000000000004",
                     "RSI: 0000000000000005  RDI: 0000000000000006  RSP: 0000000000000007  "
                     "RBP: 0000000000000008",
                     "R8: 0000000000000009  R9: 000000000000000A  R10: 000000000000000B  "
                     "R11: 000000000000000C",
                     "R12: 000000000000000D  R13: 000000000000000E  R14: 000000000000000F  "
                     "R15: 0000000000000010",
                     "RIP: 0000000000000011  EFlags: 00000012"});

    std::vector<std::string> lines = SplitLines(ReportUtf8(text));
    // Makes sure the lines indexed below exist: the memory line, a blank one, the stack heading
    // and two frames.
    ASSERT_GE(lines.size(), expected.size() + 8);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

    size_t at = expected.size();
    // The memory figure changes from run to run, so just the frame of the line is checked.
    EXPECT_TRUE(lines[at].rfind("Memory usage: ", 0) == 0 && lines[at].back() == 'M') << lines[at];
    EXPECT_EQ(lines[at + 1], "");
    EXPECT_EQ(lines[at + 2], "Call Stack:");
    // The stack starts at the faulting frame, not in the handler.
    uintptr_t base = LoaderBase(AddressOf(&ProbeFunctionB));
    if (c.insideProgram) {
        // A frame is printed as its module's path and the offset from the load address, so it does
        // not change when the program is loaded elsewhere.
        EXPECT_EQ(lines[at + 3], exe + " : 0x" + Hex(AddressOf(&ProbeFunctionA) - base));
        EXPECT_EQ(lines[at + 4], exe + " : 0x" + Hex(AddressOf(&ProbeFunctionB) - base));
        at += 5;
    } else {
        EXPECT_EQ(lines[at + 3], "?? : 0x10");
        EXPECT_EQ(lines[at + 4], exe + " : 0x" + Hex(AddressOf(&ProbeFunctionB) - base));
        at += 5;
    }
    // The rest is compared as a whole, so an extra stack frame or log line fails too. The empty
    // last entry comes from the line break that ends the report.
    std::vector<std::string> tail(lines.begin() + static_cast<long>(at), lines.end());
    // Log texts go in as they are: a "%1" in them stays.
    EXPECT_EQ(tail, (std::vector<std::string>{"", "Last log messages:", "first line",
                                              "second %1 line", "third", ""}));
}

// The reason holding "%s" checks that outside text is copied as data and not used as a format. The
// signal numbers in the expected lines are those of Linux on x86-64.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReportLayout,
    ::testing::Values(
        FaultCase{"ReadAtZero", SIGSEGV, true, false, 0, true, nullptr,
                  {"Signal:  11 (SIGSEGV), code 1", "Read Address:  00000000"}},
        FaultCase{"WriteHigh", SIGSEGV, true, true, 0x7FFF12345678, true, nullptr,
                  {"Signal:  11 (SIGSEGV), code 1", "Write Address:  7FFF12345678"}},
        FaultCase{"BusError", SIGBUS, true, false, 0xDEADBEEF, true, nullptr,
                  {"Signal:  7 (SIGBUS), code 1", "Read Address:  DEADBEEF"}},
        FaultCase{"DivideOutsideModules", SIGFPE, false, false, 0, false, nullptr,
                  {"Signal:  8 (SIGFPE), code 1"}},
        FaultCase{"UncaughtException", SIGABRT, false, false, 0, true,
                  "std::runtime_error: no %s format here",
                  {"Signal:  6 (SIGABRT), code 1",
                   "Uncaught exception:  std::runtime_error: no %s format here"}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

// A null fault takes away the module, signal and register lines. Ten lines remain, counting the
// empty ones and the empty piece after the final line break; the missing process path leaves its
// label standing alone.
TEST(ReportLayout, WithoutAFaultHasNoFaultLinesAndAnEmptyStack) {
    static crash::ReportText text;
    crash::ReportInputs inputs;
    inputs.system = "System:  S";
    inputs.version = "v";
    crash::BuildCrashReport(nullptr, inputs, text);
    std::vector<std::string> lines = SplitLines(ReportUtf8(text));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "System:  S");
    EXPECT_EQ(lines[1], "Process:  ");
    EXPECT_EQ(lines[2], "Game version: v");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].rfind("Memory usage: ", 0), 0u);
    EXPECT_EQ(lines[6], "Call Stack:");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "Last log messages:");
}

TEST(ReportLayout, CallStackShowsAtMostTwentySixFrames) {
    static crash::ReportText text;
    crash::FaultInfo fault;
    fault.instructionAddress = AddressOf(&ProbeFunctionA);
    // More frames than the report lists. The first one equals the instruction address, so none is
    // skipped as belonging to the handler.
    fault.frameCount = 40;
    for (int i = 0; i < fault.frameCount; ++i) fault.frames[i] = AddressOf(&ProbeFunctionA);
    text.Clear();
    crash::AppendCallStack(text, fault);
    std::vector<std::string> lines = SplitLines(ReportUtf8(text));
    // Each of the 26 printed frames starts with a line break, which gives 27 pieces.
    EXPECT_EQ(lines.size(), 27u);  // the empty text before the first line break
}

// Four lines of 3000 characters overrun the buffer. No system text is set, so the report begins
// with the line break of the "Process" line, which is taken off at the end.
TEST(ReportLayout, AFullBufferCutsTheReportAndKeepsItTerminated) {
    static crash::ReportText text;
    std::string longLine(3000, 'L');
    const char* logLines[] = {longLine.c_str(), longLine.c_str(), longLine.c_str(),
                              longLine.c_str()};
    crash::ReportInputs inputs;
    inputs.version = "1.2.005";
    inputs.logLines = logLines;
    inputs.logCount = 4;
    crash::BuildCrashReport(nullptr, inputs, text);
    EXPECT_TRUE(text.Truncated());
    // Filled to the last unit, then the leading line break went.
    EXPECT_EQ(text.Length(), crash::ReportText::kCapacity - 3);
    EXPECT_EQ(text.Units()[text.Length()], 0);
    EXPECT_EQ(ReportUtf8(text).rfind("Process:  ", 0), 0u);
}

// ---- Files: the reporter as the handler runs it -------------------------

std::string g_userFolder;
// Both folders are globals because the settings take plain function pointers, which cannot carry a
// fixture. They are asked for when a report is written, so a test may change a folder after
// Install.
std::string g_copyFolder;
const char* UserFolder() { return g_userFolder.c_str(); }
const char* CopyFolder() { return g_copyFolder.c_str(); }

constexpr int64_t kCrashTime = 1797120907;  // 2026-12-13 00:15:07 UTC
constexpr const char* kBaseName = "crashdump-2026-12-13-00-15-07_N15";

// Installs the reporter with folders of its own and calls WriteCrashReport directly, so that the
// file handling is tested in this process without a real signal.
class ReporterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // File names use local time, so the zone must be UTC for kCrashTime to give kBaseName.
        // tzset makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        // The user folder ends with a slash because file names are joined to it directly; the copy
        // folder has none, as "/crash/" is put in between.
        g_userFolder = dir.path() + "/user/";
        g_copyFolder = dir.path() + "/debug";
        std::filesystem::create_directories(g_userFolder);
        std::filesystem::create_directories(g_copyFolder + "/crash");
        crash::Settings settings;
        settings.userFolder = &UserFolder;
        settings.copyFolder = &CopyFolder;
        settings.versionText = "1.2.005";
        settings.echoToStderr = false;
        ASSERT_TRUE(crash::Install(settings));
    }
    // The handlers and the remembered log messages belong to the whole process. Left behind, the
    // messages would turn up in the next test's report.
    void TearDown() override {
        crash::Uninstall();
        crash::ClearLogMessages();
    }

    static crash::FaultInfo Fault() {
        crash::FaultInfo fault;
        fault.signal = SIGSEGV;
        fault.code = 1;
        fault.hasAccess = true;
        fault.write = true;
        fault.accessAddress = 0;
        fault.instructionAddress = AddressOf(&ProbeFunctionA);
        fault.hasRegisters = true;
        // Every byte of a register has the same value, from 01 for the first to 12 (hexadecimal)
        // for the last, so the registers can be told apart.
        for (int i = 0; i < crash::kRegisterCount; ++i)
            fault.registers[i] = 0x0101010101010101ull * static_cast<uint64_t>(i + 1);
        fault.frames[0] = fault.instructionAddress;
        fault.frames[1] = AddressOf(&ProbeFunctionB);
        fault.frameCount = 2;
        return fault;
    }

    std::string User(const std::string& name) const { return g_userFolder + name; }
    std::string Copy(const std::string& name) const { return g_copyFolder + "/crash/" + name; }

    testsupport::TempDir dir;
};

TEST_F(ReporterFiles, WritesReportAndDumpAndCopiesThemBelowTheDebugPath) {
    crash::WriteResult result = crash::WriteCrashReport(Fault(), kCrashTime);
    EXPECT_EQ(result.dumpNumber, 15);
    EXPECT_TRUE(result.reportWritten);
    EXPECT_TRUE(result.reportCopied);
    EXPECT_TRUE(result.dumpWritten);
    EXPECT_TRUE(result.dumpCopied);

    std::string base = kBaseName;
    crashtest::ReportFile report = crashtest::ReadReport(User(base + ".dmz"));
    ASSERT_TRUE(report.wellFormed);
    EXPECT_EQ(report.text.rfind("System:  ", 0), 0u);
    EXPECT_NE(report.text.find("\r\nGame version: 1.2.005\r\n\r\nModule:  " + ExePath()),
              std::string::npos);
    EXPECT_NE(report.text.find("\r\nWrite Address:  00000000\r\n"), std::string::npos);
    // The copy of the report keeps both extensions.
    EXPECT_EQ(crashtest::ReadWholeFile(Copy(base + ".dmp.dmz")),
              crashtest::ReadWholeFile(User(base + ".dmz")));
    EXPECT_EQ(crashtest::ReadWholeFile(Copy(base + ".dmp")),
              crashtest::ReadWholeFile(User(base + ".dmp")));
    EXPECT_TRUE(crashtest::ReadDump(User(base + ".dmp")).valid);
}

TEST_F(ReporterFiles, ReportFileIsUtf16WithOneClosingZeroByte) {
    // The length counts bytes, not characters: three for "caf", two for the accented letter, one
    // for the space and four for the emoji make ten.
    crash::NoteLogMessage("caf\xC3\xA9 \xF0\x9F\x98\x80", 10);
    crash::WriteCrashReport(Fault(), kCrashTime);
    std::string bytes = crashtest::ReadWholeFile(User(std::string(kBaseName) + ".dmz"));
    ASSERT_GE(bytes.size(), 3u);
    // Two bytes per unit and a single closing zero byte make the size odd.
    EXPECT_EQ(bytes.size() % 2, 1u);
    EXPECT_EQ(bytes.back(), '\0');
    // The low byte comes first, so "S" is stored as 53 00.
    EXPECT_EQ(bytes.substr(0, 4), std::string("S\0y\0", 4));  // "Sy", no byte-order mark
    crashtest::ReportFile report = crashtest::ReadReport(User(std::string(kBaseName) + ".dmz"));
    EXPECT_NE(report.text.find("Last log messages:\r\ncaf\xC3\xA9 \xF0\x9F\x98\x80\r\n"),
              std::string::npos);
}

TEST_F(ReporterFiles, CopiesFailQuietlyWhenTheCrashFolderIsMissing) {
    std::filesystem::create_directories(dir.path() + "/nocrash");
    // Two ways to miss the target: a debug folder without a crash subfolder, and no debug folder
    // at all. The second pass writes the same two names again and must succeed with the files of
    // the first pass in place.
    for (std::string folder : {dir.path() + "/nocrash", dir.path() + "/absent"}) {
        g_copyFolder = folder;
        crash::WriteResult result = crash::WriteCrashReport(Fault(), kCrashTime);
        EXPECT_TRUE(result.reportWritten) << folder;
        EXPECT_TRUE(result.dumpWritten) << folder;
        EXPECT_FALSE(result.reportCopied) << folder;
        EXPECT_FALSE(result.dumpCopied) << folder;
        EXPECT_FALSE(std::filesystem::exists(folder + "/crash")) << "never creates folders";
    }
}

// The dump number comes from the time alone and is still returned. The search covers the whole
// temporary folder, so it also shows that no copy was made, although debug/crash exists.
TEST_F(ReporterFiles, NothingIsWrittenIntoAMissingUserFolder) {
    g_userFolder = dir.path() + "/gone/";
    crash::WriteResult result = crash::WriteCrashReport(Fault(), kCrashTime);
    EXPECT_EQ(result.dumpNumber, 15);
    EXPECT_FALSE(result.reportWritten);
    EXPECT_FALSE(result.dumpWritten);
    EXPECT_FALSE(result.reportCopied);
    EXPECT_TRUE(crashtest::FindFiles(dir.path(), "crashdump-").empty());
}

TEST_F(ReporterFiles, ListsOnlyTheLastFiveLogMessages) {
    // One message more than is kept; the expected tail starts with message 2.
    for (int i = 1; i <= 6; ++i) {
        std::string line = "message " + std::to_string(i);
        crash::NoteLogMessage(line.data(), line.size());
    }
    crash::WriteCrashReport(Fault(), kCrashTime);
    std::string text = crashtest::ReadReport(User(std::string(kBaseName) + ".dmz")).text;
    std::string expected =
        "\r\n\r\nLast log messages:\r\nmessage 2\r\nmessage 3\r\nmessage 4\r\nmessage 5\r\n"
        "message 6\r\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
}

// The message is made of two-byte characters and is longer than the limit. What is kept ends two
// bytes below the limit, because a cut one byte below it would leave half a character.
TEST_F(ReporterFiles, CutsALongLogMessageAtACharacterBoundary) {
    std::string line;
    for (int i = 0; i < 1000; ++i) line += "\xC3\xA9";  // 2000 bytes
    crash::NoteLogMessage(line.data(), line.size());
    crash::WriteCrashReport(Fault(), kCrashTime);
    std::string text = crashtest::ReadReport(User(std::string(kBaseName) + ".dmz")).text;
    size_t start = text.find("Last log messages:\r\n");
    ASSERT_NE(start, std::string::npos);
    // Skips the heading: 18 characters and its line break.
    std::string kept = text.substr(start + 20);
    kept = kept.substr(0, kept.find("\r\n"));
    EXPECT_EQ(kept, line.substr(0, crash::kLogLineBytes - 2));
}

TEST_F(ReporterFiles, EchoesTheDumpNumberAndReportOnStandardError) {
    crash::Settings settings;
    settings.userFolder = &UserFolder;
    settings.copyFolder = &CopyFolder;
    settings.versionText = "1.2.005";
    settings.echoToStderr = true;
    // Installing again while installed replaces the settings, here to switch the echo on, which
    // SetUp had left off.
    ASSERT_TRUE(crash::Install(settings));
    ::testing::internal::CaptureStderr();
    crash::WriteCrashReport(Fault(), kCrashTime);
    std::string echoed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(echoed.rfind("Dump number: 15\r\nSystem:  ", 0), 0u) << echoed.substr(0, 80);
    EXPECT_NE(echoed.find("Write Address:  00000000"), std::string::npos);
}

TEST_F(ReporterFiles, DumpHoldsFaultRegistersFramesStackAndMap) {
    crash::FaultInfo fault = Fault();
    fault.reason = "std::logic_error: bad";
    // A stand-in for the top of the stack: memory of this frame.
    unsigned char stackTop[64];
    // Distinct bytes from A0 to DF, so a shifted or partial copy of the stack would be noticed.
    for (int i = 0; i < 64; ++i) stackTop[i] = static_cast<unsigned char>(0xA0 + i);
    fault.stackPointer = reinterpret_cast<uintptr_t>(stackTop);
    crash::WriteCrashReport(fault, kCrashTime);

    crashtest::DumpFile dump = crashtest::ReadDump(User(std::string(kBaseName) + ".dmp"));
    ASSERT_TRUE(dump.valid);
    EXPECT_EQ(dump.version, crash::kDumpVersion);

    const crashtest::DumpSection* header = dump.Find(crash::kSectionFault);
    ASSERT_NE(header, nullptr);
    // The fields are packed without padding: signal 4, code 4, two flags of 1, then access
    // address, instruction address and time of 8 each, 34 in all. That is why eight-byte values
    // start at offset 10.
    ASSERT_EQ(header->bytes.size(), 34u);
    EXPECT_EQ(ReadU32(header->bytes, 0), static_cast<uint32_t>(SIGSEGV));
    EXPECT_EQ(ReadU32(header->bytes, 4), 1u);
    EXPECT_EQ(header->bytes[8], 1);   // has access
    EXPECT_EQ(header->bytes[9], 1);   // write
    EXPECT_EQ(ReadU64(header->bytes, 10), 0u);
    EXPECT_EQ(ReadU64(header->bytes, 18), fault.instructionAddress);
    EXPECT_EQ(ReadU64(header->bytes, 26), static_cast<uint64_t>(kCrashTime));

    const crashtest::DumpSection* registers = dump.Find(crash::kSectionRegisters);
    ASSERT_NE(registers, nullptr);
    ASSERT_EQ(ReadU32(registers->bytes, 0), static_cast<uint32_t>(crash::kRegisterCount));
    // After the four-byte count, an entry is a length byte, the name and an eight-byte value. RAX
    // takes 1 + 3 + 8 = 12 bytes, so RBX starts at 16.
    size_t at = 4;
    for (int i = 0; i < crash::kRegisterCount; ++i) {
        size_t length = static_cast<unsigned char>(registers->bytes.at(at));
        EXPECT_EQ(registers->bytes.substr(at + 1, length), crash::kRegisterNames[i]);
        EXPECT_EQ(ReadU64(registers->bytes, at + 1 + length), fault.registers[i]);
        at += 1 + length + 8;
    }
    // The entries must fill the section exactly, with nothing left over.
    EXPECT_EQ(at, registers->bytes.size());

    const crashtest::DumpSection* frames = dump.Find(crash::kSectionFrames);
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(ReadU32(frames->bytes, 0), 2u);
    EXPECT_EQ(ReadU64(frames->bytes, 4), fault.frames[0]);
    EXPECT_EQ(ReadU64(frames->bytes, 12), fault.frames[1]);

    const crashtest::DumpSection* stack = dump.Find(crash::kSectionStack);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ReadU64(stack->bytes, 0), fault.stackPointer);
    // The eight-byte stack pointer comes first, then the memory from there upwards. It runs on
    // past this array into the calling frames, up to the limit, so just the first 64 bytes are
    // known.
    ASSERT_GE(stack->bytes.size(), 8u + 64u);
    EXPECT_LE(stack->bytes.size(), 8u + crash::kDumpStackBytes);
    EXPECT_EQ(stack->bytes.substr(8, 64), std::string(reinterpret_cast<char*>(stackTop), 64));

    const crashtest::DumpSection* map = dump.Find(crash::kSectionMap);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->bytes.find(ExePath()), std::string::npos);

    const crashtest::DumpSection* reason = dump.Find(crash::kSectionReason);
    ASSERT_NE(reason, nullptr);
    // The reason is stored without a closing zero.
    EXPECT_EQ(reason->bytes, "std::logic_error: bad");
}

TEST_F(ReporterFiles, AnUnreadableStackPointerLeavesAnEmptyStackSection) {
    // Neither null nor an address in the lowest pages can be read. The dump must still be written,
    // with a stack section that holds the eight-byte pointer and no memory.
    for (uintptr_t pointer : {uintptr_t{0}, uintptr_t{0x1000}}) {
        crash::FaultInfo fault = Fault();
        fault.stackPointer = pointer;
        crash::WriteResult result = crash::WriteCrashReport(fault, kCrashTime);
        EXPECT_TRUE(result.dumpWritten);
        crashtest::DumpFile dump = crashtest::ReadDump(User(std::string(kBaseName) + ".dmp"));
        ASSERT_TRUE(dump.valid);
        const crashtest::DumpSection* stack = dump.Find(crash::kSectionStack);
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->bytes.size(), 8u);
        // With no reason given, the section is left out and not written empty.
        EXPECT_EQ(dump.Find(crash::kSectionReason), nullptr);
    }
}

// ---- Installing -----------------------------------------------------------

TEST(CrashInstall, SetsHandlersOnTheAlternateStackAndGivesThemBack) {
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    crash::Settings settings;
    settings.echoToStderr = false;
    ASSERT_TRUE(crash::Install(settings));
    // The second call must not save the reporter's own handlers as the previous ones, or Uninstall
    // would put those back and the SIG_DFL check below would fail.
    ASSERT_TRUE(crash::Install(settings));  // again: settings only
    for (int signal : signals) {
        struct sigaction action{};
        sigaction(signal, nullptr, &action);
        // Without this flag a stack overflow could not be reported, as the handler would need room
        // on the stack that has just run out.
        EXPECT_TRUE(action.sa_flags & SA_ONSTACK) << signal;
        EXPECT_TRUE(action.sa_flags & SA_SIGINFO) << signal;
    }
    stack_t stack{};
    // A null first argument queries the alternate stack of the calling thread without changing it.
    sigaltstack(nullptr, &stack);
    EXPECT_EQ(stack.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(stack.ss_size, 64u * 1024u);

    crash::Uninstall();
    EXPECT_FALSE(crash::IsInstalled());
    for (int signal : signals) {
        struct sigaction action{};
        sigaction(signal, nullptr, &action);
        // This presumes that nothing else in the test program had set a handler for these signals
        // before Install.
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
    sigaltstack(nullptr, &stack);
    EXPECT_NE(stack.ss_flags & SS_DISABLE, 0);
}

// A refusal must not leave the reporter half installed. The last check also needs the tests before
// this one to have uninstalled theirs.
TEST(CrashInstall, RefusesAVersionTextLongerThanItsMemory) {
    crash::Settings settings;
    settings.versionText = std::string(5000, 'v');
    EXPECT_FALSE(crash::Install(settings));
    EXPECT_FALSE(crash::IsInstalled());
}

}  // namespace
