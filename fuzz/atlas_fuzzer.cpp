// The sprite-atlas index: the engine reads its index folder, which holds the
// input as its one index file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TestSupport.h"

namespace {

// Opens the index load to the harness, so one constructed engine can read a new index for each
// input.
class AtlasEngine : public testsupport::TestEngine {
public:
    using TestEngine::TestEngine;
    void ReadIndex() {
        LoadAtlasIndex();
        ResetEventQueue();
    }
};

struct Setup {
    Setup() {
        char pattern[] = "/tmp/tolvane-fuzz-atlas-XXXXXX";
        if (const char* made = mkdtemp(pattern)) folder = made;
        std::filesystem::create_directories(folder + "/gfx_atlas");
        // Set before the engine is constructed, so a data path taken from it then lies in the
        // temporary folder.
        setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
        engine = std::make_unique<AtlasEngine>(testsupport::Wide(folder), true);
        engine->Construct();
        std::atexit([] {
            // The error code overload keeps a failed removal from throwing during exit.
            std::error_code ignored;
            std::filesystem::remove_all(Get().folder, ignored);
        });
    }
    static Setup& Get() {
        // Never deleted, so the folder name is still valid when the exit handler reads it.
        static Setup* setup = new Setup();
        return *setup;
    }
    std::string folder;
    std::unique_ptr<AtlasEngine> engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& setup = Setup::Get();
    // The temporary stream closes at the end of this statement, so the index is flushed before it
    // is read; truncation drops a longer earlier input's tail.
    std::ofstream(setup.folder + "/gfx_atlas/index.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    setup.engine->ReadIndex();
    return 0;
}
