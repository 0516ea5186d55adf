// The application base: callback registration, the command line, the frame
// tick with its fixed steps, and the routing of engine events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AppFixtures.h"
#include "TestSupport.h"
#include "framework/ui/engInput.h"

using apptest::Event;
using apptest::KeyPress;
using apptest::KeyRelease;
using apptest::LogCapture;
using apptest::RecordingEngineBinding;

namespace {

// Records what the base calls of the application, in order.
class RecordingApp : public engGameApp {
public:
    // The version differs from the program's real one, so a test can tell that it was this
    // argument that reached the engine.
    RecordingApp() : engGameApp(L"9.9.9") {}

    void Update(float dt) override {
        updates.push_back(dt);
        calls.push_back("Update");
    }
    void FixedUpdate() override {
        ++fixedUpdates;
        calls.push_back("FixedUpdate");
    }
    void Init() override { calls.push_back("Init"); }
    void Shutdown() override { calls.push_back("Shutdown"); }
    void Draw() override { calls.push_back("Draw"); }
    void OnExtra() override { calls.push_back("OnExtra"); }
    // Returning true uses the event up. With consumeType left at 0 nothing is consumed, and the
    // call itself is not recorded, so it does not show up among the expected calls.
    bool OnEngineEvent(const EngineEvent& event) override {
        return consumeType != 0 && event.type == consumeType;
    }
    void OnPointer(int a, int b, int c) override {
        calls.push_back("OnPointer " + std::to_string(a) + " " + std::to_string(b) + " " +
                        std::to_string(c));
    }
    void OnKey(int key, bool down) override {
        // What the input state held while the application saw the key.
        keyStateSeen = engInput::Instance()->keys[key & 0xFF];
        controlSeen = engInput::Instance()->control;
        shiftSeen = engInput::Instance()->shift;
        calls.push_back("OnKey " + std::to_string(key) + (down ? " down" : " up"));
    }
    void OnChar(int character) override { calls.push_back("OnChar " + std::to_string(character)); }
    void OnResize() override { calls.push_back("OnResize"); }
    void OnPause(bool paused) override { calls.push_back(paused ? "OnPause 1" : "OnPause 0"); }
    void OnLowMemory() override { calls.push_back("OnLowMemory"); }
    void OnLaunched() override { calls.push_back("OnLaunched"); }
    // Only words the base does not know itself arrive here: "-frames:5" comes as "-frames" and
    // "5", and a bare "low" comes with an empty value.
    void OnCommandLineOption(const std::wstring& name, const std::wstring& value) override {
        options.emplace_back(name, value);
    }

    int Debug() const { return debug; }
    // The accumulator holds the frame time not yet used up by fixed steps. The tests read what is
    // left of it and can start from a chosen remainder.
    float Accumulator() const { return fixedAccumulator; }
    void SetAccumulator(float value) { fixedAccumulator = value; }

    std::vector<std::string> calls;
    std::vector<float> updates;
    int fixedUpdates = 0;
    int consumeType = 0;
    // -1 means that OnKey has not run at all, which a test can tell apart from a key seen as not
    // held, 0.
    int keyStateSeen = -1;
    int controlSeen = -1;
    int shiftSeen = -1;
    std::vector<std::pair<std::wstring, std::wstring>> options;
};

// Passed-on events are seen through listeners of the input state.
class InputSpy : public engInput::Listener {
public:
    // One spy listens to all four kinds, so the list keeps their order across kinds, as when a
    // touch is followed by pointer events. It is registered only with the input instance of this
    // moment, so tests that clear the instance make a new spy for each case.
    InputSpy() {
        engInput* input = engInput::Instance();
        input->keyListeners.push_back(this);
        input->pointerListeners.push_back(this);
        input->touchListeners.push_back(this);
        input->sensorListeners.push_back(this);
    }
    void OnKey(int key, bool pressed) override {
        seen.push_back("key " + std::to_string(key) + (pressed ? " down" : " up"));
    }
    void OnPointer(int action, int x, int y) override {
        seen.push_back("pointer " + std::to_string(action) + " " + std::to_string(x) + " " +
                       std::to_string(y));
    }
    // The position is left out; only the finger and its phase are recorded.
    void OnTouch(int id, int phase, int, int) override {
        seen.push_back("touch " + std::to_string(id) + " " + std::to_string(phase));
    }
    void OnSensor(float, float, float) override { seen.push_back("sensor"); }

