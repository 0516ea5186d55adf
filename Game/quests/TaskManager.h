// Deferred tasks of the level: work that goes on after the code that started
// it has returned (a lamp waiting for a dwarf, a dwarf arriving after a
// delay). The manager runs every task once a frame and drops finished ones.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

class World;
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

// Watches a lamp that water switched off; x, y its cell. Once the cell is
// dry and a dwarf is near it puts a light order on the board; it ends when
// the lamp is lit again.
class BurnLightTask : public ITask {
public:
    // Seconds between two looks for a dwarf near the lamp.
    static constexpr float CHECK_PERIOD = 1.0f;
    // Squared cell distance within which a dwarf is near.
    static constexpr int NEAR_DISTANCE_SQ = 50;

    BurnLightTask(int x_, int y_);
    void Update(float dt) override;
    std::string GetTypeName() override { return "BurnLightTask"; }
    bool SameAs(ITask* other) override;
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;
    // The water sub-row of the cell's bottom, counted from the bottom of the map.
    int SubRow(const World& world) const;

    int x;
    int y;
    // The water column and the cell's bottom sub-row in it, from the cell and
    // the current world's height (0 for a cell off the world).
    int32_t column = 0;
    int32_t baseRow = 0;
    // A light order of this task is on the board.
    uint8_t placed = 0;
    float checkTimer = 0.0f;

private:
    void Locate(const World* world);
};

// A creature that arrives through a portal after a delay, at night only: by
// day, or once it has come, the task ends.
class TimerCreatureAddTask : public ITask {
public:
    TimerCreatureAddTask() = default;
    TimerCreatureAddTask(const std::string& typeName_, const vec2<int>& cell_, float timer_)
        : timer(timer_), typeName(typeName_), cell(cell_) {}
    void Update(float dt) override;
    std::string GetTypeName() override { return "TimerCreatureAddTask"; }
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;

    float timer = 0.0f;
    std::string typeName;
    vec2<int> cell;
};

// The next dwarf's arrival: once the delay has run out it opens the home
// portal, waiting while the portal is still busy with an arrival.
class TimerWorkerAddTask : public ITask {
public:
    explicit TimerWorkerAddTask(float delay_ = 0.0f) : delay(delay_) {}
    void Update(float dt) override;
    std::string GetTypeName() override { return "TimerWorkerAddTask"; }
    void Save(engFile& stream) override;
    bool Load(engFile& stream) override;

    float delay;
};

class TaskManager : public ReferenceCount, public IInstance<TaskManager> {
public:
    // More unkeyed tasks than this is a runaway; they are dropped at once.
    static constexpr size_t MAX_TASKS = 1000;

    // Becomes the current instance; the session makes one per map and load.
    TaskManager() = default;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Once per played frame with the game step: every task runs, and a
    // finished one leaves its place to the next.
    void Update(float step);

    // Takes a count of the task; an empty key appends it to the plain list
    // unless a task there reports it the same, in which case the new one is
    // released and null is answered.
    ITask* AddTask(ITask* task, const std::string& key = std::string());

    // An empty task of a saved type name; null for a name no task has.
    static ITask* CreateTask(const std::string& typeName);

    // Its section of the game file: the count of plain tasks, then each one's
    // type name and record. Keyed tasks are not kept. Load replaces the plain
    // list; it refuses, with a log line, a count the bytes left cannot hold, a
    // type name no task has (its record's length is unknown, so nothing after
    // it could be read) and a short record; a refused load keeps none of
    // the tasks it read.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    std::vector<Ref<ITask>> tasks;
    std::map<std::string, std::vector<Ref<ITask>>> keyedTasks;
};
