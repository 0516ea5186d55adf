// Creature tasks: small steps (walk to a cell, wait, play an animation,
// send a message) that scripted creatures and some world objects queue and
// run one at a time. A task manager mixed into the owner runs the front task
// each frame, asks the owner every half second what to do next and lets
// code put urgent tasks in front even while a task runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Delegates.h"
#include "framework/core/EntityMessage.h"

class AI;

class AI_TaskInterface {
public:
    AI_TaskInterface() = default;
    AI_TaskInterface(const AI_TaskInterface&) = delete;
    AI_TaskInterface& operator=(const AI_TaskInterface&) = delete;
    virtual ~AI_TaskInterface() = default;

    // 0 not yet (asked again next frame), 1 started, 2 over at once.
    virtual int OnStart() { return 1; }
    // 0 running, 1 done, 2 failed.
    virtual int OnUpdate(float dt) = 0;
    virtual void OnFail();
    virtual void OnComplete();

    float elapsed = 0.0f;
    // Tasks that time out set it; 0 otherwise.
    float duration = 0.0f;
    uint8_t started = 0;
    // Each bound to its object; invoked with an empty pack.
    std::unique_ptr<IContainer> onComplete;
    std::unique_ptr<IContainer> onFail;
    // The agent the task acts on; tasks of other objects keep their own.
    AI* owner = nullptr;
};

class AI_TaskBaseCommon : public AI_TaskInterface {};

// The scripted creatures' manager: owns the tasks it holds.
class AI_TaskManagerV2 {
public:
    AI_TaskManagerV2() = default;
    AI_TaskManagerV2(const AI_TaskManagerV2&) = delete;
    AI_TaskManagerV2& operator=(const AI_TaskManagerV2&) = delete;
    // Deletes the tasks without their callbacks.
    virtual ~AI_TaskManagerV2();

    // The owner's decision step: at the first update, then every 0.5 s.
    virtual void Think() = 0;

    void Update(float dt);
    // To the end of the queue; within a front batch to the front of the
    // pending list.
    AI_TaskInterface* AddTask(AI_TaskInterface* task);
    // To the front of the queue; during an update (with a task running) to
    // the pending list, which goes in front at the update's end.
    AI_TaskInterface* PushFrontTask(AI_TaskInterface* task);
    // Each pending task in turn to the front of the queue.
    void MergePending();
    // Every queued task fails and is deleted: at once, or from within an
    // update at its end.
    void ClearTasks();

    std::vector<AI_TaskInterface*> queue;
    std::vector<AI_TaskInterface*> pending;
    std::vector<AI_TaskInterface*> removal;
    float thinkTimer = 0.0f;
    float lastStep = 0.0f;
    uint8_t updating = 0;
    // Set by the owner around the AddTask calls of an urgent sequence.
    uint8_t frontBatch = 0;

private:
    // Takes the task out of the queue and the removal list and deletes it.
    void Finish(AI_TaskInterface* task);
};

// A queued step of the older manager.
struct AI_TaskInstance {
    enum : int32_t { NEW = 0, RUNNING = 1, CANCELLED = 2 };
    int32_t kind = 0;
    int32_t state = NEW;
    std::vector<EntityMessage> arguments;
    float elapsed = 0.0f;
    // Seconds the handler gives the task; it reads it against elapsed.
    float duration = 0.0f;
    // While set a new record is not switched to running.
    uint8_t hold = 0;
};

// Runs one step of a task kind; true when the task is over.
class AI_TaskI {
public:
    explicit AI_TaskI(int32_t kind_) : kind(kind_) {}
    virtual ~AI_TaskI() = default;
    virtual bool Run(AI_TaskInstance& task) = 0;
    int32_t kind;
};

template <class Class, class Method>
class AI_Task : public AI_TaskI {
public:
    AI_Task(int32_t kind_, Class* object_, Method method_) : AI_TaskI(kind_), object(object_), method(method_) {}
    bool Run(AI_TaskInstance& task) override { return (object->*method)(task); }
    Class* object;
    Method method;
};

// The older manager of kinds and handlers (the cave goblin's).
class AI_TaskManager {
public:
    AI_TaskManager() = default;
    AI_TaskManager(const AI_TaskManager&) = delete;
    AI_TaskManager& operator=(const AI_TaskManager&) = delete;
    virtual ~AI_TaskManager() = default;

    virtual void Think() = 0;

    template <class Class>
    void AddHandler(int32_t kind, Class* object, bool (Class::*method)(AI_TaskInstance&)) {
        handlers.push_back(std::make_unique<AI_Task<Class, bool (Class::*)(AI_TaskInstance&)>>(kind, object, method));
    }
    void AddTask(int32_t kind, std::vector<EntityMessage> arguments = {});
    // The only entry of an empty queue; otherwise in front after the next
    // update whose front task goes on.
    void InsertTask(int32_t kind, std::vector<EntityMessage> arguments);
    // Every queued record is run once as cancelled, then dropped.
    void CancelAll();
    void Update(float dt);

    std::vector<std::unique_ptr<AI_TaskI>> handlers;
    std::vector<AI_TaskInstance> queue;
    std::vector<AI_TaskInstance> pending;
    float thinkTimer = 0.0f;
    float lastStep = 0.0f;

private:
    // Runs the record with the first handler of its kind; without one it
    // is over.
    bool Run(AI_TaskInstance& task);
};

// The text of an entry picked by weight: r in [0, 1) from the game's
// generator against the running sum of the normalised weights, smallest
// first; the largest weight when none exceeds r; empty for no entries.
std::string PickWeightedText(const std::vector<std::pair<std::string, float>>& entries);
// The same for a given r.
std::string PickWeightedText(const std::vector<std::pair<std::string, float>>& entries, double r);