    std::vector<std::string> seen;
};

// The members are made in this order, so the engine is bound before the application's constructor
// asks it for anything, and they are destroyed in reverse. The application sits behind a pointer
// so that a test can end it earlier, while the engine is still there.
struct AppWorld {
    RecordingEngineBinding binding;
    testsupport::RecordingEngine& engine = binding.engine;
    std::unique_ptr<RecordingApp> app = std::make_unique<RecordingApp>();
};

// ---- Construction and start -------------------------------------------------------

TEST(AppBase, ConstructionHandsTheEngineTheProgramsIdentity) {
    RecordingEngineBinding binding;
    // The answers of the engine are set before the application is made, because its constructor
    // reads them.
    binding.engine.videoWidth = 1024;
    binding.engine.videoHeight = 768;
    binding.engine.intValues[IEngine::VALUE_DEVICE_CLASS] = 1;
    binding.engine.intValues[IEngine::VALUE_DISPLAY_CLASS] = 2;
    RecordingApp app;
    EXPECT_EQ(g_App, &app);
    EXPECT_EQ(binding.engine.strings[IEngine::STRING_CAPTION], L"Tolvane");
    EXPECT_EQ(binding.engine.strings[IEngine::STRING_PRODUCT], L"Tolvane");
    EXPECT_EQ(binding.engine.strings[IEngine::STRING_APP_VERSION], L"9.9.9");
    EXPECT_EQ(engLog::Instance()->GetPath(), L"/user/Tolvane.log");
    EXPECT_EQ(app.GetScreenSize()[0], 1024);
    EXPECT_EQ(app.GetScreenSize()[1], 768);
    EXPECT_EQ(app.GetDeviceClass(), 1);
    // The device class 1 given above is what makes the application count as mobile.
    EXPECT_TRUE(app.IsMobile());
    EXPECT_EQ(app.GetDisplayClass(), 2);
    EXPECT_NE(app.imageManager, nullptr);
}

TEST(AppBase, DestructionClearsTheApplicationPointer) {
    RecordingEngineBinding binding;
    { RecordingApp app; }
    // The inner scope has ended the application while the engine is still bound, so it is the
    // destructor that cleared the pointer.
    EXPECT_EQ(g_App, nullptr);
}

TEST(AppBase, WithoutAnEngineRunReturnsAndTheWrappersAnswerTheirDefaults) {
    // No binding is made in this test. An engine left behind by another one would make all the
    // checks below pointless, so the test stops here in that case.
    ASSERT_EQ(g_Engine, nullptr);
    RecordingApp app;
    EXPECT_FALSE(app.Run());
    EXPECT_TRUE(app.calls.empty());
    EXPECT_TRUE(app.IsWindowInactive());
    EXPECT_TRUE(app.IsWindowed());
    EXPECT_EQ(app.GetTimeSeconds(), 0.0f);
}

TEST(AppBase, RunRegistersTheCallbacksInOrderAndStartsTheEngine) {
    AppWorld w;
    // An event posted before the start reaches the application before Init.
    w.engine.events.push_back(Event(IEngine::EVENT_SYSTEM, IEngine::SYSTEM_LAUNCHED));
    EXPECT_TRUE(w.app->Run());

    std::vector<double> ids;
    // The first number of each recorded call is the id of the callback.
    for (const auto& call : w.engine.CallsNamed("SetCallback")) ids.push_back(call.numbers[0]);
    EXPECT_EQ(ids, (std::vector<double>{40, 43, 41, 42, 44}));
    // Only the last of these calls is compared: whatever comes before it, the engine's Run must
    // come after all of them.
    EXPECT_EQ(w.engine.CallNames({"SetCallback", "GetString", "PollEvent", "Init", "Run"}).back(),
              "Run");
    // The recording engine's Init calls the init callback.
    EXPECT_EQ(w.app->calls, (std::vector<std::string>{"OnLaunched", "Init"}));
}

TEST(AppBase, AnEngineThatMadeNoWindowEndsTheRunWithItsLinesLoggedAndOneLineOnStderr) {
    AppWorld w;
    setenv("DISPLAY", ":4711", 1);
    // The event carries the address of this text as a number, so the string has to live until Run
    // has read it.
    const std::wstring reason = L"Can't connect to X display ':4711'";
    // These events are posted by the engine during its Init, so they reach the log only if the
    // queue is emptied once more after Init has failed.
    w.engine.eventsAtInit.push_back(
        Event(IEngine::EVENT_LOG, 0, 0, 0, static_cast<int64_t>(reinterpret_cast<uintptr_t>(reason.c_str()))));
    w.engine.initFails = true;
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.app->Run());
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(w.engine.CountOf("Run"), 0u) << "no loop without a window";
    EXPECT_TRUE(w.app->calls.empty()) << "Init is never called";
    EXPECT_TRUE(log.Has(reason, engLog::LEVEL_INTERNAL));
    EXPECT_TRUE(log.Has(L"Can't open the window, the program ends", engLog::LEVEL_CRITICAL));
    // A user without the log at hand still learns on stderr which display was tried and where to
    // read more.
    EXPECT_EQ(err,
              "Tolvane: could not open its window on the X display \":4711\"; the log says more: "
              "/user/tolvane.log\n");

