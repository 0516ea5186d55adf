// The game file of a running 500 × 500 level with 2,000 dynamic objects and
// 500 world objects: Game::Save (built in memory, one file write) and
// Game::Load, each beside its budget (budget_ms) and beside what the system
// alone takes for the same bytes in the same run: one fread of the file for
// the load, fwrite with the save's fsync calls for the save (ratio against
// budget_ratio).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "world/BenchLevel.h"
#include "data/Item.h"
#include "data/LevelConfig.h"
#include "framework/core/Random.h"
#include "framework/core/engLog.h"
#include "framework/core/engMemoryFile.h"
#include "objects/DynamicEntity.h"
#include "session/Game.h"
#include "session/GameSaveHeader.h"

namespace {

using benchlevel::kSize;
using benchlevel::kSurface;

// A Game in play over the benchmarks' ground level with its objects.
struct RunningGame : benchlevel::Screen {
    RunningGame() : benchlevel::Screen("tolvane-save-bench") {
        if (!screen.Ready()) return;
        engLog::Instance()->mask = 0;
        game = new Game();
        game->loading = false;
        game->mode = GameMode::Play;
        LevelConfig::Instance()->header->techMode = TechTree;
        BuildGround(benchlevel::GroundOptions{true, true});
        game->world = world;
        Ref<Item> crate(new Item());
        crate->name = HashStringBase<32>("crate");
        world->items.push_back(crate);
        for (int i = 0; i < 2000; ++i) {
            DynamicEntity* drop = world->CreateDroppedResource(-1, -1);
            drop->position = vec2<float>(static_cast<float>(RandomRange(0, kSize * 40)),
                                         static_cast<float>(RandomRange(0, kSurface * 40)));
        }
        for (int i = 0; i < 500; ++i) world->CreateEntity(crate.Get(), vec2<int>(RandomRange(1, kSize - 1), kSurface - 1));
        path = std::wstring(screen.folder.path().begin(), screen.folder.path().end()) + L"/game1.sav";
    }
    ~RunningGame() {
        game.Reset();
        Game::ClearInstance();
    }

    Ref<Game> game;
    std::wstring path;
};

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Narrow(const std::wstring& path) { return std::string(path.begin(), path.end()); }

// The file read whole with one fread, as a program that only wants the bytes.
bool FreadWhole(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size) + 1]);
    const bool ok = size >= 0 && std::fread(bytes.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    std::fclose(file);
    benchmark::DoNotOptimize(bytes.get());
    return ok;
}

void FsyncPath(const std::string& path, int flags) {
    const int handle = open(path.c_str(), flags | O_CLOEXEC);
    if (handle < 0) return;
    fsync(handle);
    close(handle);
}

// The least a safe save asks of the system: the old file kept as a backup
// and the new bytes written beside it, each flushed and renamed into place
// with its folder flushed, as the game's own save does.
bool FwriteWithFsyncs(const std::string& path, const std::string& bytes) {
    const std::string folder = path.substr(0, path.rfind('/'));
    for (const std::string& target : {path + ".bak", path}) {
        const std::string temporary = target + ".raw";
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                        fsync(fileno(file)) == 0;
        std::fclose(file);
        if (!ok || std::rename(temporary.c_str(), (target + ".copy").c_str()) != 0) return false;
        FsyncPath(folder, O_RDONLY | O_DIRECTORY);
    }
    return true;
}

void BM_GameSave(benchmark::State& state) {
    RunningGame running;
    if (!running.game) {
        state.SkipWithError("no engine");
        return;
    }
    engMemoryFile bytes;
    running.game->Save(bytes);
    const std::string path = Narrow(running.path);
    double saveMs = 0.0, systemMs = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!running.game->Save(false, true, running.path)) state.SkipWithError("the save failed");
        const Clock::time_point saved = Clock::now();
        state.PauseTiming();
        const Clock::time_point systemStart = Clock::now();
        if (!FwriteWithFsyncs(path, bytes.Bytes())) state.SkipWithError("fwrite failed");
        systemMs += Milliseconds(Clock::now() - systemStart);
        state.ResumeTiming();
        saveMs += Milliseconds(saved - start);
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["save_ms"] = saveMs / n;
    state.counters["fwrite_fsync_ms"] = systemMs / n;
    state.counters["ratio"] = systemMs > 0.0 ? saveMs / systemMs : 0.0;
    state.counters["budget_ratio"] = 3;
    state.counters["bytes"] = static_cast<double>(bytes.Bytes().size());
    state.counters["budget_ms"] = 50;
    state.counters["objects"] = static_cast<double>(running.game->world->dynamicObjects.size());
    state.counters["world_objects"] = static_cast<double>(running.game->world->objects.size());
}
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond);

void BM_GameLoad(benchmark::State& state) {
    RunningGame running;
    if (!running.game || !running.game->Save(false, true, running.path)) {
        state.SkipWithError("no engine or no save");
        return;
    }
    const std::string path = Narrow(running.path);
    double loadMs = 0.0, freadMs = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!running.game->Load(running.path)) state.SkipWithError("the load failed");
        const Clock::time_point loaded = Clock::now();
        state.PauseTiming();
        const Clock::time_point readStart = Clock::now();
        if (!FreadWhole(path)) state.SkipWithError("fread failed");
        freadMs += Milliseconds(Clock::now() - readStart);
        state.ResumeTiming();
        loadMs += Milliseconds(loaded - start);
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["load_ms"] = loadMs / n;
    state.counters["fread_ms"] = freadMs / n;
    state.counters["ratio"] = freadMs > 0.0 ? loadMs / freadMs : 0.0;
    state.counters["budget_ratio"] = 3;
    state.counters["budget_ms"] = 50;
    state.counters["objects"] = static_cast<double>(running.game->world->dynamicObjects.size());
    state.counters["world_objects"] = static_cast<double>(running.game->world->objects.size());
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

}  // namespace
