// A frame animation of two layers, the first over its mask in a tint, drawn
// on a real OpenGL device at two frames and read back. Needs a display;
// skipped without one.
#include <gtest/gtest.h>

#include "DataSingletons.h"
#include "PixelFixtures.h"
#include "framework/core/engXml.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"

namespace {

class AnimationPixels : public pixeltest::PixelTest {
protected:
    void TearDown() override {
        entity.Reset();
        datatest::ClearDataSingletons();
        PixelTest::TearDown();
    }
    Ref<AnimationEntity> entity;
};

TEST_F(AnimationPixels, TwoLayersOverATintedMaskAtTwoFrames) {
    // The body strip: four 20 x 20 frames, white in the top half of frame 1
    // and in the bottom half of frame 2; its mask white over every frame.
    ASSERT_NO_FATAL_FAILURE(WritePicture("body.png", 80, 20, [](int x, int y) {
        const int frame = x / 20;
        return (frame == 0 && y < 10) || (frame == 1 && y >= 10) ? 0xFFFFFFFFu : 0u;
    }));
    ASSERT_NO_FATAL_FAILURE(WritePicture("mask.png", 80, 20, [](int, int) { return 0xFFFFFFFFu; }));
    // The spark: two 10 x 10 frames, the first white, the second empty.
    ASSERT_NO_FATAL_FAILURE(WritePicture("spark.png", 20, 10, [](int x, int) { return x < 10 ? 0xFFFFFFFFu : 0u; }));
    engXml document;
    ASSERT_TRUE(document.Parse("<ani name='pair' frames='4' framerate='10'><layers>"
                               "<layer name='body' file='body' mask='mask' frames='4'/>"
                               "<layer name='spark' file='spark' frames='2' order='12'><moves>"
                               "<move pos='30,0' alpha='0.5'/></moves></layer></layers></ani>"));
    Animation* pair = Animator::Instance()->AddAnimation(document.root);
    ASSERT_NE(pair, nullptr);
    entity = Animator::Instance()->CreateEntity(pair);
    entity->layers[0].sprite->maskColor = TBaseColor3<int>(255, 0, 0);
    entity->Play(true);

    auto drawAt = [&] {
        engine->SetMaterial(1);
        engine->SetColor(255, 255, 255, 255);
        entity->Draw(vec2<float>(200, 200), 1.0f, false, 0);
    };
    // Frame 1: the body's top half white over the red mask, the spark grey
    // at half alpha 30 px to the right.
    ASSERT_NO_FATAL_FAILURE(Frame(drawAt));
    EXPECT_EQ(At(200, 194), 0xFFFFFFu);
    EXPECT_EQ(At(200, 205), 0xFF0000u);
    EXPECT_EQ(At(180, 200), 0x000000u);
    const uint32_t spark = At(230, 200);
    EXPECT_NEAR(static_cast<int>(spark & 0xFF), 127, 3);
    EXPECT_EQ(spark >> 16, spark & 0xFF);

    // Frame 2: the halves change places; the spark's second frame is empty.
    Animator::Instance()->UpdateAll(0.1f);
    ASSERT_EQ(entity->CurrentFrame(), 1);
    ASSERT_NO_FATAL_FAILURE(Frame(drawAt));
    EXPECT_EQ(At(200, 194), 0xFF0000u);
    EXPECT_EQ(At(200, 205), 0xFFFFFFu);
    EXPECT_EQ(At(230, 200), 0x000000u);
}

}  // namespace
