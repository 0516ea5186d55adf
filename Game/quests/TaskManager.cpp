#include "quests/TaskManager.h"

#include "framework/core/StreamHelpers.h"
#include "objects/MainWarehouseEntity.h"

namespace {

// Runs each task once; a finished one is removed and the one that moves up
// into its place runs next.
void RunTasks(std::vector<Ref<ITask>>& list, float dt) {
    for (size_t i = 0; i < list.size();) {
        ITask* task = list[i].Get();
        if (task) task->Update(dt);
        if (!task || task->IsFinished()) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

}  // namespace

void TimerWorkerAddTask::Update(float dt) {
    if (finished) return;
    delay -= dt;
    if (delay > 0.0f) return;
    MainWarehouseEntity* portal = MainWarehouseEntity::Current();
    // A portal busy with an arrival is asked again next frame.
    if (!portal || portal->state == 1 || portal->state == 2) return;
    portal->SetState(2);
    finished = true;
}

void TaskManager::Update(float step) {
    if (tasks.size() > MAX_TASKS) tasks.clear();
    RunTasks(tasks, step);
    for (auto it = keyedTasks.begin(); it != keyedTasks.end();) {
        RunTasks(it->second, step);
        if (it->second.empty())
            it = keyedTasks.erase(it);
        else
            ++it;
    }
}

ITask* TaskManager::AddTask(ITask* task, const std::string& key) {
    if (!task) return nullptr;
    Ref<ITask> held(task);
    if (key.empty())
        tasks.push_back(held);
    else
        keyedTasks[key].push_back(held);
    return task;
}

void TaskManager::Save(engFile& stream) const { WriteInt32(stream, 0x7fffffff); }

bool TaskManager::Load(engFile& stream) {
    int32_t endWord = 0;
    return ReadInt32(stream, &endWord);
}
