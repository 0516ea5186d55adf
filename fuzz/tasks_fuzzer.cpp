// The deferred tasks' save section on a small level: what loads is written
// again, must load again and write the same bytes, then the tasks run a few
// frames.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzLevel.h"
#include "dwarves/AIManager.h"
#include "framework/core/engMemoryFile.h"
#include "quests/TaskManager.h"

namespace {

std::string Saved(const TaskManager& manager) {
    engMemoryFile out;
    manager.Save(out);
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* level = fuzzsupport::NewSmallLevel();
    (void)level;
    AIManager::Instance();
    TaskManager::ClearInstance();
    TaskManager* manager = TaskManager::Instance();
    engMemoryFile in(std::string(reinterpret_cast<const char*>(data), size));
    if (!manager->Load(in)) return 0;
    const std::string first = Saved(*manager);
    TaskManager::ClearInstance();
    TaskManager* again = TaskManager::Instance();
    engMemoryFile back(first);
    if (!again->Load(back)) std::abort();
    if (Saved(*again) != first) std::abort();
    for (int frame = 0; frame < 5; ++frame) again->Update(0.5f);
    return 0;
}
