// Swipe scrolling: clicks that stay clicks, drags and their release, the
// clamping, the wheel zoom within its limits, the speed samples, the glide
// after a flick and the touch path with its pinch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AppFixtures.h"
#include "CoreFixtures.h"
#include "data/GameSettings.h"
#include "framework/core/ReferenceCount.h"
#include "framework/ui/engInput.h"
#include "ui/Swyper.h"

namespace {

// Times exact in binary, so the speeds come out exact.
constexpr float T0 = 1.0f;
// One pixel per tick is 64 pixels per second, so an expected speed can be read straight off the
// distance moved.
constexpr float TICK = 1.0f / 64.0f;

class SwyperTest : public ::testing::Test {
protected:
    // The member world is built before this body runs, so the fake engine already stands when the
    // singletons are cleared. Clearing them here keeps a touch setting or listener from an earlier
    // test out of this one.
    SwyperTest() {
        GameSettings::ClearInstance();
        engInput::ClearInstance();
        world.engine.timeSeconds = T0;
    }
    // This body runs before world is destroyed, so both singletons go while the fake engine still
    // exists.
    ~SwyperTest() override {
        engInput::ClearInstance();
        GameSettings::ClearInstance();
    }

    // A desktop swyper over a content of that size, seen through a 200 × 200 view.
    Ref<Swyper> Make(float width = 2000.0f, float height = 2000.0f) {
        Ref<Swyper> s = new Swyper(width, height);
        // At zoom 1 the furthest scroll position is the content size less these 200 pixels, 1800
        // for the default content, and 0 where the content is smaller than the view.
        s->viewSize = vec2<float>(200.0f, 200.0f);
        return s;
    }
    void At(float t) { world.engine.timeSeconds = t; }
    // Call it before Make: a swyper gets its touch listener while it is being built, according to
    // the setting at that moment.
    void MakeTouchDevice() { GameSettings::Instance()->touchInput = 1; }

    coretest::FakeEngineWorld world;
};

TEST_F(SwyperTest, AClickWithinOnePixelScrollsNothingAndItsReleaseStaysAClick) {
    // Every point lies within one pixel of the press at (100, 100) on each axis. The last row has
    // three movements, enough for a timed one, so its dragging flag stays false because of the
    // distance and not for want of an earlier time.
    const std::vector<std::vector<vec2<int>>> wobbles = {
        {},
        {{101, 100}},
        {{100, 99}, {99, 100}, {100, 101}},
    };
    for (const auto& wobble : wobbles) {
        Ref<Swyper> s = Make();
        s->position = vec2<float>(300.0f, 300.0f);
        EXPECT_FALSE(s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100));
        float t = T0;
        for (const vec2<int>& p : wobble) {
            At(t += TICK);
            // A movement with the button held is consumed even when it is too small to scroll,
            // while the press before it and the release after it are passed on.
            EXPECT_TRUE(s->OnPointer(IEngine::MOUSE_DRAG, p.x, p.y));
        }
        EXPECT_FALSE(s->dragging);
        EXPECT_FALSE(s->changed);
        EXPECT_EQ(s->position, vec2<float>(300.0f, 300.0f)) << wobble.size() << " wobbles";
        EXPECT_FALSE(s->OnPointer(IEngine::MOUSE_LEFT_UP, 100, 100)) << wobble.size() << " wobbles";
    }
}