    // The same application runs a second time, now without the variable, and the line has to name
    // the missing setting instead of a display.
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.app->Run());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tolvane: could not open its window: no X display is set (DISPLAY is empty); the log "
              "says more: /user/tolvane.log\n");
}

TEST(AppBase, CallbacksReachTheApplicationThroughTheGlobalPointer) {
    AppWorld w;
    // The callbacks are registered without a call of Run, so that the test can call each one by
    // hand.
    w.app->RegisterCallbacksAndOptions();
    LogCapture log;
    // The size changes after the application was made, so the 640 below can only come from the
    // init callback reading it again.
    w.engine.videoWidth = 640;
    w.engine.videoHeight = 480;
    w.engine.callbacks[0]();  // init
    EXPECT_EQ(w.app->GetScreenSize()[0], 640);
    w.engine.callbacks[1]();  // update
    w.engine.callbacks[2]();  // render
    w.engine.callbacks[4]();  // extra
    w.engine.callbacks[3]();  // exit
    EXPECT_EQ(w.app->calls,
              (std::vector<std::string>{"Init", "Update", "Draw", "OnExtra", "Shutdown"}));
    EXPECT_TRUE(log.Has(L"Closing app", engLog::LEVEL_INTERNAL));

    // Without an application the callbacks do nothing.
    w.app.reset();
    for (EngineCallback callback : w.engine.callbacks) callback();
}

// ---- Command line -----------------------------------------------------------------

struct OptionCase {
    const wchar_t* commandLine;
    // Runs after the options were read, with the engine, the application and the log of this one
    // case.
    std::function<void(testsupport::RecordingEngine&, RecordingApp&, LogCapture&)> check;
};

