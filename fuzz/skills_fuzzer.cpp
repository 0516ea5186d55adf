// A dwarf's skill record: the input read by Skills::Load over the shipped
// skill types; what loads is written, loaded again and must write the same.
#include <cstdint>
#include <string>

#include "GameData.h"
#include "dwarves/Skills.h"
#include "framework/core/engFile.h"

namespace {

std::string ReadAll(const wchar_t* path) {
    engFile file(path, engFile::MODE_READ);
    std::string bytes;
    uint8_t byte = 0;
    while (file.IsOpen() && file.Read(&byte, 1) == 1) bytes.push_back(static_cast<char>(byte));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataWorld scope(false);
    fuzzsupport::PutInput(L"saves/skills.sav", data, size);
    Skills skills;
    bool loaded = false;
    {
        engFile file(L"saves/skills.sav", engFile::MODE_MEMORY);
        loaded = skills.Load(file);
    }
    if (!loaded) return 0;
    {
        engFile out(L"saves/skills1.sav", engFile::MODE_WRITE);
        skills.Save(out);
    }
    Skills again;
    {
        engFile file(L"saves/skills1.sav", engFile::MODE_MEMORY);
        if (!again.Load(file)) __builtin_trap();
    }
    {
        engFile out(L"saves/skills2.sav", engFile::MODE_WRITE);
        again.Save(out);
    }
    if (ReadAll(L"saves/skills1.sav") != ReadAll(L"saves/skills2.sav")) __builtin_trap();
    return 0;
}
