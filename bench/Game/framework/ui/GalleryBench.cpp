// The widgets' costs: one update and draw of the shipped gallery layout
// (every widget type at once, from main.pak beside the program, on the
// engine's null device), and a full-screen image scroll, which rebuilds its
// quads on every update, through the recording engine. The time column is
// the figure: microseconds per frame, per update.
#include <benchmark/benchmark.h>

#include <memory>

#include "RecordingEngine.h"
#include "ShippedEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/StringTable.h"
#include "framework/core/engLocal.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/SoundManager.h"
#include "framework/media/engParticleManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"
#include "framework/ui/engLayoutImageScroll.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_GalleryUpdateAndDraw(benchmark::State& state) {
    ShippedEngine shipped;
    engGameApp app(L"1.2.3");
    FontRegistry::Instance()->Load();
    {
        engLayout layout;
        if (!layout.Load("gallery")) {
            state.SkipWithError("the gallery does not load (is main.pak beside the program?)");
        } else {
            layout.LoadAll();
            int objects = 0;
            layout.ForEachObject([](engLayoutObject*, void* n) { return ++*static_cast<int*>(n) > 0; }, &objects);
            for (auto _ : state) {
                layout.Update(kFrame);
                layout.Draw();
                shipped.engine->Flush();
                layout.ClearEvents();
            }
            state.counters["objects"] = objects;
        }
    }
    LayoutFactoryRegistry::ClearInstance();
    engParticleManager::ClearInstance();
    SoundManager::ClearInstance();
    FontRegistry::ClearInstance();
    StringTable::ClearInstance();
    engLocal::ClearInstance();
}
BENCHMARK(BM_GalleryUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_FullScreenScrollUpdate(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    engine.PutFile(L"gfx/strip.png", "png");
    engine.textureSizesByPath[L"gfx/strip"] = {64, 32};
    engine.textureSizesByPath[L"gfx/strip.png"] = {64, 32};
    IEngine* previous = SetEngineInterface(&engine);
    {
        engLayoutImageScroll scroll;
        scroll.SetImage("gfx/strip", 0);
        scroll.SetSize(1920.0f, 32.0f);
        scroll.SetPosition(960.0f, 540.0f);
        scroll.Init();
        scroll.Load();
        scroll.SetSpeed(90.0f);
        scroll.SetPlay(true);
        for (auto _ : state) {
            scroll.Update(kFrame);
            benchmark::DoNotOptimize(scroll.GetDrawSlices().data());
        }
        state.counters["quads/update"] = scroll.GetPartCount();
    }
    SetEngineInterface(previous);
}
BENCHMARK(BM_FullScreenScrollUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
