// The layout core's costs: loading a layout of 500 objects from its file,
// one frame of a layout whose root object runs an animation (millisecond
// steps, each move re-evaluating hover over the whole tree), and inserting
// 500 objects of one digit-ending name, which makes every insert search for
// a free name.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutAnimation.h"
#include "framework/ui/engLayoutFactory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 500;

// One frame object holding 49 rows of 9 cells and 59 loose objects below it:
// 500 objects, each with a var and, as our writer leaves them, a name of its
// own.
std::string LayoutText() {
    std::string xml = "<root size=\"1280|720\">\n<obj class=\"object\" name=\"frame\" "
                      "center=\"640|360\" size=\"1200|680\" var=\"frame\">\n";
    int made = 1;
    for (int row = 0; row < 49; ++row, ++made) {
        xml += "<obj class=\"object\" name=\"row" + std::to_string(row) + "\" center=\"0|" +
               std::to_string(row * 12 - 300) + "\" size=\"1100|12\" var=\"row\">\n";
        for (int cell = 0; cell < 9; ++cell, ++made)
            xml += "<obj class=\"object\" name=\"cell" + std::to_string(made) + "\" center=\"" +
                   std::to_string(cell * 110 - 440) + "|0\" size=\"100|10\" color=\"200|180|" +
                   std::to_string(cell * 20) + "\" var=\"cell\"/>\n";
        xml += "</obj>\n";
    }
    for (; made < kObjects; ++made)
        xml += "<obj class=\"object\" name=\"loose" + std::to_string(made) + "\" center=\"" +
               std::to_string(made) +
               "|300\" angle=\"12.5\" scale=\"1.5|1\" var=\"loose\"/>\n";
    return xml + "</obj>\n</root>\n";
}

struct Setup {
    Setup() {
        if (folder.path().empty()) return;
        std::error_code error;
        fs::create_directories(fs::path(folder.path()) / "layouts", error);
        std::ofstream(fs::path(folder.path()) / "layouts/bench.xml") << LayoutText();
        engine = MakeBenchEngine(folder.path());
        SetEngineInterface(engine.get());
    }
    ~Setup() {
        LayoutFactoryRegistry::ClearInstance();
        SetEngineInterface(nullptr);
    }

    BenchFolder folder{"tolvane-layout-bench"};
    std::unique_ptr<BenchEngine> engine;
};

int CountObjects(const engLayoutObject* object) {
    int count = 0;
    for (int i = 0; i < object->GetChildCount(); ++i) count += 1 + CountObjects(object->GetChild(i));
    return count;
}

void BM_LoadLayout500(benchmark::State& state) {
    Setup setup;
    if (!setup.engine) return state.SkipWithError("no engine");
    int objects = 0;
    for (auto _ : state) {
        engLayout layout;
        if (!layout.Load("bench")) return state.SkipWithError("the layout does not load");
        objects = CountObjects(&layout);
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects"] = objects;
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadLayout500)->Unit(benchmark::kMillisecond);

void BM_FrameWithRootAnimation(benchmark::State& state) {
    Setup setup;
    if (!setup.engine) return state.SkipWithError("no engine");
    engLayout layout;
    if (!layout.Load("bench")) return state.SkipWithError("the layout does not load");
    layout.LoadAll();
    // Long enough never to end while measured.
    engLayoutAnimation drift;
    engLayoutAnimation::Value* value = drift.AddValue(engLayoutAnimation::PROP_POS);
    value->SetEnd(vec2<float>(100000.0f, 360.0f));
    value->SetTime(100000.0f);
    layout.AddAnimation(drift, 0, nullptr);
    for (auto _ : state) {
        layout.Update(1.0f / 60.0f);
        layout.ClearEvents();
    }
    state.counters["objects"] = CountObjects(&layout);
    state.counters["steps/frame"] = 17;
}
BENCHMARK(BM_FrameWithRootAnimation)->Unit(benchmark::kMicrosecond);

void BM_Insert500NamedSlot1(benchmark::State& state) {
    Setup setup;
    if (!setup.engine) return state.SkipWithError("no engine");
    for (auto _ : state) {
        engLayoutObject root;
        for (int i = 0; i < kObjects; ++i) {
            engLayoutObject* slot = new engLayoutObject();
            slot->SetName("slot1");
            root.AddChild(slot, false, true);
        }
        benchmark::DoNotOptimize(root.GetChild(kObjects - 1));
    }
    state.counters["inserts"] = kObjects;
}
BENCHMARK(BM_Insert500NamedSlot1)->Unit(benchmark::kMillisecond);

}  // namespace
