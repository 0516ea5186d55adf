// Text and a particle effect on a real OpenGL device: drawn, read back from
// the frame, compared. Needs a display; skipped without one.
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <fstream>
#include <functional>
#include <vector>

#include "MediaFixtures.h"
#include "PixelFixtures.h"
#include "ParticleFixtures.h"
#include "framework/media/engFont.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"

namespace {

class MediaPixels : public pixeltest::PixelTest {
protected:
    void TearDown() override {
        PixelTest::TearDown();
        engParticleManager::ClearInstance();
    }

    // A picture in the program folder: white where inside says so, clear
    // elsewhere.
    void WritePicture(const std::string& name, int pictureWidth, int pictureHeight,
                      const std::function<bool(int, int)>& inside) {
        PixelTest::WritePicture(name, pictureWidth, pictureHeight,
                                [&](int x, int y) { return inside(x, y) ? 0xFFFFFFFFu : 0x00000000u; });
    }
};

TEST_F(MediaPixels, TextIsDrawnGlyphByGlyphInTheColourAndWithItsShadow) {
    // A: 4 x 6 at (0, 0); B: 6 x 6 at (8, 0), one pixel lower.
    ASSERT_NO_FATAL_FAILURE(WritePicture("font.png", 16, 8, [](int x, int y) {
        return y < 6 && (x < 4 || (x >= 8 && x < 14));
    }));
    dir.Write("font.fnt", mediatest::FontXml("body", {{'A', 0, 0, 4, 6, 0, 0, 5}, {'B', 8, 0, 6, 6, 0, 1, 7}},
                                             {}, 3));
    engFont font;
    font.SetFileName(std::wstring(L"font.fnt"));
    ASSERT_TRUE(font.IsValid());
    std::unique_ptr<engFontRef> ref(font.CreateRef());
    ref->SetColor(255, 0, 0, 255);
    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        engine->SetMaterial(1);
        const float xs[4] = {190, 230, 230, 190};
        const float ys[4] = {190, 190, 230, 230};
        engine->SetColor(0, 0, 255, 255);
        engine->DrawQuad(xs, ys);
        engine->SetColor(0, 255, 0, 255);
        font.Draw(vec2<float>(100, 100), "AB A");
        ref->Draw(200, 200, "A", 1);
    }));
    // Plain text: A at 100..103, B at 105..110 from row 101, A again at 115.
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    const Probe probes[] = {{101, 102, 0x00FF00}, {104, 102, 0x000000}, {106, 103, 0x00FF00},
                            {106, 100, 0x000000}, {112, 103, 0x000000}, {116, 103, 0x00FF00},
                            {101, 107, 0x000000},
                            // The reference: red over its black shadow, on blue.
                            {201, 201, 0xFF0000}, {204, 206, 0x000000}, {205, 202, 0x000000},
                            {215, 215, 0x0000FF}};
    for (const Probe& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.rgb) << std::hex << "at " << std::dec << p.x << "," << p.y;
}

TEST_F(MediaPixels, AParticleEffectDrawsItsQuadsInTheirColourAndAlpha) {
    // One particle of scale 1 (50 / 0.0073333336 x 0.0073333336 = 1 once the
    // emitter's size is 136.36), red over its whole life.
    const std::string effect = particletest::Effect(
        "Type=\"point\"",
        particletest::Emitter("Texture=\"square\" SingleParticle=\"1\"",
                              {{"Life", {{0, 0}}}, {"Size", {{0, 136.36364f}}}},
                              "<Colors><Color Time=\"0\" color=\"255|0|0\"/></Colors>"));
    dir.Write("gfx/particles/spot.xml", effect);
    ASSERT_NO_FATAL_FAILURE(WritePicture("gfx/particles/square.png", 8, 8, [](int, int) { return true; }));
    std::unique_ptr<engParticleEmitterRef> spot(engParticleManager::Instance()->CreateEmitter("spot"));
    ASSERT_NE(spot, nullptr);
    spot->Start(vec2<float>(300, 300));
    ASSERT_EQ(spot->GetLiveCount(), 1);

    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        engine->SetMaterial(1);
        spot->Draw();
    }));
    EXPECT_EQ(At(300, 300), 0xFF0000u);
    EXPECT_EQ(At(297, 297), 0xFF0000u);
    EXPECT_EQ(At(302, 302), 0xFF0000u);
    EXPECT_EQ(At(294, 300), 0x000000u);
    EXPECT_EQ(At(300, 306), 0x000000u);

    spot->SetAlpha(0.5f);
    spot->Update(0.04f);
    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        engine->SetMaterial(1);
        spot->DrawTransformed(Matrix3::Translation(vec2<float>(100, 0)));
    }));
    const uint32_t half = At(400, 300);
    EXPECT_NEAR(static_cast<int>(half >> 16), 127, 2);
    EXPECT_EQ(half & 0xFFFFu, 0u);
    EXPECT_EQ(At(300, 300), 0x000000u);
}

}  // namespace
