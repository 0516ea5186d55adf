// LevelGenerator::Generate of a 500 × 500 level over the shipped data with
// fixed seeds on a cold desert planet (rooms, boosts, pyramids and snow
// cover included), each phase timed on its own. The budget (250 ms) holds
// for all phases together.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "world/GeneratedLevel.h"

namespace {

void BM_GenerateLevel500(benchmark::State& state) {
    benchlevel::GeneratedLevel level;
    // The desert planet, so that the pyramid interiors are timed too, and
    // cold, so that the snow cover is.
    if (LevelConfig* config = LevelConfig::PeekInstance()) {
        config->planetType = HashStringBase<32>("desert");
        config->planetId = 1;
        config->temperatureClass = 0;
    }
    std::map<int, double> phaseMs;
    for (auto _ : state) {
        auto last = std::chrono::steady_clock::now();
        const auto done = [&](int phase) {
            const auto now = std::chrono::steady_clock::now();
            phaseMs[phase] += std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
        };
        if (!level.Generate(done)) {
            state.SkipWithError(level.error.c_str());
            break;
        }
    }
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    for (const auto& [phase, ms] : phaseMs) state.counters["phase" + std::to_string(phase) + "_ms"] = ms / runs;
    state.counters["budget_ms"] = 250.0;
}
BENCHMARK(BM_GenerateLevel500)->Unit(benchmark::kMillisecond);

}  // namespace
