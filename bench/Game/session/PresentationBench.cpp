// The presentation services per frame: the Effecter's update and layer
// pass with 400 effects, half of them culled outside the view; the sound
// bank's update with 100 live voices; and the frame animations' update and
// drawing of 1,000 entities. Each prints its figure beside its budget, where
// it has one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ParticleFixtures.h"
#include "RecordingEngine.h"
#include "TestSupport.h"
#include "data/BlockType.h"
#include "data/Scale.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "session/Effecter.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// The recording engine without recording, and a World of a 1920 x 1080 view
// as the current one.
struct Stage {
    // Installs the engine before the world is created and makes that world current, so what a
    // benchmark builds afterwards finds both. The globals it sets stay in place until the
    // destructor runs.
    Stage() {
        engine.recording = false;
        engine.frameDelta = 1.0f / 60.0f;
        engine.intValues[IEngine::VALUE_FPS] = 60;
        previous = SetEngineInterface(&engine);
        world = new World();
        world->blockSize = 40;
        world->viewportSize = vec2<int>(1920, 1080);
        world->viewSizeWorld = vec2<float>(1920, 1080);
        CurrentWorld = world.Get();
        // Dropped so that no view or scale left by an earlier benchmark carries over into this
        // stage.
        Frustum::ClearInstance();
        Scale::ClearInstance();
    }
    // The singletons go first, while the engine and world they may refer to still exist.
    // CurrentWorld is nulled before the world is released so it never dangles, and the previous
    // engine returns last, before the engine member itself is destroyed.
    ~Stage() {
        Effecter::ClearInstance();
        engParticleManager::ClearInstance();
        Sounds::ClearInstance();
        SoundManager::ClearInstance();
        Animator::ClearInstance();
        Frustum::ClearInstance();
        CurrentWorld = nullptr;
        world.Reset();
        SetEngineInterface(previous);
    }
    testsupport::RecordingEngine engine;
    IEngine* previous = nullptr;
    Ref<World> world;
};

// Times one update plus one layer pass per iteration, after an untimed second of simulation, so
// the figure is for effects already running.
void BM_EffecterUpdateAndDraw400(benchmark::State& state) {
    Stage stage;
    stage.engine.PutFile(L"gfx/particles/dot.png", "png");
    stage.engine.PutFile(L"gfx/particles/sparks.xml",
                         particletest::Effect("Type=\"point\"", particletest::Emitter("Texture=\"dot\"")));
    Ref<Effecter> effecter(new Effecter());
    for (int i = 0; i < 400; ++i) {
        // Even effects inside the view, odd ones far to its right.
        const float x = i % 2 == 0 ? 40.0f + (i % 40) * 45.0f : 10000.0f + i * 10.0f;
        // Forty effects to a row and ten rows: i = 38 lands at (1750, 100) inside the 1920 x 1080
        // view, i = 39 at (10390, 100) far outside. The 93 must match the number given to
        // DrawLayer below, or the pass would not cover these effects.
        effecter->Spawn("sparks", vec2<float>(x, 100.0f + (i / 40) * 90.0f), 1, 0, 0.0f, 93, 0.5f, 1, 0, 0.5f, 0.0f);
    }
    // Warm up: the effects fill with particles.
    for (int frame = 0; frame < 60; ++frame) effecter->Update(1.0f / 60.0f);
    for (auto _ : state) {
        effecter->Update(1.0f / 60.0f);
        effecter->DrawLayer(93, vec2<float>());
    }
    int culledSteps = 0;
    // Odd slots stand for the culled effects only as long as slots keep the spawn order. The sum
    // also includes any steps taken during the 60 warm-up frames.
    for (size_t i = 1; i < effecter->slots.size(); i += 2) culledSteps += effecter->slots[i].emitter->GetStepCounter();
    state.counters["culled_half_steps"] = culledSteps;
}
BENCHMARK(BM_EffecterUpdateAndDraw400)->Unit(benchmark::kMicrosecond);

void BM_SoundsUpdate100Voices(benchmark::State& state) {
    Stage stage;
    stage.engine.PutFile(L"data/sounds.xml",
                         "<sounds><sound name='near' file='sfx/near.ogg' properties='distance=0.5'/>"
                         "<sound name='far' file='sfx/far.ogg' properties='distance=200|100,loop=1'/>"
                         "<sound name='wind' file='sfx/wind.ogg' properties='ambient,loop=0'/></sounds>");
    Sounds* bank = Sounds::Instance();
    // Zeroed before the first PlayByName, so that the start-up silence does not affect the voices.
    bank->startupSilence = 0.0f;
    const char* names[] = {"near", "far", "wind"};
    // The names rotate, giving 34 near, 33 far and 33 wind. Positions wrap at 2400 and 1200, a
    // little past the view: i = 99 lands at (1263, 447), i = 52 at (1924, 356), just beyond the
    // right edge.
    for (int i = 0; i < 100; ++i)
        bank->PlayByName(names[i % 3], vec2<float>(static_cast<float>(i * 37 % 2400), static_cast<float>(i * 53 % 1200)));
    for (auto _ : state) bank->Update(1.0f / 60.0f);
    // Counted after the loop, so it shows whether all 100 voices were still live at the end.
    state.counters["voices"] = static_cast<double>(bank->instances.size());
    state.counters["budget_ms"] = 0.1;
}
BENCHMARK(BM_SoundsUpdate100Voices)->Unit(benchmark::kMicrosecond);

void BM_AnimatorUpdateAndDraw1000(benchmark::State& state) {
    Stage stage;
    for (const char* file : {"gfx/body.png", "gfx/body_mask.png", "gfx/spark.png"})
        stage.engine.PutFile(testsupport::Wide(file), "png");
    // The two layers differ in frame count, order and moves, and only one has a mask, so updating
    // and drawing cover more than one case.
    stage.engine.PutFile(L"data/animations.xml",
                         "<root><ani name='two' frames='4' framerate='12' order='123432'><layers>"
                         "<layer name='body' file='gfx/body' mask='gfx/body_mask' frames='4'><moves>"
                         "<move pos='0,0'/><move pos='0,-1' frame='3'/></moves></layer>"
                         "<layer name='spark' file='gfx/spark' frames='2' order='12'><moves>"
                         "<move pos='4,-8' alpha='0.5'/><move pos='2,-6' angle='20'/></moves></layer>"
                         "</layers><events><event name='shine' frame='3'/></events></ani></root>");
    Animator* animator = Animator::Instance();
    std::vector<Ref<AnimationEntity>> entities;
    for (int i = 0; i < 1000; ++i) {
        Ref<AnimationEntity> entity(animator->CreateEntity(HashStringBase<32>("two")));
        entity->Play(true);
        entities.push_back(entity);
    }
    int frame = 0;
    for (auto _ : state) {
        animator->UpdateAll(1.0f / 60.0f);
        // Entities fill a grid of 48 columns, 40 apart, which spans the 1920 width; i = 999 lands
        // at (1560, 800), still inside the view. The flag from i + frame flips for each entity
        // every frame, so both of its values are drawn in equal numbers.
        for (size_t i = 0; i < entities.size(); ++i)
            entities[i]->Draw(vec2<float>(static_cast<float>(i % 48) * 40.0f, static_cast<float>(i / 48) * 40.0f),
                              1.0f, (i + frame) % 2 == 0, 0);
        ++frame;
    }
    state.counters["entities"] = static_cast<double>(entities.size());
}
BENCHMARK(BM_AnimatorUpdateAndDraw1000)->Unit(benchmark::kMicrosecond);

}  // namespace
