// The save game's achievements section (56 entries) written to and read
// from memory, each printed beside its budget of 10 µs. Offline: loading
// resends nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/core/engMemoryFile.h"
#include "net/OnlineAchievements.h"
#include "session/GameSaveHeader.h"

namespace {

// Fills the static achievement arrays that both benchmarks work on, so each calls it before its
// first save. Odd indices are unlocked and stored, even ones neither; progress is the index times
// 37, so entry 55 holds 2035.
void FillState() {
    for (int i = 0; i < OnlineAchievements::ACHIEVEMENT_COUNT; ++i) {
        OnlineAchievements::unlocked[i] = static_cast<uint8_t>(i % 2);
        OnlineAchievements::progress[i] = i * 37;
        OnlineAchievements::stored[i] = static_cast<uint8_t>(i % 2);
    }
}

void BM_AchievementsSaveState(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    FillState();
    size_t bytes = 0;
    for (auto _ : state) {
        // A new file each pass keeps the byte count to one section; building it and reserving its
        // space count in the measured time.
        engMemoryFile out;
        out.Reserve(512);
        OnlineAchievements::SaveState(out);
        bytes = out.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["budget_us"] = 10.0;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AchievementsSaveState)->Unit(benchmark::kMicrosecond);

void BM_AchievementsLoadState(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    FillState();
    engMemoryFile out;
    // Saved once ahead of the loop, so the timing covers loading alone.
    OnlineAchievements::SaveState(out);
    const std::string bytes = out.Bytes();
    for (auto _ : state) {
        // Each pass needs its own reader, since the previous one has already consumed its bytes.
        engMemoryFile in(bytes);
        if (!OnlineAchievements::LoadState(in)) state.SkipWithError("the section failed to load");
        benchmark::DoNotOptimize(OnlineAchievements::progress[55]);
    }
    state.counters["budget_us"] = 10.0;
}
BENCHMARK(BM_AchievementsLoadState)->Unit(benchmark::kMicrosecond);

}  // namespace
