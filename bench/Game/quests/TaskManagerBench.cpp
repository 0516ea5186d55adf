// One frame of the deferred tasks with 1,000 of them on a 200 x 200 level:
// 600 lamp watchers of dark lamps (each looking at its water rows, and once a
// second at the dwarves), 200 new-dwarf timers and 200 night creature timers,
// none due. Budget: 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include "ThreadClock.h"
#include "data/BlockType.h"
#include "dwarves/AIManager.h"
#include "quests/TaskManager.h"
#include "world/World.h"
#include "world/water/Water.h"

namespace {

constexpr int kTaskLevelSize = 200;
constexpr int kTaskLamps = 600;
constexpr int kTaskTimers = 200;
constexpr double kTaskBudgetMs = 0.2;

void BM_TaskManagerUpdate1000Tasks(benchmark::State& state) {
    Ref<World> level(new World());
    World& world = *level;
    CurrentWorld = &world;
    world.InitGrid(kTaskLevelSize, kTaskLevelSize);
    world.dayPhase = 3;
    Ref<Water> water(new Water());
    AIManager::Instance();
    Ref<TaskManager> manager(new TaskManager());
    for (int i = 0; i < kTaskLamps; ++i) {
        const vec2<int> cell(5 + (i % 30) * 6, 20 + (i / 30) * 8);
        world.SetCellFlags(cell.x, cell.y, CELL_OPEN);
        manager->AddTask(new BurnLightTask(cell.x, cell.y));
    }
    for (int i = 0; i < kTaskTimers; ++i) {
        manager->AddTask(new TimerWorkerAddTask(1.0e9f));
        manager->AddTask(new TimerCreatureAddTask("imp", vec2<int>(i % kTaskLevelSize, 10), 1.0e9f));
    }

    double seconds = 0.0;
    long frames = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        manager->Update(1.0f / 60.0f);
        seconds += ThreadSeconds() - start;
        ++frames;
    }
    const double frameMs = frames ? seconds * 1000.0 / static_cast<double>(frames) : 0.0;
    state.counters["tasks"] = static_cast<double>(manager->tasks.size());
    state.counters["update_ms"] = frameMs;
    state.counters["budget_ms"] = kTaskBudgetMs;
    state.counters["within_budget"] = frameMs <= kTaskBudgetMs ? 1.0 : 0.0;
    manager->tasks.clear();
    TaskManager::ClearInstance();
    Water::ClearInstance();
    AIManager::ClearInstance();
    CurrentWorld = nullptr;
}
BENCHMARK(BM_TaskManagerUpdate1000Tasks)->Unit(benchmark::kMicrosecond);

}  // namespace
