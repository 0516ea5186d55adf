// Deferred tasks of the level: work that runs later or over time. For now
// the list they are added to; running them comes with the deferred tasks.
#pragma once

#include <vector>

#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

class engFile;

class DeferredTask : public ReferenceCount {};

// Burns a lamp out that water switched off; x, y its cell, subRow the
// water sub-row of that cell counted from the bottom of the map.
class BurnLightTask : public DeferredTask {
public:
    BurnLightTask(int x_, int y_, int subRow_) : x(x_), y(y_), subRow(subRow_) {}
    int x;
    int y;
    int subRow;
};

class TaskManager : public ReferenceCount, public IInstance<TaskManager> {
public:
    TaskManager() = default;
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Once per played frame with the game step; running the tasks comes
    // with the deferred tasks.
    void Update(float step) { (void)step; }

    // Takes a count of the task.
    void AddTask(DeferredTask* task) { tasks.push_back(Ref<DeferredTask>(task)); }

    // Its section of the game file; for now an end word, which the tasks'
    // own records will precede.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    std::vector<Ref<DeferredTask>> tasks;
};
