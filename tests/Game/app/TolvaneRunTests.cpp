// The application for real: over the engine with its null device (headless),
// in an OpenGL window, and the program itself started as a process. Each run
// uses a program folder of its own without "main.pak".
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/TolvaneApp.h"
#include "framework/ui/engInput.h"
#include "session/Game.h"
#include "world/World.h"

#if defined(TOLVANE_PROGRAM_PATH)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

using testsupport::TempDir;

namespace {

constexpr int KEY_F9 = 120;

// A square cursor picture of one colour, written by the graphics library's
// PNG writer.
bool WriteCursor(const std::string& path, uint32_t argb) {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    if (!device) return false;
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    irr::video::IImage* image =
        driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(16, 16));
    for (irr::u32 y = 0; y < 16; ++y)
        for (irr::u32 x = 0; x < 16; ++x) image->setPixel(x, y, irr::video::SColor(argb));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const bool written = driver->writeImageToFile(image, path.c_str());
    image->drop();
    device->drop();
    return written;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

std::string LastLine(const std::string& text) {
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// What a finished run left in its program folder.
void ExpectRunRecords(const std::string& programFolder) {
    // The engine keeps the user folder's case but lower-cases names below it.
    const std::string log = ReadFile(programFolder + "/xdg/Quillmoss/Tolvane/tolvane.log");
    EXPECT_EQ(log.rfind("Log Started (", 0), 0u) << log;
    EXPECT_NE(log.find("App: 'Tolvane', version 1.2.005\n"), std::string::npos) << log;
    EXPECT_NE(LastLine(log).find("Closing app"), std::string::npos) << log;
    EXPECT_EQ(ReadFile(programFolder + "/version.txt"), "1.2.005");
}

// Starts a program that dies with the test process, even when the test is
// killed mid-way. closeInChild: a descriptor the child must not keep.
pid_t Spawn(const std::vector<std::string>& arguments, int closeInChild = -1) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (closeInChild >= 0) close(closeInChild);
    execvp(argv[0], argv.data());
    _exit(127);
}

// An X server of this test's own, so that windows of tests running beside it
// neither cover its window nor get taken for it. The server reports the
// display it chose when it is ready; DISPLAY then names it.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp"},
                     ready[0]);
        const bool started = pid_ > 0;
        close(ready[1]);
        std::string number;
        char c;
        while (started && read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(ready[0]);
        if (!started) pid_ = 0;
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ready() const { return !display_.empty(); }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// Ends the engine's loop after a number of frames.
class FrameLimitedApp : public TolvaneApp {
public:
    explicit FrameLimitedApp(int frames_) : frames(frames_) {}
    void Update(float dt) override {
        TolvaneApp::Update(dt);
        ++updates;
        gameModeFrames += mode == MODE_GAME && game && CurrentWorld ? 1 : 0;
        if (updates == frames) g_Engine->Quit();
    }
    int frames;
    int updates = 0;
    int gameModeFrames = 0;
};

struct EngineRun {
    explicit EngineRun(std::unique_ptr<testsupport::TestEngine> engine_)
        : engine(std::move(engine_)) {
        SetEngineInterface(engine.get());
    }
    ~EngineRun() {
        TolvaneApp::ClearInstance();
        SetEngineInterface(nullptr);
    }
    std::unique_ptr<testsupport::TestEngine> engine;
};

TEST(AppRun, RunsFramesInGameModeAndLogsItsEnd) {
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    EngineRun run(testsupport::MakeTestEngine(dir.path(), true));
    auto* app = new FrameLimitedApp(30);
    app->Run();
    EXPECT_EQ(app->updates, 30);
    EXPECT_EQ(app->gameModeFrames, 30);
    EXPECT_EQ(app->mode, TolvaneApp::MODE_GAME);
    EXPECT_EQ(engLog::Instance()->mask, 50u);
    ExpectRunRecords(dir.path());
    EXPECT_TRUE(dir.Exists("xdg/Quillmoss/Tolvane/config.xml"));
}

// A program folder with a downloaded "dlc1.pak" whose directory leaves bytes
// before its end record, and a cursor picture that is not one: a PCX under
// the PNG's name, or a PNG cut short.
void WriteHostileContent(const std::string& folder, bool cutCursor) {
    ASSERT_TRUE(testsupport::MakeZip(folder + "/dlc1.pak", {{"data/extra.xml", "<extra/>"}}));
    std::string pak = ReadFile(folder + "/dlc1.pak");
    pak.insert(pak.size() - 22, 30, 'Z');
    std::ofstream(folder + "/dlc1.pak", std::ios::binary | std::ios::trunc) << pak;
    const std::string cursor = folder + "/gfx/ui/cursor.png";
    ASSERT_TRUE(WriteCursor(cursor, 0xFFFFFFFF));
    const std::string png = ReadFile(cursor);
    std::string pcx("\x0A\x05\x01\x08\0\0\0\0\x0F\0\x0F\0", 12);
    std::ofstream(cursor, std::ios::binary | std::ios::trunc)
        << (cutCursor ? png.substr(0, png.size() / 2) : pcx + std::string(90, '\xCC'));
}

const std::vector<std::string> kRefusals = {
    "Can't mount archive 'dlc1.pak' (not a zip archive or damaged)",
    "LoadImage() Can't load image 'gfx/ui/cursor' (unreadable or damaged)"};

void RunOverHostileContent(bool cutCursor) {
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(WriteHostileContent(dir.path(), cutCursor));
    EngineRun run(testsupport::MakeTestEngine(dir.path(), true));
    auto* app = new FrameLimitedApp(30);
    app->Run();
    EXPECT_EQ(app->updates, 30);
    EXPECT_EQ(app->gameModeFrames, 30);
    ExpectRunRecords(dir.path());
    const std::string log = ReadFile(dir.path() + "/xdg/Quillmoss/Tolvane/tolvane.log");
    for (const std::string& line : kRefusals)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(AppRun, AHostileDlcAndACursorOfAnotherFormatAreRefusedAndTheRunGoesOn) {
    RunOverHostileContent(false);
}

TEST(AppRun, AHostileDlcAndACursorCutShortAreRefusedAndTheRunGoesOn) {
    RunOverHostileContent(true);
}

// The engine with access to its image table; the platform takes every
// cursor picture, as a desktop would.
class ImageCountingEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;
    bool setSystemCursor(irr::video::IImage*, int, int) override { return true; }
    int LiveImages() const {
        int live = 0;
        for (size_t i = 0; i < images_.size(); ++i)
            live += IsImageLive(static_cast<int>(i)) ? 1 : 0;
        return live;
    }
    int CursorImage() const { return cursorImage_; }
};

TEST(AppRun, SwitchingTheCursorLeavesNoImageBehind) {
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    ASSERT_TRUE(WriteCursor(dir.path() + "/gfx/ui/cursor.png", 0xFFFFFFFF));
    auto owned = std::make_unique<ImageCountingEngine>(testsupport::Wide(dir.path()), true);
    ImageCountingEngine* engine = owned.get();
    engine->Construct();
    EngineRun run(std::move(owned));
    auto* app = new TolvaneApp();
    app->RegisterCallbacksAndOptions();
    engine->Init();
    ASSERT_GE(engine->CursorImage(), 0);
    // Only the cursor holds the picture.
    EXPECT_EQ(engine->LiveImages(), 1);
    for (int i = 0; i < 20; ++i) {
        app->OnKey(KEY_F9, true);
        app->OnKey(KEY_F9, false);
    }
    EXPECT_TRUE(app->hardwareCursor);
    EXPECT_GE(engine->CursorImage(), 0);
    EXPECT_EQ(engine->LiveImages(), 1);
    app->OnKey(KEY_F9, true);
    EXPECT_EQ(engine->CursorImage(), -1);
    EXPECT_EQ(engine->LiveImages(), 0);
}

// ---- In a window ----------------------------------------------------------------

// Mesa's software renderer leaves the front buffer of a double-buffered
// window empty for the screenshot: draw single-buffered.
class WindowEngine : public testsupport::TestEngine {
public:
    explicit WindowEngine(std::wstring folder) : TestEngine(std::move(folder), false) {}
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters single = p;
        single.Doublebuffer = false;
        return TestEngine::createGraphicsDevice(single);
    }
};

