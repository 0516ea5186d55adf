// A wish bubble and its icon drawn on a real OpenGL device and read back, at
// two zooms. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "DataSingletons.h"
#include "PixelFixtures.h"
#include "creatures/Wish.h"
#include "data/Scale.h"
#include "framework/core/engXml.h"

namespace {

// Draws a wish bubble with its icon into real frames and samples single pixels around each
// expected edge. Two plain pictures are written first and reach the screen through the engine and
// the wish; red, blue and black then tell bubble, icon and background apart.
class WishPixels : public pixeltest::PixelTest {
protected:
    // The wish and the singletons go before the base fixture is taken down; as a member, the wish
    // would otherwise live on past it.
    void TearDown() override {
        wish.Reset();
        datatest::ClearDataSingletons();
        PixelTest::TearDown();
    }
    Ref<Wish> wish;
};

TEST_F(WishPixels, TheBubbleIsFiftyPixelsWideWithItsIconAtHalfSize) {
    // A red bubble 100 x 80 and a blue icon 20 x 20.
    ASSERT_NO_FATAL_FAILURE(WritePicture("bubble.png", 100, 80, [](int, int) { return 0xFFFF0000u; }));
    ASSERT_NO_FATAL_FAILURE(WritePicture("star.png", 20, 20, [](int, int) { return 0xFF0000FFu; }));
    const int bubble = engine->LoadTexture(L"bubble.png", 0);
    ASSERT_GE(bubble, 0);
    engXml document;
    ASSERT_TRUE(document.Parse("<wish name='star' icon='star'/>"));
    wish = new Wish();
    ASSERT_TRUE(wish->LoadXml(document.root));
    const struct {
        float zoom;
        // Points are multiplied by the zoom, so both cases aim at (400, 300) on the screen. The
        // raised centres differ: 296 and 292.
        vec2<float> at;
    } cases[] = {{1.0f, {400.0f, 300.0f}}, {2.0f, {200.0f, 150.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        Scale::Instance()->factors[Scale::FREE_ZOOM] = c.zoom;
        Scale::Instance()->index = Scale::FREE_ZOOM;
        WishEntity entity(wish.Get(), 0, true, bubble);
        entity.visible = true;
        ASSERT_NO_FATAL_FAILURE(Frame([&] {
            engine->SetMaterial(1);
            entity.Draw(c.at);
        }));
        // Centred on the point less a tenth of its drawn height (4 px).
        const int cx = static_cast<int>(c.at.x * c.zoom);
        const int cy = static_cast<int>((c.at.y - 4.0f) * c.zoom);
        const int halfW = static_cast<int>(25 * c.zoom);
        const int halfH = static_cast<int>(20 * c.zoom);
        const int icon = static_cast<int>(5 * c.zoom);
        // Samples keep one pixel clear of the edge for rounding. At zoom 1 the bubble covers
        // columns 375 to 424, so 376 and 423 must be red, 373 and 426 black.
        EXPECT_EQ(At(cx - halfW + 1, cy), 0xFF0000u);
        EXPECT_EQ(At(cx + halfW - 2, cy), 0xFF0000u);
        EXPECT_EQ(At(cx, cy - halfH + 1), 0xFF0000u);
        EXPECT_EQ(At(cx, cy + halfH - 2), 0xFF0000u);
        EXPECT_EQ(At(cx - halfW - 2, cy), 0x000000u);
        EXPECT_EQ(At(cx + halfW + 1, cy), 0x000000u);
        EXPECT_EQ(At(cx, cy - halfH - 2), 0x000000u);
        EXPECT_EQ(At(cx, cy + halfH + 1), 0x000000u);
        EXPECT_EQ(At(cx, cy), 0x0000FFu);
        EXPECT_EQ(At(cx - icon + 1, cy - icon + 1), 0x0000FFu);
        EXPECT_EQ(At(cx + icon - 2, cy + icon - 2), 0x0000FFu);
        // Just outside the icon the bubble must show again, which proves the icon is no larger
        // than 10 pixels times the zoom.
        EXPECT_EQ(At(cx - icon - 2, cy), 0xFF0000u);
        EXPECT_EQ(At(cx + icon + 1, cy), 0xFF0000u);
    }
}

}  // namespace
