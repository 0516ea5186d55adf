// The log: its file (header, line format, renames, fallback) over the real
// engine file layer, its filtering, listeners and console echo over the
// recording engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SourceText.h"
#include "CoreFixtures.h"
#include "framework/core/engLog.h"

namespace {

using coretest::BoundEngine;
using coretest::FakeEngineWorld;

// The test engine with a clock and a console of the test's own.
class ClockEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;
    void getDate(EngineDate* out) override { *out = date; }
    void getTime(EngineTime* out) override { *out = time; }
    // Claims success without opening a console, so that echoed lines reach writeConsole() below.
    bool enableConsole(bool) override { return true; }
    void writeConsole(const wchar_t* text) override { console.emplace_back(text); }

    // Month, day and year come first, as the header's "07.03.2024" shows.
    EngineDate date{3, 7, 2024, 4};
    // Seconds, minutes, hours: this prints as 09:05:01.
    EngineTime time{1, 5, 9};
    std::vector<std::wstring> console;
};

// Runs the log against real files in a temporary folder, with a clock that tests can set.
// Construction order matters: the data folder variable is set before the engine exists, the engine
// is bound before the application is made, and any log instance left by an earlier test is dropped
// in between.
class LogOverRealFiles : public ::testing::Test {
protected:
    LogOverRealFiles() {
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        engine = std::make_unique<ClockEngine>(dir.wpath(), true);
        engine->Construct();
        bound = std::make_unique<BoundEngine>(engine.get());
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
    }
    ~LogOverRealFiles() override {
        // The application goes first, while the engine is still bound, and the log instance is
        // cleared before the members it works with are destroyed.
        app.reset();
        engLog::ClearInstance();
    }

    // The result ends with a separator, so callers append a file name directly.
    std::string UserFolder() const {
        return testsupport::Narrow(engine->GetString(IEngine::STRING_USER_FOLDER));
    }
    // The engine keeps the user folder's case and lower-cases what follows it.
    std::string ReadLog() const {
        // dir.Read() takes a path relative to the temporary folder, so that prefix and its slash
        // are cut off. This works because the constructor placed the user folder inside it.
        return dir.Read(UserFolder().substr(dir.path().size() + 1) + "tolvane.log");
    }

    // Members are destroyed in reverse order: the binding, which was given a raw engine pointer,
    // goes before the engine, and the folder goes last.
    testsupport::TempDir dir;
    std::unique_ptr<ClockEngine> engine;
    std::unique_ptr<BoundEngine> bound;
    std::unique_ptr<engGameApp> app;
};

// The date comes from ClockEngine and the version from the fixture's engGameApp, so changing
// either there means changing this text.
const char* const kHeader =
    "Log Started (07.03.2024)\n"
    "Engine version: 1.8.4.0\n"
    "App: 'Tolvane', version 1.2.3\n"
    "Language: English\n"
    "--------------------------------------\n";

