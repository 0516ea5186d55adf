// Reads every entry of the two shipped archives through the engine, the way
// the game opens its content: both archives beside the program, mounted when
// the engine is made, each entry opened, read whole and closed. The counters
// give the entries, the bytes and the archive sizes beside the rate, so the
// growth of the content shows.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchEngine.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::wstring> EntryNames(const std::string& archivePath) {
    std::vector<std::wstring> names;
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // Entry names are ASCII: the packer lower-cases our own file names.
        if (name) names.emplace_back(name, name + std::char_traits<char>::length(name));
    }
    zip_close(archive);
    return names;
}

struct Setup {
    Setup() {
        if (folder.path().empty()) return;
        std::error_code error;
        fs::copy_file(TOLVANE_MAIN_PAK, fs::path(folder.path()) / "main.pak", error);
        fs::copy_file(TOLVANE_LANG_PAK, fs::path(folder.path()) / "lang.pak", error);
        mainBytes = static_cast<double>(fs::file_size(TOLVANE_MAIN_PAK, error));
        langBytes = static_cast<double>(fs::file_size(TOLVANE_LANG_PAK, error));
        for (const char* pak : {TOLVANE_MAIN_PAK, TOLVANE_LANG_PAK})
            for (std::wstring& name : EntryNames(pak)) entries.push_back(std::move(name));
        engine = MakeBenchEngine(folder.path());
    }

    BenchFolder folder{"tolvane-bench"};
    std::unique_ptr<BenchEngine> engine;
    std::vector<std::wstring> entries;
    double mainBytes = 0;
    double langBytes = 0;
};

void BM_ReadEveryShippedEntry(benchmark::State& state) {
    Setup setup;
    if (!setup.engine || setup.entries.empty()) {
        state.SkipWithError("the shipped archives could not be mounted");
        return;
    }
    std::vector<char> buffer;
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::wstring& name : setup.entries) {
            const int file = setup.engine->OpenFile(name.c_str(), IEngine::FILE_READ);
            if (file == IEngine::INVALID_HANDLE) {
                state.SkipWithError("an entry does not open");
                return;
            }
            buffer.resize(static_cast<size_t>(setup.engine->GetFileSize(file)));
            if (!buffer.empty())
                bytes += setup.engine->ReadFile(file, buffer.data(), 1, static_cast<int>(buffer.size()));
            setup.engine->CloseFile(file);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["entries"] = static_cast<double>(setup.entries.size());
    state.counters["content_bytes"] = static_cast<double>(bytes);
    state.counters["main_pak_bytes"] = setup.mainBytes;
    state.counters["lang_pak_bytes"] = setup.langBytes;
}
BENCHMARK(BM_ReadEveryShippedEntry)->Unit(benchmark::kMillisecond);

}  // namespace
