// The events panel: one update over 200 events (ten of each kind) that
// rebuilds the panel every frame, printed without a budget.
#include <benchmark/benchmark.h>

#include <string>

#include "RecordingEngine.h"
#include "data/Config.h"
#include "framework/core/GlobalObjects.h"
#include "framework/ui/engLayout.h"
#include "session/EventsManager.h"
#include "session/Sounds.h"
#include "world/World.h"

namespace {

// Clearing panelUpToDate before every Update makes each timed iteration pay for a rebuild; left
// set, later frames could measure a panel that is already current.
void BM_EventsManagerUpdateRebuild200(benchmark::State& state) {
    testsupport::RecordingEngine engine;
    engine.recording = false;
    IEngine* previous = SetEngineInterface(&engine);
    std::string icons;
    // Each kind gets an object and a nested count text, with vars derived from its name, ready
    // before the manager is built over the layout.
    for (const char* name : EventsManager::KIND_NAMES)
        icons += "<obj class=\"object\" name=\"" + std::string(name) + "\" var=\"" + name +
                 "\" size=\"60|60\"><obj class=\"text\" name=\"" + name + "_count\" var=\"" + name +
                 "_count\"/></obj>";
    engine.PutFile(L"layouts/panel.xml", "<root size=\"1024|768\"><obj class=\"object\" name=\"events\" "
                                         "var=\"events\" size=\"80|2000\">" + icons + "</obj></root>");
    {
        engLayout layout;
        layout.Load("panel");
        Config* config = Config::Instance();
        // At 1/60 s a frame, 1e9 s is 6e10 frames away, so no validity time runs out during the
        // run.
        config->eventvalidtimebattle = config->eventvalidtimebuildhouse = 1e9f;
        config->eventvalidtimecrashhouse = config->eventvalidtimehunger = 1e9f;
        Ref<EventsManager> manager(new EventsManager(&layout));
        BuildDoneFlag = 1;
        // Kinds cycle while cells stay distinct: i = 199 gives kind 19, the last of 20, at cell
        // (200, 1).
        for (int i = 0; i < 200; ++i)
            manager->AddEvent(new InfoEvent(i % INFO_EVENT_KIND_COUNT, vec2<int>(i + 1, 1)));
        for (auto _ : state) {
            manager->panelUpToDate = false;
            manager->Update(1.0f / 60.0f);
        }
        state.counters["events"] = static_cast<double>(manager->events.size());
        EventsManager::ClearInstance();
        layout.Release();
    }
    Sounds::ClearInstance();
    Config::ClearInstance();
    // The engine is a local, so the global pointer must leave it before the return, after the
    // singletons are cleared.
    SetEngineInterface(previous);
}
BENCHMARK(BM_EventsManagerUpdateRebuild200)->Unit(benchmark::kMicrosecond);

}  // namespace
