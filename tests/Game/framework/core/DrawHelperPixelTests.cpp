// The drawing helper on a real OpenGL device: draw one frame, read its
// pixels back, compare. Needs a display; skipped without one.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <GL/gl.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "CoreFixtures.h"
#include "framework/core/DrawHelper.h"

namespace {

std::function<void()> g_drawFrame;
testsupport::TestEngine* g_pixelEngine = nullptr;
std::vector<uint8_t> g_pixels;  // RGBA rows, bottom row first
int g_width = 0;
int g_height = 0;

// Reads the frame from the back buffer before it is shown: Irrlicht's
// screenshot reads the front buffer, which Mesa under Xvfb leaves black.
void OnRender() {
    if (g_drawFrame) g_drawFrame();
    g_pixelEngine->Flush();
    const irr::core::dimension2du size = g_pixelEngine->device()->getVideoDriver()->getScreenSize();
    g_width = static_cast<int>(size.Width);
    g_height = static_cast<int>(size.Height);
    g_pixels.assign(static_cast<size_t>(g_width) * g_height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g_width, g_height, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels.data());
}

class DrawHelperPixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        setenv("XDG_DATA_HOME", (dir.path() + "/xdg").c_str(), 1);
        engine = testsupport::MakeTestEngine(dir.path(), /*nullDevice=*/false);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        ASSERT_NE(engine->device(), nullptr);
        ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
        bound = std::make_unique<coretest::BoundEngine>(engine.get());
        g_pixelEngine = engine.get();
        engine->SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    }
    void TearDown() override {
        g_drawFrame = nullptr;
        g_pixelEngine = nullptr;
    }

    void Frame(std::function<void()> draw) {
        g_drawFrame = std::move(draw);
        g_pixels.clear();
        engine->Render();
        ASSERT_EQ(g_width, 800);
        ASSERT_EQ(g_height, 600);
    }
    // 0xRRGGBB at (x, y) counted from the top-left, as the game draws.
    static uint32_t At(int x, int y) {
        const size_t at = (static_cast<size_t>(g_height - 1 - y) * g_width + x) * 4;
        return (uint32_t{g_pixels[at]} << 16) | (uint32_t{g_pixels[at + 1]} << 8) |
               g_pixels[at + 2];
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    std::unique_ptr<coretest::BoundEngine> bound;
};

TEST_F(DrawHelperPixels, FilledAndOutlinedRectanglesLandWhereAsked) {
    ASSERT_NO_FATAL_FAILURE(Frame([] {
        DrawHelper* draw = DrawHelper::Instance();
        draw->SetColor(TBaseColor3<int>(255, 0, 0), 255);
        draw->DrawRect(20, 30, 40, 20, true);
        draw->SetColor(TBaseColor<int>(0, 255, 0, 255));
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
        DrawHelper::Instance()->DrawCircle(200.5f, 200.5f, 50);
    }));
    EXPECT_EQ(At(250, 200), 0xFFFFFFu);
    EXPECT_EQ(At(200, 250), 0xFFFFFFu);
    EXPECT_EQ(At(150, 200), 0xFFFFFFu);
    EXPECT_EQ(At(200, 150), 0xFFFFFFu);
    EXPECT_EQ(At(200, 200), 0u);
}

}  // namespace
