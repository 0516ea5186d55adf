// The stream readers of saves: numbers and texts read from the input in an
// order the input chooses, from the engine and from memory.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::PutInput(L"saves/input.sav", data, size);
    for (int mode : {engFile::MODE_READ, engFile::MODE_MEMORY}) {
        engFile file(L"saves/input.sav", mode);
        bool ok = file.IsOpen();
        for (int step = 0; ok && step < 256; ++step) {
            uint8_t kind = 0;
            if (!ReadUInt8(file, &kind)) break;
            int32_t i = 0;
            uint32_t u = 0;
            float f = 0.0f;
            std::string text;
            switch (kind % 4) {
                case 0: ok = ReadInt32(file, &i); break;
                case 1: ok = ReadUInt32(file, &u); break;
                case 2: ok = ReadFloat(file, &f); break;
                default: ok = ReadString(file, text); break;
            }
        }
    }
    return 0;
}
