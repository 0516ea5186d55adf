// The shipped yes/no question drawn on a real OpenGL device over the shipped
// content: the frame read back and compared with a reference picture of our
// own, pixel by pixel within a small tolerance. Needs a display; skipped
// without one. TOLVANE_WRITE_REFERENCE=1 writes the reference instead.
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <GL/gl.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoreFixtures.h"
#include "TestSupport.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"

namespace {

const char* const kReference = TOLVANE_SOURCE_DIR "/tests/Game/framework/ui/golden/mess_quit.png";
// Per channel; llvmpipe and the texture filter may differ by a step or two.
constexpr int kTolerance = 12;
// Glyph and corner edges may round the other way here and there.
constexpr double kAllowedOutliers = 0.002;

std::function<void()> g_drawFrame;
testsupport::TestEngine* g_pixelEngine = nullptr;
std::vector<uint8_t> g_pixels;  // RGBA rows, bottom row first
int g_width = 0;
int g_height = 0;

// Read from the back buffer before it is shown: Irrlicht's screenshot reads
// the front buffer, which Mesa under Xvfb leaves black.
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

uint32_t RgbAt(int x, int y) {
    const size_t at = (static_cast<size_t>(g_height - 1 - y) * g_width + x) * 4;
    return (uint32_t{g_pixels[at]} << 16) | (uint32_t{g_pixels[at + 1]} << 8) | g_pixels[at + 2];
}

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

class WidgetPixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
        engine = testsupport::MakeEngineOverArchives(dir, TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK,
                                                     /*nullDevice=*/false);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        ASSERT_NE(engine->device(), nullptr);
        ASSERT_EQ(engine->device()->getVideoDriver()->getDriverType(), irr::video::EDT_OPENGL);
        bound = std::make_unique<coretest::BoundEngine>(engine.get());
        app = std::make_unique<engGameApp>(L"1.2.3");
        g_pixelEngine = engine.get();
        engine->SetCallback(IEngine::CALLBACK_RENDER, OnRender);
    }
    void TearDown() override {
        g_drawFrame = nullptr;
        g_pixelEngine = nullptr;
        DialogManager::ClearInstance();
        LayoutFactoryRegistry::ClearInstance();
        FontRegistry::ClearInstance();
        SoundManager::ClearInstance();
        app.reset();
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::TestEngine> engine;
    std::unique_ptr<coretest::BoundEngine> bound;
    std::unique_ptr<engGameApp> app;
};

TEST_F(WidgetPixels, TheYesNoQuestionLooksLikeItsReference) {
    FontRegistry::Instance()->Load();
    YesNoDialog question("mess_quit");
    ASSERT_TRUE(question.GetLayout()->IsValid());
    question.Open();
    // The fade-in takes 0.2 s.
    for (int frame = 0; frame < 20; ++frame) question.Update(1.0f / 60.0f);
    ASSERT_EQ(question.GetLayout()->GetAlpha(), 1.0f);

    g_drawFrame = [&] {
        // A world behind the dialog, for the shadow to darken.
        engine->SetMaterial(1);
        engine->SetColor(96, 140, 72, 255);
        const float xs[4] = {0, 800, 800, 0};
        const float ys[4] = {0, 0, 600, 600};
        engine->DrawQuad(xs, ys);
        DialogManager::Instance()->Draw();
    };
    engine->Render();
    ASSERT_EQ(g_width, 800);
    ASSERT_EQ(g_height, 600);

    irr::video::IVideoDriver* driver = engine->device()->getVideoDriver();
    if (std::getenv("TOLVANE_WRITE_REFERENCE")) {
        irr::video::IImage* frame = driver->createImage(irr::video::ECF_A8R8G8B8,
                                                        irr::core::dimension2du(800, 600));
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                frame->setPixel(x, y, irr::video::SColor(0xFF000000u | RgbAt(x, y)));
        ASSERT_TRUE(driver->writeImageToFile(frame, kReference));
        frame->drop();
        GTEST_SKIP() << "reference written to " << kReference;
    }

    irr::video::IImage* reference = driver->createImageFromFile(kReference);
    ASSERT_NE(reference, nullptr) << kReference;
    ASSERT_EQ(reference->getDimension(), irr::core::dimension2du(800, 600));
    int outliers = 0;
    std::string first;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const uint32_t want = reference->getPixel(x, y).color & 0xFFFFFFu;
            const uint32_t got = RgbAt(x, y);
            bool close = true;
            for (int shift : {0, 8, 16})
                close = close && std::abs(Channel(want, shift) - Channel(got, shift)) <= kTolerance;
            if (close) continue;
            if (outliers++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    reference->drop();
    EXPECT_LE(outliers, static_cast<int>(800 * 600 * kAllowedOutliers))
        << "first difference at " << first;

    // The picture itself: the shadow darkens the world outside the frame,
    // the frame's ground is the panel's, the buttons are the button's blue.
    const uint32_t world = RgbAt(20, 20);
    EXPECT_LT(Channel(world, 8), 100) << "darkened";
    EXPECT_GT(Channel(world, 8), 0);
    const uint32_t button = RgbAt(400 - 120 - 60, 300 + 80 + 14);
    EXPECT_GT(Channel(button, 0), Channel(button, 16)) << "blue over red";
}

}  // namespace
