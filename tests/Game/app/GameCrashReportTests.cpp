// The game's side of the crash reporter: the folders it takes from the
// engine and the configuration at the moment of the crash, and the log
// lines it keeps for the report.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "crash/CrashHandler.h"
#include "data/Config.h"
#include "app/CrashReport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"

namespace {

namespace fs = std::filesystem;

// Runs the crash reporter inside the test process with a made-up segmentation fault and a fixed
// time, then checks the files it leaves and the text in them. The fixture gives each test a
// temporary folder, a test engine, and cleared log and configuration singletons. The tests install
// the reporter first and create the application afterwards, then call Crash() and look for files
// under kBaseName. The engine interface, the log and the configuration are process-wide, so the
// fixture's teardown order matters.
constexpr int64_t kCrashTime = 1797120907;  // 2026-12-13 00:15:07 UTC
// The time part is kCrashTime in UTC, and the number at the end is the one Crash() expects in the
// echoed "Dump number: 15".
constexpr const char* kBaseName = "crashdump-2026-12-13-00-15-07_N15";

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes and the
// "\r\n" line ends as written.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report's UTF-16LE text, ASCII only.
std::string AsciiOfReport(const std::string& bytes) {
    std::string out;
    // Keeps the low byte of each pair, so U+00E9, stored as E9 00, comes out as "\xE9". The bound
    // skips an odd last byte instead of reading past the end.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) out += bytes[i];
    return out;
}

class GameCrashReporter : public ::testing::Test {
protected:
    // The time zone is fixed because the expected file names spell out UTC, and tzset() makes the
    // C library take up the changed variable. The data folder is redirected before the engine is
    // made.
    GameCrashReporter() {
        setenv("TZ", "UTC", 1);
        tzset();
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        engine = testsupport::MakeTestEngine(dir.path());
        previous = SetEngineInterface(engine.get());
        engLog::ClearInstance();
        Config::ClearInstance();
    }
    // The reporter goes first, while the application, configuration, log and engine still exist.
    // The previous interface is restored before the member engine is destroyed, so the global
    // pointer never refers to a dead engine.
    ~GameCrashReporter() override {
        RemoveCrashReporter();
        app.reset();
        Config::ClearInstance();
        engLog::ClearInstance();
        SetEngineInterface(previous);
    }

    static crash::FaultInfo Fault() {
        crash::FaultInfo fault;
        fault.signal = SIGSEGV;
        fault.code = 1;
        fault.hasAccess = true;
        return fault;
    }
    // The reporter as the handler runs it; its echo on the standard error
    // stands in for the message box.
    static crash::WriteResult Crash() {
        ::testing::internal::CaptureStderr();
        crash::WriteResult result = crash::WriteCrashReport(Fault(), kCrashTime);
        std::string echoed = ::testing::internal::GetCapturedStderr();
        // rfind() with position 0 is a prefix test: the echo must begin with the dump number.
        EXPECT_EQ(echoed.rfind("Dump number: 15\r\n", 0), 0u) << echoed.substr(0, 60);
        return result;
    }
    // Asked of the engine on every call, because the folder changes once the application is
    // created.
    std::string UserFolder() const {
        return testsupport::Narrow(engine->GetString(IEngine::STRING_USER_FOLDER));
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    IEngine* previous = nullptr;
    // Empty until a test creates it, so that a test can install the reporter before the
    // application exists.
    std::unique_ptr<engGameApp> app;
};

TEST_F(GameCrashReporter, TakesTheUserFolderAndDebugPathAsTheyAreAtTheCrash) {
    std::string folderAtInstall = UserFolder();
    ASSERT_TRUE(InstallCrashReporter("1.2.005"));
    // The application names the product after the install: the user folder moves.
    app = std::make_unique<engGameApp>(L"1.2.005");
    // Without this difference the last check of the test could not tell the folder at the crash
    // from the one at the install.
    ASSERT_NE(UserFolder(), folderAtInstall);
    fs::create_directories(UserFolder());
    fs::create_directories(dir.path() + "/debug/crash");
    (new Config())->debugpath = dir.path() + "/debug";

    crash::WriteResult result = Crash();
    EXPECT_TRUE(result.reportWritten);
    EXPECT_TRUE(result.dumpWritten);
    EXPECT_TRUE(fs::exists(UserFolder() + kBaseName + ".dmz"));
    EXPECT_TRUE(fs::exists(UserFolder() + kBaseName + ".dmp"));
    // Below the debug path the names differ: the ".dmz" file carries ".dmp.dmz" there.
    EXPECT_TRUE(fs::exists(dir.path() + "/debug/crash/" + kBaseName + ".dmp.dmz"));
    EXPECT_TRUE(fs::exists(dir.path() + "/debug/crash/" + kBaseName + ".dmp"));
    EXPECT_FALSE(fs::exists(folderAtInstall + kBaseName + ".dmz"));
}

TEST_F(GameCrashReporter, WithoutAConfigurationTheDebugPathIsEmptyAndNoneIsMade) {
    ASSERT_TRUE(InstallCrashReporter("1.2.005"));
    app = std::make_unique<engGameApp>(L"1.2.005");
    fs::create_directories(UserFolder());
    crash::WriteResult result = Crash();
    EXPECT_TRUE(result.reportWritten);
    // The fixture cleared the configuration, so a non-null pointer here would mean that installing
    // or crashing had created one.
    EXPECT_EQ(Config::PeekInstance(), nullptr);
}

TEST_F(GameCrashReporter, ListsTheLastFiveLinesTheLogAccepted) {
    ASSERT_TRUE(InstallCrashReporter("1.2.005"));
    app = std::make_unique<engGameApp>(L"1.2.005");
    fs::create_directories(UserFolder());
    engLog* log = engLog::Instance();
    for (int i = 1; i <= 6; ++i) log->WriteText("line " + std::to_string(i));
    // A line the mask drops is not among them.
    log->mask = engLog::LEVEL_CRITICAL;
    log->Write(engLog::Message(engLog::LEVEL_WARNING, std::string("dropped")));
    // The UTF-8 pair C3 A9 is one character, expected in the report as the single unit E9.
    log->Write(engLog::Message(engLog::LEVEL_CRITICAL, std::string("kept \xC3\xA9")));

    Crash();
    std::string bytes = ReadBytes(UserFolder() + kBaseName + ".dmz");
    ASSERT_FALSE(bytes.empty());
    std::string text = AsciiOfReport(bytes);
    std::string tail =
        "\r\n\r\nLast log messages:\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\nkept \xE9\r\n";
    // Guards the subtraction below, which would wrap around for a text shorter than the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find("\r\nGame version: 1.2.005\r\n"), std::string::npos);
}

TEST_F(GameCrashReporter, RemovingItStopsKeepingLogLines) {
    ASSERT_TRUE(InstallCrashReporter("1.2.005"));
    app = std::make_unique<engGameApp>(L"1.2.005");
    engLog::Instance()->WriteText("before");
    RemoveCrashReporter();
    EXPECT_FALSE(crash::IsInstalled());
    engLog::Instance()->WriteText("after");
    // Installed again so that a report can be written. Neither the line logged before the removal
    // nor the one logged while uninstalled may reappear in it.
    ASSERT_TRUE(InstallCrashReporter("1.2.005"));
    fs::create_directories(UserFolder());
    Crash();
    std::string text = AsciiOfReport(ReadBytes(UserFolder() + kBaseName + ".dmz"));
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("after"), std::string::npos);
}

}  // namespace
