// The media core's hot paths over the real engine on Irrlicht's null
// device, with the shipped archives mounted: particle effects stepped and
// their quads built, a long paragraph measured and drawn in the system font,
// and pictures found by name with and without their files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// A multiple of 8, so the shares cut by i % 4 and i % 8 are whole: 250 plain files, 250
// companions, 500 names without a file, and 125 names that carry their extension.
constexpr int kPictureNames = 1000;

// Builds a folder with the archive, the effect and the pictures, starts an engine on it and makes
// that engine the global one. Each benchmark makes its own before its timed loop. Without a folder
// the constructor returns early and engine stays null, which the users test before they touch the
// engine.
struct Setup {
    Setup() {
        if (folder.path().empty()) return;
        const fs::path root(folder.path());
        // With an error_code these calls report a failure instead of throwing, so a failed copy
        // does not end the whole run; an effect or font that then does not load is caught where it
        // is asked for.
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
            // Name 0 is asked for as img_0.png and has that very file; name 4 is asked for as
            // img_4 while its file is img_4.png; name 1 has only _img_1.tga; name 2 has nothing.
            pictures.push_back(i % 8 == 0 ? "gfx/bench/img_" + n + ".png" : "gfx/bench/img_" + n);
        }
        engine = MakeBenchEngine(folder.path());
        engine->SetOption(IEngine::OPTION_NO_SOUND, 1);
        engine->SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
        engine->Init();
        SetEngineInterface(engine.get());
    }
    // The two singletons are cleared while the engine is still the global one; the engine itself
    // goes afterwards, with the members.
    ~Setup() {
        engParticleManager::ClearInstance();
        FontRegistry::ClearInstance();
        SetEngineInterface(nullptr);
    }

    // Declared before the engine, so it is destroyed after it and the folder object outlives the
    // engine that was started on its path.
    BenchFolder folder{"tolvane-media-bench"};
    std::unique_ptr<BenchEngine> engine;
    std::vector<std::string> pictures;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// 100 emitters of the bench effect, filled to 200 particles each before the
