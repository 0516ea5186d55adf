// The animation editor's model through the recording engine's files: undo
// of the newest edit over a journal of 10,000 records written by held keys
// (budget 1 ms, printed in microseconds, with the journal's memory), and the insertion of 20 layer
// templates into a 10-layer animation (budget 5 ms). Printed beside their
// budgets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "RecordingEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/ui/engInput.h"
#include "session/AnimationEntity.h"
#include "session/Animator.h"
#include "tools/AniEditor.h"

namespace {

constexpr int kLayers = 10;
constexpr int kFrames = 20;
constexpr int kRecords = 10000;
constexpr int kTemplates = 20;

// Layer i at frame j stands at x = i + j, so layer 2 runs from 2 to 21 over its twenty moves. The
// layers get the names part0 to part9, which the templates refer to.
std::string AnimationFile() {
    std::string text = "<root><ani name='walk' frames='" + std::to_string(kFrames) + "' framerate='10'><layers>";
    for (int i = 0; i < kLayers; ++i) {
        text += "<layer name='part" + std::to_string(i) + "' file='gfx/part' frames='2'><moves>";
        for (int j = 0; j < kFrames; ++j) text += "<move pos='" + std::to_string(i + j) + ",1' angle='3'/>";
        text += "</moves></layer>";
    }
    return text + "</layers></ani></root>";
}

std::string TemplateFile() {
    // The names wrap round the ten layers: template 7 has details part7 and after part1 (21 % 10).
    // As 3 and 10 share no factor, each layer is named by two templates in either attribute, so
    // the insertion points are spread over the whole animation.
    std::string text = "<templates>";
    for (int i = 0; i < kTemplates; ++i)
        text += "<layer name='extra" + std::to_string(i) + "' details='part" + std::to_string(i % kLayers) +
                "' file='gfx/extra' after='part" + std::to_string((i * 3) % kLayers) + "' order='1212'/>";
    return text + "</templates>";
}

// Both files are put into the engine, and the engine installed, before the editor is created, so
// they are in place when it is built. The destructor goes the other way: the editor and the
// singletons go while this engine is still installed, then the previous one returns.
struct Editing {
    Editing() {
        engine.recording = false;
        previous = SetEngineInterface(&engine);
        engine.PutFile(L"data/animations.xml", AnimationFile());
        engine.PutFile(L"data/anieditor/template.xml", TemplateFile());
        engInput::Instance()->control = 0;
        editor = new AniEditor();
    }
    ~Editing() {
        editor.Reset();
        Animator::ClearInstance();
        engInput::ClearInstance();
        SetEngineInterface(previous);
    }
    testsupport::RecordingEngine engine;
    IEngine* previous = nullptr;
    Ref<AniEditor> editor;
};

// One held-key step that the journal keeps: the context moved on before it.
void HeldStep(AniEditor& editor) {
    // The fill loop of the undo benchmark ends only because these steps add records; if they were
    // merged into the one before, the journal would stop growing and the loop would run for ever.
    ++editor.changeCounter;
    editor.MoveSelected(vec2<float>(0.02f, 0.0f), AniEditor::UNDO_KEY_MOVE);
}

void BM_AniEditorUndoOver10000Records(benchmark::State& state) {
    Editing editing;
    AniEditor& editor = *editing.editor;
    editor.SelectAll();
    while (editor.undoJournal.size() < static_cast<size_t>(kRecords)) HeldStep(editor);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor.Undo();
        const auto spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        // Puts back the record just undone, outside the measured span, so the next undo meets
        // 10,000 records again.
        HeldStep(editor);
    }
    if (editor.undoJournal.size() != static_cast<size_t>(kRecords)) state.SkipWithError("the journal did not refill");
    state.counters["records"] = static_cast<double>(editor.undoJournal.size());
    // Capacity includes the space the vector has reserved beyond its 10,000 records, but not
    // memory that a record owns elsewhere.
    state.counters["journal_kB"] =
        static_cast<double>(editor.undoJournal.capacity() * sizeof(AniUndoRecord)) / 1024.0;
    state.counters["budget_us"] = 1000.0;
}
BENCHMARK(BM_AniEditorUndoOver10000Records)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AniEditorInsert20Templates(benchmark::State& state) {
    Editing editing;
    AniEditor& editor = *editing.editor;
    AnimationEntity& walk = *editor.GetCurrent();
    const std::vector<AnimationLayer> data = walk.animation->layers;
    const std::vector<AnimationLayer> copy = walk.layers;
    for (auto _ : state) {
        // Both lists are restored before the clock starts; otherwise the second round would begin
        // with 30 layers instead of 10.
        walk.animation->layers = data;
        walk.layers = copy;
        const auto start = std::chrono::steady_clock::now();
        editor.InsertTemplateLayers();
        const auto spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    if (walk.layers.size() != static_cast<size_t>(kLayers + kTemplates))
        state.SkipWithError("the templates were not inserted");
    state.counters["templates"] = kTemplates;
    state.counters["budget_ms"] = 5.0;
}
BENCHMARK(BM_AniEditorInsert20Templates)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
