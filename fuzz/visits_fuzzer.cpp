// The crash-visit history's save section, read into a level of 100 × 60
// cells. What loads is written again and must load to the same cells.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "data/CrashVisitHistory.h"
#include "framework/core/engFile.h"
#include "session/Game.h"
#include "world/World.h"

namespace {

World& Level() {
    static World* level = [] {
        World* made = new World();
        made->InitGrid(100, 60);
        CurrentWorld = made;
        return made;
    }();
    return *level;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    Level();
    GameClock = 250.0f;
    fuzzsupport::PutInput(L"saves/visits.sav", data, size);
    // Each new history becomes the current one, as the game makes them.
    CrashVisitHistory& history = *new CrashVisitHistory();
    engFile in(L"saves/visits.sav", engFile::MODE_MEMORY);
    if (!history.Load(in)) return 0;
    const std::vector<CrashVisitHistory::Entry> loaded = history.entries;
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        history.Save(out);
    }
    CrashVisitHistory& again = *new CrashVisitHistory();
    engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
    if (!again.Load(back) || again.entries.size() != loaded.size()) std::abort();
    for (size_t i = 0; i < loaded.size(); ++i)
        if (again.entries[i].cellIndex != loaded[i].cellIndex) std::abort();
    return 0;
}
