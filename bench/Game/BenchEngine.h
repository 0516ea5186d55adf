// What the game benchmarks share: a folder of their own under /tmp and the
// engine over it, headless (Irrlicht's null device also after Init).
#pragma once

#include <irrlicht.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "EngineImplWin32.h"

class BenchEngine : public EngineImplWin32 {
public:
    explicit BenchEngine(std::wstring folder) : folder_(std::move(folder)) {}
    std::wstring getProgramFolder() override { return folder_; }
    std::wstring getCommandLine() override { return L"game_bench"; }
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters params = p;
        params.DriverType = irr::video::EDT_NULL;
        params.Fullscreen = false;
        return irr::createDeviceEx(params);
    }

private:
    std::wstring folder_;
};

// A fresh folder, removed with all it holds at the end; empty when none
// could be made.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (const char* made = mkdtemp(&pattern[0])) path_ = made;
    }
    ~BenchFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The engine over the folder as its program folder, made as far as its file
// system; its user folder lies inside the folder.
inline std::unique_ptr<BenchEngine> MakeBenchEngine(const std::string& folder) {
    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    auto engine = std::make_unique<BenchEngine>(std::wstring(folder.begin(), folder.end()));
    engine->Construct();
    return engine;
}
