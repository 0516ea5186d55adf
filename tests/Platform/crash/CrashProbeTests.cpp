// Real faults: the probe program installs the game's crash reporter and
// faults in a child process; the tests read the report, the dump and their
// copies it left behind, and the way it ended.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CrashTestKit.h"
#include "TestSupport.h"
#include "crash/CrashDump.h"

namespace {

namespace fs = std::filesystem;
using crashtest::ReadU32;
using crashtest::ReadU64;

// One row of the fault table. fault is both the probe's first argument and, with '-' turned into
// '_', the name of the test case.
struct ProbeCase {
    const char* fault;
    // Checked in three places: the way the child ended, the report's "Signal:" line and the first
    // four bytes of the dump's fault section.
    int signal;
    // The instruction that faulted lies in the probe itself (not in the C
    // library, as for an abort).
    bool faultInProbe;
    // Texts that must occur somewhere in the report; their order and position are not checked.
    std::vector<std::string> reportParts;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.fault; }

// Resolves links and relative parts, because the path is compared as text with the paths the
// report and the dump's memory map give. Throws if the probe does not exist.
std::string ProbePath() { return fs::canonical(CRASH_PROBE_PATH).string(); }

struct ProbeRun {
    crashtest::ChildResult child;
    std::vector<std::string> userFiles;  // crashdump-* below the data home
    std::vector<std::string> copies;     // crashdump-* below the debug path
};

// Runs the probe to its end and collects what it left on disk. The caller has to create
// dir/program first; the debug folder is made here, but its crash subfolder only on request, since
// copies depend on it.
ProbeRun RunProbe(const testsupport::TempDir& dir, const std::string& fault, bool makeCrashFolder) {
    std::string debug = dir.path() + "/debug";
    fs::create_directories(debug);
    if (makeCrashFolder) fs::create_directories(debug + "/crash");
    ProbeRun run;
    run.child = crashtest::RunChild({ProbePath(), fault, dir.path() + "/program", debug},
                                    dir.path() + "/stderr.txt");
    // The probe sets XDG_DATA_HOME to the xdg folder below its program folder, so its user files
    // land here and not in the real home of whoever runs the tests.
    run.userFiles = crashtest::FindFiles(dir.path() + "/program/xdg", "crashdump-");
    // Searches from the debug folder itself, so a copy placed outside debug/crash would be counted
    // too.
    run.copies = crashtest::FindFiles(debug, "crashdump-");
    return run;
}

class ProbeFaults : public ::testing::TestWithParam<ProbeCase> {
protected:
    // googletest builds a new fixture for each case, so the file counts below never see files of
    // another fault.
    void SetUp() override { fs::create_directories(dir.path() + "/program"); }
    testsupport::TempDir dir;
};

TEST_P(ProbeFaults, LeaveReportDumpAndCopiesAndEndWithTheSignal) {
    const ProbeCase& c = GetParam();
    ProbeRun run = RunProbe(dir, c.fault, true);
    ASSERT_TRUE(run.child.started);
    // WTERMSIG has a meaning only after this check. It also stops a probe that returned 3
    // (reporter not installed) or 4 (the fault did not end it).
    ASSERT_TRUE(WIFSIGNALED(run.child.status)) << "status " << run.child.status;
    EXPECT_EQ(WTERMSIG(run.child.status), c.signal);

    // One report and one dump, beside the log in the user folder.
    ASSERT_EQ(run.userFiles.size(), 2u) << run.child.errorOutput;
    // The indexes rely on name order: the two names differ in their last letter alone, and ".dmp"
    // sorts before ".dmz".
    std::string dumpPath = run.userFiles[0];
    std::string reportPath = run.userFiles[1];
    EXPECT_TRUE(fs::exists(fs::path(dumpPath).parent_path() / "tolvane.log"));
    std::smatch name;
    std::string dumpName = fs::path(dumpPath).filename().string();
    // The groups capture hour, minute and dump number for the check that follows.
    ASSERT_TRUE(std::regex_match(
        dumpName, name,
        std::regex(R"(crashdump-\d{4}-\d\d-\d\d-(\d\d)-(\d\d)-\d\d_N(\d+)\.dmp)")))
        << dumpName;
    int number = std::stoi(name[3]);
    // The dump number is the minute of the day: a name with 00-15 must end in N15, one with 23-59
    // in N1439.
    EXPECT_EQ(number, std::stoi(name[1]) * 60 + std::stoi(name[2]));
    EXPECT_EQ(fs::path(reportPath).filename().string(),
              dumpName.substr(0, dumpName.size() - 3) + "dmz");

    // The message box's stand-in.
    EXPECT_NE(run.child.errorOutput.find("Dump number: " + std::to_string(number) +
                                         "\r\nSystem:  "),
              std::string::npos)
        << run.child.errorOutput;

    crashtest::ReportFile report = crashtest::ReadReport(reportPath);
    ASSERT_TRUE(report.wellFormed);
    const std::string& text = report.text;
    EXPECT_EQ(text.rfind("System:  ", 0), 0u);
    EXPECT_NE(text.find("\r\nProcess:  " + ProbePath() + "\r\nGame version: 1.2.005\r\n\r\n"),
              std::string::npos);
    if (c.faultInProbe) {
        EXPECT_NE(text.find("\r\nModule:  " + ProbePath() + "\r\nDate Modified:  "),
                  std::string::npos);
    } else {
        EXPECT_NE(text.find("\r\nModule:  /"), std::string::npos);
    }
    // The opening bracket closes the number, so an expected 6 cannot match a longer number that
    // starts with 6.
    std::string signalLine = "\r\nSignal:  " + std::to_string(c.signal) + " (";
    EXPECT_NE(text.find(signalLine), std::string::npos);
    for (const std::string& part : c.reportParts)
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_NE(text.find("\r\nRegisters:\r\nRAX: "), std::string::npos);
    EXPECT_NE(text.find("\r\nRIP: "), std::string::npos);
    EXPECT_NE(text.find("\r\nMemory usage: "), std::string::npos);
    const std::string stackHead = "\r\n\r\nCall Stack:\r\n";
    size_t stack = text.find(stackHead);
    ASSERT_NE(stack, std::string::npos);
    // The first listed frame must belong to the probe, which shows that the handler's own frames
    // were left out. An abort starts inside the C library, so it is not held to this.
    if (c.faultInProbe) {
        EXPECT_EQ(text.compare(stack + stackHead.size(), ProbePath().size(), ProbePath()), 0)
            << text.substr(stack, 200);
    }
    std::string logTail =
        "\r\n\r\nLast log messages:\r\nprobe message 2\r\nprobe message 3\r\nprobe message 4\r\n"
        "probe message 5\r\nprobe message 6\r\n";
    // The heading is followed at once by message 2, so the first of the six messages must have
    // been dropped. The size check keeps the subtraction below from wrapping around.
    ASSERT_GE(text.size(), logTail.size());
    EXPECT_EQ(text.substr(text.size() - logTail.size()), logTail);

    crashtest::DumpFile dump = crashtest::ReadDump(dumpPath);
    ASSERT_TRUE(dump.valid);
    const crashtest::DumpSection* header = dump.Find(crash::kSectionFault);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(ReadU32(header->bytes, 0), static_cast<uint32_t>(c.signal));
    const crashtest::DumpSection* registers = dump.Find(crash::kSectionRegisters);
    ASSERT_NE(registers, nullptr);
    // Sixteen general registers plus RIP and EFlags.
    EXPECT_EQ(ReadU32(registers->bytes, 0), 18u);
    const crashtest::DumpSection* frames = dump.Find(crash::kSectionFrames);
    ASSERT_NE(frames, nullptr);
    EXPECT_GT(ReadU32(frames->bytes, 0), 0u);
    const crashtest::DumpSection* map = dump.Find(crash::kSectionMap);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->bytes.find(ProbePath()), std::string::npos);
    const crashtest::DumpSection* stackBytes = dump.Find(crash::kSectionStack);
    ASSERT_NE(stackBytes, nullptr);
    // After an overflow the stack pointer may lie in memory that cannot be read. The section then
    // holds just its eight-byte address, so more than that is demanded of the other faults alone.
    if (std::string(c.fault) != "overflow") {
        EXPECT_GT(stackBytes->bytes.size(), 8u);
    }

