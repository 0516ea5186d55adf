// The deferred tasks' save section on a small level: what loads is written
// again, must load again and write the same bytes, then the tasks run a few
// frames.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzLevel.h"
#include "dwarves/AIManager.h"
#include "framework/core/engFile.h"
#include "quests/TaskManager.h"

namespace {

std::string Saved(TaskManager& manager) {
    {
        engFile out(L"saves/tasks_again.sav", engFile::MODE_WRITE);
        manager.Save(out);
    }
    return fuzzsupport::World().world.engine.FileContent(L"saves/tasks_again.sav").value_or("");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    (void)level;
    AIManager::Instance();
    fuzzsupport::PutInput(L"saves/tasks.sav", data, size);
    TaskManager::ClearInstance();
    TaskManager* manager = TaskManager::Instance();
    {
        engFile in(L"saves/tasks.sav", engFile::MODE_MEMORY);
        if (!manager->Load(in)) return 0;
    }
    const std::string first = Saved(*manager);
    TaskManager::ClearInstance();
    TaskManager* again = TaskManager::Instance();
    {
        engFile back(L"saves/tasks_again.sav", engFile::MODE_MEMORY);
        if (!again->Load(back)) std::abort();
    }
    if (Saved(*again) != first) std::abort();
    for (int frame = 0; frame < 5; ++frame) again->Update(0.5f);
    return 0;
}
