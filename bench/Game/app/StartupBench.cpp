// Start-up to the first frame of the main menu, from the process start,
// beside its budget of 1 s. A fresh install in a folder of its own (the
// program, its engine, main.pak and lang.pak), a fresh user folder for every
// start, on the display of the environment or on an X server of the
// benchmark's own (Xvfb, which picks a free display) when there is none.
//
// The program writes no log line when the menu's first frame is shown, so
// the figure comes from the start-up probe (StartupProbe.cpp): the program's
// own start with an application that reports that frame once presented.
// The program itself is started too and timed to its last loading line,
// "Post loading..", to show that the probe starts as it does.
//
// Included: fork and exec, loading the engine library, the window and its
// OpenGL context, the sound start (OpenAL's null device: the machine has no
// sound card), the archives, the loading steps with the new level's
// generation, and the menu's first frame. Printed beside it: the game's own
// share (its first update to that frame), and the memory resident at that
// frame beside the textures the engine holds then. Without a window manager
// nothing gives the window the focus, so the benchmark gives it, as a window
// manager would, when it appears. Wall-clock time: a start is waiting too.
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

namespace {

using testsupport::LastLine;
using testsupport::PrivateDisplay;
using testsupport::ReadFile;
using testsupport::Spawn;
using testsupport::SpawnOptions;

constexpr double kBudgetMs = 1000.0;
// A start that has not shown its menu by then will not.
constexpr double kGiveUpMs = 60000.0;
constexpr const char* kLastLoadingLine = "Post loading..";

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A window that went away before the focus reached it is no fault.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

struct Start {
    // Milliseconds from just before the fork; negative when not reached.
    double lastLoadingLine = -1.0;
    double main = -1.0;
    // The application's first update: engine, window and application up.
    double firstUpdate = -1.0;
    double menuFrame = -1.0;
    // The drawing of the menu's first frame.
    double menuDraw = -1.0;
    // Megabytes resident and held in textures at the menu's first frame.
    double residentMb = 0.0;
    double texturesMb = 0.0;
    // The processor time of the whole run, every thread of it.
    double cpu = 0.0;
    std::string error;
};

// One start of the program (probe false) or of the probe in the install
// folder with a fresh user folder: until the last loading line (the
// program, which is then closed as by its window's close box) or the
// menu's first frame (the probe, which then ends itself).
Start StartOnce(Display* display, const std::string& displayName, const std::string& install, int run, bool probe) {
    namespace fs = std::filesystem;
    Start result;
    const std::string home = install + "/home" + std::to_string(run) + (probe ? "p" : "");
    const std::string logFolder = home + "/Quillmoss/Tolvane";
    std::error_code error;
    fs::create_directories(logFolder, error);
    const int logWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (logWatch < 0 || inotify_add_watch(logWatch, logFolder.c_str(), IN_CLOSE_WRITE) < 0) {
        if (logWatch >= 0) close(logWatch);
        result.error = "the log folder cannot be watched";
        return result;
    }
    int report[2] = {-1, -1};
    if (probe && pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(logWatch);
        result.error = "no pipe for the probe's report";
        return result;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    std::vector<std::string> arguments = {install + (probe ? "/startup_probe" : "/tolvane")};
    if (probe) arguments.push_back(std::to_string(report[1]));
    const double started = NowMs();
    SpawnOptions options;
    options.environment = {"XDG_DATA_HOME=" + home, "ALSOFT_DRIVERS=null", "DISPLAY=" + displayName};
    options.keep = probe ? report[1] : -1;
    const pid_t pid = Spawn(arguments, options);
    if (probe) close(report[1]);
    const int pidfd = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;

    Window window = 0;
    bool windowShown = false;
    bool exited = pidfd < 0;
    bool closeSent = false;
    std::string reported;
    while (!exited) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) window = 0;
            Window shown = 0;
            if (event.type == MapNotify) shown = event.xmap.window;
            // A name that comes after the window showed.
            if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME && event.xproperty.window != window)
                shown = event.xproperty.window;
            if (!shown) continue;
            if (!testsupport::IsProgramWindow(display, shown)) {
                if (event.type != MapNotify) continue;
                XSelectInput(display, shown, PropertyChangeMask);
                // Named meanwhile, perhaps.
                if (!testsupport::IsProgramWindow(display, shown)) continue;
            }
            // The program's window gets the focus each time it shows (a new
            // video mode shows it again), as a window manager would give it.
            window = shown;
            windowShown = true;
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        }
        XFlush(display);
        const double now = NowMs() - started;
        const bool done = probe ? result.menuFrame >= 0.0 : result.lastLoadingLine >= 0.0;
        if ((done || now > kGiveUpMs) && !closeSent) {
            if (!done) {
                result.error = probe ? "the probe showed no main menu within a minute"
                                     : "the program wrote no \"Post loading..\" within a minute";
                kill(pid, SIGKILL);
            } else if (!probe && window) {
                testsupport::SendClose(display, window);
            }
            closeSent = true;
        }
        pollfd fds[4] = {{ConnectionNumber(display), POLLIN, 0},
                         {pidfd, POLLIN, 0},
                         {logWatch, POLLIN, 0},
                         {probe ? report[0] : -1, POLLIN, 0}};
        const int timeout = closeSent ? 30000 : std::max(1, static_cast<int>(kGiveUpMs - now) + 1);
        const int ready = poll(fds, 4, timeout);
        const double at = NowMs() - started;
        if (ready == 0 && closeSent) kill(pid, SIGKILL);
        if (fds[1].revents & POLLIN) exited = true;
        char events[4096];
        bool logChanged = false;
        while (read(logWatch, events, sizeof events) > 0) logChanged = true;
        if (logChanged && result.lastLoadingLine < 0.0 &&
            ReadFile(logFolder + "/tolvane.log").find(kLastLoadingLine) != std::string::npos)
            result.lastLoadingLine = at;
        char text[128];
        ssize_t n;
        while (probe && (n = read(report[0], text, sizeof text)) > 0) reported.append(text, static_cast<size_t>(n));
        long long mainNs = 0, firstNs = 0, menuNs = 0, drawNs = 0, residentBytes = 0, textureBytes = 0;
        if (result.menuFrame < 0.0 && reported.find('\n') != std::string::npos &&
            sscanf(reported.c_str(), "%lld %lld %lld %lld %lld %lld", &mainNs, &firstNs, &menuNs, &drawNs,
                   &residentBytes, &textureBytes) == 6) {
            result.main = static_cast<double>(mainNs) * 1e-6 - started;
            result.firstUpdate = static_cast<double>(firstNs) * 1e-6 - started;
            result.menuFrame = static_cast<double>(menuNs) * 1e-6 - started;
            result.menuDraw = static_cast<double>(drawNs) * 1e-6;
            result.residentMb = static_cast<double>(residentBytes) / (1024.0 * 1024.0);
            result.texturesMb = static_cast<double>(textureBytes) / (1024.0 * 1024.0);
        }
    }
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid)
        result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
    if (pidfd >= 0) close(pidfd);
    if (probe) close(report[0]);
    close(logWatch);
    if (result.error.empty() && (pid <= 0 || pidfd < 0)) result.error = "the program could not be started";
    if (result.error.empty() && probe && result.menuFrame < 0.0) result.error = "the probe ended without its report";
    if (result.error.empty() && !probe && result.lastLoadingLine < 0.0)
        result.error = "the program ended before \"Post loading..\"";
    if (!result.error.empty()) {
        result.error += "; its log ends with \"" + LastLine(ReadFile(logFolder + "/tolvane.log")) + "\"";
        if (!windowShown) result.error += "; its window never showed";
    }
    return result;
}