    // The copies below the debug path, the report's with both extensions.
    ASSERT_EQ(run.copies.size(), 2u);
    EXPECT_EQ(fs::path(run.copies[0]).filename().string(), dumpName);
    EXPECT_EQ(fs::path(run.copies[1]).filename().string(), dumpName + ".dmz");
    EXPECT_EQ(crashtest::ReadWholeFile(run.copies[0]), crashtest::ReadWholeFile(dumpPath));
    EXPECT_EQ(crashtest::ReadWholeFile(run.copies[1]), crashtest::ReadWholeFile(reportPath));
}

// An uncaught exception goes through std::terminate to abort, hence SIGABRT for "throw". The
// overflow row leaves open whether the access was a read or a write and at which address.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProbeFaults,
    ::testing::Values(
        ProbeCase{"write-null", SIGSEGV, true, {"\r\nWrite Address:  00000000\r\n"}},
        ProbeCase{"read-null", SIGSEGV, true, {"\r\nRead Address:  00000000\r\n"}},
        ProbeCase{"abort", SIGABRT, false, {"\r\nSignal:  6 (SIGABRT)"}},
        ProbeCase{"throw",
                  SIGABRT,
                  false,
                  {"\r\nUncaught exception:  std::runtime_error: probe exception nobody catches"}},
        ProbeCase{"divide", SIGFPE, true, {"\r\nSignal:  8 (SIGFPE)"}},
        ProbeCase{"illegal", SIGILL, true, {"\r\nSignal:  4 (SIGILL)"}},
        // Runs the stack out: the handler still has its own stack.
        ProbeCase{"overflow", SIGSEGV, true, {" Address:  "}}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) {
        // googletest allows no hyphen in a test name, so "write-null" becomes "write_null".
        std::string label = info.param.fault;
        for (char& ch : label)
            if (ch == '-') ch = '_';
        return label;
    });

// "none" matches no branch of the probe's Fault, so the program returns 0 with the reporter still
// installed. Installing and logging alone must leave no crash files.
TEST(ProbeRuns, ANormalEndLeavesNoCrashFiles) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() + "/program");
    ProbeRun run = RunProbe(dir, "none", true);
    ASSERT_TRUE(run.child.started);
    ASSERT_TRUE(WIFEXITED(run.child.status));
    EXPECT_EQ(WEXITSTATUS(run.child.status), 0);
    EXPECT_TRUE(run.userFiles.empty());
    EXPECT_TRUE(run.copies.empty());
}

TEST(ProbeRuns, WithoutTheCrashFolderTheReportStaysInTheUserFolderOnly) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() + "/program");
    ProbeRun run = RunProbe(dir, "write-null", false);
    ASSERT_TRUE(WIFSIGNALED(run.child.status));
    EXPECT_EQ(WTERMSIG(run.child.status), SIGSEGV);
    EXPECT_EQ(run.userFiles.size(), 2u);
    EXPECT_TRUE(run.copies.empty());
    // The reporter must not create the missing folder; its absence is what switches the copies
    // off.
    EXPECT_FALSE(fs::exists(dir.path() + "/debug/crash"));
}

}  // namespace
