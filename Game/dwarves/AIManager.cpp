#include "dwarves/AIManager.h"

#include "creatures/AI.h"
#include "creatures/IEnemyBase.h"
#include "creatures/PathContainer.h"
#include "data/BlockType.h"
#include "framework/core/StreamHelpers.h"
#include "objects/ItemEntity.h"
#include "world/World.h"

int AIManager::FindOrderBlockAt(const vec2<int>& cell, int property, bool negate) const {
    for (const std::unique_ptr<CharTask>& task : tasks) {
        if (task->cell != cell || task->buildType < 0) continue;
        if (TypeHasProperty(task->buildType, property) != negate) return task->buildType;
    }
    return -1;
}

IEnemyBase* AIManager::FindWorkerAt(const vec2<int>& cell) const {
    for (IEnemyBase* worker : workers)
        if (worker && worker->GetCell() == cell) return worker;
    return nullptr;
}

AI* AIManager::AsActiveDwarf(IEnemyBase* worker) {
    AI* dwarf = dynamic_cast<AI*>(worker);
    return dwarf && !dwarf->IsInactive() ? dwarf : nullptr;
}

AI* AIManager::FindWorkerOnCell(const vec2<int>& cell, const AI* ignored) const {
    for (IEnemyBase* worker : workers) {
        AI* dwarf = AsActiveDwarf(worker);
        if (!dwarf || dwarf == ignored) continue;
        if (dwarf->GetCell() == cell) return dwarf;
        if (dwarf->GetJob() == AIAction::EscapeFromCell && dwarf->path && !dwarf->path->points.empty() &&
            dwarf->path->points.back()->Cell() == cell)
            return dwarf;
    }
    return nullptr;
}

void AIManager::Save(engFile& stream) const { WriteInt32(stream, 0x7fffffff); }

bool AIManager::Load(engFile& stream) {
    int32_t endWord = 0;
    return ReadInt32(stream, &endWord);
}

bool AIManager::RemoveTasksAt(const vec2<int>& cell, int mask) {
    const size_t before = tasks.size();
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [&](const std::unique_ptr<CharTask>& t) {
                                   return t->cell == cell && (t->kind & mask) != 0;
                               }),
                tasks.end());
    return tasks.size() != before;
}

CharTask* AIManager::FindTaskAt(const vec2<int>& cell, int mask) const {
    for (const std::unique_ptr<CharTask>& task : tasks)
        if (task->cell == cell && (task->kind & mask) != 0) return task.get();
    return nullptr;
}

namespace {

CharTask* Append(std::vector<std::unique_ptr<CharTask>>& tasks, int kind, const vec2<int>& cell) {
    tasks.push_back(std::make_unique<CharTask>());
    CharTask* task = tasks.back().get();
    task->kind = kind;
    task->cell = cell;
    return task;
}

CharTask* AppendDig(std::vector<std::unique_ptr<CharTask>>& tasks, const vec2<int>& cell, int type, int layer) {
    if (type < 0) return nullptr;
    CharTask* task = Append(tasks, CharTask::KIND_DIG, cell);
    task->targetType = type;
    task->layer = layer;
    return task;
}

int FrontTypeAt(const vec2<int>& cell) { return CurrentWorld ? CurrentWorld->GetBlockIndexAt(cell.x, cell.y) : -1; }

int BackTypeAt(const vec2<int>& cell) {
    if (!CurrentWorld || !CurrentWorld->IsInGrid(cell.x, cell.y)) return -1;
    return CurrentWorld->GetBackBlockIndexAt(CurrentWorld->CellIndex(cell.x, cell.y));
}

}  // namespace

CharTask* AIManager::AddDigFrontOrder(const vec2<int>& cell) { return AppendDig(tasks, cell, FrontTypeAt(cell), 1); }

CharTask* AIManager::AddDigBackOrder(const vec2<int>& cell) { return AppendDig(tasks, cell, BackTypeAt(cell), 0); }