TEST(AppBase, CommandLineOptions) {
    using Engine = testsupport::RecordingEngine;
    // The first word of the line is the program and is skipped. Names are matched without regard
    // to case, and a colon separates the value, which is kept as it was typed where it is a text:
    // "-lang:German" sets "German".
    const OptionCase cases[] = {
        {L"tolvane -console",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.options[IEngine::OPTION_CONSOLE], 1);
         }},
        {L"tolvane -Console:1",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.options[IEngine::OPTION_CONSOLE], 1);
         }},
        {L"tolvane -debug",
         [](Engine&, RecordingApp& a, LogCapture&) { EXPECT_TRUE(a.IsDebug()); }},
        {L"tolvane -debugtest",
         [](Engine& e, RecordingApp& a, LogCapture&) {
             EXPECT_EQ(e.options[IEngine::OPTION_DEBUG_TEST], 1);
             // The whole name has to match, so "-debugtest" does not switch on "-debug" as well.
             EXPECT_FALSE(a.IsDebug());
         }},
        {L"tolvane -lang:German",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.strings[IEngine::STRING_LANGUAGE], L"German");
         }},
        {L"tolvane -LANG:x",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.strings[IEngine::STRING_LANGUAGE], L"x");
         }},
        {L"tolvane -lang",
         [](Engine& e, RecordingApp&, LogCapture& log) {
             // Without a value the language stays as it was, and only the warning is written.
             EXPECT_EQ(e.CountOf("SetString"), 0u);
             EXPECT_TRUE(log.Has(L"Invalid use of console command '-lang' need param",
                                 engLog::LEVEL_WARNING));
         }},
        {L"tolvane -atlasdir:gfx_hd",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.strings[IEngine::STRING_ATLAS_FOLDER], L"gfx_hd");
         }},
        {L"tolvane -atlasdir",
         [](Engine& e, RecordingApp&, LogCapture& log) {
             EXPECT_EQ(e.CountOf("SetString"), 0u);
             EXPECT_TRUE(log.Has(L"Invalid use of console command '-atlasdir' need param",
                                 engLog::LEVEL_WARNING));
         }},
        {L"tolvane -noatlas",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.options[IEngine::OPTION_NO_ATLAS], 1);
         }},
        {L"tolvane -pak:extra/more.pak",
         [](Engine& e, RecordingApp&, LogCapture&) {
             ASSERT_EQ(e.CountOf("AddArchive"), 1u);
             EXPECT_EQ(e.CallsNamed("AddArchive")[0].texts[0], "extra/more.pak");
         }},
        {L"tolvane -pak",
         [](Engine& e, RecordingApp&, LogCapture&) {
             ASSERT_EQ(e.CountOf("AddArchive"), 1u);
             // Unlike "-lang" and "-atlasdir", a missing value is not refused here but goes on to
             // the engine as an empty name.
             EXPECT_EQ(e.CallsNamed("AddArchive")[0].texts[0], "");
         }},
        {L"tolvane -novsync",
         [](Engine& e, RecordingApp&, LogCapture&) {
             ASSERT_EQ(e.CountOf("SetOption"), 1u);
             // The second number is the value: this option is set to 0, where the switches above
             // are set to 1.
             EXPECT_EQ(e.CallsNamed("SetOption")[0].numbers, (std::vector<double>{2, 0}));
         }},
        {L"tolvane -res:low",
         [](Engine& e, RecordingApp&, LogCapture&) { EXPECT_EQ(e.scaleMode, IEngine::SCALE_SD); }},
        {L"tolvane -res:HIGH",
         [](Engine& e, RecordingApp&, LogCapture&) { EXPECT_EQ(e.scaleMode, IEngine::SCALE_HD); }},
        {L"tolvane -res:low -res:normal",
         [](Engine& e, RecordingApp&, LogCapture&) {
             // The options are worked through from left to right, so the last one wins.
             EXPECT_EQ(e.scaleMode, IEngine::SCALE_NORMAL);
         }},
        {L"tolvane -res:medium -res",
         [](Engine& e, RecordingApp&, LogCapture& log) {
             // An unknown value and a missing one are both passed over in silence, unlike those of
             // "-video", which are logged.
             EXPECT_EQ(e.CountOf("SetScaleMode"), 0u);
             EXPECT_EQ(log.CountContaining(L"-res"), 0u);
             EXPECT_TRUE(log.lines.empty());
         }},
        {L"tolvane -16bit", [](Engine& e, RecordingApp&,
                               LogCapture&) { EXPECT_EQ(e.options[IEngine::OPTION_16BIT], 1); }},
        {L"tolvane -mobile",
         [](Engine&, RecordingApp& a, LogCapture&) {
             // Without a value the device class becomes 2. An engine that already reports 1 keeps
             // it, which has a test of its own further down.
             EXPECT_EQ(a.GetDeviceClass(), 2);
             EXPECT_EQ(a.GetDisplayClass(), 2);
         }},
        {L"tolvane -mobile:PHONE",
         [](Engine&, RecordingApp& a, LogCapture&) {
             EXPECT_EQ(a.GetDeviceClass(), 1);
             EXPECT_EQ(a.GetDisplayClass(), 2);
         }},
        {L"tolvane -mobile:tablet",
         [](Engine&, RecordingApp& a, LogCapture&) { EXPECT_EQ(a.GetDeviceClass(), 2); }},
        {L"tolvane -video:dx",
         [](Engine& e, RecordingApp&, LogCapture&) {
             // "dx" and "d3d8" are two names for the same renderer, 0; "ogl" is 1 and "ogles1" is
             // 2.
             EXPECT_EQ(e.intValues[IEngine::VALUE_RENDERER], 0);
         }},
        {L"tolvane -video:D3D8",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.intValues[IEngine::VALUE_RENDERER], 0);
         }},
        {L"tolvane -video:ogl",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.intValues[IEngine::VALUE_RENDERER], 1);
         }},
        {L"tolvane -video:ogles1",
         [](Engine& e, RecordingApp&, LogCapture&) {
             EXPECT_EQ(e.intValues[IEngine::VALUE_RENDERER], 2);
         }},
        {L"tolvane -video",
         [](Engine& e, RecordingApp&, LogCapture& log) {
             // A missing value is treated as an unknown one that is empty, so the renderer is left
             // alone and the warning shows two quotes with nothing between them.
             EXPECT_EQ(e.CountOf("SetIntValue"), 0u);
             EXPECT_TRUE(log.Has(L"video driver unknown param ''", engLog::LEVEL_WARNING));
         }},
        {L"tolvane -video:vulkan",
         [](Engine& e, RecordingApp&, LogCapture& log) {
             EXPECT_EQ(e.CountOf("SetIntValue"), 0u);
             EXPECT_TRUE(log.Has(L"video driver unknown param 'vulkan'", engLog::LEVEL_WARNING));
         }},
        {L"tolvane  -frames:5   low",
         [](Engine&, RecordingApp& a, LogCapture&) {
             // Several blanks in a row separate words just as one does and make no empty options.
             // A word without a dash is passed on too.
             EXPECT_EQ(a.options, (std::vector<std::pair<std::wstring, std::wstring>>{
                                      {L"-frames", L"5"}, {L"low", L""}}));
         }},
        // A program path with a blank leaves its tail as an option word.
        {L"/opt/my game/tolvane -16bit",
         [](Engine& e, RecordingApp& a, LogCapture&) {
             EXPECT_EQ(
                 a.options,
                 (std::vector<std::pair<std::wstring, std::wstring>>{{L"game/tolvane", L""}}));
             // The stray word does not keep the options after it from being read.
             EXPECT_EQ(e.options[IEngine::OPTION_16BIT], 1);
         }},
        {L"-console", [](Engine& e, RecordingApp&,
                         LogCapture&) { EXPECT_EQ(e.options.count(IEngine::OPTION_CONSOLE), 0u); }},
        {L"",
         [](Engine& e, RecordingApp& a, LogCapture&) {
             EXPECT_TRUE(a.options.empty());
             EXPECT_EQ(e.CountOf("SetOption"), 0u);
         }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.commandLine));
        AppWorld w;
        // The command line has to be in the engine before the registration, which is what reads
        // it.
        w.engine.strings[IEngine::STRING_COMMAND_LINE] = c.commandLine;
        LogCapture log;
        // Drops the calls made while the application was built, such as the texts of its identity,
        // so that a count of 0 speaks of the options alone.
        w.engine.ClearCalls();
        w.app->RegisterCallbacksAndOptions();
        c.check(w.engine, *w.app, log);
        w.app.reset();
        // The registration also sets the mask of the shared log, so the log is dropped to give the
        // next case a fresh one.
        engLog::ClearInstance();
    }
}

