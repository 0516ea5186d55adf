// The support archive packed over fifteen full save slots (an "info" and
// four game files of 2 MB each per slot; ten slots are packed). The figure
// is printed; no budget is set for it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchEngine.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "session/GameSaves.h"
#include "session/SupportArchive.h"

namespace {

// Bytes that compress about as well as a level's cells: runs of a few
// values with noise.
std::string SaveLikeBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>((state >> 28) < 12 ? (i / 64) % 7 : state >> 24);
    }
    return bytes;
}

void BM_PackSavesBackupFifteenSlots(benchmark::State& state) {
    BenchFolder folder("tolvane-pack");
    auto engine = MakeBenchEngine(folder.path());
    SetEngineInterface(engine.get());
    FileSystemHelper::ClearInstance();
    int64_t packedBytes = 0;
    for (int slot = 0; slot < GameSaves::SLOT_COUNT; ++slot) {
        const std::string path = TextConverter::Instance()->WideToUtf8(GameSaves::SlotFolder(slot).c_str());
        std::filesystem::create_directories(path);
        std::ofstream(path + "info", std::ios::binary) << SaveLikeBytes(64, slot);
        for (int part = 1; part <= 4; ++part) {
            const std::string game = SaveLikeBytes(2 << 20, slot * 8 + part);
            std::ofstream(path + "game" + std::to_string(part) + ".sav", std::ios::binary) << game;
            if (slot < 10) packedBytes += static_cast<int64_t>(game.size());
        }
    }
    const std::string archive =
        TextConverter::Instance()->WideToUtf8(FileSystemHelper::Instance()->GetUserFolder().c_str()) +
        "saves_backup.zip";
    for (auto _ : state) {
        PackSavesBackup();
        std::error_code error;
        benchmark::DoNotOptimize(std::filesystem::file_size(archive, error));
    }
    state.SetBytesProcessed(state.iterations() * packedBytes);
    FileSystemHelper::ClearInstance();
    SetEngineInterface(nullptr);
}
BENCHMARK(BM_PackSavesBackupFifteenSlots)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
