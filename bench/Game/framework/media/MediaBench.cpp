// The media core's hot paths over the real engine on Irrlicht's null
// device, with the shipped archives mounted: particle effects stepped and
// their quads built, a long paragraph measured and drawn in the system font,
// and pictures found by name with and without their files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "framework/core/GlobalObjects.h"
#include "framework/media/FontRegistry.h"
#include "framework/media/engFont.h"
#include "framework/media/engImage.h"
#include "framework/media/engParticleEmitterRef.h"
#include "framework/media/engParticleManager.h"

namespace {

namespace fs = std::filesystem;

// A long-lived effect: every particle moves, falls, spins and jitters, so
// each step runs the whole per-particle path.
const char* const kEffect = R"(<Effect><Shape Type="point"/>
<Life><Point x="0" y="100"/></Life><Number><Point x="0" y="100"/></Number>
<Size><Point x="0" y="100"/></Size><Velocity><Point x="0" y="100"/></Velocity>
<Weight><Point x="0" y="100"/></Weight><Spin><Point x="0" y="100"/></Spin>
<MotionRand><Point x="0" y="100"/></MotionRand><Zoom><Point x="0" y="100"/></Zoom>
<Visibility><Point x="0" y="100"/></Visibility><TintStrength><Point x="0" y="50"/></TintStrength>
<EmissionAngle><Point x="0" y="90"/></EmissionAngle><EmissionRange><Point x="0" y="60"/></EmissionRange>
<Angle><Point x="0" y="0"/></Angle><X><Point x="0" y="20"/></X><Y><Point x="0" y="20"/></Y>
<ParticleSystem Texture="spark" Animated="1" maxnum="200">
<Colors><Color Time="0" color="255|240|160"/><Color Time="1" color="200|60|40"/>
<Alpha Time="0" a="255"/><Alpha Time="1" a="0"/></Colors>
<Visibility><Point x="0" y="100"/></Visibility>
<Life><Point x="0" y="1000"/></Life><LifeVariation><Point x="0" y="0"/></LifeVariation>
<Number><Point x="0" y="2000"/></Number><NumberVariation><Point x="0" y="0"/></NumberVariation>
<Size><Point x="0" y="80"/></Size><SizeVariation><Point x="0" y="20"/></SizeVariation>
<SizeOverLife><Point x="0" y="100"/><Point x="1" y="50"/></SizeOverLife>
<Velocity><Point x="0" y="100"/></Velocity><VelocityVariation><Point x="0" y="40"/></VelocityVariation>
<VelocityOverLife><Point x="0" y="100"/><Point x="1" y="50"/></VelocityOverLife>
<Weight><Point x="0" y="30"/></Weight><WeightVariation><Point x="0" y="10"/></WeightVariation>
<WeightOverLife><Point x="0" y="100"/><Point x="1" y="100"/></WeightOverLife>
<Spin><Point x="0" y="50"/></Spin><SpinVariation><Point x="0" y="50"/></SpinVariation>
<SpinOverLife><Point x="0" y="100"/><Point x="1" y="100"/></SpinOverLife>
<MotionRand><Point x="0" y="30"/></MotionRand><MotionRandVariation><Point x="0" y="10"/></MotionRandVariation>
<MotionRandOverLife><Point x="0" y="100"/><Point x="1" y="100"/></MotionRandOverLife>
</ParticleSystem></Effect>)";

constexpr int kPictureNames = 1000;

struct Setup {
    Setup() {
        if (folder.path().empty()) return;
        const fs::path root(folder.path());
        std::error_code error;
        fs::copy_file(TOLVANE_MAIN_PAK, root / "main.pak", error);
        fs::create_directories(root / "gfx/particles", error);
        fs::create_directories(root / "gfx/bench", error);
        std::ofstream(root / "gfx/particles/bench.xml") << kEffect;
        // Half of the pictures exist (a quarter only as "_" companions); the
        // rest cost all seven existence tests.
        for (int i = 0; i < kPictureNames; ++i) {
            const std::string n = std::to_string(i);
            if (i % 4 == 0) std::ofstream(root / ("gfx/bench/img_" + n + ".png")) << "x";
            if (i % 4 == 1) std::ofstream(root / ("gfx/bench/_img_" + n + ".tga")) << "x";
            pictures.push_back(i % 8 == 0 ? "gfx/bench/img_" + n + ".png" : "gfx/bench/img_" + n);
        }
        engine = MakeBenchEngine(folder.path());
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        SetEngineInterface(engine.get());
    }
    ~Setup() {
        engParticleManager::ClearInstance();
        FontRegistry::ClearInstance();
        SetEngineInterface(nullptr);
    }