// The program, the probe and the engine beside the archives, as the build
// places them.
bool Install(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const char* file : {TOLVANE_PROGRAM_PATH, TOLVANE_STARTUP_PROBE_PATH, TOLVANE_ENGINE_PATH,
                             TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK}) {
        fs::copy_file(file, folder + "/" + fs::path(file).filename().string(), error);
        if (error) return false;
    }
    return true;
}

void BM_StartupToMainMenu(benchmark::State& state) {
    BenchFolder install("tolvane-startup-bench");
    if (install.path().empty() || !Install(install.path())) {
        state.SkipWithError("the program, its engine and archives could not be copied");
        return;
    }
    std::unique_ptr<PrivateDisplay> server;
    const char* given = std::getenv("DISPLAY");
    std::string displayName = given ? given : "";
    if (displayName.empty()) {
        server = std::make_unique<PrivateDisplay>("1920x1080x24", false);
        displayName = server->Name();
    }
    Display* display = displayName.empty() ? nullptr : XOpenDisplay(displayName.c_str());
    if (!display) {
        state.SkipWithError("no X display (Xvfb missing?)");
        return;
    }
    XErrorHandler previous = XSetErrorHandler(IgnoreXErrors);

    double menuTotal = 0.0, menuWorst = 0.0, mainTotal = 0.0, firstTotal = 0.0, drawTotal = 0.0;
    double programLoaded = 0.0, probeLoaded = 0.0, cpuTotal = 0.0, residentTotal = 0.0, texturesTotal = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const Start program = StartOnce(display, displayName, install.path(), runs, false);
        const Start probe = program.error.empty() ? StartOnce(display, displayName, install.path(), runs, true) : Start{};
        const std::string& error = program.error.empty() ? probe.error : program.error;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(probe.menuFrame * 1e-3);
        menuTotal += probe.menuFrame;
        menuWorst = std::max(menuWorst, probe.menuFrame);
        mainTotal += probe.main;
        firstTotal += probe.firstUpdate;
        drawTotal += probe.menuDraw;
        cpuTotal += probe.cpu;
        residentTotal += probe.residentMb;
        texturesTotal += probe.texturesMb;
        programLoaded += program.lastLoadingLine;
        probeLoaded += probe.lastLoadingLine;
        ++runs;
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (runs == 0) return;
    state.counters["menu_frame_ms"] = menuTotal / runs;
    state.counters["budget_menu_frame_ms"] = kBudgetMs;
    state.counters["menu_frame_worst_ms"] = menuWorst;
    state.counters["budget_ms"] = kBudgetMs;
    // The game's own share: from its first update (engine, window and sound
    // up) through the loading steps to the menu's first frame on the screen.
    state.counters["game_ms"] = (menuTotal - firstTotal) / runs;
    // Where the time goes: to main (exec, the engine library, static
    // set-up), to the first update (engine, window, sound, application),
    // to the last loading line, and the drawing of the menu's first frame.
    state.counters["main_ms"] = mainTotal / runs;
    state.counters["first_update_ms"] = firstTotal / runs;
    state.counters["loaded_ms"] = probeLoaded / runs;
    state.counters["menu_draw_ms"] = drawTotal / runs;
    // The probe's processor time, its end included: less bent by a busy
    // machine than the wall clock.
    state.counters["probe_cpu_ms"] = cpuTotal / runs;
    // The program's own start to its last loading line, beside the probe's.
    state.counters["program_loaded_ms"] = programLoaded / runs;
    // Memory at the menu: resident, beside what the textures hold of it.
    state.counters["rss_mb"] = residentTotal / runs;
    state.counters["textures_mb"] = texturesTotal / runs;
}
BENCHMARK(BM_StartupToMainMenu)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
