#include "quests/TaskManager.h"

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "objects/MainWarehouseEntity.h"
#include "objects/TransformSpell.h"
#include "world/World.h"
#include "world/water/Water.h"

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

bool RefuseTasks(const std::string& what) {
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_ERROR, "TaskManager::Load() " + what));
    return false;
}

// The smallest record: an empty type name's length field and zero, and one
// byte of the task's own.
constexpr int MIN_TASK_RECORD = 6;

}  // namespace

void TimerWorkerAddTask::Save(engFile& stream) {
    WriteFloat(stream, delay);
    WriteUInt8(stream, finished ? 1 : 0);
}

bool TimerWorkerAddTask::Load(engFile& stream) {
    float timer = 0.0f;
    uint8_t done = 0;
    if (!ReadFloat(stream, &timer) || !ReadUInt8(stream, &done)) return false;
    delay = timer;
    finished = done != 0;
    return true;
}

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

void BurnLightTask::Update(float dt) {
    if (finished) return;
    World* world = CurrentWorld;
    if (!world || !world->IsInGrid(x, y) || !world->TestCellFlag(x, y, CELL_OPEN)) {
        finished = true;
        return;
    }
    const vec2<int> cell(x, y);
    Water* water = Water::PeekInstance();
    const int subRow = water ? water->CellBottomSubRow(x, y).y : 0;
    const bool covered =
        water && (water->TestSubLevel(x, subRow + 2, false) || water->TestSubLevel(x, subRow + 3, false));
    AIManager* board = AIManager::PeekInstance();
    if (covered) {
        if (placed && board) board->RemoveTasksAt(cell, CharTaskKind::Light);
        placed = 0;
        return;
    }
    // An order the board dropped (suspended out of reach) is made again.
    if (placed && (!board || !board->FindTaskAt(cell, CharTaskKind::Light))) placed = 0;
    if (placed) return;
    if (checkTimer > 0.0f) {
        checkTimer -= dt;
        return;
    }
    checkTimer = CHECK_PERIOD;
    if (!board) return;
    for (const Ref<Worker>& worker : board->workers) {
        if (!worker.Get() || worker->CellDistanceSq(cell) > NEAR_DISTANCE_SQ) continue;
        board->AddLightOrder(cell);
        placed = 1;
        return;
    }
}

bool BurnLightTask::SameAs(ITask* other) {
    const auto* lamp = dynamic_cast<const BurnLightTask*>(other);
    return lamp && lamp->x == x && lamp->y == y;
}

void BurnLightTask::Save(engFile& stream) {
    WriteInt32(stream, x);
    WriteInt32(stream, y);
    WriteUInt8(stream, placed);
    WriteUInt8(stream, finished ? 1 : 0);
}

bool BurnLightTask::Load(engFile& stream) {
    int32_t cx = 0, cy = 0;
    uint8_t pending = 0, done = 0;
    if (!ReadInt32(stream, &cx) || !ReadInt32(stream, &cy) || !ReadUInt8(stream, &pending) || !ReadUInt8(stream, &done))
        return false;
    x = cx;
    y = cy;
    placed = pending ? 1 : 0;
    finished = done != 0;
    checkTimer = 0.0f;
    return true;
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
    if (!key.empty()) {
        keyedTasks[key].push_back(held);
        return task;
    }
    for (const Ref<ITask>& existing : tasks)
        if (existing.Get() && existing->SameAs(task)) return existing.Get();
    tasks.push_back(held);
    return task;
}

ITask* TaskManager::CreateTask(const std::string& typeName) {
    if (typeName == "BurnLightTask") return new BurnLightTask(0, 0);
    if (typeName == "TimerWorkerAddTask") return new TimerWorkerAddTask();
    if (typeName == "AddSlugTask") return new AddSlugTask();
    return nullptr;
}

void TaskManager::Save(engFile& stream) const {
    // A task without a type name could not be read back: it is not written.
    std::vector<ITask*> kept;
    for (const Ref<ITask>& task : tasks)
        if (task.Get() && !task->GetTypeName().empty()) kept.push_back(task.Get());
    WriteInt32(stream, static_cast<int32_t>(kept.size()));
    for (ITask* task : kept) {
        WriteString(stream, task->GetTypeName());
        task->Save(stream);
    }
}

bool TaskManager::Load(engFile& stream) {
    tasks.clear();
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, MIN_TASK_RECORD)) return RefuseTasks("task count past the end");
    for (int32_t i = 0; i < count; ++i) {
        std::string typeName;
        if (!ReadString(stream, typeName)) return RefuseTasks("short task type name");
        Ref<ITask> task(CreateTask(typeName));
        if (!task.Get()) return RefuseTasks("unknown task type " + typeName);
        if (!task->Load(stream)) return RefuseTasks("short " + typeName + " record");
        tasks.push_back(task);
    }
    return true;
}
