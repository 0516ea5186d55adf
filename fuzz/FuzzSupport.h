// What the fuzz targets of the game's readers share: the recording engine
// behind the engine pointer with files in memory, quiet (no call records, no
// log file, no error dumps), made once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CoreFixtures.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/engFile.h"
#include "framework/core/engLog.h"
#include "session/GameSaveHeader.h"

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

// The save version two bytes of the input choose: one of 200 from the oldest
// the object readers know, some newer than the game writes.
inline int32_t ChosenVersion(const uint8_t* bytes) { return 150 + (bytes[0] | (bytes[1] << 8)) % 200; }
// The save version the first three bytes choose: a first byte below 128
// one of the oldCount versions from 60 on, any other the version the next
// two bytes choose.
inline int32_t OldOrChosenVersion(const uint8_t* bytes, int oldCount) {
    return bytes[0] < 128 ? 60 + bytes[0] % oldCount : ChosenVersion(bytes + 1);
}
// The two bytes, as a seed writes them, that choose the version.
inline uint16_t VersionChoice(int32_t version) { return static_cast<uint16_t>((version - 150 + 200) % 200); }

// Whether what was written reads back the same: reload reads it under the
// version the game writes, and the chosen version is back afterwards.
template <class Reload>
bool ReloadsSame(Reload&& reload) {
    const int32_t chosen = SaveVersion;
    SaveVersion = SAVE_FORMAT_VERSION;
    const bool same = reload();
    SaveVersion = chosen;
    return same;
}

// A record read from the input file into a new object; one that loads is
// written and read back into another new one, which `same` must find equal
// to it, or the fuzzer stops. The loaded object; null when it did not load.
template <class T, class Make, class Same>
Ref<T> LoadWriteReload(const wchar_t* input, Make make, Same same) {
    Ref<T> object(make());
    engFile in(input, engFile::MODE_MEMORY);
    if (!object->Load(in)) return Ref<T>();
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        if (!object->Save(out)) std::abort();
    }
    const bool reloaded = ReloadsSame([&] {
        Ref<T> again(make());
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        return again->Load(back) && same(*object, *again);
    });
    if (!reloaded) std::abort();
    return object;
}

}  // namespace fuzzsupport
