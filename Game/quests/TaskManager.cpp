#include "quests/TaskManager.h"

#include "framework/core/StreamHelpers.h"
#include "framework/core/engLog.h"
#include "creatures/Creature.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "objects/MainWarehouseEntity.h"
#include "monsters/MonstersManager.h"
#include "objects/TransformSpell.h"
#include "session/Effecter.h"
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

void TimerCreatureAddTask::Update(float dt) {
    if (finished) return;
    World* world = CurrentWorld;
    // Portals open at night only: a task that finds the day ends unused.
    if (!world || world->dayPhase != 3) {
        finished = true;
        return;
    }
    timer -= dt;
    if (timer > 0.0f) return;
    finished = true;
    // A saved cell off the world (a damaged save) brings nothing.
    if (!world->IsInGrid(cell.x, cell.y)) return;
    if (MonstersManager* monsters = MonstersManager::PeekInstance()) {
        if (Creature* creature = monsters->CreateCreature(HashStringBase<32>(typeName.substr(0, 31)), &cell, 0))
            AI::StartAppear(creature, 1.0f);
    }
    const float size = static_cast<float>(world->blockSize);
    const vec2<float> centre(cell.x * size + size * 0.5f, cell.y * size + size * 0.5f);
    Effecter::Instance()->Spawn("portal_telep", centre, 0, 0, 2.0f, 93, 0.0f, 1, 1, 0.0f, 0.0f);
}

void TimerCreatureAddTask::Save(engFile& stream) {
    WriteString(stream, typeName);
    WriteFloat(stream, timer);
    WriteInt32(stream, cell.x);
    WriteInt32(stream, cell.y);
    WriteUInt8(stream, finished ? 1 : 0);
}

bool TimerCreatureAddTask::Load(engFile& stream) {
    std::string name;
    float delay = 0.0f;
    int32_t cx = 0, cy = 0;
    uint8_t done = 0;
    if (!ReadString(stream, name) || !ReadFloat(stream, &delay) || !ReadInt32(stream, &cx) || !ReadInt32(stream, &cy) ||
        !ReadUInt8(stream, &done))
        return false;
    typeName = name;
    timer = delay;
    cell = vec2<int>(cx, cy);
    finished = done != 0;
    return true;
}

BurnLightTask::BurnLightTask(int x_, int y_) : x(x_), y(y_) { Locate(CurrentWorld); }

int BurnLightTask::SubRow(const World& world) const { return (world.height - y - 1) * 5; }

void BurnLightTask::Locate(const World* world) {
    column = x;
    // A cell off the grid (a foreign or damaged save) ends the task at its
    // first update; its row is not computed, which could overflow.
    baseRow = world && world->IsInGrid(x, y) ? SubRow(*world) : 0;
}

void BurnLightTask::Update(float dt) {
    if (finished) return;
    World* world = CurrentWorld;
    // A lamp already lit gets no order: the dwarf's switch would put it out.
    if (!world || !world->IsInGrid(x, y) || !world->TestCellFlag(x, y, CELL_OPEN)) {
        finished = true;
        return;
    }
    // The level may have been laid out again since the task was made.
    Locate(world);
    const vec2<int> cell(x, y);
    Water* water = Water::PeekInstance();
    const bool covered =
        water && (water->TestSubLevel(column, baseRow + 2, false) || water->TestSubLevel(column, baseRow + 3, false));
    AIManager* board = AIManager::PeekInstance();
    if (covered) {
        // The order this task placed is a light order: that is what goes.
        if (placed && board) board->RemoveTasksAt(cell, CharTaskKind::Light);
        placed = 0;
    } else if (!placed) {
        if (checkTimer > 0.0f) {
            checkTimer -= dt;
        } else {
            checkTimer = CHECK_PERIOD;
            if (board) {
                for (const Ref<Worker>& worker : board->workers) {
                    if (!worker.Get() || worker->CellDistanceSq(cell) > NEAR_DISTANCE_SQ) continue;
                    board->AddLightOrder(cell);
                    placed = 1;
                    return;
                }
            }
        }
    } else if (!board || !board->FindTaskAt(cell, CharTaskKind::Light)) {
        // The board dropped the order (suspended out of reach): it is made
        // again at a later look.
        placed = 0;
    }
    finished = !world->TestCellFlag(x, y, CELL_OPEN);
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
    Locate(CurrentWorld);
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
        if (existing.Get() && existing->SameAs(task)) return nullptr;
    tasks.push_back(held);
    return task;
}

ITask* TaskManager::CreateTask(const std::string& typeName) {
    if (typeName == "TimerCreatureAddTask") return new TimerCreatureAddTask();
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
    // Read aside: a refused section leaves no half of its tasks running.
    std::vector<Ref<ITask>> loaded;
    int32_t count = 0;
    if (!ReadRecordCount(stream, &count, MIN_TASK_RECORD)) return RefuseTasks("task count past the end");
    loaded.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::string typeName;
        if (!ReadString(stream, typeName)) return RefuseTasks("short task type name");
        Ref<ITask> task(CreateTask(typeName));
        if (!task.Get()) return RefuseTasks("unknown task type " + typeName);
        if (!task->Load(stream)) return RefuseTasks("short " + typeName + " record");
        loaded.push_back(task);
    }
    tasks.swap(loaded);
    return true;
}
