// The frame loop in a real window with the OpenGL driver. Needs a display;
// scripts/test starts a private Xvfb when there is none.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "TestSupport.h"

using testsupport::MakeTestEngine;
using testsupport::TempDir;
using testsupport::TestEngine;

namespace {

std::vector<int> g_calls;
TestEngine* g_engine = nullptr;
int g_updates = 0;
bool g_sawModeChanged = false;
std::wstring g_log;  // the engine's log lines, shown when the test fails

void OnInit() { g_calls.push_back(40); }

void OnUpdate() {
    g_calls.push_back(41);
    ++g_updates;
    EngineEvent event;
    while (g_engine->PollEvent(&event)) {
        if (event.type == IEngine::EVENT_SYSTEM && event.a == IEngine::SYSTEM_MODE_CHANGED)
            g_sawModeChanged = true;
        if (event.type == IEngine::EVENT_LOG && EngineEventText(event))
            g_log += std::wstring(EngineEventText(event)) + L"\n";
    }
    if (g_updates == 3) g_engine->SetVideoMode(640, 480, true);
    if (g_updates == 6) g_engine->Quit();
}

void OnRender() { g_calls.push_back(42); }

void OnExit() { g_calls.push_back(43); }

TEST(EngineWindow, OpenGLWindowRunsTheCallbacksInOrder) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = MakeTestEngine(dir.path(), /*nullDevice=*/false);
    g_engine = engine.get();
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetString(IEngine::STRING_CAPTION, L"Tolvane test");
    engine->SetCallback(IEngine::CALLBACK_INIT, OnInit);
    engine->SetCallback(IEngine::CALLBACK_UPDATE, OnUpdate);
    engine->SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    engine->SetCallback(IEngine::CALLBACK_EXIT, OnExit);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    EXPECT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
    const irr::core::dimension2du size = engine->device()->getVideoDriver()->getScreenSize();
    EXPECT_EQ(size.Width, 800u);
    EXPECT_EQ(size.Height, 600u);

    engine->Run();
    for (const std::wstring& line : engine->QueuedLogLines()) g_log += line + L"\n";
    SCOPED_TRACE(testsupport::Narrow(g_log));

    // Three frames, the switch turn without update or frame, three more.
    EXPECT_EQ(g_calls, (std::vector<int>{40, 41, 42, 41, 42, 41, 42, 41, 42, 41, 42, 41, 42, 43}));
    EXPECT_TRUE(g_sawModeChanged);
    EXPECT_EQ(engine->createdDevices, 2);
    EXPECT_EQ(engine->screenWidth(), 640u);
    EXPECT_FALSE(engine->HasDevice());
}

// A loaded X server refuses a connection now and then: the window opens all
// the same, after one wait.
TEST(EngineWindow, ARefusedConnectionIsAskedAgainBeforeTheWindowOpens) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = MakeTestEngine(dir.path(), /*nullDevice=*/false);
    engine->SetFakeDesktop(1920, 1080, 32);  // only the window asks the server
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->refusedConnections = 1;
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    // The server may refuse the graphics library's own connection too, under
    // load: that costs another attempt after a wait, never a failed start.
    EXPECT_GE(engine->connectionAttempts, 2);
    ASSERT_FALSE(engine->displayWaits.empty());
    EXPECT_EQ(engine->displayWaits.front(), 100u);
    EXPECT_EQ(engine->displayRetryBudget(), 1000u) << "a granted connection refills the second";
    engine->Quit();
    engine->Run();
    EXPECT_FALSE(engine->HasDevice());
}

