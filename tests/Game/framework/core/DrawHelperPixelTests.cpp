// The drawing helper on a real OpenGL device: draw one frame, read its
// pixels back, compare. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "PixelFixtures.h"
#include "framework/core/DrawHelper.h"

namespace {

using DrawHelperPixels = pixeltest::PixelTest;

// Edges follow from position plus size: the filled rectangle spans x 20 to 60 and y 30 to 50, so
// column 61 and row 51 must still be background.
TEST_F(DrawHelperPixels, FilledAndOutlinedRectanglesLandWhereAsked) {
    // Stops the test when Frame fails fatally, since the pixel checks below would then have no
    // drawn frame to read.
    ASSERT_NO_FATAL_FAILURE(Frame([] {
        DrawHelper* draw = DrawHelper::Instance();
        draw->SetColor(TBaseColor3<int>(255, 0, 0), 255);
        draw->DrawRect(20, 30, 40, 20, true);
        draw->SetColor(TBaseColor<int>(0, 255, 0, 255));
        // Half-pixel positions put the lines on pixel centres, so the edges fall clearly in
        // columns 100 and 150 and rows 100 and 130.
        draw->DrawRect(100.5f, 100.5f, 50, 30, false);
    }));
    EXPECT_EQ(At(21, 31), 0xFF0000u) << "inside the filled rectangle, near its corner";
    EXPECT_EQ(At(58, 48), 0xFF0000u);
    EXPECT_EQ(At(40, 40), 0xFF0000u);
    EXPECT_EQ(At(61, 40), 0u) << "right of it";
    EXPECT_EQ(At(40, 51), 0u) << "below it";
    EXPECT_EQ(At(19, 29), 0u);
    EXPECT_EQ(At(125, 100), 0x00FF00u) << "top edge of the outline";
    EXPECT_EQ(At(150, 115), 0x00FF00u) << "right edge";
    EXPECT_EQ(At(125, 130), 0x00FF00u) << "bottom edge";
    EXPECT_EQ(At(100, 115), 0x00FF00u) << "left edge";
    EXPECT_EQ(At(125, 115), 0u) << "an outline leaves the inside empty";
}

TEST_F(DrawHelperPixels, CircleOutlinePassesThroughItsCardinalPoints) {
    ASSERT_NO_FATAL_FAILURE(Frame([] {
        DrawHelper::Instance()->SetColor(TBaseColor<int>(255, 255, 255, 255));
        // 200.5 is the centre of pixel 200. A radius of 50 reaches 250.5 and 150.5, which lie in
        // pixels 250 and 150.
        DrawHelper::Instance()->DrawCircle(200.5f, 200.5f, 50);
    }));
    EXPECT_EQ(At(250, 200), 0xFFFFFFu);
    EXPECT_EQ(At(200, 250), 0xFFFFFFu);
    EXPECT_EQ(At(150, 200), 0xFFFFFFu);
    EXPECT_EQ(At(200, 150), 0xFFFFFFu);
    EXPECT_EQ(At(200, 200), 0u);
}

}  // namespace