TEST_F(SwyperTest, TheReleaseEndingADragIsConsumedAndTheNextClickIsNot) {
    Ref<Swyper> s = Make();
    s->position = vec2<float>(300.0f, 300.0f);
    s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    At(T0 + TICK);
    s->OnPointer(IEngine::MOUSE_DRAG, 110, 95);
    // The first movement ever has no earlier one to be timed against.
    EXPECT_FALSE(s->dragging);
    // The view moves against the pointer: 10 pixels right takes x from 300 to 290, and 5 pixels up
    // takes y from 300 to 305.
    EXPECT_EQ(s->position, vec2<float>(290.0f, 305.0f));
    EXPECT_TRUE(s->changed);
    At(T0 + 2 * TICK);
    s->OnPointer(IEngine::MOUSE_DRAG, 120, 95);
    EXPECT_TRUE(s->dragging);
    EXPECT_EQ(s->position, vec2<float>(280.0f, 305.0f));
    // The only sample comes from the second movement, 10 pixels in 1/64 second. The 5 pixels
    // upward belong to the untimed first movement, so they leave no vertical speed.
    EXPECT_EQ(s->velocity, vec2<float>(-10.0f * 64.0f, 0.0f));
    EXPECT_TRUE(s->OnPointer(IEngine::MOUSE_LEFT_UP, 120, 95));
    EXPECT_FALSE(s->dragging);

    // A press stops the glide at once; a plain click then stays a click.
    s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 50, 50);
    // The release kept the speed of -640 for the glide. The press has to drop the samples too, or
    // the next drag would average old movements into its speed.
    EXPECT_EQ(s->velocity, vec2<float>());
    EXPECT_TRUE(s->velocitySamples.empty());
    EXPECT_FALSE(s->OnPointer(IEngine::MOUSE_LEFT_UP, 50, 50));
}

TEST_F(SwyperTest, ANewDragTimesItsFirstMovementFromThePreviousDrag) {
    Ref<Swyper> s = Make();
    s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    At(T0 + TICK);
    s->OnPointer(IEngine::MOUSE_DRAG, 90, 100);
    s->OnPointer(IEngine::MOUSE_LEFT_UP, 90, 100);
    s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
    // Two seconds later, 16 pixels: the first sample counts over the whole pause.
    At(T0 + TICK + 2.0f);
    // The last movement was at T0 + TICK, so 16 pixels over 2 seconds give 8 pixels per second.
    // Having an earlier time to measure from, this first movement sets dragging at once, unlike
    // the first one of a new swyper.
    s->OnPointer(IEngine::MOUSE_DRAG, 84, 100);
    EXPECT_TRUE(s->dragging);
    ASSERT_EQ(s->velocitySamples.size(), 1u);
    EXPECT_FLOAT_EQ(s->velocity.x, 8.0f);
}

TEST_F(SwyperTest, TheViewStaysInsideTheContentAndASmallerContentStaysAtZero) {
    // The limits are the content less the view and at least 0 on each axis. In the third row y is
    // asked to move by 1500, but 1000 - 200 stops it at 800, while x has no room at all in a
    // content of 100.
    struct Case {
        vec2<float> content;
        vec2<int> to;  // dragged from (500, 500) in two timed steps
        vec2<float> expected;
    };
    const std::vector<Case> cases = {
        {{100.0f, 100.0f}, {300, 300}, {0.0f, 0.0f}},
        {{100.0f, 100.0f}, {700, 700}, {0.0f, 0.0f}},
        {{100.0f, 1000.0f}, {300, -1000}, {0.0f, 800.0f}},
        {{100.0f, 1000.0f}, {300, 700}, {0.0f, 0.0f}},
        {{1000.0f, 1000.0f}, {-1000, -1000}, {800.0f, 800.0f}},
        {{1000.0f, 1000.0f}, {2000, 2000}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Ref<Swyper> s = Make(c.content.x, c.content.y);
        s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 500, 500);
        At(T0 + TICK);
        // The first movement goes halfway, because a new swyper gets no speed from it; the second
        // is timed and leaves a glide for the updates below. For the target (300, -1000) the
        // halfway point is (400, -250).
        s->OnPointer(IEngine::MOUSE_DRAG, (500 + c.to.x) / 2, (500 + c.to.y) / 2);
        At(T0 + 2 * TICK);
        s->OnPointer(IEngine::MOUSE_DRAG, c.to.x, c.to.y);
        EXPECT_EQ(s->position, c.expected) << c.content.x << " x " << c.content.y << " to " << c.to.x;
        s->OnPointer(IEngine::MOUSE_LEFT_UP, c.to.x, c.to.y);
        // One second of gliding follows the release. The speed may still point past the edge, so
        // the position has to be clamped in Update as well as during the drag.
        for (int frame = 0; frame < 30; ++frame) s->Update(1.0f / 30.0f);
        EXPECT_EQ(s->position, c.expected) << "after the glide";
    }
}

