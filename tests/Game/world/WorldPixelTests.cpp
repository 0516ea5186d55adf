// A small level of the shipped blocks drawn with its light on a real OpenGL
// device through the render layers, read back from the frame: the sky lights
// the surface, an unrevealed cave is black, a lamp lights its cave above the
// dark level and lava glows at full light. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "WorldPixelFixtures.h"
#include "data/BlockType.h"
#include "session/Render.h"

namespace {

class WorldPixels : public pixeltest::ShippedWorldPixelTest {
protected:
    void Put(int x, int y, int fg, int bg, uint16_t flags = 0) {
        WorldCell* cell = world->CellAt(x, y);
        cell->fg = static_cast<int16_t>(fg);
        cell->bg = static_cast<int16_t>(bg);
        cell->flags = flags;
    }
    // The mean of the three components over the inside of a cell.
    int Brightness(int cx, int cy) const {
        int sum = 0;
        int count = 0;
        for (int y = cy * 40 + 8; y < cy * 40 + 32; y += 4)
            for (int x = cx * 40 + 8; x < cx * 40 + 32; x += 4) {
                const uint32_t rgb = At(x, y);
                sum += static_cast<int>((rgb >> 16) & 0xFF) + static_cast<int>((rgb >> 8) & 0xFF) +
                       static_cast<int>(rgb & 0xFF);
                count += 3;
            }
        return sum / count;
    }
};

TEST_F(WorldPixels, AFixtureLevelIsDrawnWithItsLight) {
    world->LoadMasks("data/masks.xml");
    ASSERT_GE(Type("dirt"), 0);
    ASSERT_FALSE(world->caveBackgrounds.empty());
    world->lavaType = Type("lava");

    // 20 × 15 cells fill the 800 × 600 frame: open sky over a dirt surface
    // on row 5, stone below with a lit cave (columns 2..7, rows 10..12), an
    // unrevealed cave (columns 13..17, rows 10..12) and a lava cell on the
    // left edge, where no cached corner of a neighbour stands in for its own.
    world->horizonRow = 5;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            if (y < 5) Put(x, y, -1, -1);
            else if (y == 5) Put(x, y, Type("dirt"), -1);
            else Put(x, y, Type("stone"), -1);
        }
    for (int y = 10; y <= 12; ++y) {
        for (int x = 2; x <= 7; ++x) Put(x, y, -1, -1);
        for (int x = 13; x <= 17; ++x) Put(x, y, -1, -1, CELL_UNREVEALED);
    }
    Put(0, 12, world->lavaType, -1);
    for (CoarseCell& coarse : world->coarseCells) {
        coarse.background = 0;
        coarse.open = 0;
    }
    StaticLight lamp;
    lamp.x = 3;
    lamp.y = 11;
    lamp.radius = 4;
    lamp.color = TBaseColor3<int>(255, 220, 160);
    lamp.centreX = 3 * 40 + 20;
    lamp.centreY = 11 * 40 + 20;
    world->staticLightRecords.push_back(lamp);
    world->RebuildStaticLights();
    world->UpdateViewport();

    Frame([this] {
        engine->SetMaterial(1);
        world->Draw();
        Render::Instance()->DrawLayers();
    });

    const int sky = Brightness(8, 5);  // the dirt surface under the sky
    const int unrevealed = Brightness(15, 11);
    const int caveNearLamp = Brightness(4, 11);
    const int farInCave = Brightness(7, 12);
    const int stoneNearLamp = Brightness(3, 13);
    const int lava = Brightness(0, 12);
    const int deepStone = Brightness(10, 14);
    EXPECT_EQ(At(15 * 40 + 20, 11 * 40 + 20), 0u);  // black: no light reaches it
    EXPECT_EQ(unrevealed, 0);
    EXPECT_GT(sky, deepStone + 40);
    EXPECT_GT(caveNearLamp, farInCave);
    EXPECT_GT(stoneNearLamp, deepStone + 20);
    EXPECT_GT(lava, deepStone + 40);
    EXPECT_GT((At(0 * 40 + 20, 12 * 40 + 20) >> 16) & 0xFF, 150u);  // lava's red at full light
}

}  // namespace
