#include <algorithm>

#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "quests/TaskManager.h"
#include "world/World.h"

void AIManager::SwitchLight(int x, int y, bool on) {
    World* world = CurrentWorld;
    if (!world || on) return;
    const BlockType* type = world->GetBlockTypeAt(x, y);
    if (!type || !type->properties.bits.Has(PROPERTY_LIGHT) || !type->properties.bits.Has(PROPERTY_SWITCH)) return;
    TaskManager* deferred = TaskManager::Instance();
    const bool watched = std::any_of(deferred->tasks.begin(), deferred->tasks.end(), [&](const Ref<ITask>& task) {
        const auto* burn = dynamic_cast<const BurnLightTask*>(task.Get());
        return burn && burn->x == x && burn->y == y;
    });
    if (!watched) deferred->AddTask(new BurnLightTask(x, y, (world->height - y - 1) * 5));
    world->SetCellFlags(x, y, CELL_OPEN);
    const int light = world->FindStaticLight(vec2<int>(x, y));
    if (light >= 0) world->RemoveStaticLight(light);
    world->RebuildStaticLights();
}