// Draws with the software cursor at a fixed place and reads the last frame.
class ShotApp : public FrameLimitedApp {
public:
    using FrameLimitedApp::FrameLimitedApp;
    void Init() override {
        TolvaneApp::Init();
        OnKey(KEY_F9, true);
    }
    void Draw() override {
        engInput::Instance()->pointer = vec2<int>(100, 100);
        TolvaneApp::Draw();
        if (updates + 1 < frames) return;
        g_Engine->Flush();
        auto* engine = static_cast<testsupport::TestEngine*>(g_Engine);
        irr::video::IImage* image = engine->device()->getVideoDriver()->createScreenShot();
        if (!image) return;
        shotWidth = static_cast<int>(image->getDimension().Width);
        for (int i = 0; i < 4; ++i)
            probes[i] = image->getPixel(probeAt[i][0], probeAt[i][1]).color & 0xFFFFFFu;
        image->drop();
    }
    const irr::u32 probeAt[4][2] = {{104, 104}, {112, 112}, {98, 98}, {300, 300}};
    uint32_t probes[4] = {1, 1, 1, 1};
    int shotWidth = 0;
};

TEST(AppRun, DrawsABlackFrameWithTheSoftwareCursorInAWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    PrivateDisplay display;
    if (!display.Ready()) GTEST_SKIP() << "no X server of its own";
    TempDir dir;
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(WriteCursor(dir.path() + "/gfx/ui/cursor.png", 0xFFFFFFFF));
    auto engine = std::make_unique<WindowEngine>(testsupport::Wide(dir.path()));
    engine->Construct();
    engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    engine->SetOption(IEngine::OPTION_VSYNC, 0);
    EngineRun run(std::move(engine));
    auto* app = new ShotApp(5);
    app->Run();
    EXPECT_EQ(app->updates, 5);
    ASSERT_GT(app->shotWidth, 0);
    EXPECT_EQ(app->probes[0], 0xFFFFFFu);  // inside the cursor
    EXPECT_EQ(app->probes[1], 0xFFFFFFu);
    EXPECT_EQ(app->probes[2], 0x000000u);  // beside it
    EXPECT_EQ(app->probes[3], 0x000000u);
    ExpectRunRecords(dir.path());
}