TEST_F(SwyperTest, TheWheelZoomsWithinItsLimits) {
    // A step of -1 multiplies the zoom by 0.9 and a step of +1 divides by it, then the limits
    // apply. Three steps down give 0.729, a fourth would give 0.6561 and stops at 0.7, and ten up
    // would give about 2.87 and stop at 2. A single event of -3 equals three of -1.
    struct Case {
        float minZoom;
        float maxZoom;
        std::vector<int> steps;
        float expected;
    };
    const std::vector<Case> cases = {
        {1.0f, 1.0f, {-1}, 1.0f},
        {1.0f, 1.0f, {2}, 1.0f},
        {0.7f, 2.0f, {-1, -1, -1}, 0.729f},
        {0.7f, 2.0f, {-1, -1, -1, -1}, 0.7f},
        {0.7f, 2.0f, {-3}, 0.729f},
        {0.7f, 2.0f, {1}, 1.1111112f},
        {0.7f, 2.0f, {-1, 1}, 1.0f},
        {0.7f, 2.0f, {10}, 2.0f},
    };
    for (const Case& c : cases) {
        Ref<Swyper> s = Make();
        s->minZoom = c.minZoom;
        s->maxZoom = c.maxZoom;
        // For the wheel the last argument is the number of steps and not a coordinate. The event
        // is reported as not consumed although it changes the zoom.
        for (int step : c.steps) EXPECT_FALSE(s->OnPointer(IEngine::MOUSE_WHEEL, 0, step));
        EXPECT_NEAR(s->zoom, c.expected, 1e-6f) << c.minZoom << ".." << c.maxZoom << ", " << c.steps.size();
        // The wheel's own value takes the limited zoom, so steps turned beyond a limit don't pile
        // up and have to be undone first.
        EXPECT_EQ(s->wheelZoom, s->zoom);
        EXPECT_TRUE(s->changed);
    }
}