CharTask* AIManager::AddDigOrder(const vec2<int>& cell) {
    const int front = FrontTypeAt(cell);
    return front >= 0 ? AppendDig(tasks, cell, front, 1) : AppendDig(tasks, cell, BackTypeAt(cell), 0);
}

void AIManager::AddCutTreeOrder(const vec2<int>& cell) { AppendDig(tasks, cell, FrontTypeAt(cell), 1); }

void AIManager::AddGatherWaterOrder(const vec2<int>& cell) { Append(tasks, CharTask::KIND_DIG, cell)->layer = 0; }

void AIManager::AddRemoveObjectOrder(const vec2<int>& cell, ItemEntity* object) {
    if (object) Append(tasks, CharTask::KIND_DIG, cell)->targetObject = object;
}

void AIManager::AddFishingOrder(const vec2<int>& cell) { Append(tasks, CharTask::KIND_FISHING, cell); }

void AIManager::AddReplaceFrontOrder(const vec2<int>& cell, int resource) {
    CharTask* task = Append(tasks, CharTask::KIND_REPLACE, cell);
    task->resource = resource;
    task->targetType = FrontTypeAt(cell);
}

void AIManager::AddReplaceBackOrder(const vec2<int>& cell, int resource) {
    CharTask* task = Append(tasks, CharTask::KIND_REPLACE, cell);
    task->resource = resource;
    task->targetType = BackTypeAt(cell);
    task->layer = 0;
}

void AIManager::PlaceBuildOrder(int resource, const vec2<int>& cell) {
    for (const std::unique_ptr<CharTask>& task : tasks) {
        if (task->cell == cell && task->kind == CharTask::KIND_BUILD && task->resource == resource) {
            RemoveTask(task.get());
            return;
        }
    }
    Append(tasks, CharTask::KIND_BUILD, cell)->resource = resource;
}

void AIManager::AddPlaceOrder(int resource, int x, int y) {
    RemoveTasksAt(vec2<int>(x, y), CharTask::KIND_BUILD);
    if (!CurrentWorld || resource < 0 || resource >= static_cast<int>(CurrentWorld->resources.size())) return;
    Append(tasks, CharTask::KIND_BUILD, vec2<int>(x, y))->resource = resource;
}

namespace {

// A creature mark toggles the target's mark; its order follows the mark.
void ToggleMark(std::vector<std::unique_ptr<CharTask>>& tasks, IEnemyBase* target, int markKind, int orderKind) {
    if (!target || !target->IsAlive()) return;
    if (target->marked)
        target->ClearMark();
    else
        target->PlaceMark(markKind);
    if (orderKind == 0) return;
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                               [&](const std::unique_ptr<CharTask>& t) { return t->creature == target; }),
                tasks.end());
    if (target->marked) Append(tasks, orderKind, target->GetCell())->creature = target;
}

}  // namespace

void AIManager::ToggleKillMark(IEnemyBase* target) {
    // Fish and the captive dwarf are never attacked.
    if (!target || (target->GetKind() & 0x2000) || target->GetKind() == 0x426) return;
    ToggleMark(tasks, target, MARK_ATTACK, 0);
}

void AIManager::ToggleShearMark(IEnemyBase* target) { ToggleMark(tasks, target, MARK_SHEAR, CharTask::KIND_SHEAR); }
void AIManager::ToggleCatchMark(IEnemyBase* target) { ToggleMark(tasks, target, MARK_CATCH, CharTask::KIND_CATCH); }
void AIManager::ToggleFreeMark(IEnemyBase* target) { ToggleMark(tasks, target, MARK_RELEASE, CharTask::KIND_FREE); }

IEnemyBase* AIManager::FindWorkerAtPoint(const vec2<float>& point) const {
    return NearestTargetAt(workers, point, [](IEnemyBase&) { return true; });
}

int AIManager::CountTakenTasks(int mask) const {
    int count = 0;
    for (const std::unique_ptr<CharTask>& task : tasks)
        if ((task->kind & mask) != 0 && task->taken) ++count;
    return count;
}
