/*
 * Runs queued tasks one at a time for two kinds of manager, both of which call the owner's Think
 * through the shared Tick before they touch the queue, so a task queued by Think into an empty
 * queue is served in the same update. AI_TaskManagerV2 holds task objects and calls their start,
 * update and end steps, while AI_TaskManager holds plain records and hands the front one to a
 * handler of its kind. Urgent work arriving while the queue is busy is parked in pending and moved
 * to the front after the step. Weighted text picking stands apart from both.
 */
#include "creatures/AI_Task.h"

#include <algorithm>

#include "framework/core/Random.h"

namespace {

constexpr float THINK_INTERVAL = 0.5f;

// Think at the first update and then every interval; the update in which
// it runs does not count down.
template <class Manager>
void Tick(Manager& manager, float dt) {
    manager.lastStep = dt;
    if (manager.thinkTimer <= 0.0f) {
        // Set before Think runs. With steps of 0.25 s, Think runs in updates 1, 4 and 7: two
        // updates count the timer down to 0 and the next one thinks.
        manager.thinkTimer = THINK_INTERVAL;
        manager.Think();
    } else {
        manager.thinkTimer -= dt;
    }
}

void Invoke(const std::unique_ptr<IContainer>& callback) {
    if (!callback) return;
    IArguments none;
    callback->Invoke(&none);
}

template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void AI_TaskInterface::OnFail() { Invoke(onFail); }

void AI_TaskInterface::OnComplete() { Invoke(onComplete); }

AI_TaskManagerV2::~AI_TaskManagerV2() {
    for (AI_TaskInterface* task : queue) delete task;
    for (AI_TaskInterface* task : pending) delete task;
}

AI_TaskInterface* AI_TaskManagerV2::AddTask(AI_TaskInterface* task) {
    // Built back to front because MergePending reverses the list: A, B, C are stored as C, B, A
    // and reach the queue as A, B, C.
    if (frontBatch)
        pending.insert(pending.begin(), task);
    else
        queue.push_back(task);
    return task;
}

AI_TaskInterface* AI_TaskManagerV2::PushFrontTask(AI_TaskInterface* task) {
    // The running task must stay at the front until its step ends. Of several tasks pushed
    // meanwhile, the last one runs first after the merge.
    if (updating && !queue.empty())
        pending.push_back(task);
    else
        queue.insert(queue.begin(), task);
    return task;
}

void AI_TaskManagerV2::MergePending() {
    for (AI_TaskInterface* task : pending) queue.insert(queue.begin(), task);
    pending.clear();
}

void AI_TaskManagerV2::ClearTasks() {
    if (updating) {
        // A copy, so tasks queued later in this update outlive the clear, and the running task is
        // not deleted inside its own step.
        removal = queue;
        return;
    }
    std::vector<AI_TaskInterface*> failing;
    // Swapped out first, so a failure callback may queue new tasks without disturbing this loop.
    failing.swap(queue);
    for (AI_TaskInterface* task : failing) {
        task->OnFail();
        delete task;
    }
}

void AI_TaskManagerV2::Finish(AI_TaskInterface* task) {
    // Also taken off the removal list; a task that ends in the update that cleared it would
    // otherwise be failed and deleted a second time.
    Erase(removal, task);
    Erase(queue, task);
    delete task;
}

void AI_TaskManagerV2::Update(float dt) {
    Tick(*this, dt);
    if (queue.empty()) return;
    updating = 1;
    AI_TaskInterface* task = queue.front();
    if (task->started) {
        // Counts time since the start succeeded; updates spent waiting on a 0 from OnStart are not
        // included.
        task->elapsed += dt;
        const int result = task->OnUpdate(dt);
        if (result != 0) {
            if (result == 1) task->OnComplete();
            if (result == 2) task->OnFail();
            Finish(task);
        }
    } else {
        const int result = task->OnStart();
        // Stays 0 when OnStart returned 0, which makes the next update ask again. A task that
        // starts here gets its first OnUpdate in the next update.
        task->started = result != 0;
        if (result == 2) {
            task->OnFail();
            Finish(task);
        }
    }
    // A failure step may clear again: take the list as it stands.
    std::vector<AI_TaskInterface*> ending;
    ending.swap(removal);
    for (AI_TaskInterface* removed : ending) {
        Erase(queue, removed);
        Erase(pending, removed);
        removed->OnFail();
        delete removed;
    }
    MergePending();
    updating = 0;
}

void AI_TaskManager::AddTask(int32_t kind, std::vector<EntityMessage> arguments) {
    AI_TaskInstance task;
    task.kind = kind;
    task.arguments = std::move(arguments);
    queue.push_back(std::move(task));
}

void AI_TaskManager::InsertTask(int32_t kind, std::vector<EntityMessage> arguments) {
    AI_TaskInstance task;
    task.kind = kind;
    task.arguments = std::move(arguments);
    if (queue.empty())
        queue.push_back(std::move(task));
    else
        pending.push_back(std::move(task));
}

// Returning true for a kind without a handler lets Update drop the record instead of blocking the
// queue.
bool AI_TaskManager::Run(AI_TaskInstance& task) {
    for (const std::unique_ptr<AI_TaskI>& handler : handlers)
        if (handler->kind == task.kind) return handler->Run(task);
    return true;
}

void AI_TaskManager::CancelAll() {
    std::vector<AI_TaskInstance> cancelled;
    cancelled.swap(queue);
    for (AI_TaskInstance& task : cancelled) {
        // The handler sees the cancelled state and can undo its work; its return value is ignored,
        // as the record goes either way.
        task.state = AI_TaskInstance::CANCELLED;
        Run(task);
    }
}

void AI_TaskManager::Update(float dt) {
    Tick(*this, dt);
    if (queue.empty()) return;
    queue.front().elapsed += dt;
    // A copy runs: a handler may add or insert records meanwhile.
    AI_TaskInstance front = queue.front();
    const bool over = Run(front);
    // The handler may have emptied the queue through CancelAll, which leaves no front to erase or
    // write back.
    if (queue.empty()) return;
    if (over) {
        queue.erase(queue.begin());
        return;
    }
    // Writes back what the handler changed in its copy, such as duration or state. Additions went
    // to the end or to pending, so the front is still the same record.
    queue.front() = std::move(front);
    if (!queue.front().hold && queue.front().state == AI_TaskInstance::NEW)
        queue.front().state = AI_TaskInstance::RUNNING;
    for (AI_TaskInstance& task : pending) queue.insert(queue.begin(), std::move(task));
    pending.clear();
}

std::string PickWeightedText(const std::vector<std::pair<std::string, float>>& entries) {
    if (entries.empty()) return std::string();
    // Dividing by 2 to the 32nd maps a 32-bit number to [0, 1).
    return PickWeightedText(entries, static_cast<double>(GlobalRandom.Next()) / 4294967296.0);
}

std::string PickWeightedText(const std::vector<std::pair<std::string, float>>& entries, double r) {
    if (entries.empty()) return std::string();
    float total = 0.0f;
    for (const auto& entry : entries) total += entry.second;
    std::vector<std::pair<float, size_t>> order;
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order.emplace_back(total != 0.0f ? entries[i].second / total : 0.0f, i);
    // Weights 3 and 1 become 0.25 and 0.75 in sorted order: r = 0.2 picks the second entry, r =
    // 0.25 the first, since the sum must exceed r. Equal weights keep their given order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    float sum = 0.0f;
    for (const auto& [weight, index] : order) {
        sum += weight;
        if (sum > r) return entries[index].first;
    }
    // Reached when all weights are 0 or rounding leaves the sum at or below r. The first of
    // equally large weights wins.
    size_t largest = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].second > entries[largest].second) largest = i;
    return entries[largest].first;
}