TEST_F(SwyperTest, TheWheelKeepsTheContentPointUnderThePointer) {
    struct Case {
        float minZoom;
        float maxZoom;
        vec2<float> start;
        vec2<float> expected;
    };
    // The new position is (start + offset) × ratio - offset, with the offset measured from the
    // rounded origin to the pointer. In the first row that is (300 + 100) × 0.9 - 100 = 260.
    const std::vector<Case> cases = {
        // The origin (10.4, 20.6) counts as (10, 21): the pointer is 100 pixels in.
        {0.7f, 2.0f, {300.0f, 300.0f}, {260.0f, 260.0f}},
        // Ratio 1 recomputes nothing but still clamps.
        {1.0f, 1.0f, {300.0f, 300.0f}, {300.0f, 300.0f}},
        {1.0f, 1.0f, {1950.0f, -20.0f}, {1800.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Ref<Swyper> s = Make();
        s->minZoom = c.minZoom;
        s->maxZoom = c.maxZoom;
        s->origin = vec2<float>(10.4f, 20.6f);
        s->position = c.start;
        // The wheel event carries no pointer position, so the point to keep still has to come from
        // a move sent before it.
        s->OnPointer(IEngine::MOUSE_MOVE, 110, 121);
        s->OnPointer(IEngine::MOUSE_WHEEL, 0, -1);
        EXPECT_NEAR(s->position.x, c.expected.x, 1e-3f) << c.minZoom;
        EXPECT_NEAR(s->position.y, c.expected.y, 1e-3f) << c.minZoom;
    }
}

TEST_F(SwyperTest, TheEleventhSamplePushesOutTheOldest) {
    // The content is this wide so that no movement reaches an edge. Positions aren't checked here,
    // just the speeds.
    Ref<Swyper> s = Make(100000.0f, 2000.0f);
    s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 5000, 100);
    int x = 4990;
    // This first movement leaves no sample and just sets the time for the next one, so sample k in
    // the loop belongs to movement k.
    s->OnPointer(IEngine::MOUSE_DRAG, x, 100);
    // Movement k shifts by k pixels in one tick: a speed of 64 k pixels per second.
    for (int k = 1; k <= 11; ++k) {
        At(T0 + k * TICK);
        x -= k;
        s->OnPointer(IEngine::MOUSE_DRAG, x, 100);
        ASSERT_EQ(s->velocitySamples.size(), std::min<size_t>(k, 10));
        if (k == 10) {
            // The speed is the plain mean of the samples kept: the mean of 1 to 10 is 5.5, and
            // once 1 has made room for 11 the mean of 2 to 11 is 6.5.
            EXPECT_FLOAT_EQ(s->velocity.x, 5.5f * 64.0f);
        }
    }
    EXPECT_FLOAT_EQ(s->velocitySamples.front().x, 2.0f * 64.0f);
    EXPECT_FLOAT_EQ(s->velocitySamples.back().x, 11.0f * 64.0f);
    EXPECT_FLOAT_EQ(s->velocity.x, 6.5f * 64.0f);
    EXPECT_EQ(s->velocity.y, 0.0f);
}

TEST_F(SwyperTest, APauseBeforeTheReleaseLeavesNoGlide) {
    struct Case {
        float pause;
        bool glides;
    };
    for (const Case& c : {Case{0.01f, true}, Case{0.03f, false}}) {
        Ref<Swyper> s = Make();
        s->position = vec2<float>(500.0f, 500.0f);
        s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
        At(T0 + TICK);
        s->OnPointer(IEngine::MOUSE_DRAG, 90, 100);
        At(T0 + 2 * TICK);
        s->OnPointer(IEngine::MOUSE_DRAG, 80, 100);
        At(T0 + 2 * TICK + c.pause);
        // Both updates run with the button still down. The engine clock stands at the pause after
        // the last movement and is what measures it; the frame time passed here does not move that
        // clock.
        s->Update(1.0f / 60.0f);
        s->Update(1.0f / 60.0f);
        EXPECT_TRUE(s->OnPointer(IEngine::MOUSE_LEFT_UP, 80, 100));
        // Taken after the release, so that any difference comes from the glide alone. The release
        // itself is consumed in both cases, since it ended a drag.
        const vec2<float> released = s->position;
        s->Update(1.0f / 60.0f);
        EXPECT_EQ(s->position != released, c.glides) << "pause " << c.pause;
        EXPECT_EQ(s->changed, c.glides) << "pause " << c.pause;
    }
}

TEST_F(SwyperTest, TheGlideLosesThreeTimesDtOfItsSpeedEachFrameUntilItsSquareIsTwo) {
    Ref<Swyper> s = Make(100000.0f, 100000.0f);
    s->position = vec2<float>(5000.0f, 5000.0f);
    s->velocity = vec2<float>(30.0f, -40.0f);
    const float dt = 0.05f;
    int frames = 0;
    // The loop ends on the same limit as the glide itself, so each update inside it must still
    // move the view. The speed starts at a length of 50, a square of 2500.
    while (s->velocity.x * s->velocity.x + s->velocity.y * s->velocity.y > 2.0f) {
        const vec2<float> v = s->velocity;
        const vec2<float> p = s->position;
        s->Update(dt);
        // With dt = 0.05 the factor is 0.85. The speed shrinks first and the position then moves
        // by the reduced speed: the first frame gives (25.5, -34) and moves x by 1.275.
        ASSERT_FLOAT_EQ(s->velocity.x, v.x * (1.0f - 3.0f * dt));
        ASSERT_FLOAT_EQ(s->velocity.y, v.y * (1.0f - 3.0f * dt));
        ASSERT_FLOAT_EQ(s->position.x, p.x + s->velocity.x * dt);
        ASSERT_FLOAT_EQ(s->position.y, p.y + s->velocity.y * dt);
        ASSERT_TRUE(s->changed);
        ASSERT_LT(++frames, 100);
    }
    // 50 × 0.85^n falls to √2 after 22 frames.
    EXPECT_EQ(frames, 22);
    const vec2<float> rest = s->position;
    // The squared speed is now about 1.96. This update sets it to zero without moving, and clears
    // the changed flag.
    s->Update(dt);
    EXPECT_EQ(s->velocity, vec2<float>());
    EXPECT_EQ(s->position, rest);
    EXPECT_FALSE(s->changed);
}

TEST_F(SwyperTest, OnATouchDeviceThePointerPathIsOffAndTheListenerLivesWithTheSwyper) {
    MakeTouchDevice();
    engInput* input = engInput::Instance();
    {
        Ref<Swyper> s = Make();
        ASSERT_NE(s->touchListener, nullptr);
        ASSERT_EQ(input->touchListeners.size(), 1u);
        EXPECT_EQ(input->touchListeners[0], s->touchListener.get());
        // The limits are opened so that a wheel step getting through would show in the zoom; at
        // equal limits it would stay at 1 in any case.
        s->minZoom = 0.5f;
        s->maxZoom = 2.0f;
        s->OnPointer(IEngine::MOUSE_LEFT_DOWN, 100, 100);
        for (int kind : {IEngine::MOUSE_MOVE, IEngine::MOUSE_LEFT_DOWN, IEngine::MOUSE_DRAG, IEngine::MOUSE_WHEEL,
                         IEngine::MOUSE_LEFT_UP, IEngine::MOUSE_RIGHT_DOWN}) {
            At(T0 + kind * TICK);
            // The -1 serves as a coordinate for the pointer kinds and as one step down for the
            // wheel, so one call fits them all.
            EXPECT_FALSE(s->OnPointer(kind, 150, -1)) << "kind " << kind;
        }
        EXPECT_EQ(s->position, vec2<float>());
        EXPECT_EQ(s->zoom, 1.0f);
        EXPECT_EQ(s->hoverPoint, vec2<int>());
    }
    // The swyper went out of scope with its last reference, and its listener must be gone from the
    // input by then, or the next touch would reach a dead object.
    EXPECT_TRUE(input->touchListeners.empty());

    GameSettings::Instance()->touchInput = 0;
    Ref<Swyper> desktop = Make();
    EXPECT_EQ(desktop->touchListener, nullptr);
    EXPECT_TRUE(input->touchListeners.empty());
}

class SwyperTouchTest : public SwyperTest {
protected:
    // The device is made a touch device before the swyper is built. The member s is destroyed
    // before the base destructor clears the input, so the listener can still take itself off the
    // list.
    SwyperTouchTest() {
        MakeTouchDevice();
        s = Make();
        s->minZoom = 0.5f;
        s->maxZoom = 3.0f;
        s->origin = vec2<float>(50.0f, 0.0f);
        s->position = vec2<float>(400.0f, 400.0f);
    }
    // Through the input state, as the application delivers them.
    void Touch(int phase, int id, int x, int y) {
        engInput::Instance()->OnEvent(apptest::Event(engInput::EVENT_TOUCH, phase, id, x, y));
    }
    Ref<Swyper> s;
};

TEST_F(SwyperTouchTest, OneFingerDragsAndLiftingTheLastFingerEndsTheDrag) {
    Touch(engInput::TOUCH_BEGAN, 7, 300, 300);
    At(T0 + TICK);
    Touch(engInput::TOUCH_MOVED, 7, 280, 310);
    At(T0 + 2 * TICK);
    Touch(engInput::TOUCH_MOVED, 7, 260, 320);
    // Two movements of 20 left and 10 down add up to 440 and 380. Unlike the speed, the position
    // already counts the first of them.
    EXPECT_EQ(s->position, vec2<float>(440.0f, 380.0f));
    EXPECT_TRUE(s->dragging);
    ASSERT_EQ(s->touchListener->touches.size(), 1u);
    EXPECT_EQ(s->touchListener->touches[0].start, vec2<int>(300, 300));
    EXPECT_EQ(s->touchListener->touches[0].previous, vec2<int>(280, 310));
    EXPECT_EQ(s->touchListener->touches[0].current, vec2<int>(260, 320));
    Touch(engInput::TOUCH_ENDED, 7, 260, 320);
    EXPECT_TRUE(s->touchListener->touches.empty());
    EXPECT_FALSE(s->dragging);
}

TEST_F(SwyperTouchTest, TwoFingersZoomByTheRatioOfTheirDistancesAroundTheirMidpoint) {
    struct Case {
        vec2<int> bTo;
        float zoom;
        vec2<float> position;
    };
    // A at (100, 100), B from (200, 100); the midpoint's x is rounded toward zero, less the origin.
    const std::vector<Case> cases = {
        {{300, 100}, 2.0f, {(400.0f + 150.0f) * 2.0f - 150.0f, (400.0f + 100.0f) * 2.0f - 100.0f}},
        {{151, 100}, 0.51f, {(400.0f + 75.0f) * 0.51f - 75.0f, (400.0f + 100.0f) * 0.51f - 100.0f}},
        {{500, 100}, 3.0f, {(400.0f + 250.0f) * 3.0f - 250.0f, (400.0f + 100.0f) * 3.0f - 100.0f}},
        {{110, 100}, 0.5f, {(400.0f + 55.0f) * 0.5f - 55.0f, (400.0f + 100.0f) * 0.5f - 100.0f}},
    };
    for (const Case& c : cases) {
        // One swyper serves all cases, so zoom and position start afresh, and both fingers are
        // lifted at the end of each round.
        s->zoom = 1.0f;
        s->position = vec2<float>(400.0f, 400.0f);
        Touch(engInput::TOUCH_BEGAN, 1, 100, 100);
        Touch(engInput::TOUCH_BEGAN, 2, 200, 100);
        At(T0 + TICK);
        Touch(engInput::TOUCH_MOVED, 2, c.bTo.x, c.bTo.y);
        EXPECT_NEAR(s->zoom, c.zoom, 1e-5f) << c.bTo.x;
        EXPECT_NEAR(s->position.x, c.position.x, 1e-2f) << c.bTo.x;
        EXPECT_NEAR(s->position.y, c.position.y, 1e-2f) << c.bTo.x;
        EXPECT_TRUE(s->changed);
        // A pinch is no pan: it leaves no speed behind.
        EXPECT_TRUE(s->velocitySamples.empty());
        Touch(engInput::TOUCH_ENDED, 1, 100, 100);
        EXPECT_EQ(s->touchListener->touches.size(), 1u);
        // A cancelled touch is found by its id and dropped like an ended one, although its
        // coordinates are not where the finger was.
        Touch(engInput::TOUCH_CANCELLED, 2, 0, 0);
        EXPECT_TRUE(s->touchListener->touches.empty());
    }
}

TEST_F(SwyperTouchTest, APinchFromFingersOnOnePointKeepsTheZoom) {
    Touch(engInput::TOUCH_BEGAN, 1, 100, 100);
    Touch(engInput::TOUCH_BEGAN, 2, 100, 100);
    At(T0 + TICK);
    Touch(engInput::TOUCH_MOVED, 2, 200, 100);
    // The starting distance is 0, so no ratio can be formed. The step changes neither zoom nor
    // position, and the 100 pixels don't count as a pan either.
    EXPECT_EQ(s->zoom, 1.0f);
    EXPECT_EQ(s->position, vec2<float>(400.0f, 400.0f));
    // The next step has a distance to measure from.
    Touch(engInput::TOUCH_MOVED, 2, 300, 100);
    // The distance grew from 100 to 200 since the step before, which shows that the ratio is taken
    // from step to step and not from where the fingers began.
    EXPECT_FLOAT_EQ(s->zoom, 2.0f);
}

}  // namespace
