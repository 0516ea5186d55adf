// The frame loop in a real window with the OpenGL driver. Needs a display;
// scripts/test starts a private Xvfb when there is none.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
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

}  // namespace

// The window opens with vsync asked for and the server refuses none of the
// requests that made it; an error that does come is logged once, however
// often it comes.
TEST(EngineWindow, TheWindowMakesNoXErrorAndAnErrorIsLoggedOnce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    TempDir dir;
    auto engine = MakeTestEngine(dir.path(), /*nullDevice=*/false);
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetOption(IEngine::OPTION_VSYNC, 1);
    engine->Init();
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