// clock starts; none when the engine or the effect is missing.
std::vector<std::unique_ptr<engParticleEmitterRef>> FilledEmitters(const Setup& setup, benchmark::State& state) {
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters;
    if (!setup.engine) {
        state.SkipWithError("no engine");
        return emitters;
    }
    constexpr int kEmitters = 100;
    for (int i = 0; i < kEmitters; ++i) {
        emitters.emplace_back(engParticleManager::Instance()->CreateEmitter("bench"));
        // The vector already owns the result, null or not. On a failure it is emptied, so callers
        // need only test for an empty vector, and the skip message is already set.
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
    // Must stand before the emitters: locals are destroyed in reverse, so the emitters go before
    // the manager and the engine they came from.
    Setup setup;
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters = FilledEmitters(setup, state);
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
    // The clock starts once before the loop and particles adds up over all rounds, so this is a
    // mean over the whole run, building of quads included.
    state.counters["particles_per_ms"] = static_cast<double>(particles) / MillisecondsSince(start);
    state.counters["live_per_emitter"] = emitters.front()->GetLiveCount();
}
BENCHMARK(BM_ParticleStepAndQuads)->Unit(benchmark::kMillisecond);

// A particle as a plain loop holds it: the fields a step reads and writes.
struct PlainParticle {
    // The copy in BM_ParticleStepBesidePlainLoop fills these fields by position, so both lists
    // must keep the same order; two swapped floats would still compile.
    int32_t life, frame, frameTimer, r, g, b, alpha;
    float age, ageStep, x, y, vx, vy, direction, directionCosine, fall, motionRandomness, weight, sizeX, sizeY,
        scaleX, scaleY, spin, rotation;
};

// The bench effect's colour and alpha over a particle's life, as 500-entry
// tables like the emitter's gradients.
struct PlainGradients {
    int32_t r[500], g[500], b[500];
    unsigned char alpha[500];
    PlainGradients() {
        for (int i = 0; i < 500; ++i) {
            // Dividing by 499 rather than 500 makes the last entry land on t = 1, so entry 0 holds
            // 255, 240, 160 with alpha 255 and entry 499 holds 200, 60, 40 with alpha 0.
            const float t = static_cast<float>(i) / 499.0f;
            r[i] = static_cast<int32_t>(255.0f + (200.0f - 255.0f) * t);
            g[i] = static_cast<int32_t>(240.0f + (60.0f - 240.0f) * t);
            b[i] = static_cast<int32_t>(160.0f + (40.0f - 160.0f) * t);
            alpha[i] = static_cast<unsigned char>(255.0f * (1.0f - t));
        }
    }
};

// One step of the bench effect's particles with the arithmetic of
// engParticleEmitterRef::Step written out flat: life and age, the frame
// timer, the random turn, fall, the move scaled by the velocity over life,
// the direction, size over life, spin, and the colour and alpha looked up by
// age and mixed with the tint. Its channels and curves are the effect's.
void PlainStep(std::vector<PlainParticle>& particles, const PlainGradients& gradients, uint32_t& seed) {
    constexpr float kZ = 1.0f;
    constexpr float kMR = 1.0f / 3.0f;
    constexpr float kWT = 0.0033333336f;
    constexpr float kV = 1.0f / 60.0f;
    constexpr float kS = 0.0073333336f;
    constexpr float kSP = 1.0f / 3.0f;
    constexpr float kTint = 0.5f;
    constexpr float kRadians = 3.14159265358979f / 180.0f;
    // Clamps to 0..255 and cuts off the fraction. The negated test also sends a NaN to 0, before
    // it could reach the cast.
    auto byte = [](float v) { return !(v > 0.0f) ? 0 : (v >= 255.0f ? 255 : static_cast<int>(v)); };
    for (PlainParticle& p : particles) {
        // A particle whose life runs out starts again in place with its position and speed kept,
        // so the plain loop handles the same number of particles in every round.
        if (--p.life > 0) {
            p.age += p.ageStep;
        } else {
            p.life = 1000;
            p.age = 0.0f;
            p.ageStep = 1.0f / 1000.0f;
        }
        const float t = p.age;
        if (++p.frameTimer >= 20) {
            p.frameTimer = 0;
            if (++p.frame >= 1) p.frame = 0;
        }
        // A curve that stays at 100 in the effect is written as 100 * 0.01, a factor of 1. Turns
        // of 0.1 or less are skipped and draw no random number.
        const float m = p.motionRandomness * kMR * 100.0f * 0.01f * kZ;
        if (std::fabs(m) > 0.1f) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed divided by 2^24 give a number from 0 up to but not
            // including 1. At 0.5 the push follows the present direction, at 0.25 it points 90
            // degrees below it.
            const float random = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
            const float psi = (random * 360.0f + p.direction - 180.0f) * kRadians;
            p.vx += std::cos(psi) * m;
            p.vy += std::sin(psi) * m;
        }
        // The fall grows with every step and is added to y apart from the velocity, so the
        // velocity curve does not slow it and the direction below leaves it out.
        p.fall += 100.0f * 0.01f * p.weight * kWT;
        // The velocity curve runs from 100 to 50 over the life: at t = 0.5 the factor is 0.75.
        const float k = (100.0f - 50.0f * t) * 0.01f;
        const float dx = k * p.vx * kV;
        const float dy = k * p.vy * kV;
        p.x += dx * kZ;
        p.y += (p.fall + dy) * kZ;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A particle that did not move keeps its direction, which also avoids a division by zero.
        // The clamp keeps rounding from pushing the cosine past 1, where acos gives NaN, and the
        // acos is spared when the cosine is unchanged.
        if (length > 0.0f) {
            const float cosine = std::clamp(dx / length, -1.0f, 1.0f);
            if (!(cosine == p.directionCosine)) {
                p.directionCosine = cosine;
                p.direction = std::acos(cosine) * 57.29578f;
            }
        }
        const float size = (100.0f - 50.0f * t) * 0.01f;
        p.scaleX = size * p.sizeX * kS * kZ;
        p.scaleY = size * p.sizeY * kS * kZ;
        p.rotation += 100.0f * 0.01f * p.spin * kSP;
        const float scaled = t * 499.0f;
        // Keeps the index inside the 500 entries: t = 0.5 gives 249.5 and so entry 249, and
        // anything from 499 up takes the last one.
        const int i = !(scaled >= 1.0f) ? 0 : (scaled >= 499.0f ? 499 : static_cast<int>(scaled));
        const float rest = 1.0f - kTint;
        // Half white, half gradient: at the start of a life green is 127.5 + 240 * 0.5 = 247.5,
        // stored as 247.
        p.r = std::clamp(static_cast<int>(255.0f * kTint + static_cast<float>(gradients.r[i]) * rest), 0, 255);
        p.g = std::clamp(static_cast<int>(255.0f * kTint + static_cast<float>(gradients.g[i]) * rest), 0, 255);
        p.b = std::clamp(static_cast<int>(255.0f * kTint + static_cast<float>(gradients.b[i]) * rest), 0, 255);
        p.alpha = byte(static_cast<float>(gradients.alpha[i]) * 100.0f * 0.01f * 100.0f * 0.01f);
    }
}

