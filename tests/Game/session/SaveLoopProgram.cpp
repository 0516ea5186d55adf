// A program the save-kill test runs as its child: a Game over a small empty
// level, on the real engine, saving into slot 1 of a user folder below the
// given folder. It reports on file descriptor 3, one line at a time, written
// at once, so that what it wrote before it was killed is all in the pipe.
//
//   save_loop_program <folder> <first number> <count>
//
// Saves slot 1 count times (0: until killed), the n-th save with the play
// time first + n - 1. Writes "start N" before save N, "op" before every file
// operation of the engine and "saved N" when save N returned.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "data/LevelConfig.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"
#include "session/GameSaves.h"
#include "session/ProfileAccess.h"
#include "world/World.h"

namespace {

constexpr int kReport = 3;

void Report(const std::string& line) {
    const std::string text = line + "\n";
    if (write(kReport, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(5);
}

// The real engine, telling the parent before each file operation, so that
// the parent can kill the child between any two of them or inside one.
class ReportingEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;
    bool reporting = false;

    int OpenFile(const wchar_t* path, int mode) override {
        Tick();
        return TestEngine::OpenFile(path, mode);
    }
    int WriteFile(int file, const void* buffer, int size, int count) override {
        Tick();
        return TestEngine::WriteFile(file, buffer, size, count);
    }
    void CloseFile(int file) override {
        Tick();
        TestEngine::CloseFile(file);
    }
    bool CopyFile(const wchar_t* from, const wchar_t* to) override {
        Tick();
        return TestEngine::CopyFile(from, to);
    }
    bool DeleteFile(const wchar_t* path) override {
        Tick();
        return TestEngine::DeleteFile(path);
    }

private:
    void Tick() {
        if (reporting) Report("op");
    }
};

int32_t slotInUse = 0;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_loop_program <folder> <first number> <count>\n");
        return 2;
    }
    const std::string folder = argv[1];
    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    auto engine = std::make_unique<ReportingEngine>(testsupport::Wide(folder), true);
    engine->Construct();
    SetEngineInterface(engine.get());
    int status = 0;
    {
        engGameApp app(L"1.2.3");
        engLog::Instance()->mask = 0;
        g_ProfileAccess.currentSlot = [] { return &slotInUse; };
        Game* game = new Game();
        game->world->InitGrid(8, 6);
        game->loading = false;
        game->mode = GameMode::Play;
        LevelConfig::Instance()->header->techMode = TechTree;

        const long first = std::strtol(argv[2], nullptr, 10);
        const long count = std::strtol(argv[3], nullptr, 10);
        engine->reporting = true;
        for (long n = first; count == 0 || n < first + count; ++n) {
            Report("start " + std::to_string(n));
            game->playTime = static_cast<float>(n);
            if (!game->SaveGameFile()) {
                status = 1;
                break;
            }
            Report("saved " + std::to_string(n));
        }
        GameSaves::ClearInstance();
        Game::ClearInstance();
        LevelConfig::ClearInstance();
    }
    SetEngineInterface(nullptr);
    return status;
}
