// The animation editor's frame on a real OpenGL device, read back: the sky,
// the blue cross and cell square, and the animation with its selected layer
// tinted. Needs a display; skipped without one.
#include <gtest/gtest.h>

#include "AniEditorFixtures.h"
#include "DataSingletons.h"
#include "PixelFixtures.h"
#include "data/Scale.h"
#include "world/World.h"

namespace anipixels {

class AniEditorPixels : public pixeltest::PixelTest {
protected:
    void TearDown() override {
        editor.reset();
        datatest::ClearDataSingletons();
        FontRegistry::ClearInstance();
        engInput::ClearInstance();
        CurrentWorld = nullptr;
        PixelTest::TearDown();
    }
    // Any of the pixels around (x, y) has the colour: a line may fall on
    // either side of a pixel edge.
    bool Near(int x, int y, uint32_t colour) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(x + dx, y + dy) == colour) return true;
        return false;
    }
    anieditortest::Screen screen{800, 600};
    std::unique_ptr<AniEditor> editor = std::make_unique<AniEditor>();
};

TEST_F(AniEditorPixels, SkyCrossCellAndTheSelectedLayerTinted) {
    const uint32_t sky = 0xFF3060A0u;
    ASSERT_NO_FATAL_FAILURE(WritePicture("sky.png", 4, 4, [&](int, int) { return sky; }));
    ASSERT_NO_FATAL_FAILURE(WritePicture("piece.png", 6, 6, [](int, int) { return 0xFFFFFFFFu; }));
    editor->skyTexture = engine->LoadTexture(L"sky.png", 0);
    ASSERT_GE(editor->skyTexture, 0);
    Animation* pose = anieditortest::AddAnimation(
        "<ani name='pose' frames='1'><layers>"
        "<layer name='arm' file='piece' frames='1'><moves><move pos='-30,-30'/></moves></layer>"
        "<layer name='leg' file='piece' frames='1'><moves><move pos='25,25'/></moves></layer>"
        "</layers></ani>");
    ASSERT_NE(pose, nullptr);
    anieditortest::Open(*editor, {pose}, 800);
    editor->selection = {0};
    Scale::Instance()->index = 0;

    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        engine->SetMaterial(1);
        editor->Draw();
    }));
    EXPECT_EQ(At(100, 550), sky & 0xFFFFFFu);
    EXPECT_EQ(At(700, 80), sky & 0xFFFFFFu);
    // The cross through the centre and the 280 pixel cell square (40 x 7).
    EXPECT_TRUE(Near(400, 100, 0x0000FFu));
    EXPECT_TRUE(Near(100, 300, 0x0000FFu));
    EXPECT_TRUE(Near(260, 200, 0x0000FFu));
    EXPECT_TRUE(Near(540, 400, 0x0000FFu));
    EXPECT_TRUE(Near(350, 160, 0x0000FFu));
    EXPECT_EQ(At(330, 200), sky & 0xFFFFFFu);
    // The arm, 42 pixels square at (-30, -30) x 7 from the centre, tinted;
    // the leg white.
    EXPECT_EQ(At(190, 90), 0xFF6464u);
    EXPECT_EQ(At(575, 475), 0xFFFFFFu);
    EXPECT_EQ(At(230, 90), sky & 0xFFFFFFu);
}

}  // namespace anipixels
