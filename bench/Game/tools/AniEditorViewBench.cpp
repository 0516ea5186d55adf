// One frame of the animation editor's screen over a 30-layer animation, on
// the null device with the shipped fonts and a shipped picture (main.pak
// beside the program): sky, cross, the animation with four layers selected,
// the selection info, the help texts and the layer panel with two group
// columns (budget 1 ms). Beside it, in "play_ms", one update and draw of the
// same animation as the game plays it.
#include <benchmark/benchmark.h>

#include <string>

#include "ShippedEngine.h"
#include "ThreadClock.h"
#include "data/Scale.h"
#include "framework/core/engXml.h"
#include "framework/media/FontRegistry.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "tools/AniEditor.h"

namespace {

constexpr int kLayers = 30;

std::string ThirtyLayers() {
    std::string text = "<ani name='bench' frames='4' framerate='10'><layers>";
    for (int i = 0; i < kLayers; ++i) {
        text += "<layer name='layer_" + std::to_string(i) +
                "' file='gfx/level_tiles/blocks/rock1' frames='1' scale='0.2'><moves>";
        for (int f = 0; f < 4; ++f)
            text += "<move pos='" + std::to_string(i % 6 * 4 - 10) + "," + std::to_string(i / 6 * 4 - 10) +
                    "' angle='" + std::to_string(f * 5) + "'/>";
        text += "</moves></layer>";
    }
    return text + "</layers></ani>";
}

struct EditorScene {
    EditorScene() {
        shipped.StartScreen();
        FontRegistry::Instance()->Load();
        engXml document;
        if (!document.Parse(ThirtyLayers())) return;
        animation = Animator::Instance()->AddAnimation(document.root);
        if (!animation) return;
        // Only the bench's animation, not those the editor read at its start.
        editor.animations.clear();
        editor.animations.push_back(Ref<AnimationEntity>(Animator::Instance()->CreateEntity(animation)));
        editor.loaded = true;
        editor.current = 0;
        editor.panelPosition = vec2<float>(1920.0f - 250.0f, 140.0f);
        editor.selection = {3, 4, 5, 6};
        editor.groups = {AniLayerGroup{1, {0, 1, 2}, true}, AniLayerGroup{2, {10, 29}, false}};
        player = Animator::Instance()->CreateEntity(animation);
        player->Play(true);
    }
    ~EditorScene() {
        player.Reset();
        editor.animations.clear();
        Animator::ClearInstance();
        FontRegistry::ClearInstance();
        Scale::ClearInstance();
    }
    bool Ready() const {
        return animation && animation->layers.size() == kLayers && animation->layers[0].sprite &&
               animation->layers[0].sprite->GetImageHandle() >= 0 && FontRegistry::Instance()->GetFontCount() > 0;
    }

    ShippedEngine shipped;
    Animation* animation = nullptr;
    AniEditor editor;
    Ref<AnimationEntity> player;
};

void BM_AniEditorFrame(benchmark::State& state) {
    EditorScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the animation's picture or the fonts did not load (is main.pak beside the program?)");
        return;
    }
    // The same animation as the game plays it, for comparison.
    constexpr int kRounds = 2000;
    const double start = ThreadSeconds();
    for (int round = 0; round < kRounds; ++round) {
        scene.player->Update(0.016f);
        scene.player->Draw(vec2<float>(960.0f, 540.0f), 1.0f, false, 0);
    }
    const double playMs = (ThreadSeconds() - start) * 1e3 / kRounds;

    for (auto _ : state) scene.editor.Draw();
    state.counters["rows"] = static_cast<double>(scene.editor.rowBoxes.size());
    state.counters["play_ms"] = playMs;
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_AniEditorFrame)->Unit(benchmark::kMillisecond);

}  // namespace
