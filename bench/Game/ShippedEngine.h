// The real engine over the program's own folder, where the build puts
// main.pak, with a temporary user folder; it counts the existence probes
// that reach it, for benchmarks that report how much a loader looks around.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "BenchEngine.h"
#include "FullHdScreen.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"

class CountingEngine : public EngineImplWin32 {
public:
    bool FileExists(const wchar_t* path) override {
        ++probes;
        return EngineImplWin32::FileExists(path);
    }
    // Once started, it draws into Irrlicht's null device.
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters params = p;
        params.DriverType = irr::video::EDT_NULL;
        params.Fullscreen = false;
        return irr::createDeviceEx(params);
    }
    long probes = 0;
};

struct ShippedEngine {
    ShippedEngine() : home("tolvane-bench") {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        engine = std::make_unique<CountingEngine>();
        engine->Construct();
        SetEngineInterface(engine.get());
        engLog::Instance()->mask = 0;
    }
    ~ShippedEngine() {
        app.reset();
        SetEngineInterface(nullptr);
    }
    ShippedEngine(const ShippedEngine&) = delete;
    ShippedEngine& operator=(const ShippedEngine&) = delete;

    // For the benchmarks that draw: the engine started on the null device
    // without sound, as large as the 1920 × 1080 screen of the application.
    void StartScreen() {
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->SetVideoMode(1920, 1080, true);
        engine->Init();
        app = std::make_unique<FullHdScreen::App>();
    }

    BenchFolder home;
    std::unique_ptr<CountingEngine> engine;
    std::unique_ptr<engGameApp> app;
};

// The bytes of the named files as the engine reads them: 0 when main.pak is
// not beside the program.
template <class Files>
int64_t ShippedBytes(const Files& files) {
    int64_t bytes = 0;
    for (const char* file : files) {
        engFile f;
        if (f.OpenUtf8(file, engFile::MODE_READ)) bytes += f.GetSize();
    }
    return bytes;
}
inline int64_t ShippedBytes(std::initializer_list<const char*> files) {
    return ShippedBytes<std::initializer_list<const char*>>(files);
}
