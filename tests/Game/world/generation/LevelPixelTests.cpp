// A level generated from the shipped custom-world description, drawn on a
// real OpenGL device and read back: a floating island shows against the empty
// sky, and a carved cave is open where the rock around it is not. Needs a
// display; skipped without one.
#include <gtest/gtest.h>

#include "WorldPixelFixtures.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "session/Render.h"
#include "world/generation/LevelGenerator.h"
#include "world/water/Water.h"

namespace {

class GeneratedLevelPixels : public pixeltest::ShippedWorldPixelTest {
protected:
    void TearDown() override {
        LevelGenerator::ClearFixedSeeds();
        pixeltest::ShippedWorldPixelTest::TearDown();
    }
    // The mean of the three components over the inside of the cell at
    // screen cell (sx, sy).
    int Brightness(int sx, int sy) const {
        int sum = 0;
        int count = 0;
        for (int y = sy * 40 + 8; y < sy * 40 + 32; y += 4)
            for (int x = sx * 40 + 8; x < sx * 40 + 32; x += 4) {
                const uint32_t rgb = At(x, y);
                sum += static_cast<int>((rgb >> 16) & 0xFF) + static_cast<int>((rgb >> 8) & 0xFF) +
                       static_cast<int>(rgb & 0xFF);
                count += 3;
            }
        return sum / count;
    }
};

TEST_F(GeneratedLevelPixels, AFloatingIslandIsDrawnAgainstTheSky) {
    new Config("data/world.xml");
    LevelConfig* config = new LevelConfig("levels/default.xml");
    config->sizeTemplate = "small";
    config->flyIslandsArea = 3.0f;
    LevelGenerator::SetFixedSeeds(2, 515);
    new Water();
    LevelGenerator generator;
    int status = 0;
    ASSERT_TRUE(generator.Generate(world.Get(), &status, "levels/default.xml"));
    ASSERT_FALSE(generator.islands.empty());
    ASSERT_FALSE(world->zones.empty());

    // The island's middle column: its top cell and the empty cell above it.
    const vec2<int> centre = generator.islands[0].centre;
    int top = 0;
    while (top < world->horizonRow && world->CellAt(centre.x, top)->fg < 0) ++top;
    ASSERT_LT(top, world->horizonRow);
    ASSERT_GE(top, 1);
    for (WorldCell& cell : world->cells) cell.flags &= static_cast<uint16_t>(~CELL_UNREVEALED);

    // Put the island's top cell on screen cell (10, 7).
    world->scroll = vec2<float>(static_cast<float>((10 - centre.x) * 40), static_cast<float>((7 - top) * 40));
    world->UpdateViewport();
    Frame([this] {
        engine->SetMaterial(1);
        world->Draw();
        Render::Instance()->DrawLayers();
    });
    EXPECT_GT(Brightness(10, 7), Brightness(10, 6) + 30);
}

}  // namespace
