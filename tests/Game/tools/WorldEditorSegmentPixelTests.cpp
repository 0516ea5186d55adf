// The editor's segment overlay on a real OpenGL device: a segment's
// rectangle and its group strip in the segment's colour at their alphas over
// what was drawn before. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "PixelFixtures.h"
#include "data/Scale.h"
#include "framework/core/DrawHelper.h"
#include "framework/ui/engInput.h"
#include "tools/WorldEditor.h"
#include "world/World.h"

namespace {

class SegmentOverlayPixels : public pixeltest::PixelTest {
protected:
    void TearDown() override {
        editor.Reset();
        CurrentWorld = nullptr;
        Scale::ClearInstance();
        DrawHelper::ClearInstance();
        engInput::ClearInstance();
        PixelTest::TearDown();
    }
    void Make(uint8_t hovered) {
        editor = new WorldEditor();
        editor->editWorld = new World();
        World& world = *editor->editWorld;
        world.blockSize = 40;
        world.InitGrid(20, 20);
        world.scroll = vec2<float>(-40.0f, 0.0f);
        SegmentRecord s;
        // Cells (3, 2) to (7, 5): screen x 80..280, y 80..240, its strip to y 270.
        s.min = vec2<int>(3, 2);
        s.max = vec2<int>(8, 6);
        s.first = 1;
        s.second = 2;
        s.number = -1;
        s.color = TBaseColor3<int>(200, 40, 120);
        s.hovered = hovered;
        world.segments.push_back(s);
    }
    // Grey 100 everywhere, then the overlay.
    void Draw() {
        Frame([this] {
            engine->SetMaterial(1);
            DrawHelper::Instance()->SetColor(TBaseColor3<int>(100, 100, 100), 255);
            DrawHelper::Instance()->DrawRect(0.0f, 0.0f, 800.0f, 600.0f, true);
            editor->DrawSegmentOverlay();
        });
    }
    static int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
    // The colour over grey 100 at the alpha, each channel within 3.
    void ExpectBlend(int x, int y, int alpha) {
        const int want[3] = {200, 40, 120};
        const uint32_t got = At(x, y);
        for (int k = 0; k < 3; ++k) {
            const int expected = (want[k] * alpha + 100 * (255 - alpha)) / 255;
            EXPECT_NEAR(Channel(got, 16 - 8 * k), expected, 3) << "at " << x << "," << y << " channel " << k;
        }
    }

    Ref<WorldEditor> editor;
};

TEST_F(SegmentOverlayPixels, TheRectangleAndItsStripInTheSegmentsColour) {
    ASSERT_FLOAT_EQ(Scale::Instance()->GetZoom(), 1.0f);
    struct Case {
        uint8_t hovered;
        int alpha;
    };
    for (const Case c : {Case{0, 50}, Case{1, 100}}) {
        SCOPED_TRACE(c.hovered ? "hovered" : "not hovered");
        Make(c.hovered);
        Draw();
        ExpectBlend(180, 160, c.alpha);
        ExpectBlend(100, 100, c.alpha);
        // The strip under it, as wide as the segment.
        ExpectBlend(180, 255, 200);
        ExpectBlend(90, 265, 200);
        // Outside both: the grey.
        EXPECT_EQ(At(60, 160), 0x646464u);
        EXPECT_EQ(At(300, 255), 0x646464u);
        EXPECT_EQ(At(180, 285), 0x646464u);
    }
}

TEST_F(SegmentOverlayPixels, TheDragRectangleIsWhiteAtAlpha125) {
    Make(0);
    editor->editWorld->segments.clear();
    editor->anchorX = 12;
    editor->anchorY = 10;
    editor->cursorX = 10;
    editor->cursorY = 11;
    editor->dragging = 1;
    Draw();
    // Cells (10, 10) to (12, 11): x 360..480, y 400..480.
    const int expected = (255 * 125 + 100 * 130) / 255;
    for (const int x : {365, 420, 475}) EXPECT_NEAR(Channel(At(x, 440), 8), expected, 3) << x;
    EXPECT_EQ(At(355, 440), 0x646464u);
    EXPECT_EQ(At(420, 485), 0x646464u);

    editor->anchorX = editor->anchorY = 0;
    Draw();
    EXPECT_EQ(At(420, 440), 0x646464u) << "no anchor, no rectangle";
}

}  // namespace
