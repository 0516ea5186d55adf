// LevelGenerator::Generate of a 500 × 500 level over the shipped data with
// fixed seeds, each phase timed on its own. The budget (250 ms) holds for
// all phases together.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "ShippedEngine.h"
#include "data/Config.h"
#include "data/LevelConfig.h"
#include "data/XmlLoader.h"
#include "framework/core/engFile.h"
#include "session/Messager.h"
#include "world/BlocksManager.h"
#include "world/LevelGenerator.h"
#include "world/LevelPrism.h"
#include "world/PlanetTypes.h"
#include "world/Water.h"
#include "world/World.h"

namespace {

// Run both before the setup and after the run, so the benchmark starts without data singletons
// left by earlier code and leaves none of its own behind.
void ClearData() {
    LevelConfig::ClearInstance();
    XmlLoader::ClearInstance();
    PlanetTypes::ClearInstance();
    Config::ClearInstance();
    Messager::ClearInstance();
    BlocksManager::ClearInstance();
    Water::ClearInstance();
    LevelPrism::ClearInstance();
}

void BM_GenerateLevel500(benchmark::State& state) {
    ShippedEngine shipped;
    if (ShippedBytes({"levels/default.xml", "data/templates.xml", "data/blocks.xml"}) == 0) {
        state.SkipWithError("main.pak is not beside the program");
        return;
    }
    ClearData();
    Ref<World> world(new World());
    world->gameMode = 1;
    world->blockSize = 40;
    world->viewportSize = vec2<int>(1920, 1080);
    CurrentWorld = world.Get();
    new Config("data/world.xml");
    world->LoadBlocks("data/blocks.xml");
    // The shipped sizes stop short of 500 × 500: one more joins them.
    std::string templates;
    {
        // The inner scope closes the file before parsing. If it does not open, templates stays
        // empty, the search below finds nothing and the benchmark is skipped.
        engFile file;
        if (file.OpenUtf8("data/templates.xml", engFile::MODE_READ)) {
            templates.resize(static_cast<size_t>(file.GetSize()));
            file.Read(templates.data(), templates.size());
        }
    }
    const size_t sizes = templates.find("<sizes>");
    // The npos test must come first, since the insert needs a real position. "<sizes>" is 7
    // characters, so a tag found at 40 puts the new entry at 47, just inside it.
    if (sizes == std::string::npos || !XmlLoader::Instance()->templates.Parse(
                                          templates.insert(sizes + 7, "<bench value='500,500'/>"))) {
        state.SkipWithError("no sizes in the shipped templates");
        return;
    }
    LevelConfig* config = new LevelConfig("levels/default.xml");
    // Must match the element name inserted above, which carries the 500,500 size.
    config->sizeTemplate = "bench";

    // Sums over all iterations, keyed by phase number; divided by the run count at the end.
    std::map<int, double> phaseMs;
    LevelGenerator::SetFixedSeeds(1, 20261215);
    for (auto _ : state) {
        new Water();
        LevelGenerator generator(2);
        auto last = std::chrono::steady_clock::now();
        // Each call charges the time since the previous one to the phase just done, then restarts
        // the clock. Creating the Water and the generator falls outside these figures but inside
        // the time column.
        generator.phaseDone = [&](int phase) {
            const auto now = std::chrono::steady_clock::now();
            phaseMs[phase] += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        };
        int status = 0;
        if (!generator.Generate(world.Get(), &status, "levels/default.xml")) {
            state.SkipWithError("the level was not generated");
            // Leaves the loop instead of returning, so the cleanup below still runs.
            break;
        }
    }
    LevelGenerator::ClearFixedSeeds();
    // At least 1, so a failed first run cannot divide by zero. Three runs totalling 30 ms in a
    // phase report 10.
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    for (const auto& [phase, ms] : phaseMs) state.counters["phase" + std::to_string(phase) + "_ms"] = ms / runs;
    state.counters["budget_ms"] = 250.0;
    // CurrentWorld is a raw pointer into the World, so it is cleared before the reference is
    // dropped.
    CurrentWorld = nullptr;
    world.Reset();
    ClearData();
}
BENCHMARK(BM_GenerateLevel500)->Unit(benchmark::kMillisecond);

}  // namespace
