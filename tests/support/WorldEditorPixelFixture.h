// The world editor as the program starts it, over the shipped archives on a
// real OpenGL device: fonts loaded, a user folder with its levels folder, the
// settings made before the editor lays out on the screen, and the editor
// initialised (its level list open). Needs a display; skipped without one.
#pragma once

#include <filesystem>

#include "DataFixtures.h"
#include "ShippedPixelFixtures.h"
#include "data/Config.h"
#include "data/GameSettings.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "session/Render.h"
#include "tools/WorldEditor.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace pixeltest {

class ShippedEditorPixelTest : public ShippedAppPixelTest {
protected:
    void SetUp() override {
        ShippedAppPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        datatest::ClearDataSingletons();
        Render::ClearInstance();
        Water::ClearInstance();
        FontRegistry::Instance()->Load();
        std::filesystem::create_directories(
            std::filesystem::path(FileSystemHelper::Instance()->GetUserFolder()) / "levels");
        // The settings choose the screen before the editor lays out on it.
        GameSettings::Instance();
        editor = new WorldEditor();
        editor->Init();
    }
    void TearDown() override {
        editor.Reset();
        CurrentWorld = nullptr;
        GameSettings::ClearInstance();
        Water::ClearInstance();
        Render::ClearInstance();
        Config::ClearInstance();
        datatest::ClearDataSingletons();
        StringTable::ClearInstance();
        engLocal::ClearInstance();
        ShippedAppPixelTest::TearDown();
    }

    Ref<WorldEditor> editor;
};

}  // namespace pixeltest
