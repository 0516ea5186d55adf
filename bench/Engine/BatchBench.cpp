// Sprites through the engine's draw batch beside the same sprites drawn one by
// one with the graphics library's draw2DImage, on the same driver: OpenGL in
// a window when DISPLAY is set, else the null driver (which draws nothing, so
// there only the CPU side is compared).
//
// A frame is 4000 sprites of 8 x 8 pixels cut from four textures. "Runs"
// orders them the way a game draws: each texture in runs of 1 to 64 sprites,
// the textures taking turns. "Alternating" is the worst case for a batch: the
// texture changes with every sprite.
#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineImplWin32.h"

namespace {

// Both sprite lists must hold exactly this many entries, because the frame rates and the draw call
// count are worked out from it and not from the lists.
constexpr int kSprites = 4000;
constexpr int kTextures = 4;
constexpr int kSpriteSize = 8;

class BenchEngine : public EngineImplWin32 {
public:
    // The folder is removed with all it holds, except when mkdtemp failed and folder_ fell back to
    // /tmp, where remove_all would wipe the shared directory. The error_code overload keeps a
    // failed removal from throwing out of a destructor.
    ~BenchEngine() override {
        std::error_code ignored;
        if (!folder_.empty() && folder_ != "/tmp") std::filesystem::remove_all(folder_, ignored);
    }
    std::wstring getProgramFolder() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tolvane-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder_ = made ? made : "/tmp";
        return std::wstring(folder_.begin(), folder_.end());
    }
    std::wstring getCommandLine() override { return L"engine_bench"; }
    irr::IrrlichtDevice* createGraphicsDevice(const irr::SIrrlichtCreationParameters& p) override {
        irr::SIrrlichtCreationParameters params = p;
        if (!std::getenv("DISPLAY")) params.DriverType = irr::video::EDT_NULL;
        return EngineImplWin32::createGraphicsDevice(params);
    }
    // Engine texture handles index textures_ directly. There is no range check, so pass only
    // handles that CreateTextureFromImage returned.
    irr::video::ITexture* DriverTexture(int texture) const {
        return textures_[static_cast<size_t>(texture)].texture;
    }
    irr::video::IVideoDriver* driver() const { return driver_; }

private:
    std::string folder_;
};

struct Sprite {
    int texture;  // index into Scene::textures
    int x, y;
    int rx, ry;   // region of the texture
};

struct Scene {
    std::unique_ptr<BenchEngine> engine;
    std::vector<int> textures;
    std::vector<Sprite> runs;
    std::vector<Sprite> alternating;
    // Points at runs or alternating of this same Scene, so a Scene must not be moved once it is
    // set. RunFrames sets it before the first Render, and DrawSprites follows it without a null
    // check.
    const std::vector<Sprite>* drawing = nullptr;
    bool batched = true;
};

// The render callback takes no arguments, so DrawSprites reaches the scene through this pointer.
Scene* g_scene = nullptr;

// Called by the engine from within Render. Both branches walk the same list with the same
// positions and regions, so a timing difference comes from the way of drawing alone.
void DrawSprites() {
    Scene& scene = *g_scene;
    if (scene.batched) {
        for (const Sprite& s : *scene.drawing)
            scene.engine->DrawTextureRegion(scene.textures[static_cast<size_t>(s.texture)],
                                            static_cast<float>(s.x), static_cast<float>(s.y),
                                            s.rx, s.ry, kSpriteSize, kSpriteSize, 0);
        return;
    }
    irr::video::IVideoDriver* driver = scene.engine->driver();
    for (const Sprite& s : *scene.drawing) {
        // The rectangle takes corners, not a size, and the lower right one is exclusive: rx = 16
        // gives 16 to 24, which is 8 pixels.
        const irr::core::rect<irr::s32> source(s.rx, s.ry, s.rx + kSpriteSize, s.ry + kSpriteSize);
        driver->draw2DImage(scene.engine->DriverTexture(scene.textures[static_cast<size_t>(s.texture)]),
                            irr::core::position2d<irr::s32>(s.x, s.y), source, nullptr,
                            irr::video::SColor(255, 255, 255, 255), true);
    }
}

