// Rain of the shipped pictures falling over a level on a real OpenGL device,
// read back: the level's weather runs a storm band over the left half of the
// view, and the frame differs from the same frame without rain only there.
// Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "WorldPixelFixtures.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "session/Effecter.h"
#include "session/Render.h"
#include "world/nature/Precipitation.h"
#include "world/nature/Weather.h"
#include "world/water/Water.h"

namespace {

class PrecipitationPixels : public pixeltest::ShippedWorldPixelTest {
protected:
    void SetUp() override {
        ShippedWorldPixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Sky over stone from row 12 (y 480) down.
        const int stone = Type("stone");
        ASSERT_GE(stone, 0);
        for (WorldCell& cell : world->cells) cell.flags = 0;
        for (int y = 12; y < 15; ++y)
            for (int x = 0; x < 20; ++x) world->CellAt(x, y)->fg = static_cast<int16_t>(stone);
        world->horizonRow = 12;
        world->UpdateViewport();
        new Water();
        SeedRandom(29);
    }
    void TearDown() override {
        Weather::ClearInstance();
        Water::ClearInstance();
        Effecter::ClearInstance();
        SurfaceSegments.clear();
        ShippedWorldPixelTest::TearDown();
    }
    void DrawWorld() {
        Frame([this] {
            engine->SetMaterial(1);
            world->Draw();
            Render::Instance()->DrawLayers();
        });
    }
    static int Difference(uint32_t a, uint32_t b) {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        return sum;
    }
};

TEST_F(PrecipitationPixels, RainFallsOverTheSkyOnlyWhereItsBandIs) {
    Weather* weather = new Weather();
    DrawWorld();
    const std::vector<uint8_t> dry = pixels;

    // A storm band over x 0..400 that does not drift and keeps raining.
    Ref<Precipitation> rain(new Rain(1200.0f, 0.2f));
    rain->left = 0.0f;
    rain->right = 400.0f;
    rain->windLimit = 300.0f;
    weather->fields.push_back(rain);
    weather->strength = 3;
    weather->bandSpeed = 0.0f;
    weather->timer = 100.0f;
    weather->downfallTimer = 100.0f;
    // Five seconds bring the field to its full density; then a second of
    // frames fills the view.
    for (int i = 0; i < 120; ++i) weather->Update(0.05f);
    ASSERT_FALSE(static_cast<Rain&>(*rain).images.empty()) << "the shipped drops";
    ASSERT_GT(rain->CountParticles(), 20);
    DrawWorld();

    int inBand = 0;
    int outside = 0;
    for (int y = 0; y < 470; y += 2)
        for (int x = 0; x < 800; ++x) {
            if (Difference(At(x, y), At(dry, x, y)) <= 24) continue;
            if (x < 400) ++inBand;
            if (x >= 470) ++outside;
        }
    EXPECT_GT(inBand, 300);
    EXPECT_EQ(outside, 0);
    // Deep in the ground nothing changed: drops stop at its top.
    for (int y = 540; y < 600; y += 4)
        for (int x = 0; x < 800; x += 4) ASSERT_LE(Difference(At(x, y), At(dry, x, y)), 24) << x << ", " << y;
}

}  // namespace
