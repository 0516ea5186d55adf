// Drawing tests of the World on a real OpenGL device, over the shipped
// archive: a World of the shipped blocks on a 20 × 15 grid whose cells fill
// the 800 × 600 frame (40 pixels each). Needs a display; skipped without one.
#pragma once

#include <filesystem>
#include <memory>

#include "DataFixtures.h"
#include "PixelFixtures.h"
#include "data/XmlLoader.h"
#include "framework/app/engGameApp.h"
#include "world/World.h"

namespace pixeltest {

class ShippedWorldPixelTest : public PixelTest {
protected:
    void PrepareFolder() override {
        std::filesystem::copy_file(TOLVANE_MAIN_PAK, std::filesystem::path(dir.path()) / "main.pak");
    }
    void SetUp() override {
        PixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app = std::make_unique<engGameApp>(L"1.2.3");
        datatest::ClearDataSingletons();
        world = new World();
        CurrentWorld = world.Get();
        XmlLoader::Instance()->LoadTemplates();
        world->LoadResourceBinds("data/rodad_resources.xml");
        world->LoadBlocks("data/blocks.xml");
        world->InitGrid(20, 15);
        world->viewportSize = vec2<int>(800, 600);
    }
    void TearDown() override {
        CurrentWorld = nullptr;
        world.Reset();
        datatest::ClearDataSingletons();
        app.reset();
        PixelTest::TearDown();
    }
    int Type(const char* name) const { return world->FindBlockTypeIndex(HashStringBase<32>(name)); }

    std::unique_ptr<engGameApp> app;
    Ref<World> world;
};

}  // namespace pixeltest