// ---- The program ----------------------------------------------------------------

#if defined(TOLVANE_PROGRAM_PATH)

// Closes the program's window the way a window manager would.
void SendClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

bool IsProgramWindow(Display* display, Window window) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return false;
    const bool ours = std::string(name) == "Tolvane";
    XFree(name);
    return ours;
}

// Starts the program in the folder on the display and closes its window once
// it shows and its log holds every line wanted; answers the program's exit
// status (-1 when it did not end normally).
int RunProgramUntilItsWindowCloses(Display* display, const std::string& folder, bool* closeSent,
                                   const std::vector<std::string>& logLines = {}) {
    // The program and its engine beside each other, as the build places them.
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_PROGRAM_PATH, folder + "/tolvane");
    fs::copy_file(TOLVANE_ENGINE_PATH,
                  folder + "/" + fs::path(TOLVANE_ENGINE_PATH).filename().string());
    // The log is written a line at a time, each closed when written.
    const std::string logFolder = folder + "/xdg/Quillmoss/Tolvane";
    fs::create_directories(logFolder);
    const int logWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (logWatch < 0 || inotify_add_watch(logWatch, logFolder.c_str(), IN_CLOSE_WRITE) < 0) return -1;
    const auto logHoldsAll = [&logFolder, &logLines] {
        const std::string log = ReadFile(logFolder + "/tolvane.log");
        for (const std::string& line : logLines)
            if (log.find(line) == std::string::npos) return false;
        return true;
    };

    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const pid_t pid = Spawn({folder + "/tolvane"});
    if (pid <= 0) return -1;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return -1;

    // Waits on the X connection, the log folder and the process, never on a
    // clock.
    *closeSent = false;
    bool exited = false;
    Window programWindow = 0;
    while (!exited) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Window window = 0;
            if (event.type == MapNotify) window = event.xmap.window;
            if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME)
                window = event.xproperty.window;
            if (!window || programWindow) continue;
            if (IsProgramWindow(display, window)) {
                programWindow = window;
            } else if (event.type == MapNotify) {
                // Named later, perhaps.
                XSelectInput(display, window, PropertyChangeMask);
            }
        }
        if (programWindow && !*closeSent && logHoldsAll()) {
            SendClose(display, programWindow);
            *closeSent = true;
        }
        XFlush(display);
        pollfd fds[3] = {
            {ConnectionNumber(display), POLLIN, 0}, {pidfd, POLLIN, 0}, {logWatch, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) break;
        if (fds[1].revents & POLLIN) exited = true;
        char events[4096];
        while (read(logWatch, events, sizeof events) > 0) {
        }
    }
    int status = -1;
    waitpid(pid, &status, 0);
    close(pidfd);
    close(logWatch);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program in a folder of its own, on an X server of the test's own.
