// The water, parallax and sky passes of the shipped content on a real OpenGL
// device, read back: a pool whose surface fifth is arriving, a parallax set
// clipped to its cave box, and the sky at dusk between day and night.
// Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "WorldPixelFixtures.h"
#include "data/Backgrounds.h"
#include "data/BlockType.h"
#include "session/Render.h"
#include "world/Parallax.h"
#include "world/water/Water.h"

namespace {

class PresentationPixels : public pixeltest::ShippedWorldPixelTest {
protected:
    void SetUp() override {
        ShippedWorldPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (WorldCell& cell : world->cells) cell.flags = 0;
        world->UpdateViewport();
    }
    void TearDown() override {
        Parallax::ClearInstance();
        Water::ClearInstance();
        ShippedWorldPixelTest::TearDown();
    }
    static int Blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }
    static int Red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
};

TEST_F(PresentationPixels, PoolWithAnArrivingSurfaceFifth) {
    // A stone basin (columns 5..12, rows 6..9) full of water under the sky;
    // cell (8, 6) still lacks its top fifth, which is arriving.
    const int stone = Type("stone");
    ASSERT_GE(stone, 0);
    Water::Instance()->waterBlock = Type("water");
    world->horizonRow = 10;
    for (int y = 6; y <= 10; ++y)
        for (int x = 5; x <= 12; ++x) {
            WorldCell* cell = world->CellAt(x, y);
            if (y == 10 || x == 5 || x == 12)
                cell->fg = static_cast<int16_t>(stone);
            else
                cell->water = 0x9f;
        }
    world->CellAt(8, 6)->water = 0x8f;
    auto draw = [this](float remaining) {
        Water::Instance()->transitions = {WaterTransition{8, 6, 0x0f, 0x1f, remaining}};
        Frame([this] {
            engine->SetMaterial(1);
            world->Draw();
            world->DrawWaterLevels();
            world->DrawWaterSurface();
            Render::Instance()->DrawLayers();
        });
    };
    draw(0.18f);  // the move starts: the fifth has no height yet
    const uint32_t before = At(8 * 40 + 20, 6 * 40 + 3);
    const uint32_t body = At(9 * 40 + 20, 7 * 40 + 20);
    draw(0.0f);  // the move ends: the fifth is full
    const uint32_t after = At(8 * 40 + 20, 6 * 40 + 3);
    EXPECT_GT(Blue(body), Red(body) + 30);
    EXPECT_GT(Blue(after), Red(after) + 30);
    EXPECT_NE(before, after);
    // The fifth below is water in both frames.
    EXPECT_GT(Blue(At(8 * 40 + 20, 6 * 40 + 12)), Red(At(8 * 40 + 20, 6 * 40 + 12)) + 30);
}

TEST_F(PresentationPixels, ParallaxSetInsideItsCaveBox) {
    engXml templates;
    ASSERT_TRUE(templates.LoadFile("data/templates.xml"));
    Parallax::Instance()->Load(templates.root.FirstChildElement("parallax").FirstChildElement("all"));
    ASSERT_FALSE(Parallax::Instance()->sets.empty());
    // A cave of 6 x 4 cells centred on cell (10, 9); the horizon far above.
    world->boxes.emplace_back(vec2<float>(10, 9), vec2<float>(6, 4));
    world->horizonRow = -20;
    Frame([this] {
        engine->SetMaterial(1);
        world->DrawBackgrounds();
    });
    const uint32_t inside = At(10 * 40, 9 * 40);
    EXPECT_NE(inside, 0u);
    // Clipped: the same picture reaches past the box but is not drawn there.
    EXPECT_EQ(At(10 * 40, 9 * 40 - 2 * 40 - 4), 0u);
    EXPECT_EQ(At(10 * 40 - 3 * 40 - 4, 9 * 40), 0u);
    EXPECT_EQ(At(10 * 40 + 3 * 40 + 4, 9 * 40), 0u);
}

TEST_F(PresentationPixels, SkyAtDuskLiesBetweenDayAndNightAboveTheHorizon) {
    Backgrounds::Instance()->Load("usual_medium");
    ASSERT_FALSE(Backgrounds::Instance()->layers.empty());
    world->horizonRow = 9;  // its bottom edge at 400 px
    auto sky = [this](int day, int sunset, int night) {
        world->dayAlpha = day;
        world->sunsetAlpha = sunset;
        world->nightAlpha = night;
        Frame([this] {
            engine->SetMaterial(1);
            world->DrawBackgrounds();
        });
        return At(400, 20);
    };
    const uint32_t day = sky(255, 0, 0);
    const uint32_t night = sky(0, 0, 255);
    const uint32_t dusk = sky(0, 255, 128);
    EXPECT_EQ(At(400, 450), 0u);  // below the horizon row: clipped
    EXPECT_NE(day, night);
    EXPECT_NE(dusk, day);
    EXPECT_NE(dusk, night);
    EXPECT_GT(Blue(day) + Red(day), Blue(night) + Red(night));
}

}  // namespace
