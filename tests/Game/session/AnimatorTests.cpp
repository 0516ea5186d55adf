// Frame animations as far as the borders use them: descriptions read from
// "ani" elements, found by name and replaced in place, and entities that
// step through the order and draw a frame of the strip.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"

namespace {

class AnimatorTest : public datatest::DataTest {
protected:
    Animation* Add(const std::string& element) {
        engXml document;
        EXPECT_TRUE(document.Parse(element));
        return Animator::Instance()->AddAnimation(document.root);
    }
};

TEST_F(AnimatorTest, OrderTexts) {
    const struct {
        const char* text;
        int frames;
        std::vector<int32_t> order;
    } cases[] = {
        {"1230", 0, {1, 2, 3, 10}}, {"12,14", 0, {12, 14}}, {"", 3, {1, 2, 3}}, {"7,", 0, {7}}, {"", 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseAnimationOrder(c.text, c.frames), c.order) << c.text;
    // A default order stops where an entity's signed-byte position ends.
    EXPECT_EQ(ParseAnimationOrder("", 2000000000).size(), static_cast<size_t>(MAX_ORDER_LENGTH));
}

TEST_F(AnimatorTest, DescriptionsAreFoundByNameAndReplacedInPlace) {
    Animation* wave = Add("<ani name='Wave' frames='4' framerate='8' continuously='false' remove='true'"
                          " file='gfx/wave'><layers><layer name='glow' file='gfx/glow' frames='2' show='false'/>"
                          "</layers></ani>");
    EXPECT_EQ(wave->frames, 4);
    EXPECT_EQ(wave->frameRate, 8);
    EXPECT_FALSE(wave->continuously);
    EXPECT_TRUE(wave->remove);
    ASSERT_EQ(wave->layers.size(), 2u);
    EXPECT_EQ(wave->layers[0].frames, 4);
    EXPECT_EQ(wave->layers[1].frames, 2);
    EXPECT_FALSE(wave->layers[1].show);
    EXPECT_EQ(Animator::Instance()->FindAnimation(HashStringBase<32>("wave")), wave);
    EXPECT_EQ(Animator::Instance()->FindAnimation(HashStringBase<32>("")), nullptr);

    engXml again;
    ASSERT_TRUE(again.Parse("<ani name='WAVE' frames='6'/>"));
    EXPECT_EQ(Animator::Instance()->ReplaceAnimation(again.root), wave);
    EXPECT_EQ(wave->frames, 6);
    EXPECT_EQ(Animator::Instance()->animations.size(), 1u);
}

TEST_F(AnimatorTest, EntitiesStepOncePerFrameTimeAndStopOnTheLastOrLoop) {
    Animation* once = Add("<ani name='once' frames='3' framerate='10'/>");
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(once));
    entity->Play(false);
    EXPECT_FALSE(once->continuously);
    EXPECT_FALSE(entity->IsSkeletal());
    const int expected[] = {0, 1, 2, 2};
    for (int frame : expected) {
        EXPECT_EQ(entity->CurrentFrame(), frame);
        Animator::Instance()->UpdateAll(0.25f);  // more than a frame: still one step
    }
    EXPECT_TRUE(entity->IsFinished());
    entity->Play(true);
    for (int i = 0; i < 3; ++i) Animator::Instance()->UpdateAll(0.1f);
    EXPECT_EQ(entity->CurrentFrame(), 0);

    Animation* frozen = Add("<ani name='frozen' frames='3' framerate='0'/>");
    Ref<AnimationEntity> still(Animator::Instance()->CreateEntity(frozen));
    still->Play(true);
    Animator::Instance()->UpdateAll(5.0f);
    EXPECT_EQ(still->CurrentFrame(), 0);
    EXPECT_EQ(Animator::Instance()->CreateEntity(nullptr), nullptr);

    // Entities of a "remove" animation leave the list once finished.
    Animation* brief = Add("<ani name='brief' frames='2' framerate='10' remove='true'/>");
    Ref<AnimationEntity> gone(Animator::Instance()->CreateEntity(brief));
    gone->Play(false);
    EXPECT_EQ(Animator::Instance()->entities.size(), 3u);
    Animator::Instance()->UpdateAll(0.2f);
    EXPECT_EQ(Animator::Instance()->entities.size(), 2u);
    gone = nullptr;
    still = nullptr;
    EXPECT_EQ(Animator::Instance()->entities, (std::vector<AnimationEntity*>{entity.Get()}));
}

TEST_F(AnimatorTest, AFrameOffsetDrawsALaterFrameOfTheStrip) {
    PutFile("gfx/strip.png", "png");
    Animation* strip = Add("<ani name='strip' frames='4' framerate='10' file='gfx/strip'/>");
    Ref<AnimationEntity> entity(Animator::Instance()->CreateEntity(strip));
    entity->Play(true);
    for (int offset : {0, 1, 5}) {
        engine.engine.ClearCalls();
        entity->Draw(vec2<float>(100, 100), vec2<float>(40, 40), 0.0f, offset);
        const auto quads = engine.engine.CallsNamed("DrawQuadTextured");
        ASSERT_EQ(quads.size(), 1u);
        // u of the top-left corner, less the half-texel inset of a 64 wide texture
        EXPECT_NEAR(quads[0].numbers[9], (offset % 4) / 4.0 + 0.5 / 64, 1e-4) << offset;
    }
}

}  // namespace
