// What the fuzz targets of the game's readers share: the recording engine
// behind the engine pointer with files in memory, quiet (no call records, no
// log file, no error dumps), made once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CoreFixtures.h"
#include "framework/core/engLog.h"

namespace fuzzsupport {

struct QuietWorld {
    QuietWorld() {
        world.engine.recording = false;
        world.engine.strings[IEngine::STRING_USER_FOLDER] = L"/user/";
        engLog::Instance()->mask = 0;
    }
    coretest::FakeEngineWorld world;
};

// Never destroyed: the fuzzer ends the process.
inline QuietWorld& World() {
    static QuietWorld* world = new QuietWorld();
    return *world;
}

// The input as the content of a file of the recording engine.
inline void PutInput(const std::wstring& path, const uint8_t* data, size_t size) {
    World().world.engine.PutFile(path, std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace fuzzsupport
