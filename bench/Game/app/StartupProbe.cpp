// The program's start, as its own entry makes it (app/main.cpp), with an
// application that tells the process that started it when the first frame of
// the main menu has been shown: the start-up benchmark runs it, since the
// program writes no log line at that moment.
//
//   startup_probe <descriptor>
//
// writes "<main> <first> <menu> <draw> <resident> <textures>\n" to the
// descriptor once: the CLOCK_MONOTONIC nanoseconds at which main began, at
// which the application's first update began (engine, window and application
// started) and at which the menu's first frame had been presented, the
// nanoseconds that frame's drawing took, and at that moment the bytes
// resident in memory and the bytes of the textures the engine holds; then it
// ends the program the normal way.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/CrashReport.h"
#include "app/TolvaneApp.h"
#include "framework/core/GlobalObjects.h"
#include "session/Game.h"

static EngineInterfaceBinding engineBinding;

namespace {

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The process's resident bytes; 0 when they cannot be read.
long long ResidentBytes() {
    // The second field of statm is the resident set in pages.
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

class MenuFrameProbe : public TolvaneApp {
public:
    MenuFrameProbe(int descriptor_, long long mainAt_) : descriptor(descriptor_), mainAt(mainAt_) {}

    // The engine presents a frame after drawing it and before the next
    // update: the menu's first frame is on the screen here.
    void Update(float dt) override {
        if (firstAt == 0) firstAt = MonotonicNs();
        if (menuDrawn && !told) {
            told = true;
            const long long menuAt = MonotonicNs();
            const long long textures = g_Engine->GetIntValue(IEngine::VALUE_TEXTURE_MEMORY);
            const std::string line = std::to_string(mainAt) + " " + std::to_string(firstAt) + " " +
                                     std::to_string(menuAt) + " " + std::to_string(menuDraw) + " " +
                                     std::to_string(ResidentBytes()) + " " + std::to_string(textures) + "\n";
            if (write(descriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                std::fprintf(stderr, "startup_probe: the report could not be written\n");
            close(descriptor);
            g_Engine->Quit();
        }
        TolvaneApp::Update(dt);
    }
    void Draw() override {
        const long long start = MonotonicNs();
        TolvaneApp::Draw();
        if (!menuDrawn && mode == MODE_GAME && game && game->mode == GameMode::MainMenu && !game->loading) {
            menuDrawn = true;
            menuDraw = MonotonicNs() - start;
        }
    }

private:
    int descriptor;
    long long mainAt;
    long long firstAt = 0;
    long long menuDraw = 0;
    bool menuDrawn = false;
    bool told = false;
};

}  // namespace

int main(int argc, char** argv) {
    const long long mainAt = MonotonicNs();
    char* end = nullptr;
    const long descriptor = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (descriptor < 0 || !end || *end != '\0') {
        std::fprintf(stderr, "usage: startup_probe <descriptor to report to>\n");
        return 2;
    }
    InstallCrashReporter(ReadVersionString());
    MenuFrameProbe* app = new MenuFrameProbe(static_cast<int>(descriptor), mainAt);
    // As the program does: the application outlives the run.
    app->AddReference();
    return app->Run() ? 0 : 1;
}
