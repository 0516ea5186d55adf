// The shipped yes/no question drawn on a real OpenGL device over the shipped
// content: the frame read back and compared with a reference picture of our
// own, pixel by pixel within a small tolerance. Needs a display; skipped
// without one. TOLVANE_WRITE_REFERENCE=1 writes the reference instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ShippedPixelFixtures.h"
#include "framework/core/Random.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engParticleManager.h"
#include "framework/media/engParticleSystem.h"
#include "framework/media/SoundManager.h"
#include "framework/ui/Dialog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"
#include "framework/ui/engLayoutRequest.h"

namespace {

const char* const kReference = TOLVANE_SOURCE_DIR "/tests/Game/framework/ui/golden/mess_quit.png";
const char* const kGalleryReference = TOLVANE_SOURCE_DIR "/tests/Game/framework/ui/golden/gallery.png";
// Per channel; llvmpipe and the texture filter may differ by a step or two.
constexpr int kTolerance = 12;
// Glyph and corner edges may round the other way here and there.
constexpr double kAllowedOutliers = 0.002;

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

class WidgetPixels : public pixeltest::ShippedAppPixelTest {
protected:
    void TearDown() override {
        g_ParticleRandom = ParticleRandom();
        ShippedAppPixelTest::TearDown();
    }

    // The frame against the picture at path, channel by channel within the
    // tolerance; TOLVANE_WRITE_REFERENCE=1 writes the picture instead.
    void CompareWithReference(const char* path) {
        irr::video::IVideoDriver* driver = engine->device()->getVideoDriver();
        if (std::getenv("TOLVANE_WRITE_REFERENCE")) {
            irr::video::IImage* frame =
                driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(800, 600));
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) frame->setPixel(x, y, irr::video::SColor(0xFF000000u | At(x, y)));
            ASSERT_TRUE(driver->writeImageToFile(frame, path));
            frame->drop();
            GTEST_SKIP() << "reference written to " << path;
        }
        irr::video::IImage* reference = driver->createImageFromFile(path);
        ASSERT_NE(reference, nullptr) << path;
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
                if (outliers++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        reference->drop();
        EXPECT_LE(outliers, static_cast<int>(800 * 600 * kAllowedOutliers)) << "first difference at " << first;
    }
    // A world behind the dialogs, for their shadows and frames to stand on.
    void DrawGround() {
        engine->SetMaterial(1);
        engine->SetColor(96, 140, 72, 255);
        const float xs[4] = {0, 800, 800, 0};
        const float ys[4] = {0, 0, 600, 600};
        engine->DrawQuad(xs, ys);
    }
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
        DrawGround();
        DialogManager::Instance()->Draw();
    }));

    ASSERT_NO_FATAL_FAILURE(CompareWithReference(kReference));
    if (IsSkipped()) return;

    // The picture itself: the shadow darkens the world outside the frame,
    // the frame's ground is the panel's, the buttons are the button's blue.
    const uint32_t world = At(20, 20);
    EXPECT_LT(Channel(world, 8), 100) << "darkened";
    EXPECT_GT(Channel(world, 8), 0);
    const uint32_t button = At(400 - 120 - 60, 300 + 80 + 14);
    EXPECT_GT(Channel(button, 0), Channel(button, 16)) << "blue over red";
}

// The gallery of every widget, a frame of its second half-second: typed
// text, both bar values, the slider, a checked radio member, the arranged
// row, the scrolled strip, sparks from seeded generators and the dwarf.
TEST_F(WidgetPixels, TheGalleryLooksLikeItsReference) {
    static MT19937 sparks(2024);
    g_ParticleRandom.Float = [] { return static_cast<float>(sparks.Next() >> 8) / 16777216.0f; };
    g_ParticleRandom.Int = [] { return static_cast<int>(sparks.Next() & 0x7FFF); };
    sparks.Seed(2024);
    FontRegistry::Instance()->Load();
    Dialog gallery(false, "gallery");
    engLayout* layout = gallery.GetLayout();
    ASSERT_TRUE(layout->IsValid());
    gallery.Open();
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "name", TaggedValue("Brannoc"));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE, "progress", TaggedValue(0.4f));
    layout->ThrowRequest(engLayoutRequest::KIND_VALUE + 1, "progress", TaggedValue(0.7f));
    for (int frame = 0; frame < 30; ++frame) gallery.Update(1.0f / 60.0f);

    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        DrawGround();
        DialogManager::Instance()->Draw();
    }));
    ASSERT_NO_FATAL_FAILURE(CompareWithReference(kGalleryReference));
    if (IsSkipped()) return;

    // A few places by colour: the filled part of the bar is green, the band
    // orange; the slider's knob is brass at 60 % of its track.
    const uint32_t fill = At(20 + 380 - 190 - 100, 20 + 280 - 85);
    EXPECT_GT(Channel(fill, 8), Channel(fill, 16)) << "green over red";
    const uint32_t band = At(20 + 380 - 190 + 20, 20 + 280 - 85);
    EXPECT_GT(Channel(band, 16), Channel(band, 0)) << "orange: red over blue";
}

}  // namespace