// 20,000 particles (100 emitters of 200) stepped, beside a plain loop that
// does a step's arithmetic over a flat copy of the same particles, made
// once before the clock starts: `step_us` and `plain_us` per round, their
// `ratio` beside `budget_ratio` (5).
void BM_ParticleStepBesidePlainLoop(benchmark::State& state) {
    constexpr double kBudgetRatio = 5.0;
    Setup setup;
    std::vector<std::unique_ptr<engParticleEmitterRef>> emitters = FilledEmitters(setup, state);
    if (emitters.empty()) return;
    std::vector<PlainParticle> plain;
    // Each state holds its particles as a linked list, which is followed to its null end. The copy
    // is taken after the filling steps, so both sides start from the same particles.
    for (auto& e : emitters)
        for (const auto& s : e->GetStates())
            for (engParticle* p = s.first; p; p = p->next)
                plain.push_back(PlainParticle{p->life, p->frame, p->frameTimer, p->r, p->g, p->b, p->alpha, p->age,
                                              p->ageStep, p->x, p->y, p->vx, p->vy, p->direction,
                                              p->directionCosine, p->fall, p->motionRandomness, p->weight,
                                              p->sizeX, p->sizeY, p->scaleX, p->scaleY, p->spin, p->rotation});
    const PlainGradients gradients;
    // A fixed seed gives the plain loop the same random numbers in each run.
    uint32_t seed = 12345u;
    double stepMs = 0.0;
    double plainMs = 0.0;
    int64_t rounds = 0;
    int64_t particles = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        PlainStep(plain, gradients, seed);
        // Forces the plain loop's writes to count as used, so they are not dropped or moved past
        // the clock reading.
        benchmark::ClobberMemory();
        plainMs += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (auto& e : emitters) e->Step();
        stepMs += MillisecondsSince(start);
        // Counted after both clocks are read, so the counting weighs on neither side.
        for (auto& e : emitters) particles += e->GetLiveCount();
        ++rounds;
    }
    // Without a finished round the divisions below would be by zero.
    if (rounds == 0) return;
    // The live count is a mean per round, while the plain count is fixed; the ratio compares like
    // work only as far as the two agree.
    state.counters["particles"] = static_cast<double>(particles) / static_cast<double>(rounds);
    state.counters["plain_particles"] = static_cast<double>(plain.size());
    state.counters["step_us"] = stepMs * 1000.0 / static_cast<double>(rounds);
    state.counters["plain_us"] = plainMs * 1000.0 / static_cast<double>(rounds);
    state.counters["ratio"] = plainMs > 0.0 ? stepMs / plainMs : 0.0;
    // Only reported beside the ratio; going over it does not fail the benchmark.
    state.counters["budget_ratio"] = kBudgetRatio;
}
BENCHMARK(BM_ParticleStepBesidePlainLoop)->Unit(benchmark::kMillisecond);

// Repeats the sentences past 2000 characters and cuts at exactly 2000, so the text has a fixed
// length and may end inside a word.
std::string Paragraph() {
    const std::string words =
        "The clan dug deeper under the hill, where the stone turned warm and the lamps burned "
        "low. Borin counted the carts of ore twice, then a third time for luck. ";
    std::string text;
    while (text.size() < 2000) text += words;
    text.resize(2000);
    return text;
}

// Loads the registry when it is empty, which it is again after each Setup has cleared it. A font
// that exists but is not loaded is still returned; the skip set here then keeps the caller's timed
// loop from running.
engFont* SystemFont(const Setup& setup, benchmark::State& state) {
    if (!setup.engine) {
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
    Setup setup;
    engFont* font = SystemFont(setup, state);
    if (!font) return;
    const std::string text = Paragraph();
    for (auto _ : state) benchmark::DoNotOptimize(font->GetTextWidth(text.c_str()));
    state.counters["characters"] = static_cast<double>(text.size());
}
BENCHMARK(BM_MeasureParagraph)->Unit(benchmark::kMicrosecond);

void BM_DrawParagraph(benchmark::State& state) {
    Setup setup;
    engFont* font = SystemFont(setup, state);
    if (!font) return;
    const std::string text = Paragraph();
    for (auto _ : state) {
        font->Draw(vec2<float>(10, 10), text.c_str());
        // The frame's batch goes to the null driver, as a frame would send it.
        setup.engine->Flush();
    }
    state.counters["characters"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DrawParagraph)->Unit(benchmark::kMicrosecond);

void BM_LookUpPictureNames(benchmark::State& state) {
    Setup setup;
    if (!setup.engine) return state.SkipWithError("no engine");
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Reset in each round, so the counter tells how many names one round found, not a sum over
        // all rounds.
        found = 0;
        for (const std::string& name : setup.pictures) {
            // A new image for each name, so nothing held by the image of the name before shortens
            // the search.
            engImage image;
            image.SetFileName(name);
            found += image.IsValid();
        }
    }
    state.counters["names"] = static_cast<double>(setup.pictures.size());
    state.counters["found"] = found;
    // All names of all rounds over the elapsed time: 1000 names in 50 rounds taking 100 ms would
    // be 500.
    state.counters["names_per_ms"] =
        static_cast<double>(setup.pictures.size() * state.iterations()) / MillisecondsSince(start);
}
BENCHMARK(BM_LookUpPictureNames)->Unit(benchmark::kMillisecond);

}  // namespace