// An archive the engine cannot mount is named in the log, and the program
// goes on without it.
TEST(AppBase, AnArchiveGivenThatCannotBeMountedIsNamedInTheLog) {
    AppWorld w;
    w.engine.strings[IEngine::STRING_COMMAND_LINE] = L"tolvane -pak:gone/more.pak -console";
    // Makes the engine answer every attempt to add an archive with a failure.
    w.engine.SetResult("AddArchive", 0);
    LogCapture log;
    w.app->RegisterCallbacksAndOptions();
    EXPECT_TRUE(log.Has(L"The archive 'gone/more.pak' given by '-pak' cannot be mounted", engLog::LEVEL_WARNING));
    // The option after the failed one still takes effect.
    EXPECT_EQ(w.engine.options[IEngine::OPTION_CONSOLE], 1);
    w.app.reset();
    engLog::ClearInstance();
}

TEST(AppBase, MobileWithoutValueKeepsAPhonesDeviceClass) {
    RecordingEngineBinding binding;
    // The class is in place before the application is made, so "-mobile" finds it already set to 1
    // and changes only the display class to 2.
    binding.engine.intValues[IEngine::VALUE_DEVICE_CLASS] = 1;
    binding.engine.strings[IEngine::STRING_COMMAND_LINE] = L"tolvane -mobile";
    RecordingApp app;
    app.RegisterCallbacksAndOptions();
    EXPECT_EQ(app.GetDeviceClass(), 1);
    EXPECT_EQ(app.GetDisplayClass(), 2);
}

TEST(AppBase, DebuggingDecidesTheLogMask) {
    struct Case {
        const wchar_t* commandLine;
        bool debugFile;
        bool debug;
        uint32_t mask;
    };
    // Without debugging the mask is 60, or 0x3C, which lets four levels through; with it all 16
    // low bits are set. Either the option or the file is enough to switch debugging on.
    const Case cases[] = {
        {L"tolvane", false, false, 60},
        {L"tolvane -debug", false, true, 0xFFFF},
        {L"tolvane -debugtest", false, false, 60},
        {L"tolvane", true, true, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.commandLine) + (c.debugFile ? " with debug.txt" : ""));
        AppWorld w;
        w.engine.strings[IEngine::STRING_COMMAND_LINE] = c.commandLine;
        // The file is empty: that it exists is all that counts.
        if (c.debugFile) w.engine.PutFile(L"_save/debug.txt", "");
        w.app->RegisterCallbacksAndOptions();
        EXPECT_EQ(w.app->IsDebug(), c.debug);
        EXPECT_EQ(engLog::Instance()->mask, c.mask);
        w.app.reset();
        engLog::ClearInstance();
    }
}

