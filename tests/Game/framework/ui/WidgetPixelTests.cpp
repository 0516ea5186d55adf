// The shipped yes/no question drawn on a real OpenGL device over the shipped
// content: the frame read back and compared with a reference picture of our
// own, pixel by pixel within a small tolerance. Needs a display; skipped
// without one. TOLVANE_WRITE_REFERENCE=1 writes the reference instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "PixelFixtures.h"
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

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

class WidgetPixels : public pixeltest::PixelTest {
protected:
    // The shipped archives, mounted as the engine starts.
    void PrepareFolder() override {
        namespace fs = std::filesystem;
        fs::copy_file(TOLVANE_MAIN_PAK, fs::path(dir.path()) / "main.pak");
        fs::copy_file(TOLVANE_LANG_PAK, fs::path(dir.path()) / "lang.pak");
        if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    }
    void SetUp() override {
        PixelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app = std::make_unique<engGameApp>(L"1.2.3");
    }
    void TearDown() override {
        DialogManager::ClearInstance();
        LayoutFactoryRegistry::ClearInstance();
        FontRegistry::ClearInstance();
        SoundManager::ClearInstance();
        app.reset();
        PixelTest::TearDown();
    }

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

    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        // A world behind the dialog, for the shadow to darken.
        engine->SetMaterial(1);
        engine->SetColor(96, 140, 72, 255);
        const float xs[4] = {0, 800, 800, 0};
        const float ys[4] = {0, 0, 600, 600};
        engine->DrawQuad(xs, ys);
        DialogManager::Instance()->Draw();
    }));

    irr::video::IVideoDriver* driver = engine->device()->getVideoDriver();
    if (std::getenv("TOLVANE_WRITE_REFERENCE")) {
        irr::video::IImage* frame = driver->createImage(irr::video::ECF_A8R8G8B8,
                                                        irr::core::dimension2du(800, 600));
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                frame->setPixel(x, y, irr::video::SColor(0xFF000000u | At(x, y)));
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
            const uint32_t got = At(x, y);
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
    const uint32_t world = At(20, 20);
    EXPECT_LT(Channel(world, 8), 100) << "darkened";
    EXPECT_GT(Channel(world, 8), 0);
    const uint32_t button = At(400 - 120 - 60, 300 + 80 + 14);
    EXPECT_GT(Channel(button, 0), Channel(button, 16)) << "blue over red";
}

}  // namespace