// Every new connection costs a loaded X server a while: the start's desktop
// questions and the window's first attempt share one connection of ours, and
// a question after the window is made asks the server again.
TEST(EngineWindow, TheStartAsksTheServerForOneConnection) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = MakeTestEngine(dir.path(), /*nullDevice=*/false);
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    uint32_t width = 0, height = 0;
    int32_t bits = 0;
    ASSERT_TRUE(engine->getDesktopResolution(&width, &height, &bits));
    EXPECT_EQ(engine->connectionAttempts, 1);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    // A refusal under load costs attempts of its own.
    if (engine->displayWaits.empty()) {
        EXPECT_EQ(engine->connectionAttempts, 1);
    }
    const int before = engine->connectionAttempts;
    uint32_t again = 0, againHeight = 0;
    int32_t againBits = 0;
    ASSERT_TRUE(engine->getDesktopResolution(&again, &againHeight, &againBits));
    EXPECT_EQ(engine->connectionAttempts, before + 1);
    EXPECT_EQ(again, width);
    EXPECT_EQ(againHeight, height);
    EXPECT_EQ(againBits, bits);
    engine->Quit();
    engine->Run();
    EXPECT_FALSE(engine->HasDevice());
}

}  // namespace

// On a real X server: the engine reports full screen only when the window
// really is (a server that cannot switch modes opens a window instead), and
// the desktop is among the true-colour modes it offers, so the options list a
// resolution.
TEST(EngineWindow, FullScreenIsReportedAsTheServerGaveItAndTheDesktopIsAMode) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = MakeTestEngine(dir.path(), /*nullDevice=*/false);
    engine->SetVideoMode(800, 600, true);
    engine->Init();
    ASSERT_TRUE(engine->HasDevice());
    int windowed = -1;
    engine->GetVideoMode(nullptr, nullptr, &windowed);
    EXPECT_EQ(windowed == 0, engine->device()->isFullscreen());

    const EngineVideoMode& desktop = engine->desktopMode();
    ASSERT_GT(desktop.width, 0u);
    bool desktopOffered = false;
    for (int i = 0; i < engine->GetVideoModeCount(); ++i) {
        int width = 0, height = 0, depth = 0;
        ASSERT_TRUE(engine->GetVideoModeAt(i, &width, &height, &depth));
        desktopOffered = desktopOffered || (width == static_cast<int>(desktop.width) &&
                                            height == static_cast<int>(desktop.height) && depth == 32);
    }
    EXPECT_TRUE(desktopOffered) << desktop.width << "x" << desktop.height;
}

// Xlib's macros clash with the graphics library's names: it comes last.
#include <X11/Xlib.h>

namespace {

int CountLines(const std::vector<std::wstring>& lines, const std::wstring& start) {
    int count = 0;
    for (const std::wstring& line : lines)
        if (line.rfind(start, 0) == 0) ++count;
    return count;
}

// A real window with vsync asked for; the caller checks that it opened on
// the OpenGL driver.
std::unique_ptr<TestEngine> OpenVsyncWindow(const TempDir& dir) {
    auto engine = MakeTestEngine(dir.path(), /*nullDevice=*/false);
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetOption(IEngine::OPTION_VSYNC, 1);
    engine->Init();
    return engine;
}

}  // namespace

// The window opens with vsync asked for and the server refuses none of the
// requests that made it; an error that does come is logged once, however
// often it comes.
TEST(EngineWindow, TheWindowMakesNoXErrorAndAnErrorIsLoggedOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = OpenVsyncWindow(dir);
    ASSERT_TRUE(engine->HasDevice());
    ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
    Display* display =
        static_cast<Display*>(engine->device()->getVideoDriver()->getExposedVideoData().OpenGLLinux.X11Display);
    ASSERT_NE(display, nullptr);
    // Errors of requests sent so far reach the handler here.
    XSync(display, False);
    EXPECT_EQ(CountLines(engine->engineLogLines, L"X error ignored"), 0);

    // No window has this id: each map is refused with BadWindow.
    const Window none = static_cast<Window>(0x7ffffff0);
    for (int i = 0; i < 3; ++i) XMapWindow(display, none);
    XSync(display, False);
    EXPECT_EQ(CountLines(engine->engineLogLines, L"X error ignored: request 8.0, code 3"), 1);
    engine->Quit();
    engine->Run();
    EXPECT_FALSE(engine->HasDevice());
}