// ---- Frame tick -------------------------------------------------------------------

TEST(AppBase, FrameTickClampsTheStepAndRunsAtMostFiveFixedSteps) {
    struct Case {
        float accumulator;
        float delta;
        float dt;
        int fixedSteps;
        float remainder;
    };
    // Comparisons with NaN are false, so a plain test for "greater than the limit" would let it
    // pass into the accumulator and spoil it for good. The case asks for the limit of 0.2 instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A fixed step is a sixtieth of a second. 0.016 is just short of that and runs none; 0.01 +
    // 0.01 gives one step and leaves 0.00333. With 0.010 in store and a frame of 0.2, twelve steps
    // are taken off the accumulator but only five are run, so a slow frame leaves no backlog for
    // the next ones.
    const Case cases[] = {
        {0.0f, 0.016f, 0.016f, 0, 0.016f},
        // 0.2 / 0.016666668 is exactly 12: all twelve leave the accumulator.
        {0.0f, 0.2f, 0.2f, 5, -1.49011612e-08f},
        {0.0f, 1.5f, 0.2f, 5, -1.49011612e-08f},
        {0.0f, nan, 0.2f, 5, -1.49011612e-08f},
        {0.010f, 0.2f, 0.2f, 5, 0.00999999046f},
        {0.01f, 0.01f, 0.01f, 1, 0.00333333202f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("accumulator " + std::to_string(c.accumulator) + " delta " +
                     std::to_string(c.delta));
        AppWorld w;
        // The remainder of an earlier frame is set directly instead of being built up by other
        // ticks.
        w.app->SetAccumulator(c.accumulator);
        w.engine.frameDelta = c.delta;
        w.app->FrameTick();
        ASSERT_EQ(w.app->updates.size(), 1u);
        // Compared exactly: the frame time or the limit is passed on as it is.
        EXPECT_EQ(w.app->updates[0], c.dt);
        EXPECT_EQ(w.app->fixedUpdates, c.fixedSteps);
        EXPECT_FLOAT_EQ(w.app->Accumulator(), c.remainder);
        // The variable update comes before the fixed steps.
        EXPECT_EQ(w.app->calls.front(), "Update");
        w.app.reset();
    }
}

TEST(AppBase, SmallFramesGatherIntoFixedSteps) {
    AppWorld w;
    w.engine.frameDelta = 0.01f;
    // 0.01 is less than a step of 0.01667 and only gathers. The second frame makes it 0.02, enough
    // for one step with 0.00333 left over.
    w.app->FrameTick();
    EXPECT_EQ(w.app->fixedUpdates, 0);
    w.app->FrameTick();
    EXPECT_EQ(w.app->fixedUpdates, 1);
    EXPECT_NEAR(w.app->Accumulator(), 0.0033333f, 1e-6f);
}

TEST(AppBase, FrameTickAdvancesTimersAndResetsTheWheel) {
    AppWorld w;
    engInput::Instance()->OnEvent(Event(IEngine::EVENT_MOUSE, IEngine::MOUSE_WHEEL, 0, 3));
    // The wheel must have moved before the tick, or the 0 after it would prove nothing.
    ASSERT_EQ(engInput::Instance()->wheel.y, 3);
    w.engine.frameDelta = 0.1f;
    w.app->FrameTick();
    EXPECT_EQ(engInput::Instance()->wheel.y, 0);
}

// ---- Event pump -------------------------------------------------------------------

struct RouteCase {
    const char* name;
    EngineEvent event;
    // Both lists are compared as a whole, so they fix the order of the calls as well as what must
    // not be called.
    std::vector<std::string> appCalls;
    std::vector<std::string> inputSeen;
};

TEST(AppBase, EventsAreRoutedByKind) {
    // The first number is the kind: 1 system, 2 mouse, 3 key, 4 touch, 5 sensor. System events go
    // to the application alone and sensor events to the input state alone, while unknown kinds are
    // dropped. OnChar follows a key press only if the low 16 bits hold a character, so 0x10000
    // gives none, and neither does a release that carries an 'a'.
    const RouteCase cases[] = {
        {"mode changed", Event(1, IEngine::SYSTEM_MODE_CHANGED), {"OnResize"}, {}},
        {"deactivated", Event(1, IEngine::SYSTEM_DEACTIVATED), {"OnPause 1"}, {}},
        {"activated", Event(1, IEngine::SYSTEM_ACTIVATED), {"OnPause 0"}, {}},
        {"low memory", Event(1, IEngine::SYSTEM_LOW_MEMORY), {"OnLowMemory"}, {}},
        {"launched", Event(1, IEngine::SYSTEM_LAUNCHED), {"OnLaunched"}, {}},
        {"system 7", Event(1, 7), {}, {}},
        {"pointer",
         Event(2, IEngine::MOUSE_MOVE, 12, 34),
         {"OnPointer 10 12 34"},
         {"pointer 10 12 34"}},
        {"wheel",
         Event(2, IEngine::MOUSE_WHEEL, 0, -2),
         {"OnPointer 11 0 -2"},
         {"pointer 11 0 -2"}},
        {"key with character",
         KeyPress(65, 0, 'a'),
         {"OnKey 65 down", "OnChar 97"},
         {"key 65 down"}},
        {"function key", KeyPress(120), {"OnKey 120 down"}, {"key 120 down"}},
        {"character in the high bits only",
         KeyPress(65, 0, 0x10000),
         {"OnKey 65 down"},
         {"key 65 down"}},
        {"key release", Event(3, 65, 'a', 0), {"OnKey 65 up"}, {"key 65 up"}},
        // The input state posts a touch back as mouse input, which the same
        // pump then drains.
        {"touch",
         Event(4, 0, 7, 10),
         {"OnPointer 10 10 0", "OnPointer 4 10 0"},
         {"touch 7 0", "pointer 10 10 0", "pointer 4 10 0"}},
        {"sensor", Event(5, 1, 2, 3), {}, {"sensor"}},
        {"kind 7", Event(7, 1, 2, 3), {}, {}},
        {"kind 9", Event(9, 1, 2, 3), {}, {}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppWorld w;
        InputSpy spy;
        // Long after start: a first tap is no double tap.
        w.engine.timeSeconds = 5.0f;
        w.engine.events.push_back(c.event);
        // A single call has to empty the queue, including events that are posted while it runs.
        w.app->PumpEngineEvents();
        EXPECT_EQ(w.app->calls, c.appCalls);
        EXPECT_EQ(spy.seen, c.inputSeen);
        EXPECT_TRUE(w.engine.events.empty());
        w.app.reset();
        // The instance holds the address of this round's spy, so it is dropped before the spy goes
        // out of scope. The keys and touches it remembers go with it.
        engInput::ClearInstance();
    }
}

TEST(AppBase, ApplicationSeesAKeyBeforeTheInputState) {
    AppWorld w;
    w.engine.events.push_back(KeyPress(65));
    w.app->PumpEngineEvents();
    // 0 and not -1: the application was given the key, and the input state did not count it as
    // held yet. Only after the pump does it read 1.
    EXPECT_EQ(w.app->keyStateSeen, 0);
    EXPECT_EQ(engInput::Instance()->keys[65], 1);
}

// Ctrl goes down first (its own event carries no Ctrl), then L with Ctrl:
// the handler of L sees Ctrl held, and of a later plain key sees it gone.
TEST(AppBase, ApplicationSeesTheModifiersOfTheKeyItIsGiven) {
    AppWorld w;
    // The steps run one after another in the same world, so each one also shows that the modifier
    // of the step before is gone. A held modifier reads as the value of its flag, not as 1.
    const struct {
        EngineEvent event;
        int control, shift;
    } steps[] = {
        {KeyPress(17), 0, 0},
        {KeyPress(76, IEngine::KEY_FLAG_CONTROL), IEngine::KEY_FLAG_CONTROL, 0},
        {KeyPress(77, IEngine::KEY_FLAG_SHIFT), 0, IEngine::KEY_FLAG_SHIFT},
        {KeyPress(78), 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.event.a);
        w.engine.events.push_back(step.event);
        w.app->PumpEngineEvents();
        EXPECT_EQ(w.app->controlSeen, step.control);
        EXPECT_EQ(w.app->shiftSeen, step.shift);
    }
}

TEST(AppBase, AConsumedEventGoesNoFurther) {
    AppWorld w;
    InputSpy spy;
    // Only key events are consumed. The press carries a character, so neither OnKey nor OnChar may
    // appear.
    w.app->consumeType = IEngine::EVENT_KEY;
    w.engine.events.push_back(KeyPress(65, 0, 'a'));
    // The event after the consumed one still arrives: the pump goes on, and only the one event is
    // held back.
    w.engine.events.push_back(Event(2, IEngine::MOUSE_MOVE, 1, 2));
    w.app->PumpEngineEvents();
    EXPECT_EQ(w.app->calls, (std::vector<std::string>{"OnPointer 10 1 2"}));
    EXPECT_EQ(spy.seen, (std::vector<std::string>{"pointer 10 1 2"}));
}

TEST(AppBase, ModeChangeReadsTheNewScreenSizeBeforeOnResize) {
    AppWorld w;
    // The application already exists and has read the old size, so the new one can only get to it
    // through the event.
    w.engine.videoWidth = 1280;
    w.engine.videoHeight = 720;
    w.engine.events.push_back(Event(1, IEngine::SYSTEM_MODE_CHANGED));
    w.app->PumpEngineEvents();
    EXPECT_EQ(w.app->GetScreenSize()[0], 1280);
    EXPECT_EQ(w.app->GetScreenSize()[1], 720);
}

TEST(AppBase, VideoModeChangesAreOnlyScheduled) {
    AppWorld w;
    // The setting in use is full screen, which is the 0 at the end of the first recorded call.
    w.engine.videoWindowed = false;
    w.app->SetVideoMode(1024, 768);
    auto calls = w.engine.CallsNamed("SetVideoMode");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{1024, 768, 0}));
    // Changing only the window setting repeats the size asked for before, so the second call
    // carries 1024 by 768 again with 1 at the end.
    w.app->SetWindowed(true);
    calls = w.engine.CallsNamed("SetVideoMode");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].numbers, (std::vector<double>{1024, 768, 1}));
}

