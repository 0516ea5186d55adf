// The game's value animations against the worked numbers of their curves,
// and the ends that have no curve: zero duration, a parabola over one x, a
// spiral started on its centre.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "session/ValueAnimations.h"

namespace {

struct AnimatedOwner : AnimationContainer {};

struct Sample {
    float at;  // seconds of steps so far
    float x;
    float y;
};

// Steps the owner's animations to each sample time and checks the offset.
void ExpectPath(AnimatedOwner& owner, const std::vector<Sample>& samples, float tolerance) {
    float now = 0.0f;
    for (const Sample& s : samples) {
        owner.UpdateAnimations(s.at - now);
        now = s.at;
        EXPECT_NEAR(owner.position.x, s.x, tolerance) << s.at;
        EXPECT_NEAR(owner.position.y, s.y, tolerance) << s.at;
    }
}

TEST(ValueAnimations, ScaleAndRotateFollowTheirEase) {
    AnimatedOwner owner;
    owner.scale = 7.0f;
    owner.AddAnimation(new AniScale(0.0f, 1.0f, 0.3f), 0.0f, false);
    EXPECT_EQ(owner.scale, 0.0f);  // at once on start
    owner.UpdateAnimations(0.15f);
    EXPECT_NEAR(owner.scale, 0.5f, 1e-5);
    owner.UpdateAnimations(0.2f);
    EXPECT_EQ(owner.scale, 1.0f);
    EXPECT_TRUE(owner.animations.empty());

    AnimatedOwner turning;
    turning.AddAnimation(new AniSineInRotate(90.0f, 1.0f), 0.0f, false);
    turning.UpdateAnimations(0.5f);
    EXPECT_NEAR(turning.angle, 26.36f, 0.01f);
    turning.UpdateAnimations(0.5f);
    EXPECT_EQ(turning.angle, 90.0f);

    // The sine-out scale is ahead of the linear one at half time.
    AnimatedOwner out;
    out.AddAnimation(new AniScaleOut(0.0f, 1.0f, 1.0f), 0.0f, false);
    out.UpdateAnimations(0.5f);
    EXPECT_NEAR(out.scale, std::sin(3.14159265f / 4), 1e-5);
}

TEST(ValueAnimations, ParabolaThroughBothEndsWithItsTopAboveTheHigherOne) {
    AnimatedOwner owner;
    auto* flight = new AniParabolaMove(vec2<float>(0, 0), vec2<float>(100, 50), 1.0f);
    owner.AddAnimation(flight, 0.0f, false);
    EXPECT_EQ(flight->apexY, -100.0f);
    EXPECT_NEAR(flight->apexX, 44.949f, 1e-3);
    EXPECT_NEAR(flight->coefficient, 0.049495f, 1e-6);
    ExpectPath(owner, {{0.25f, 25, -80.30f}, {0.5f, 50, -98.74f}, {0.75f, 75, -55.30f}, {1.0f, 100, 50}}, 0.01f);

    // From = to: the flight starts where the owner is.
    AnimatedOwner placed;
    placed.position = vec2<float>(-100, 0);
    placed.AddAnimation(new AniParabolaMove(vec2<float>(100, 50), vec2<float>(100, 50), 1.0f), 0.0f, false);
    ExpectPath(placed, {{0.0f, -100, 0}, {1.0f, 100, 50}}, 0.01f);
}

TEST(ValueAnimations, EndsWithoutACurveMoveStraightOrEndAtOnce) {
    // Same x: no parabola, a straight line.
    AnimatedOwner vertical;
    vertical.AddAnimation(new AniParabolaMove(vec2<float>(10, 0), vec2<float>(10, 50), 1.0f), 0.0f, false);
    ExpectPath(vertical, {{0.5f, 10, 25}, {1.0f, 10, 50}}, 1e-4f);
    // A start taken from the owner above the top.
    AnimatedOwner high;
    high.position = vec2<float>(0, -500);
    high.AddAnimation(new AniParabolaMove(vec2<float>(100, 0), vec2<float>(100, 0), 1.0f), 0.0f, false);
    ExpectPath(high, {{0.5f, 50, -250}, {1.0f, 100, 0}}, 1e-3f);
    // Zero duration: on the target in the first step, then gone.
    AnimatedOwner quick;
    quick.AddAnimation(new AniScale(0.0f, 2.0f, 0.0f), 0.0f, false);
    quick.UpdateAnimations(0.0f);
    EXPECT_EQ(quick.scale, 2.0f);
    EXPECT_TRUE(quick.animations.empty());
    // A spiral started on its centre stays there.
    AnimatedOwner centred;
    centred.position = vec2<float>(3, 4);
    centred.AddAnimation(new AniSineInSpiral(vec2<float>(3, 4), 360.0f, 1.0f), 0.0f, false);
    ExpectPath(centred, {{0.5f, 3, 4}, {1.0f, 3, 4}}, 0.0f);
}

TEST(ValueAnimations, SpiralTurnsInWhileItsDistanceShrinks) {
    AnimatedOwner owner;
    owner.position = vec2<float>(0, 10);
    auto* spiral = new AniSineInSpiral(vec2<float>(0, 0), 360.0f, 1.0f);
    owner.AddAnimation(spiral, 0.0f, false);
    EXPECT_EQ(spiral->from, 0.0f);
    ExpectPath(owner, {{0.0f, 0, 10}}, 1e-5f);
    owner.UpdateAnimations(0.5f);
    EXPECT_NEAR(spiral->value, 105.44f, 0.01f);
    EXPECT_NEAR(owner.position.x, -4.82f, 0.01f);
    EXPECT_NEAR(owner.position.y, -1.33f, 0.01f);
    ExpectPath(owner, {{0.5f, 0, 0}}, 1e-5f);  // another 0.5 s: on the centre
}

TEST(ValueAnimations, ColourBlendsAndMarksTheOwner) {
    AnimatedOwner owner;
    owner.AddAnimation(new AniColor(TBaseColor<float>(1, 0, 0, 1), TBaseColor<float>(1, 0, 0, 0)), 0.0f, false);
    EXPECT_TRUE(owner.fadeFlag);
    EXPECT_EQ(owner.color, TBaseColor<int>(255, 0, 0, 255));
    owner.UpdateAnimations(0.2f);
    EXPECT_EQ(owner.color.a, 127);
    owner.UpdateAnimations(0.2f);
    EXPECT_EQ(owner.color.a, 0);
}

TEST(ValueAnimations, APausedAnimationNeitherWaitsNorStepsAndAWaitOnlyTakesTime) {
    AnimatedOwner owner;
    auto* scale = new AniScale(0.0f, 1.0f, 1.0f);
    owner.AddAnimation(scale, 0.5f, true);
    owner.UpdateAnimations(1.0f);
    EXPECT_EQ(scale->delay, 0.5f);
    EXPECT_EQ(scale->elapsed, 0.0f);
    EXPECT_EQ(owner.scale, 1.0f);  // untouched: not started

    AnimatedOwner waiting;
    waiting.AddAnimation(new AniWait(2.0f), 0.0f, false);
    waiting.UpdateAnimations(1.5f);
    EXPECT_EQ(waiting.animations.Size(), 1);
    waiting.UpdateAnimations(0.5f);
    EXPECT_TRUE(waiting.animations.empty());
    EXPECT_EQ(waiting.position, vec2<float>());
}

}  // namespace
