// File lookups in a large mounted archive: the engine's indexed existence
// test and open, beside the existence test done by walking every entry.
#include <benchmark/benchmark.h>
#include <irrlicht.h>
#include <stdlib.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineImplWin32.h"

namespace {

constexpr int kEntries = 20000;

// Spreads the entries over 100 folders of 200 files each: 12345 becomes
// "Data/Set045/Item12345.xml".
std::string EntryName(int i) {
    char name[64];
    std::snprintf(name, sizeof name, "Data/Set%03d/Item%05d.xml", i % 100, i);
    return name;
}

// Widens byte by byte, which is right only for ASCII; a multi-byte UTF-8 character would turn into
// several wide ones.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class BenchEngine : public EngineImplWin32 {
public:
    explicit BenchEngine(std::wstring folder) : folder_(std::move(folder)) {}
    std::wstring getProgramFolder() override { return folder_; }
    std::wstring getCommandLine() override { return L"engine_bench"; }
    const std::vector<EngineArchive>& archives() const { return archives_; }

private:
    std::wstring folder_;
};

bool WriteArchive(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    // Static because libzip keeps only the pointer and reads the bytes in zip_close. The last
    // argument 0 below tells it not to free them, and the size less 1 drops the terminating null,
    // leaving 7 bytes.
    static const char kContent[] = "<item/>";
    for (int i = 0; i < kEntries; ++i) {
        zip_source_t* source = zip_source_buffer(archive, kContent, sizeof kContent - 1, 0);
        // A successful zip_file_add takes over the source, so it is freed here only when the add
        // failed. zip_discard then drops the archive without writing it.
        if (!source || zip_file_add(archive, EntryName(i).c_str(), source, 0) < 0) {
            if (source) zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The entries are compressed and written only here, so a full disk shows up as a failed close.
    return zip_close(archive) == 0;
}

// One program folder holding "main.pak" with every entry, and an engine
// that mounted it at construction; made once for all benchmarks.
struct Setup {
    Setup() {
        char pattern[] = "/tmp/tolvane-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern)) folder = made;
        // Leaving early keeps the engine null, which Ready reports as false, so the benchmarks are
        // skipped with an error.
        if (folder.empty() || !WriteArchive(folder + "/main.pak")) return;
        setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
        engine = std::make_unique<BenchEngine>(Widen(folder));
        engine->Construct();
        // Both lists get one name per entry, so any index below kEntries is valid in either.
        for (int i = 0; i < kEntries; ++i) {
            hits.push_back(Widen(EntryName(i)));
            misses.push_back(Widen("data/set" + std::to_string(i % 100) + "/missing" +
                                   std::to_string(i) + ".xml"));
        }
    }
    // The engine goes first, so that it is done with the mounted archive before the folder is
    // deleted under it.
    ~Setup() {
        engine.reset();
        std::error_code error;
        if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }
    // Construct may run without mounting the archive, so the count is checked as well as the
    // engine.
    bool Ready() const { return engine && engine->archives().size() == 1; }

    std::string folder;
    std::unique_ptr<BenchEngine> engine;
    std::vector<std::wstring> hits;
    std::vector<std::wstring> misses;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

// Steps through the names in an order that jumps around the archive.
size_t Next(size_t i) { return (i + 7919) % kEntries; }

// The existence test as a walk over the entries, normalising each name.
bool ExistsByScan(BenchEngine& engine, const std::wstring& path) {
    // Normalised once outside the loops, while each entry's name is converted and normalised again
    // on every call. A hit stops at its entry; a miss pays for all 20000.
    std::wstring wanted = engine.normalizePath(path);
    for (const EngineArchive& mounted : engine.archives()) {
        for (const ZipArchive::Entry& entry : mounted.zip->Entries()) {
            if (entry.isFolder) continue;
            std::wstring name = engine.Utf8ToWideString(entry.name.c_str());
            if (engine.normalizePath(name) == wanted) return true;
        }
    }
    return false;
}

template <typename Body>
void Run(benchmark::State& state, Body body) {
    // The first call builds the archive and the engine, which takes place before the timed loop.
    Setup& setup = Shared();
    if (!setup.Ready()) {
        state.SkipWithError("the archive could not be made or mounted");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        body(setup, i);
        // 7919 shares no factor with 20000, so every index comes up once before any repeats: 0,
        // 7919, 15838, 3757 and so on.
        i = Next(i);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FileExistsHit(benchmark::State& state) {
    Run(state, [&state](Setup& setup, size_t i) {
        // Checking the answer makes a broken lookup an error instead of a misleadingly fast time.
        if (!setup.engine->FileExists(setup.hits[i].c_str())) state.SkipWithError("missed");
    });
}

void BM_FileExistsMiss(benchmark::State& state) {
    Run(state, [&state](Setup& setup, size_t i) {
        if (setup.engine->FileExists(setup.misses[i].c_str())) state.SkipWithError("found");
    });
}

void BM_OpenAndCloseFile(benchmark::State& state) {
    Run(state, [&state](Setup& setup, size_t i) {
        int handle = setup.engine->OpenFile(setup.hits[i].c_str(), IEngine::FILE_READ);
        if (handle == IEngine::INVALID_HANDLE) state.SkipWithError("not opened");
        // Closing belongs to the timed step and keeps handles from piling up over the iterations.
        setup.engine->CloseFile(handle);
    });
}

void BM_ScanExistsHit(benchmark::State& state) {
    Run(state, [&state](Setup& setup, size_t i) {
        if (!ExistsByScan(*setup.engine, setup.hits[i])) state.SkipWithError("missed");
    });
}

void BM_ScanExistsMiss(benchmark::State& state) {
    Run(state, [&state](Setup& setup, size_t i) {
        if (ExistsByScan(*setup.engine, setup.misses[i])) state.SkipWithError("found");
    });
}

BENCHMARK(BM_FileExistsHit);
BENCHMARK(BM_FileExistsMiss);
BENCHMARK(BM_OpenAndCloseFile);
// The scans visit thousands of entries per lookup, hence the coarser unit.
BENCHMARK(BM_ScanExistsHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanExistsMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
