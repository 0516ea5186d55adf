// The Effecter's slots: timing from spawn to release, looping effects and
// their stop, the forward-only free-slot cursor, the stop fade, culling and
// the brightness the layer pass gives an effect.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "ParticleFixtures.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "session/Effecter.h"

namespace {

class EffecterTest : public datatest::DataTest {
protected:
    EffecterTest() {
        // A point effect without particles: its emitter ends exactly when
        // its stop fade has run.
        PutFile("gfx/particles/spark.xml",
                particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"", {{"Number", {{0, 0}}}})));
        world->viewportSize = vec2<int>(800, 600);
        effecter = new Effecter();
    }
    ~EffecterTest() override {
        Effecter::ClearInstance();
        engParticleManager::ClearInstance();
    }
    // Non-looping, layer 93, no fades, not culled.
    int Spawn(float stopTime, float removalTime, const vec2<float>& at = vec2<float>(100, 100)) {
        return effecter->Spawn("spark", at, 0, 0, stopTime, 93, 0.0f, 0, 0, 0.0f, removalTime);
    }
    void Run(float seconds, float step = 0.5f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) effecter->Update(step);
    }
    Effecter* effecter = nullptr;
};

TEST_F(EffecterTest, ATimedEffectStopsAtItsStopTimeAndGoesThreeSecondsLater) {
    EXPECT_EQ(effecter->Spawn("missing", vec2<float>(), 0, 0, 1, 93, 0, 0, 0, 0, 0), -1);
    const int h = Spawn(2.0f, 0.0f);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(effecter->slots[0].removalTime, 5.0f);
    Run(0.5f);
    EXPECT_FALSE(effecter->IsFinished(h));
    Run(1.0f);
    EXPECT_FALSE(effecter->slots[0].stopping);
    EXPECT_TRUE(effecter->IsFinished(h));  // no particles after more than a second
    Run(0.5f);
    EXPECT_TRUE(effecter->slots[0].stopping);
    EXPECT_TRUE(effecter->IsFinished(h));
    Run(2.5f);
    EXPECT_TRUE(effecter->IsActive(h));
    Run(0.5f);
    EXPECT_FALSE(effecter->IsActive(h));
    EXPECT_TRUE(effecter->slots.empty());  // the last slot's release shrinks the array
}

TEST_F(EffecterTest, ALoopingEffectRunsUntilStoppedThenGoesAfterTheExtraTime) {
    const int h = effecter->Spawn("spark", vec2<float>(100, 100), 1, 0, 2.0f, 93, 0.0f, 0, 0, 0.0f, 0.0f);
    Run(10.0f);
    EXPECT_TRUE(effecter->IsActive(h));
    EXPECT_FALSE(effecter->slots[0].stopping);
    EXPECT_FALSE(effecter->IsFinished(h));
    effecter->Stop(h, 0, 3.0f);
    EXPECT_EQ(effecter->slots[0].emitter->GetState(), engParticleEmitterRef::IDLE);  // cleared at once
    EXPECT_TRUE(effecter->IsFinished(h));
    EXPECT_EQ(effecter->slots[0].removalTime, 13.0f);
    Run(2.5f);
    EXPECT_TRUE(effecter->IsActive(h));
    Run(0.5f);
    EXPECT_FALSE(effecter->IsActive(h));
    for (int handle : {-1, 7}) {
        EXPECT_TRUE(effecter->IsFinished(handle));
        EXPECT_FALSE(effecter->IsActive(handle));
        effecter->Stop(handle, 30, 3.0f);  // ignored
        effecter->Rewind(handle, 1.0f);
    }
}

TEST_F(EffecterTest, TheCursorNeverWrapsAndRestartsOnlyWhenTheArrayShrankBelowIt) {
    const int a = Spawn(10.0f, 10.0f);
    const int b = Spawn(1.0f, 1.0f);
    const int c = Spawn(10.0f, 10.0f);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({0, 1, 2}));
    Run(1.0f);
    EXPECT_FALSE(effecter->IsActive(b));  // a hole in the middle
    ASSERT_EQ(effecter->slots.size(), 3u);
    const int d = Spawn(1.0f, 1.0f);
    EXPECT_EQ(d, 3);  // the hole lies before the cursor
    Run(1.0f);
    ASSERT_EQ(effecter->slots.size(), 3u);  // d went from the end
    EXPECT_EQ(Spawn(5.0f, 5.0f), 1);        // the cursor was past the end: from 0, into the hole
}

