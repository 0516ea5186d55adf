// The save sections of the game data: the level configuration, the recipe
// book, the resource and recipe records of the World and a tagged value
// table, each read from the input under a save version it chooses (the
// first two bytes: the section, then the version less 100), over the
// shipped tables.
#include <cstdint>

#include "GameData.h"
#include "data/LevelConfig.h"
#include "data/Reciper.h"
#include "data/TaggedValueMap.h"
#include "framework/core/engFile.h"
#include "session/GameSaveHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int section = data[0] % 5;
    // Only the recipe book and the records need the tables.
    fuzzsupport::DataWorld scope(section >= 1 && section <= 3);
    SaveVersion = 100 + data[1];
    fuzzsupport::PutInput(L"saves/input.sav", data + 2, size - 2);
    engFile stream(L"saves/input.sav", engFile::MODE_MEMORY);
    switch (section) {
        case 0: LevelConfig::Instance()->Load(stream, static_cast<int>(size % 9) - 4); break;
        case 1:
            if (Reciper::Instance()->Load(stream)) Reciper::Instance()->RefreshTrees();
            break;
        case 2: scope.world->LoadResourceStates(stream); break;
        case 3: scope.world->LoadRecipeStates(stream); break;
        default: {
            TaggedValueMap table;
            table.Load(stream);
            break;
        }
    }
    return 0;
}
