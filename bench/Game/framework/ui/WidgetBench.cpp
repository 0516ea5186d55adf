// The widgets' costs over the real engine on Irrlicht's null device with the
// shipped archives mounted: a 2,000-character text rebuilt with word
// wrapping and with character wrapping in the system font (every setter
// rebuilds, and wrapping measures each prefix it tries), and a 1920 x 1080
// nine-slice panel whose picture has a 4-pixel middle, tiled ("repeat"),
// whose quads are rebuilt on every transform change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchEngine.h"
#include "framework/app/engGameApp.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/engLocal.h"
#include "framework/core/engXml.h"
#include "framework/media/FontRegistry.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutFactory.h"
#include "framework/ui/engLayoutImageHolder.h"
#include "framework/ui/engLayoutText.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTextCharacters = 2000;
constexpr int kWrapWidth = 600;
// The side of the square test picture. It must equal the slices written to panel.txt: 30 + 4 + 30
// = 64.
constexpr int kPanelPicture = 64;

// Builds a scratch game folder and an engine over it. A null engine afterwards is the sign of
// failure: either the folder has no path, or the panel picture could not be made or saved. Each
// benchmark tests it before touching anything else.
struct Setup {
    Setup() {
        if (folder.path().empty()) return;
        const fs::path root(folder.path());
        std::error_code error;
        fs::copy_file(TOLVANE_MAIN_PAK, root / "main.pak", error);
        fs::create_directories(root / "gfx/bench", error);
        // 30-pixel corners around a 4-pixel middle.
        std::ofstream(root / "gfx/bench/panel.txt") << "30 4 30 30 4 30\n";
        engine = MakeBenchEngine(folder.path());
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        SetEngineInterface(engine.get());
        app = std::make_unique<engGameApp>(L"bench");
        // The picture only has to exist on disk under the path the panel names, so it is saved and
        // its handle dropped. A negative handle means it was not made, and then SaveImage is not
        // called.
        const int picture = engine->CreateImage(kPanelPicture, kPanelPicture);
        const std::wstring path = (root / "gfx/bench/panel.png").wstring();
        if (picture < 0 || !engine->SaveImage(picture, path.c_str())) engine.reset();
        if (picture >= 0 && engine) engine->DropImage(picture);
        if (engine) FontRegistry::Instance()->Load();
    }
    // The layout goes first, while the factory and font registries still stand. The engine and the
    // folder are members, so they go after this body, in reverse order of declaration.
    ~Setup() {
        layout.reset();
        LayoutFactoryRegistry::ClearInstance();
        FontRegistry::ClearInstance();
        app.reset();
        SetEngineInterface(nullptr);
    }

    // Declared before the engine, so that the folder outlives it.
    BenchFolder folder{"tolvane-widget-bench"};
    std::unique_ptr<BenchEngine> engine;
    std::unique_ptr<engGameApp> app;
    std::unique_ptr<engLayout> layout = std::make_unique<engLayout>();
};

// Appends the 156-character passage until the text is long enough, then cuts it: 13 copies give
// 2028 characters, cut to 2000, so the end may fall inside a word.
std::wstring Paragraph() {
    const std::wstring words =
        L"The clan dug deeper under the hill, where the stone turned warm and the lamps burned "
        L"low. Borin counted the carts of ore twice, then a third time for luck. ";
    std::wstring text;
    while (text.size() < kTextCharacters) text += words;
    text.resize(kTextCharacters);
    return text;
}

// Returns null when the text does not parse or no factory answers to its class attribute. Callers
// pass the result straight to dynamic_cast, which keeps a null as null, so their one check also
// covers an object of another type.
engLayoutObject* Make(Setup& setup, const std::string& xml) {
    engXml document;
    if (!document.Parse(xml)) return nullptr;
    std::string word;
    document.root.GetAttribute("class", word);
    engLayoutFactory* factory = LayoutFactoryRegistry::Instance()->Find(word.c_str());
    if (!factory) return nullptr;
    engLayoutObject* object = factory->Create("bench");
    setup.layout->AddChild(object, false, true);
    object->LoadFromXml(document.root);
    object->Init();
    object->LoadAll();
    // A step of zero brings the object up to date without advancing its time.
    object->Update(0.0f);
    return object;
}

void TextRebuild(benchmark::State& state, bool anywhere) {
    Setup setup;
    if (!setup.engine) return state.SkipWithError("no engine");
    auto* text = dynamic_cast<engLayoutText*>(
        Make(setup, "<obj class=\"text\" width=\"" + std::to_string(kWrapWidth) + "\"/>"));
    if (!text || !text->GetFont()) return state.SkipWithError("the system font does not load");
    text->SetStringId(-1);
    text->SetText(Paragraph().c_str());
    // Set only now, so the loop's rebuilds are the ones measured under the chosen mode.
    LanguageWrapsAnywhere = anywhere;
    for (auto _ : state) {
        text->Rebuild();
        benchmark::DoNotOptimize(text->GetRuns().data());
    }
    // The flag is global and outlives this run, so it goes back before the next benchmark. The
    // runs counted below are still those of the last timed rebuild.
    LanguageWrapsAnywhere = false;
    int lines = 0;
    for (const engLayoutText::Run& run : text->GetRuns()) lines += run.endsLine ? 1 : 0;
    state.counters["characters"] = kTextCharacters;
    // The last line has no run that ends it, hence the one added: two ending runs mean three
    // lines.
    state.counters["lines"] = lines + 1;
    // The count is per iteration, and the library scales it by the iterations over the time: 500
    // us a rebuild would show 4,000,000 characters/s.
    state.counters["characters/s"] = benchmark::Counter(
        static_cast<double>(kTextCharacters), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextRebuildWordWrap(benchmark::State& state) { TextRebuild(state, false); }
BENCHMARK(BM_TextRebuildWordWrap)->Unit(benchmark::kMicrosecond);

void BM_TextRebuildCharacterWrap(benchmark::State& state) { TextRebuild(state, true); }
BENCHMARK(BM_TextRebuildCharacterWrap)->Unit(benchmark::kMicrosecond);

void BM_NineSlicePanel1920x1080(benchmark::State& state) {
    Setup setup;
    if (!setup.engine) return state.SkipWithError("no engine");
    auto* panel = dynamic_cast<engLayoutImageHolder*>(
        Make(setup, "<obj class=\"image\" center=\"960|540\" size=\"1920|1080\" resize=\"1\" "
             "image0=\"gfx/bench/panel\"/>"));
    if (!panel || !panel->IsLoaded()) return state.SkipWithError("the panel does not load");
    // Starts at the panel's own centre, so the first pass moves it to 961 and later ones
    // alternate. Each pass is then a real change of position.
    float x = 960.0f;
    for (auto _ : state) {
        // One move: the next update rebuilds and places every quad.
        x = x == 960.0f ? 961.0f : 960.0f;
        panel->SetPosition(x, 540.0f);
        panel->Update(0.0f);
        benchmark::DoNotOptimize(panel->GetDrawSlices().data());
    }
    state.counters["quads"] = panel->GetPartCount();
}
BENCHMARK(BM_NineSlicePanel1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace
