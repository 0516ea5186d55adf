// Drawing tests on a real OpenGL device over the shipped archives, with the
// program's app object up as the game has it. Needs a display; skipped
// without one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "PixelFixtures.h"
#include "framework/app/engGameApp.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayoutFactory.h"

namespace pixeltest {

class ShippedAppPixelTest : public PixelTest {
protected:
    void PrepareFolder() override {
        namespace fs = std::filesystem;
        fs::copy_file(TOLVANE_MAIN_PAK, fs::path(dir.path()) / "main.pak");
        fs::copy_file(TOLVANE_LANG_PAK, fs::path(dir.path()) / "lang.pak");
        if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    }
    void SetUp() override {
        PixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app = std::make_unique<engGameApp>(L"1.2.3");
    }
    // The singletons the shipped layouts and effects fill go before the app.
    void TearDown() override {
        DialogManager::ClearInstance();
        LayoutFactoryRegistry::ClearInstance();
        engParticleManager::ClearInstance();
        FontRegistry::ClearInstance();
        SoundManager::ClearInstance();
        app.reset();
        PixelTest::TearDown();
    }

    std::unique_ptr<engGameApp> app;
};

}  // namespace pixeltest