    BenchFolder folder{"tolvane-media-bench"};
    std::unique_ptr<BenchEngine> engine;
    std::vector<std::string> pictures;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// 100 emitters of the bench effect, filled to 200 particles each before the
// clock starts; none when the engine or the effect is missing.
std::vector<std::unique_ptr<engParticleEmitterRef>> FilledEmitters(benchmark::State& state) {
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters;
    if (!TheSetup().engine) {
        state.SkipWithError("no engine");
        return emitters;
    }
    constexpr int kEmitters = 100;
    for (int i = 0; i < kEmitters; ++i) {
        emitters.emplace_back(engParticleManager::Instance()->CreateEmitter("bench"));
        if (!emitters.back()) {
            state.SkipWithError("the effect does not load");
            emitters.clear();
            return emitters;
        }
        emitters.back()->Start(vec2<float>(static_cast<float>(i * 8), 300.0f));
    }
    for (int step = 0; step < 10; ++step)
        for (auto& e : emitters) e->Step();
    return emitters;
}

void BM_ParticleStepAndQuads(benchmark::State& state) {
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters = FilledEmitters(state);
    if (emitters.empty()) return;
    int64_t particles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& e : emitters) {
            e->Step();
            e->BuildQuads();
            particles += e->GetLiveCount();
        }
    }
    state.counters["particles_per_ms"] = static_cast<double>(particles) / MillisecondsSince(start);
    state.counters["live_per_emitter"] = emitters.front()->GetLiveCount();
}
BENCHMARK(BM_ParticleStepAndQuads)->Unit(benchmark::kMillisecond);

// 20,000 particles (100 emitters of 200) stepped, beside a plain loop that
// walks the same particle lists and moves each by its velocity: `step_us`
// and `plain_us` per round, their `ratio` beside `budget_ratio` (5).
void BM_ParticleStepBesidePlainLoop(benchmark::State& state) {
    constexpr double kBudgetRatio = 5.0;
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters = FilledEmitters(state);
    if (emitters.empty()) return;
    double stepMs = 0.0;
    double plainMs = 0.0;
    int64_t rounds = 0;
    int64_t particles = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (auto& e : emitters)
            for (const auto& s : e->GetStates())
                for (engParticle* p = s.first; p; p = p->next) {
                    p->x += p->vx;
                    p->y += p->vy;
                }
        benchmark::ClobberMemory();
        plainMs += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (auto& e : emitters) e->Step();
        stepMs += MillisecondsSince(start);
        for (auto& e : emitters) particles += e->GetLiveCount();
        ++rounds;
    }
    if (rounds == 0) return;
    state.counters["particles"] = static_cast<double>(particles) / static_cast<double>(rounds);
    state.counters["step_us"] = stepMs * 1000.0 / static_cast<double>(rounds);
    state.counters["plain_us"] = plainMs * 1000.0 / static_cast<double>(rounds);
    state.counters["ratio"] = plainMs > 0.0 ? stepMs / plainMs : 0.0;
    state.counters["budget_ratio"] = kBudgetRatio;
}
BENCHMARK(BM_ParticleStepBesidePlainLoop)->Unit(benchmark::kMillisecond);

std::string Paragraph() {
    const std::string words =
        "The clan dug deeper under the hill, where the stone turned warm and the lamps burned "
        "low. Borin counted the carts of ore twice, then a third time for luck. ";
    std::string text;
    while (text.size() < 2000) text += words;
    text.resize(2000);
    return text;
}

engFont* SystemFont(benchmark::State& state) {
    if (!TheSetup().engine) {
        state.SkipWithError("no engine");
        return nullptr;
    }
    FontRegistry* fonts = FontRegistry::Instance();
    if (fonts->GetFontCount() == 0) fonts->Load();
    engFont* font = fonts->GetFont("system");
    if (!font || !font->IsLoaded()) state.SkipWithError("the system font does not load");
    return font;
}

void BM_MeasureParagraph(benchmark::State& state) {
    engFont* font = SystemFont(state);
    if (!font) return;
    const std::string text = Paragraph();
    for (auto _ : state) benchmark::DoNotOptimize(font->GetTextWidth(text.c_str()));
    state.counters["characters"] = static_cast<double>(text.size());
}
BENCHMARK(BM_MeasureParagraph)->Unit(benchmark::kMicrosecond);

void BM_DrawParagraph(benchmark::State& state) {
    engFont* font = SystemFont(state);
    if (!font) return;
    const std::string text = Paragraph();
    for (auto _ : state) {
        font->Draw(vec2<float>(10, 10), text.c_str());
        // The frame's batch goes to the null driver, as a frame would send it.
        TheSetup().engine->Flush();
    }
    state.counters["characters"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DrawParagraph)->Unit(benchmark::kMicrosecond);

void BM_LookUpPictureNames(benchmark::State& state) {
    Setup& setup = TheSetup();
    if (!setup.engine) return state.SkipWithError("no engine");
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        found = 0;
        for (const std::string& name : setup.pictures) {
            engImage image;
            image.SetFileName(name);
            found += image.IsValid();
        }
    }
    state.counters["names"] = static_cast<double>(setup.pictures.size());
    state.counters["found"] = found;
    state.counters["names_per_ms"] =
        static_cast<double>(setup.pictures.size() * state.iterations()) / MillisecondsSince(start);
}
BENCHMARK(BM_LookUpPictureNames)->Unit(benchmark::kMillisecond);

}  // namespace
