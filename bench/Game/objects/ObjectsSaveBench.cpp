// The objects' records of a save on the objects' scene (ObjectsScene.h): the
// 2,000 world objects of the map block and the 1,000 dynamic objects of the
// World's section written into a memory buffer (World::WriteObjects and
// World::SaveDynamicObjects) and read back from it (World::ReadObjects and
// World::LoadDynamicObjects, the World's objects emptied before each read,
// untimed). Printed: this thread's processor time of each (the time column,
// budget_ms 5), one plain write or read of as many bytes through the same
// kind of buffer (plain_ms), and the ratio of the two (ratio_to_plain)
// beside its goal (goal_ratio, 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ObjectsScene.h"
#include "ThreadClock.h"
#include "framework/core/engMemoryFile.h"
#include "session/GameSaveHeader.h"

namespace {

// Each plain pass is too short to time alone.
constexpr int kPlainRounds = 200;

std::string SectionBytes(World& world) {
    engMemoryFile out;
    world.WriteObjects(out);
    world.SaveDynamicObjects(out);
    return out.Bytes();
}

// Seconds of one write of the bytes into a fresh buffer.
double PlainWriteSeconds(const std::string& bytes) {
    const double start = ThreadSeconds();
    for (int round = 0; round < kPlainRounds; ++round) {
        engMemoryFile out;
        out.Reserve(bytes.size());
        out.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    return (ThreadSeconds() - start) / kPlainRounds;
}

// Seconds of one read of the bytes out of a buffer that holds them.
double PlainReadSeconds(const std::string& bytes) {
    std::vector<char> into(bytes.size());
    double spent = 0.0;
    for (int round = 0; round < kPlainRounds; ++round) {
        engMemoryFile in(bytes);
        const double start = ThreadSeconds();
        in.Read(into.data(), static_cast<unsigned>(into.size()));
        benchmark::DoNotOptimize(into.data());
        spent += ThreadSeconds() - start;
    }
    return spent / kPlainRounds;
}

void Report(benchmark::State& state, double spent, double plain, size_t bytes) {
    const double ms = spent * 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["budget_ms"] = 5.0;
    state.counters["plain_ms"] = plain * 1000.0;
    state.counters["ratio_to_plain"] = plain > 0.0 ? ms / (plain * 1000.0) : 0.0;
    state.counters["goal_ratio"] = 3.0;
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ObjectsSave2000And1000Dynamic(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    const std::string bytes = SectionBytes(world);
    double spent = 0.0;
    for (auto _ : state) {
        engMemoryFile out;
        out.Reserve(bytes.size());
        const double start = ThreadSeconds();
        world.WriteObjects(out);
        world.SaveDynamicObjects(out);
        const double end = ThreadSeconds();
        state.SetIterationTime(end - start);
        spent += end - start;
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    Report(state, spent, PlainWriteSeconds(bytes), bytes.size());
    objectsscene::Leave(world);
}
BENCHMARK(BM_ObjectsSave2000And1000Dynamic)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ObjectsLoad2000And1000Dynamic(benchmark::State& state) {
    SaveVersion = SAVE_FORMAT_VERSION;
    benchlevel::GeneratedLevel level;
    const objectsscene::Scene scene = objectsscene::Make(level, state);
    if (!scene.error.empty()) return;
    World& world = *level.world;
    const std::string bytes = SectionBytes(world);
    const size_t objects = world.objects.size();
    const size_t dynamic = world.dynamicObjects.size();
    double spent = 0.0;
    for (auto _ : state) {
        objectsscene::ClearObjects(world);
        engMemoryFile in(bytes);
        const double start = ThreadSeconds();
        const bool read = world.ReadObjects(in) && world.LoadDynamicObjects(in);
        const double end = ThreadSeconds();
        state.SetIterationTime(end - start);
        spent += end - start;
        if (!read || world.objects.size() != objects || world.dynamicObjects.size() != dynamic) {
            state.SkipWithError("the objects did not load as they were saved");
            break;
        }
    }
    Report(state, spent, PlainReadSeconds(bytes), bytes.size());
    objectsscene::Leave(world);
}
BENCHMARK(BM_ObjectsLoad2000And1000Dynamic)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