class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        server = std::make_unique<PrivateDisplay>();
        if (!server->Ready()) GTEST_SKIP() << "no X server of its own";
        display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "display cannot be opened";
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    // Runs the program until its window shows and closes; its exit status.
    int Run(const std::vector<std::string>& logLines = {}) {
        const int status = RunProgramUntilItsWindowCloses(display, dir.path(), &closeSent, logLines);
        EXPECT_TRUE(closeSent);
        return status;
    }

    std::unique_ptr<PrivateDisplay> server;
    Display* display = nullptr;
    TempDir dir;
    bool closeSent = false;
};

TEST_F(ProgramWindow, StartsRunsAndEndsWithExitCodeZeroWhenItsWindowCloses) {
    EXPECT_EQ(Run(), 0);
    ExpectRunRecords(dir.path());
}

// Closed only once both refusals are in its log: it ran on past them.
TEST_F(ProgramWindow, AHostileDlcAndCursorAreRefusedAndTheProgramRunsOn) {
    ASSERT_NO_FATAL_FAILURE(WriteHostileContent(dir.path(), false));
    EXPECT_EQ(Run(kRefusals), 0);
    ExpectRunRecords(dir.path());
}

// Where no X server answers, the program says so on stderr, leaves the
// engine's reasons in its log and ends with a failure status.
TEST(AppProgram, WithoutAnXServerSaysWhyAndEndsWithAFailureStatus) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::copy_file(TOLVANE_PROGRAM_PATH, dir.path() + "/tolvane");
    fs::copy_file(TOLVANE_ENGINE_PATH,
                  dir.path() + "/" + fs::path(TOLVANE_ENGINE_PATH).filename().string());
    setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("DISPLAY", ":4711", 1);
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        const std::string program = dir.path() + "/tolvane";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(errPipe[1]);
    std::string err;
    char buffer[512];
    ssize_t n;
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<size_t>(n));
    close(errPipe[0]);
    int status = -1;
    waitpid(pid, &status, 0);

    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string logPath = dir.path() + "/xdg/Quillmoss/Tolvane/tolvane.log";
    EXPECT_EQ(err, "Tolvane: could not open its window on the X display \":4711\"; the log says more: " +
                       logPath + "\n");
    const std::string log = ReadFile(logPath);
    for (const char* line : {"Can't connect to X display ':4711'", "Creating irrlicht device - Failed",
                             "c Can't open the window, the program ends"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

#endif

}  // namespace
