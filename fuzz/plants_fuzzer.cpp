// The plant manager's save section (the recent growth), read into a level of
// 60 × 40 cells; what loads is written again and must load to the same
// records, then a processing step and both spawn steps run over it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "framework/core/engFile.h"
#include "world/World.h"
#include "world/nature/CreepPlantsManager.h"

namespace {

World& Level() {
    static World* level = [] {
        World* made = new World();
        made->InitGrid(60, 40);
        made->horizonRow = 10;
        // Back walls everywhere, so that the spawn steps find dark cells.
        for (WorldCell& cell : made->cells) cell.bg = 0;
        CurrentWorld = made;
        return made;
    }();
    return *level;
}

bool Same(const RecentGrowth& a, const RecentGrowth& b) {
    return a.x == b.x && a.y == b.y && std::memcmp(&a.timer, &b.timer, sizeof a.timer) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::World();
    Level();
    fuzzsupport::PutInput(L"saves/plants.sav", data, size);
    // Each new manager becomes the current one, as each level makes one.
    CreepPlantsManager& manager = *new CreepPlantsManager();
    engFile in(L"saves/plants.sav", engFile::MODE_MEMORY);
    if (!manager.Load(in)) return 0;
    const std::vector<RecentGrowth> loaded = manager.recentGrowth;
    {
        engFile out(L"saves/again.sav", engFile::MODE_WRITE);
        manager.Save(out);
    }
    CreepPlantsManager& again = *new CreepPlantsManager();
    engFile back(L"saves/again.sav", engFile::MODE_MEMORY);
    if (!again.Load(back) || again.recentGrowth.size() != loaded.size()) std::abort();
    for (size_t i = 0; i < loaded.size(); ++i)
        if (!Same(again.recentGrowth[i], loaded[i])) std::abort();
    CreepPlantsManager::creepSpawnTimer = 0.0f;
    CreepPlantsManager::predatorSpawnTimer = 0.0f;
    again.Process(1.0f);
    again.Process(1.0f);
    return 0;
}
