// The technology chart of four tiers of twelve technologies (three recipes
// each, chained to their right neighbours and down to the next tier) over its
// shipped layout through the recording engine: building the shared layout
// and its boxes, opening the chart, and a pointer move over a box's recipe
// icons, with the pictures the layout names taken from the archive. Each prints its figure (`build_ms`, `open_ms`, `move_ms`) beside
// its budget (`budget_build_ms` 10, `budget_open_ms` 3, `budget_move_ms`
// 0.05).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "IEngine.h"
#include "PakEntry.h"
#include "RecordingEngine.h"
#include "data/Recipe.h"
#include "data/Reciper.h"
#include "data/ResourceType.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TimerManager.h"
#include "framework/core/engLog.h"
#include "framework/ui/DialogManager.h"
#include "framework/ui/engInput.h"
#include "ui/TechTreeDialog.h"
#include "world/World.h"

namespace {

constexpr int kTiers = 4;
constexpr int kNodes = 12;
constexpr int kRecipesPerNode = 3;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The recording engine with the chart's layout, a world of recipes and a
// technology tree over them.
class ChartSetup {
public:
    ChartSetup() {
        engine.recording = false;
        previous = SetEngineInterface(&engine);
        engLog::ClearInstance();
        engLog::Instance()->mask = 0;
        const std::string layout = FromPak(TOLVANE_MAIN_PAK, "layouts/tech_tree.xml");
        ok = !layout.empty();
        engine.PutFile(L"layouts/tech_tree.xml", layout);
        engine.PutFile(L"lang/strings.csv", FromPak(TOLVANE_LANG_PAK, "lang/strings.csv"));
        // The pictures the chart names, as the game finds them in its archive.
        for (const char* picture : {"bar_back", "bar_fill", "button", "button_hover", "button_pressed",
                                    "button_disabled", "frame", "mark", "slider_track", "slider_thumb"}) {
            const std::string name = std::string("gfx/ui/base/") + picture + ".png";
            engine.PutFile(std::wstring(name.begin(), name.end()), FromPak(TOLVANE_MAIN_PAK, name.c_str()));
        }
        new Reciper();
        const int count = kTiers * kNodes * kRecipesPerNode;
        world.resources.resize(count);
        world.recipes.resize(count);
        for (int i = 0; i < count; ++i) {
            world.resources[static_cast<size_t>(i)].index = i;
            world.resources[static_cast<size_t>(i)].title = "Thing " + std::to_string(i);
            Recipe& r = world.recipes[static_cast<size_t>(i)];
            r.index = i;
            r.product = i;
            r.allowed = true;
        }
        CurrentWorld = &world;
        Reciper* book = Reciper::Instance();
        int next = 0;
        for (int t = 0; t < kTiers; ++t)
            for (int n = 0; n < kNodes; ++n) {
                TechNode node;
                node.tier = t;
                node.index = n;
                node.title = "Technology";
                node.state = node.previousState = TECH_RESEARCHING;
                node.progress = 0.3f;
                if (n + 1 < kNodes) node.successors.push_back(TechLink{n + 1, t});
                if (t + 1 < kTiers) node.successors.push_back(TechLink{n, t + 1});
                for (int k = 0; k < kRecipesPerNode; ++k) {
                    Recipe* r = &world.recipes[static_cast<size_t>(next++)];
                    r->techIndex = n;
                    r->techTier = t;
                    node.recipes.push_back(r);
                }
                book->techTree[t].push_back(node);
            }
    }
    ~ChartSetup() {
        TechTreeDialog::ReleaseSharedLayout();
        CurrentWorld = nullptr;
        Reciper::ClearInstance();
        TimerManager::ClearInstance();
        DialogManager::ClearInstance();
        SetEngineInterface(previous);
    }

    // False, with the benchmark skipped, when the shipped chart is missing.
    bool Ready(benchmark::State& state) const {
        if (!ok) state.SkipWithError("layouts/tech_tree.xml is not in main.pak");
        return ok;
    }

    testsupport::RecordingEngine engine;
    IEngine* previous = nullptr;
    World world;
    bool ok = false;
};

void BM_TechChartBuildLayout(benchmark::State& state) {
    ChartSetup setup;
    if (!setup.Ready(state)) return;
    double total = 0.0;
    for (auto _ : state) {
        TechTreeDialog::ReleaseSharedLayout();
        const auto start = std::chrono::steady_clock::now();
        TechTreeDialog::BuildLayout();
        total += Ms(std::chrono::steady_clock::now() - start);
    }
    state.counters["build_ms"] = total / static_cast<double>(state.iterations());
    state.counters["budget_build_ms"] = 10.0;
    state.counters["boxes"] = static_cast<double>(TechTreeDialog::boxes.size());
}
BENCHMARK(BM_TechChartBuildLayout)->Unit(benchmark::kMillisecond);

void BM_TechChartOpen(benchmark::State& state) {
    ChartSetup setup;
    if (!setup.Ready(state)) return;
    TechTreeDialog::BuildLayout();
    double total = 0.0;
    {
        Ref<TechTreeDialog> dialog(new TechTreeDialog());
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            dialog->Open();
            total += Ms(std::chrono::steady_clock::now() - start);
        }
    }
    state.counters["open_ms"] = total / static_cast<double>(state.iterations());
    state.counters["budget_open_ms"] = 3.0;
}
BENCHMARK(BM_TechChartOpen)->Unit(benchmark::kMillisecond);

void BM_TechChartPointerMove(benchmark::State& state) {
    ChartSetup setup;
    if (!setup.Ready(state)) return;
    TechTreeDialog::BuildLayout();
    double total = 0.0;
    {
        Ref<TechTreeDialog> dialog(new TechTreeDialog());
        dialog->Open();
        dialog->Update(0.25f);
        // Between two recipe icons of the first box: every move previews.
        engLayoutObject* icons = TechTreeDialog::boxes.front()->FindByVar("icn");
        const vec2<int> a = vec2<int>::FromRounded(icons->GetChild(0)->GetWorldPosition());
        const vec2<int> b = vec2<int>::FromRounded(icons->GetChild(1)->GetWorldPosition());
        bool flip = false;
        for (auto _ : state) {
            const vec2<int>& p = flip ? a : b;
            flip = !flip;
            engInput::Instance()->pointer = p;
            const auto start = std::chrono::steady_clock::now();
            dialog->OnInput(IEngine::MOUSE_MOVE, p.x, p.y);
            total += Ms(std::chrono::steady_clock::now() - start);
        }
    }
    state.counters["move_ms"] = total / static_cast<double>(state.iterations());
    state.counters["budget_move_ms"] = 0.05;
}
BENCHMARK(BM_TechChartPointerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
