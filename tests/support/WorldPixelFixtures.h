// Drawing tests of the World on a real OpenGL device, over the shipped
// archive: a World of the shipped blocks on a 20 × 15 grid whose cells fill
// the 800 × 600 frame (40 pixels each). Needs a display; skipped without one.
#pragma once

#include "DataFixtures.h"
#include "ShippedPixelFixtures.h"
#include "data/XmlLoader.h"
#include "world/World.h"

namespace pixeltest {

class ShippedWorldPixelTest : public ShippedAppPixelTest {
protected:
    void SetUp() override {
        ShippedAppPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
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
        ShippedAppPixelTest::TearDown();
    }
    int Type(const char* name) const { return world->FindBlockTypeIndex(HashStringBase<32>(name)); }

    Ref<World> world;
};

}  // namespace pixeltest