TEST_F(LogOverRealFiles, GoldenFile) {
    engLog* log = engLog::Instance();
    ASSERT_EQ(testsupport::Narrow(log->GetPath()), UserFolder() + "Tolvane.log");
    log->WriteText("plain line");
    // Level 3 combines two level bits and gets no letter, like the internal level.
    const std::pair<uint32_t, const char*> messages[] = {
        {engLog::LEVEL_DEBUG, "debug"},       {engLog::LEVEL_WARNING, "warning"},
        {engLog::LEVEL_ERROR, "error"},       {engLog::LEVEL_CRITICAL, "critical"},
        {engLog::LEVEL_INTERNAL, "internal"}, {3, "two bits"},
    };
    for (const auto& [level, text] : messages) log->Write(engLog::Message(level, text));
    // Changing the clock between messages shows that the time is taken for each message, not once
    // when the file is opened.
    engine->time = EngineTime{58, 59, 23};
    // The literal is split before "e" because e is a hex digit and would otherwise be read as part
    // of the \x9F escape.
    log->Write(engLog::Message(engLog::LEVEL_PLAIN, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"));

    EXPECT_EQ(ReadLog(), std::string(kHeader) +
                             "09:05:01: plain line\n"
                             "09:05:01: d debug\n"
                             "09:05:01: w warning\n"
                             "09:05:01: e error\n"
                             "09:05:01: c critical\n"
                             "09:05:01: internal\n"
                             "09:05:01: two bits\n"
                             "23:59:58: Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93\n");
}

TEST_F(LogOverRealFiles, RenameStartsAFreshFileAndRepeatedNamesOneHeader) {
    engLog* log = engLog::Instance();
    log->WriteText("first");
    log->WriteText("second");
    EXPECT_EQ(ReadLog(), std::string(kHeader) + "09:05:01: first\n09:05:01: second\n");

    // The same name again, twice, before the next message: truncated once.
    log->SetName(L"Tolvane");
    log->SetName(L"Tolvane");
    log->WriteText("third");
    EXPECT_EQ(ReadLog(), std::string(kHeader) + "09:05:01: third\n");
}

TEST_F(LogOverRealFiles, FallsBackBesideTheProgramWhenTheUserFolderRefuses) {
    // A folder where the log file should be makes its creation fail.
    std::filesystem::create_directories(UserFolder() + "tolvane.log");
    engLog* log = engLog::Instance();
    log->WriteText("elsewhere");
    // The fallback path has no folder in it, yet the file turns up in the program folder.
    EXPECT_EQ(testsupport::Narrow(log->GetPath()), "Tolvane.log");
    EXPECT_EQ(dir.Read("tolvane.log"), std::string(kHeader) + "09:05:01: elsewhere\n");
    // A second message must append to the fallback file, neither truncating it nor repeating the
    // header.
    log->WriteText("again");
    EXPECT_EQ(dir.Read("tolvane.log"),
              std::string(kHeader) + "09:05:01: elsewhere\n09:05:01: again\n");
}

TEST_F(LogOverRealFiles, ConsoleEchoesEverythingButInternalLines) {
    engine->SetOption(IEngine::OPTION_CONSOLE, 1);
    engLog* log = engLog::Instance();
    log->Write(engLog::Message(engLog::LEVEL_WARNING, "shown"));
    log->Write(engLog::Message(engLog::LEVEL_INTERNAL, "file only"));
    // The console line carries the same stamp and letter as the file, but no line end.
    EXPECT_EQ(engine->console, std::vector<std::wstring>{L"09:05:01: w shown"});
    EXPECT_NE(ReadLog().find("09:05:01: file only\n"), std::string::npos);
}

// ---- Filtering and listeners -----------------------------------------------------

struct Heard {
    std::wstring text;
    unsigned level;
    bool operator==(const Heard& o) const { return text == o.text && level == o.level; }
};

// Copies each text into its own string, so the record does not depend on the pointer staying valid
// after the call.
class RecordingListener : public engLog::Listener {
public:
    void OnLogMessage(const wchar_t* text, unsigned level) override {
        heard.push_back(Heard{text, level});
    }
    std::vector<Heard> heard;
};

TEST(LogFilter, MaskDecidesForFileAndListenersAlike) {
    struct Case {
        uint32_t mask;
        uint32_t level;
        bool accepted;
    };
    // A message passes when its level shares at least one bit with the mask. Mask 1 and level 3
    // share bit 1; mask 4 and level 3 share none. 60 is 4 + 8 + 16 + 32, so levels 1 and 2 are
    // dropped and 48 passes. Level 0 has no bits to share, and 0x10000 lies just above 0xFFFF.
    const Case cases[] = {
        {0xFFFF, 0, false},  {0xFFFF, 1, true},   {1, 3, true},    {2, 3, true},
        {4, 3, false},       {60, 1, false},      {60, 2, false},  {60, 4, true},
        {60, 32, true},      {60, 48, true},      {0xFFFF, 0x10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " level " << c.level);
        // A new world for each case keeps a log file from an accepted message out of the next
        // case's check.
        FakeEngineWorld world;
        RecordingListener listener;
        engLog* log = engLog::Instance();
        log->AddListener(&listener);
        log->mask = c.mask;
        log->Write(engLog::Message(c.level, "x"));
        EXPECT_EQ(listener.heard.size(), c.accepted ? 1u : 0u);
        // The file is created by the first accepted message, so its mere existence shows whether
        // the filter let the message through.
        EXPECT_EQ(world.engine.FileContent(L"/user/Tolvane.log").has_value(), c.accepted);
        // The log was given a pointer to a local object, which must be withdrawn before the object
        // goes out of scope.
        log->RemoveListener(&listener);
    }
}

TEST(LogFilter, NothingIsLoggedBeforeTheApplicationExists) {
    // An engine is bound, but no engGameApp is created, which is the condition being tested.
    testsupport::RecordingEngine engine;
    BoundEngine bound(&engine);
    engLog::ClearInstance();
    RecordingListener listener;
    engLog::Instance()->AddListener(&listener);
    engLog::Instance()->WriteText("too early");
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_TRUE(engine.files.empty());
    engLog::Instance()->RemoveListener(&listener);
    engLog::ClearInstance();
}

TEST(LogListeners, EachListenerOnceInOrderEvenWhenTheFileFails) {
    FakeEngineWorld world;
    RecordingListener first;
    RecordingListener second;
    engLog* log = engLog::Instance();
    log->AddListener(&first);
    log->AddListener(&second);
    // Adding a listener a second time must have no effect; otherwise first would hear each message
    // twice.
    log->AddListener(&first);
    world.engine.SetResult("OpenFile", -1);
    log->Write(engLog::Message(engLog::LEVEL_ERROR, "lost line"));
    // These bytes are not valid UTF-8. The listeners are still called, with empty text and the
    // original level.
    log->Write(engLog::Message(engLog::LEVEL_DEBUG, std::string("\xFF\xFE")));
    const std::vector<Heard> expected = {{L"lost line", engLog::LEVEL_ERROR},
                                         {L"", engLog::LEVEL_DEBUG}};
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, expected);
    EXPECT_TRUE(world.engine.files.empty());
    EXPECT_TRUE(log->headerPending) << "the header waits for a file that opens";

    // The next message finds a file again, beside the program now (the
    // fallback holds until the next rename), and starts it with the header.
    world.engine.ClearResult("OpenFile");
    log->WriteText("back");
    EXPECT_EQ(log->GetPath(), L"Tolvane.log");
    const std::string text = world.engine.FileContent(L"Tolvane.log").value_or("");
    // Guards the substr() below: "00:00:00: back\n" is 15 characters, and a shorter text would
    // make the unsigned subtraction wrap.
    ASSERT_GE(text.size(), 15u);
    EXPECT_EQ(testsupport::Occurrences(text, "Log Started"), 1u);
    EXPECT_EQ(text.substr(text.size() - 15), "00:00:00: back\n");
    log->RemoveListener(&first);
    log->RemoveListener(&second);
}

TEST(LogName, OnlyLettersAndDigitsNameTheFile) {
    FakeEngineWorld world;
    // Spaces and punctuation are dropped and case is kept: "My Game 2.0 (beta)!" becomes
    // "MyGame20beta". A name with nothing left is accepted and yields just the extension.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Tolvane", L"Tolvane.log"},
        {L"My Game 2.0 (beta)!", L"MyGame20beta.log"},
        {L" .,;-!? ", L".log"},
        {L"", L".log"},
    };
    engLog* log = engLog::Instance();
    for (const auto& [name, file] : cases) {
        log->SetName(name);
        EXPECT_EQ(log->GetName(), file);
        EXPECT_EQ(log->GetPath(), std::wstring(L"/user/") + file);
        // Renaming marks the header as due; it is written along with the next message.
        EXPECT_TRUE(log->headerPending);
    }
    // The last case's empty name is still in force, so this line goes to ".log".
    log->WriteText("line");
    EXPECT_TRUE(world.engine.FileContent(L"/user/.log").has_value());
}

}  // namespace