TEST(AppBase, EngineLogLinesAreIndentedTwoBlanksPerLevel) {
    struct Case {
        int nesting;
        std::wstring logged;
    };
    // The depth of nesting travels in the event: 2 gives four blanks. A negative depth counts as 0
    // and adds none.
    const Case cases[] = {{2, L"    Device created"},
                          {1, L"  Device created"},
                          {0, L"Device created"},
                          {-3, L"Device created"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nesting);
        AppWorld w;
        LogCapture log;
        InputSpy spy;
        // The event holds only the address of the text, so the string has to live until the pump
        // has read it.
        const std::wstring text = L"Device created";
        w.engine.events.push_back(
            Event(IEngine::EVENT_LOG, 0, c.nesting, 0,
                  static_cast<int64_t>(reinterpret_cast<uintptr_t>(text.c_str()))));
        w.app->PumpEngineEvents();
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text, c.logged);
        EXPECT_EQ(log.lines[0].level, engLog::LEVEL_INTERNAL);
        // Lines for the log stop at the application and are not passed on to the input state.
        EXPECT_TRUE(spy.seen.empty());
        w.app.reset();
        engLog::ClearInstance();
        engInput::ClearInstance();
    }
}

TEST(AppBase, EngineLogLinesPassTheReleaseMask) {
    AppWorld w;
    w.engine.strings[IEngine::STRING_COMMAND_LINE] = L"tolvane";
    // Without "-debug" on the command line this sets the narrow mask that the test is about.
    w.app->RegisterCallbacksAndOptions();
    // The capture starts after the registration, so that anything logged there does not count
    // among the lines below.
    LogCapture log;
    const std::wstring text = L"engine line";
    w.engine.events.push_back(
        Event(IEngine::EVENT_LOG, 0, 0, 0,
              static_cast<int64_t>(reinterpret_cast<uintptr_t>(text.c_str()))));
    w.app->PumpEngineEvents();
    engLog::Instance()->WriteText("plain line");
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_DEBUG, std::wstring(L"debug line")));
    // Three lines were written and one is left: the engine's own level passes the mask, while the
    // plain line and the debug line are held back.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, L"engine line");
}

TEST(AppBase, LowMemoryIsLoggedAsAWarning) {
    AppWorld w;
    LogCapture log;
    // The warning is written by the base itself, besides the call of OnLowMemory that the routing
    // test checks.
    w.engine.events.push_back(Event(1, IEngine::SYSTEM_LOW_MEMORY));
    w.app->PumpEngineEvents();
    EXPECT_TRUE(log.Has(L"Low memory warning!", engLog::LEVEL_WARNING));
}

TEST(AppBase, WithoutAnApplicationThePumpDoesNotPoll) {
    AppWorld w;
    // The world still owns the application. This second pointer is for calling it and for putting
    // g_App back once that has been cleared.
    RecordingApp* app = w.app.get();
    w.engine.events.push_back(KeyPress(65));
    g_App = nullptr;
    app->PumpEngineEvents();
    // The event stays in the queue, since it would be lost if it were taken out with nobody to
    // give it to.
    EXPECT_EQ(w.engine.events.size(), 1u);
    EXPECT_EQ(w.engine.CountOf("PollEvent"), 0u);
    // Put back so that the application is taken down in the usual state at the end of the test.
    g_App = app;
}

}  // namespace
