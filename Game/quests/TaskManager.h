// Deferred tasks of the level: work that goes on after the code that started
// it has returned (a lamp waiting for a dwarf, a dwarf arriving after a
// delay). The manager runs every task once a frame and drops finished ones.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engFile;

class ITask : public ReferenceCount {
public:
    ~ITask() override = default;
    virtual void Update(float dt) = 0;
    virtual bool IsFinished() { return finished; }
    // The name the task's record is kept under.
    virtual std::string GetTypeName() { return std::string(); }
    virtual bool SameAs(ITask* other) {
        (void)other;
        return false;
    }
    virtual void Save(engFile& stream) { (void)stream; }
    virtual bool Load(engFile& stream) {
        (void)stream;
        return true;
    }

    bool finished = false;
};

// Burns a lamp out that water switched off; x, y its cell, subRow the
// water sub-row of that cell counted from the bottom of the map. Its
// watching comes with the lamps; until then it waits.
class BurnLightTask : public ITask {
public:
    BurnLightTask(int x_, int y_, int subRow_) : x(x_), y(y_), subRow(subRow_) {}
    void Update(float dt) override { (void)dt; }
    int x;
    int y;
    int subRow;
};

// The next dwarf's arrival: once the delay has run out it opens the home
// portal, waiting while the portal is still busy with an arrival.
class TimerWorkerAddTask : public ITask {
public:
    explicit TimerWorkerAddTask(float delay_ = 0.0f) : delay(delay_) {}
    void Update(float dt) override;

    float delay;
};

class TaskManager : public ReferenceCount, public IInstance<TaskManager> {
public:
    // More unkeyed tasks than this is a runaway; they are dropped at once.
    static constexpr size_t MAX_TASKS = 1000;

    TaskManager() = default;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Once per played frame with the game step: every task runs, and a
    // finished one leaves its place to the next.
    void Update(float step);

    // Takes a count of the task; an empty key appends it to the plain list.
    ITask* AddTask(ITask* task, const std::string& key = std::string());

    // Its section of the game file; for now an end word, which the tasks'
    // own records will precede.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    std::vector<Ref<ITask>> tasks;
    std::map<std::string, std::vector<Ref<ITask>>> keyedTasks;
};
