// A running desert level with the shipped tornado on a real OpenGL device,
// read back: its dust specks fill the funnel over its column and nowhere
// else. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "WorldPixelFixtures.h"
#include "data/LevelConfig.h"
#include "session/Render.h"
#include "world/nature/TornadoEntity.h"

namespace {

class TornadoPixels : public pixeltest::ShippedWorldPixelTest {
protected:
    // Pixels of the box that are not black.
    int Lit(int x0, int y0, int x1, int y1) const {
        int lit = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) lit += At(x, y) != 0u ? 1 : 0;
        return lit;
    }
    void DrawFrame() {
        Frame([this] {
            engine->SetMaterial(1);
            world->Draw();
            Render::Instance()->DrawLayers();
        });
    }
};

TEST_F(TornadoPixels, TheFunnelShowsAtItsColumn) {
    // Sand from row 12 down under an empty black sky.
    const int sand = Type("sand");
    ASSERT_GE(sand, 0);
    world->horizonRow = 13;
    for (int y = 12; y < 15; ++y)
        for (int x = 0; x < 20; ++x) world->CellAt(x, y)->fg = static_cast<int16_t>(sand);
    for (WorldCell& cell : world->cells) cell.flags = 0;
    world->ComputeUsedBounds();
    world->LoadItems("data/items.xml");
    world->UpdateViewport();
    DrawFrame();
    const int skyBefore = Lit(300, 100, 540, 440);

    LevelConfig::Instance()->rainDuration = IntRange{20, 30};
    LevelConfig::Instance()->planetId = 1;
    const Item* type = world->FindItemWithProperty(PROPERTY_TORNADO);
    ASSERT_NE(type, nullptr);
    ASSERT_FALSE(type->images.empty());
    auto* tornado = dynamic_cast<TornadoEntity*>(world->CreateEntity(type, vec2<int>(10, 12)));
    ASSERT_NE(tornado, nullptr);
    tornado->speed = 0.0f;
    tornado->strength = 1.0f;
    // Ten seconds of the level at 60 frames a second.
    for (int frame = 0; frame < 600; ++frame) world->Update(1.0f / 60.0f);
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_EQ(tornado->GetCell().x, 10);
    EXPECT_GT(tornado->debris.size(), 150u);
    DrawFrame();

    // Over its column (420 px) the specks rise 400 px; far to the side the
    // sky stays black.
    EXPECT_EQ(skyBefore, 0);
    EXPECT_GT(Lit(300, 100, 540, 440), 400);
    EXPECT_EQ(Lit(0, 100, 120, 440), 0);
    EXPECT_EQ(Lit(700, 100, 800, 440), 0);
    // Sand-coloured dust: red above blue.
    int warm = 0;
    for (int y = 100; y < 440; y += 2)
        for (int x = 300; x < 540; x += 2) {
            const uint32_t rgb = At(x, y);
            if (rgb && ((rgb >> 16) & 0xFF) > (rgb & 0xFF)) ++warm;
        }
    EXPECT_GT(warm, 200);
}

}  // namespace