// Builds the scene on the first call, and later calls find the engine set and return at once. The
// static storage keeps g_scene and the drawing pointer valid between benchmarks.
Scene& GetScene() {
    static Scene scene;
    if (scene.engine) return scene;
    scene.engine = std::make_unique<BenchEngine>();
    BenchEngine& engine = *scene.engine;
    engine.Construct();
    engine.SetOption(IEngine::OPTION_KEEP_WINDOWED, 1);
    // With vertical sync on, frames would wait for the display and both ways of drawing could show
    // the same rate.
    engine.SetOption(IEngine::OPTION_VSYNC, 0);
    engine.Init();
    for (int t = 0; t < kTextures; ++t) {
        const int image = engine.CreateImage(64, 64);
        auto* pixels = static_cast<uint32_t*>(engine.LockImage(image));
        // Opaque pixels with a grey level per texture: t = 0 gives 3F3F3F and t = 3 gives FCFCFC,
        // with no carry from one channel into the next. OR-ing in i, at most 4095, varies the low
        // 12 bits within the texture.
        for (int i = 0; i < 64 * 64; ++i) pixels[i] = 0xFF000000u | (0x3F3F3Fu * (t + 1)) | i;
        engine.UnlockImage(image);
        scene.textures.push_back(engine.CreateTextureFromImage(image, 0));
        engine.DropImage(image);
    }
    // The fixed seed gives the same sprites in every process, so results from separate runs can be
    // compared.
    uint32_t random = 12345;
    auto next = [&random](uint32_t range) {
        // The product wraps at 32 bits, which unsigned arithmetic allows. The low 8 bits are
        // shifted out because they repeat after short periods in such a generator. The first step
        // leaves 87628868, so next(64) returns 28 and the first run has 29 sprites.
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % range;
    };
    int texture = 0;
    while (static_cast<int>(scene.runs.size()) < kSprites) {
        const uint32_t run = 1 + next(64);
        // The size is tested here too, so the last run is cut off at exactly kSprites. Braced
        // initialisers are evaluated left to right, which fixes which random number goes to which
        // field. Regions start at 48 at most and so end at 56, inside the 64 pixel texture.
        for (uint32_t i = 0; i < run && static_cast<int>(scene.runs.size()) < kSprites; ++i)
            scene.runs.push_back({texture, static_cast<int>(next(792)), static_cast<int>(next(592)),
                                  static_cast<int>(next(7)) * 8, static_cast<int>(next(7)) * 8});
        texture = (texture + 1) % kTextures;
    }
    for (int i = 0; i < kSprites; ++i) {
        // Copies position and region and replaces only the texture, so the two lists differ in
        // nothing but how often the texture changes.
        Sprite s = scene.runs[static_cast<size_t>(i)];
        s.texture = i % kTextures;
        scene.alternating.push_back(s);
    }
    g_scene = &scene;
    engine.SetCallback(IEngine::CALLBACK_RENDER, DrawSprites);
    return scene;
}

// Sprites per second of the last run of each benchmark: [alternating][batched].
double g_rates[2][2] = {};

// Prints the ratios once every benchmark has run.
struct RatioReport {
    // Runs during static destruction, after main has returned. An order is left out unless both of
    // its rates were measured, as when a filter picks only some benchmarks, which also keeps the
    // division away from zero.
    ~RatioReport() {
        const char* orders[2] = {"runs", "alternating"};
        for (int order = 0; order < 2; ++order) {
            if (g_rates[order][0] <= 0.0 || g_rates[order][1] <= 0.0) continue;
            std::printf("batch / draw2DImage, %s: %.1fx the sprites per second\n", orders[order],
                        g_rates[order][1] / g_rates[order][0]);
        }
    }
} g_report;

void RunFrames(benchmark::State& state, bool batched, bool alternating) {
    Scene& scene = GetScene();
    if (!scene.engine->HasDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    // Both fields must be set before the loop, since DrawSprites reads them on each Render.
    scene.batched = batched;
    scene.drawing = alternating ? &scene.alternating : &scene.runs;
    int drawCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.engine->Render();
        // The batch count is read after Render, when the frame's batches have been made. Drawing
        // one by one takes one call per sprite, so no query is needed.
        drawCalls = batched ? scene.engine->GetIntValue(IEngine::VALUE_BATCH_COUNT) : kSprites;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.counters["draw_calls_per_frame"] = drawCalls;
    const bool opengl = scene.engine->driver()->getDriverType() == irr::video::EDT_OPENGL;
    state.SetLabel(opengl ? "opengl" : "null driver: nothing is drawn");
    if (seconds <= 0.0) return;
    // The library may call this function several times with growing iteration counts; each call
    // overwrites the rate, so the last and longest one stays.
    double& rate = g_rates[alternating ? 1 : 0][batched ? 1 : 0];
    rate = static_cast<double>(state.iterations()) * kSprites / seconds;
    // The rate of the other way of drawing in the same order, or 0 if that benchmark has not run
    // yet, in which case the counter is left out.
    const double other = g_rates[alternating ? 1 : 0][batched ? 0 : 1];
    if (batched && other > 0.0) state.counters["x_draw2DImage"] = rate / other;
}

void BM_Sprites_Draw2DImage_Runs(benchmark::State& state) { RunFrames(state, false, false); }
void BM_Sprites_Batch_Runs(benchmark::State& state) { RunFrames(state, true, false); }
void BM_Sprites_Draw2DImage_Alternating(benchmark::State& state) { RunFrames(state, false, true); }
void BM_Sprites_Batch_Alternating(benchmark::State& state) { RunFrames(state, true, true); }

// Benchmarks run in the order registered here, and each Draw2DImage one has to precede its Batch
// partner, which divides by its rate. Real time also counts waiting on the driver, which CPU time
// would miss.
BENCHMARK(BM_Sprites_Draw2DImage_Runs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sprites_Batch_Runs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sprites_Draw2DImage_Alternating)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sprites_Batch_Alternating)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
