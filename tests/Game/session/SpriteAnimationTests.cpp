// The game's sprite under its value animations: they work on the sprite's
// own colour, place and angle, and go with it.
#include <gtest/gtest.h>

#include "framework/core/ValueAnimations.h"
#include "session/Sprite.h"

namespace {

// Counts how often animations of this kind were destroyed.
int g_spriteAnimationsGone = 0;

// The tests add value animations to a sprite, step them with Update and check that the sprite's
// own fields change from their present values. The last one counts destructions through this fade
// to show that the sprite lets go of its animations when it dies. The count is global, so a test
// resets it before use.
class SpriteCountedFade : public AniFade {
public:
    SpriteCountedFade() : AniFade(0.0f, 10.0f) {}
    ~SpriteCountedFade() override { ++g_spriteAnimationsGone; }
};

TEST(SpriteAnimationTest, AFadeMovesTheAlphaOnlyKeepingTintPlaceAndAngle) {
    Ref<Sprite> sprite(new Sprite());
    EXPECT_EQ(sprite->GetReferenceCount(), 1) << "a new sprite counts only its first handle";
    // Set on the sprite itself, past the animation container.
    sprite->engSprite::SetColor(200, 100, 50, 255);
    sprite->position = vec2<float>(10.0f, 20.0f);
    sprite->angle = 30.0f;
    // Half of the one second gives half of 128, so 64; the alpha of 255 set above plays no part.
    sprite->AddAnimation(new AniFade(128.0f, 1.0f), 0.0f, false);
    sprite->Update(0.5f);
    const TBaseColor<int> c = *sprite->engSprite::GetColor();
    EXPECT_EQ(c.a, 64);
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.g, 100);
    EXPECT_EQ(c.b, 50);
    // The colour seen through the animation container has to agree with the one the sprite draws
    // with.
    EXPECT_EQ(sprite->SpriteAnimations::GetColor().a, 64);
    EXPECT_EQ(sprite->position, vec2<float>(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(sprite->angle, 30.0f);
    EXPECT_TRUE(sprite->fadeFlag);
}

TEST(SpriteAnimationTest, AMoveAndATurnStartFromWhereTheSpriteStands) {
    Ref<Sprite> sprite(new Sprite());
    sprite->position = vec2<float>(100.0f, 40.0f);
    sprite->angle = 90.0f;
    // No start is passed in, so halfway from 100 to 200 gives x = 150, and the turn from 90 to 0
    // gives 45.
    sprite->AddAnimation(new AniMove(1.0f, vec2<float>(200.0f, 40.0f)), 0.0f, false);
    sprite->AddAnimation(new AniRotate(0.0f, 1.0f), 0.0f, false);
    sprite->Update(0.5f);
    EXPECT_EQ(sprite->position, vec2<float>(150.0f, 40.0f));
    EXPECT_EQ(sprite->GetPosition(), sprite->position);
    EXPECT_FLOAT_EQ(sprite->angle, 45.0f);
    EXPECT_FLOAT_EQ(sprite->GetAngle(), 45.0f);
}

TEST(SpriteAnimationTest, DestroyingItReleasesEachQueuedAnimationOnce) {
    g_spriteAnimationsGone = 0;
    Ref<AnimationBase> kept(new SpriteCountedFade());
    {
        Ref<Sprite> sprite(new Sprite());
        sprite->AddAnimation(new SpriteCountedFade(), 0.0f, false);
        // One running, one delayed and one paused animation: none of these states may keep it from
        // being released.
        sprite->AddAnimation(new SpriteCountedFade(), 2.0f, false);
        sprite->AddAnimation(new SpriteCountedFade(), 0.0f, true);
        sprite->AddAnimation(kept.Get(), 0.0f, false);
        EXPECT_EQ(kept->GetReferenceCount(), 2);
    }
    // Three of the four fades are gone; the fourth survives through the handle held outside the
    // block.
    EXPECT_EQ(g_spriteAnimationsGone, 3);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    EXPECT_EQ(kept->owner, nullptr) << "what outlives the sprite no longer reaches it";
}

}  // namespace