TEST_F(EffecterTest, TheStopFadeLastsTheFrameRateTimesTheFadeOutTime) {
    engine.engine.intValues[IEngine::VALUE_FPS] = 10;
    // Steps after the stop until the emitter is idle: fade steps + 1.
    const struct {
        float fadeOut;
        int steps;
    } cases[] = {{0.3f, 4}, {0.0f, 11}};
    for (const auto& c : cases) {
        const int h = effecter->Spawn("spark", vec2<float>(100, 100), 0, 0, 0.05f, 93, 0.0f, 0, 0, c.fadeOut, 10.0f);
        engParticleEmitterRef* emitter = effecter->slots[static_cast<size_t>(h)].emitter;
        effecter->Update(0.05f);  // the stop
        int steps = 0;
        while (emitter->GetState() != engParticleEmitterRef::IDLE && steps < 100) {
            effecter->Update(0.05f);
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.fadeOut;
        effecter->Stop(h, 0, 0.0f);
    }
}

TEST_F(EffecterTest, ACulledEffectOutsideTheViewIsNeitherSteppedNorDrawn) {
    const int inside = effecter->Spawn("spark", vec2<float>(100, 100), 1, 0, 0, 93, 0, 1, 0, 0, 0);
    const int outside = effecter->Spawn("spark", vec2<float>(5000, 100), 1, 0, 0, 93, 0, 1, 0, 0, 0);
    const int before = effecter->slots[1].emitter->GetStepCounter();
    Run(1.0f, 0.05f);
    EXPECT_GT(effecter->slots[static_cast<size_t>(inside)].emitter->GetStepCounter(), before);
    EXPECT_EQ(effecter->slots[static_cast<size_t>(outside)].emitter->GetStepCounter(), before);
    EXPECT_NEAR(effecter->slots[1].elapsed, 1.0f, 1e-4);  // its time still runs
    // Placing it clears the cull; moving it sets it again.
    effecter->SetPosition(outside, vec2<float>(6000, 100));
    EXPECT_FALSE(effecter->slots[1].cull);
    EXPECT_EQ(effecter->slots[1].emitter->position, vec2<float>(6000, 100));
    effecter->MoveTo(outside, vec2<float>(200, 100));
    EXPECT_TRUE(effecter->slots[1].cull);
    EXPECT_EQ(effecter->slots[1].emitter->position, vec2<float>(200, 100));
}

TEST_F(EffecterTest, TheLayerPassFadesInAndOutAndIsBrightAgainAfterTheFade) {
    const int h = effecter->Spawn("spark", vec2<float>(100, 100), 0, 0, 1.0f, 93, 1.0f, 0, 0, 1.0f, 10.0f);
    engParticleEmitterRef* emitter = effecter->slots[0].emitter;
    const struct {
        float step;
        float alpha;
    } frames[] = {{0.25f, 0.25f}, {0.25f, 0.5f}, {0.75f, 0.75f}, {0.5f, 0.25f}, {0.75f, 1.0f}};
    for (const auto& f : frames) {
        effecter->Update(f.step);
        effecter->DrawLayer(93, vec2<float>());
        EXPECT_NEAR(emitter->GetAlpha(), f.alpha, 1e-4) << effecter->slots[0].elapsed;
    }
    // Another layer leaves it alone; rewinding stops at the fade-in time.
    effecter->Rewind(h, 100.0f);
    EXPECT_EQ(effecter->slots[0].elapsed, 1.0f);
}

TEST_F(EffecterTest, AStopBeforeTheStopTimeWithoutFadeOutKeepsTheEffectVisible) {
    const int h = Spawn(5.0f, 10.0f);
    effecter->Update(0.5f);
    effecter->Stop(h, 30, 3.0f);
    effecter->DrawLayer(93, vec2<float>());
    EXPECT_EQ(effecter->slots[0].emitter->GetAlpha(), 1.0f);
}

}  // namespace
