// Small fixtures for the framework core's tests: an engine bound as the
// program's engine pointer for one scope, and fresh singletons.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "RecordingEngine.h"
#include "TestSupport.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLog.h"

namespace coretest {

// Puts an engine behind g_Engine and restores the previous one at the end.
class BoundEngine {
public:
    explicit BoundEngine(IEngine* engine) : previous_(SetEngineInterface(engine)) {}
    ~BoundEngine() { SetEngineInterface(previous_); }
    BoundEngine(const BoundEngine&) = delete;
    BoundEngine& operator=(const BoundEngine&) = delete;

private:
    IEngine* previous_;
};

// The real engine over a temporary program folder, bound, with an
// application object so the log writes; the log starts afresh.
struct RealEngineWorld {
    explicit RealEngineWorld(const wchar_t* appVersion = L"1.2.3")
        : engine(MakeEngine(dir)), bound(engine.get()) {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(appVersion);
    }
    ~RealEngineWorld() {
        app.reset();
        engLog::ClearInstance();
    }

    // The user folder lies inside the test's own folder.
    static std::unique_ptr<testsupport::TestEngine> MakeEngine(const testsupport::TempDir& dir) {
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        return testsupport::MakeTestEngine(dir.path());
    }
    std::wstring UserFolder() const { return engine->GetString(IEngine::STRING_USER_FOLDER); }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    BoundEngine bound;
    std::unique_ptr<engGameApp> app;
};

// The recording engine, bound, with an application object.
struct FakeEngineWorld {
    FakeEngineWorld() {
        engLog::ClearInstance();
        app = std::make_unique<engGameApp>(L"1.2.3");
    }
    ~FakeEngineWorld() {
        app.reset();
        engLog::ClearInstance();
    }

    testsupport::RecordingEngine engine;
    BoundEngine bound{&engine};
    std::unique_ptr<engGameApp> app;
};

}  // namespace coretest