namespace {

// A run of the frame loop that ends itself after a number of turns, timing
// the turns after the first few (the window's start is not paced).
struct PacedRun {
    static constexpr int kTurns = 70;
    static constexpr int kTimedFrom = 10;
    static inline TestEngine* engine = nullptr;
    static inline int updates = 0;
    static inline std::chrono::steady_clock::time_point wallStart, wallEnd;
    static inline double cpuStart = 0.0, cpuEnd = 0.0;

    static double ProcessCpuSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    static void OnUpdate() {
        ++updates;
        if (updates == kTimedFrom) {
            wallStart = std::chrono::steady_clock::now();
            cpuStart = ProcessCpuSeconds();
        }
        if (updates == kTurns) {
            wallEnd = std::chrono::steady_clock::now();
            cpuEnd = ProcessCpuSeconds();
            engine->Quit();
        }
    }
    static void Run(TestEngine& e) {
        engine = &e;
        updates = 0;
        e.SetCallback(IEngine::CALLBACK_UPDATE, OnUpdate);
        e.Run();
        engine = nullptr;
    }
};

}  // namespace

// Where the swap returns at once, as on a virtual server, the loop waits out
// the rest of each turn at the desktop's refresh: the turns take at least
// that long, however fast the frames are, and the process stays mostly idle.
TEST(EngineWindow, WithVsyncTheLoopHoldsEachTurnToTheRefreshAndIdlesBetween) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = OpenVsyncWindow(dir);
    ASSERT_TRUE(engine->HasDevice());
    ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
    const std::chrono::microseconds turn = EngineImpl::PacedTurn(engine->desktopRefreshRate());
    EXPECT_EQ(CountLines(engine->engineLogLines, L"Frames paced at "), 1);

    PacedRun::Run(*engine);
    ASSERT_EQ(PacedRun::updates, PacedRun::kTurns);
    const double wall = std::chrono::duration<double>(PacedRun::wallEnd - PacedRun::wallStart).count();
    const int timedTurns = PacedRun::kTurns - PacedRun::kTimedFrom;
    // One turn's slack for where the first timed turn began.
    EXPECT_GE(wall, std::chrono::duration<double>(turn).count() * (timedTurns - 1));
    EXPECT_GT(engine->turnWaits, 0);
    EXPECT_LT((PacedRun::cpuEnd - PacedRun::cpuStart) / wall, 0.35) << "of one core over " << wall << " s";
}

// The loop does not wait where nothing asks it to: with vsync turned off,
// and on the null driver that headless runs use.
TEST(EngineWindow, WithoutVsyncOrWithTheNullDriverTheLoopNeverWaits) {
    const bool display = std::getenv("DISPLAY") != nullptr;
    for (const bool nullDevice : {true, false}) {
        if (!nullDevice && !display) continue;
        SCOPED_TRACE(nullDevice ? "null driver, vsync on" : "OpenGL, vsync off");
        TempDir dir;
        auto engine = MakeTestEngine(dir.path(), nullDevice);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->SetOption(IEngine::OPTION_VSYNC, nullDevice ? 1 : 0);
        engine->Init();
        ASSERT_TRUE(engine->HasDevice());
        PacedRun::Run(*engine);
        EXPECT_EQ(PacedRun::updates, PacedRun::kTurns);
        EXPECT_EQ(engine->turnWaits, 0);
    }
}

// A turn is one refresh of the desktop; a refresh the server does not give,
// or gives beyond reason, counts as 60 Hz.
TEST(EngineLoopPacing, ATurnLastsOneRefreshOfTheDesktopElseOneOfSixtyHertz) {
    const struct {
        int hz;
        long long micros;
    } cases[] = {{60, 16667}, {75, 13333}, {144, 6944}, {24, 41667}, {500, 2000},
                 {0, 16667},  {-1, 16667}, {23, 16667}, {501, 16667}};
    for (const auto& c : cases)
        EXPECT_EQ(EngineImpl::PacedTurn(c.hz).count(), c.micros) << c.hz << " Hz";
}
