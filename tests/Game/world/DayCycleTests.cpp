// The day and night cycle: phase lengths, daylight, the gradient tint and the
// background animation restored for a loaded phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixtures.h"
#include "data/Backgrounds.h"
#include "data/Config.h"
#include "framework/media/engImage.h"

namespace {

struct DayCycleTest : worldtest::WorldTest {
    DayCycleTest() {
        Config* config = Config::Instance();
        config->daytime = 10.0f;
        config->nighttime = 5.0f;
        config->risefalltime = 4.0f;
    }
    // A gradient 8 pixels wide whose column c has red 10 × c.
    void MakeGradient() {
        engine.engine.textureDefaultSize = {8, 1};
        delete world->dayNightGradient;
        world->dayNightGradient = new engImageData(L"gfx/templates/day_night");
        for (auto& entry : engine.engine.images)
            if (entry.second.width == 8)
                for (int c = 0; c < 8; ++c) entry.second.pixels[static_cast<size_t>(c)] = 0xff000000u | (10u * c) << 16;
    }
    // Frames of 0.5 s until the phase changes; the count of frames spent.
    int FramesInPhase() {
        const int phase = world->dayPhase;
        int frames = 0;
        while (world->dayPhase == phase && frames < 1000) {
            world->UpdateDayCycle(0.5f);
            ++frames;
        }
        return frames;
    }
};

TEST_F(DayCycleTest, PhasesLastTheirFrames) {
    // A fresh World's timer starts at 0, one step behind a phase entered
    // from the previous one, whose timer already took the frame's dt.
    EXPECT_EQ(FramesInPhase(), 22);
    const int expected[] = {4, 4, 11, 4, 4, 21};
    for (int i = 0; i < 6; ++i) {
        const int phase = (i + 1) % 6;
        EXPECT_EQ(world->dayPhase, phase);
        EXPECT_EQ(FramesInPhase(), expected[i]) << "phase " << phase;
    }
    EXPECT_EQ(world->dayPhase, 1);
}

TEST_F(DayCycleTest, DaylightRunsFromDarkLevelAtNightToFullByDay) {
    world->UpdateDayCycle(0.5f);
    EXPECT_EQ(world->dayLight, 255);
    world->dayPhase = 3;
    world->phaseTimer = 0.0f;
    world->UpdateDayCycle(0.5f);
    EXPECT_EQ(world->dayLight, 35);
    EXPECT_EQ(world->nightAlpha, 255);
    // Start of phase 5: dayAlpha 0, so m is 127.
    world->dayPhase = 5;
    world->phaseTimer = 0.0f;
    world->UpdateDayCycle(0.5f);
    EXPECT_EQ(world->dayAlpha, 0);
    EXPECT_EQ(world->dayLight, 144);
}

TEST_F(DayCycleTest, TheTintIsTheGradientColumnPlusSixty) {
    MakeGradient();
    // Phase 4 at 1 s: sunsetAlpha 127, g 639; phase 5 at 1.5 s: dayAlpha
    // 191, g 959.
    struct Case {
        int phase;
        float timer;
        int column;
    } cases[] = {{0, 0.0f, 0}, {3, 0.0f, 4}, {4, 1.0f, 4}, {5, 1.5f, 7}};
    for (const Case& c : cases) {
        world->dayPhase = c.phase;
        world->phaseTimer = c.timer;
        world->UpdateDayCycle(0.0f);
        EXPECT_EQ(world->ambientTint, TBaseColor3<int>(10 * c.column + 60, 60, 60)) << c.phase;
    }
}

TEST_F(DayCycleTest, WithoutAGradientTheTintIsSixtyGrey) {
    world->UpdateDayCycle(0.5f);
    EXPECT_EQ(world->ambientTint, TBaseColor3<int>(60, 60, 60));
}

TEST_F(DayCycleTest, RestoringPlaysThePhasesAnimationNotLooped) {
    struct Case {
        int phase;
        float timer;
        float risefall;
        const char* name;
        float fraction;
    } cases[] = {
        {0, 3.0f, 4.0f, "day", 0.0f},          {1, 1.0f, 4.0f, "day_night", 0.25f},
        {2, 1.0f, 4.0f, "day_night", 0.75f},   {3, 2.0f, 4.0f, "night", 0.0f},
        {4, 1.0f, 4.0f, "night_day", 0.25f},   {5, 1.0f, 4.0f, "night_day", 0.75f},
        {4, 1.0f, 0.0f, "night_day", 0.0f},
    };
    for (const Case& c : cases) {
        Config::Instance()->risefalltime = c.risefall;
        world->dayPhase = c.phase;
        world->phaseTimer = c.timer;
        world->RestoreDayPhaseBackground();
        const Backgrounds* backgrounds = Backgrounds::Instance();
        EXPECT_EQ(backgrounds->phase, c.name) << c.phase;
        EXPECT_FALSE(backgrounds->phaseLoop) << c.phase;
        EXPECT_FLOAT_EQ(backgrounds->phaseProgress, c.fraction) << c.phase;
    }
}

TEST_F(DayCycleTest, AZeroRiseFallTimeEndsEachHalfAtItsFirstStep) {
    Config::Instance()->risefalltime = 0.0f;
    world->dayPhase = 1;
    world->phaseTimer = 0.0f;
    world->UpdateDayCycle(0.5f);
    EXPECT_EQ(world->dayPhase, 2);
    world->UpdateDayCycle(0.5f);
    EXPECT_EQ(world->dayPhase, 3);
}

}  // namespace
