// A slot's "info" header (the first byte even) or a level prism section (odd),
// read from the input; what loads is written again and must read back equal.
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "framework/core/engFile.h"
#include "session/GameSaveHeader.h"
#include "world/LevelPrism.h"

namespace {

bool SameHeader(const GameSaveHeader& a, const GameSaveHeader& b) {
    return a.techMode == b.techMode && a.ruleMode == b.ruleMode && a.difficulty == b.difficulty &&
           a.singleLevel == b.singleLevel && a.currentPart == b.currentPart && a.highestPart == b.highestPart &&
           a.planetName == b.planetName && a.sizeName == b.sizeName && a.humidityName == b.humidityName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::World();
    fuzzsupport::PutInput(L"saves/input.sav", data + 1, size - 1);
    engFile in(L"saves/input.sav", engFile::MODE_MEMORY);
    if (data[0] % 2 == 0) {
        GameSaveHeader header;
        const bool loaded = header.Load(in);
        // The reader hands the version back whatever happened.
        if (SaveVersion != SAVE_FORMAT_VERSION) std::abort();
        if (!loaded) return 0;
        header.GetMinutesText();
        header.GetHoursText();
        header.GetDifficultyName();
        {
            engFile out(L"saves/again.sav", engFile::MODE_WRITE);
            header.Save(out);
        }
        GameSaveHeader again;
        engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
        if (!again.Load(back) || !SameHeader(header, again)) std::abort();
        return 0;
    }
    LevelPrism& prism = *new LevelPrism();
    if (!prism.Load(in)) return 0;
    for (int row = -1; row <= prism.height; ++row) prism.ContainsCell({0, row});
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        prism.Save(out);
    }
    // A new prism replaces the instance, and with it the one just read.
    const auto firstColumn = prism.firstColumn;
    const auto lastColumn = prism.lastColumn;
    LevelPrism& again = *new LevelPrism();
    engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
    if (!again.Load(back) || again.firstColumn != firstColumn || again.lastColumn != lastColumn) std::abort();
    LevelPrism::ClearInstance();
    return 0;
}
