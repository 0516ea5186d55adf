// The colony's task board. For now only its table of craft requests, which
// the recipes count for the crafting panel and the research forecast.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "creatures/Wish.h"
#include "dwarves/CharTask.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"
#include "framework/core/vec2.h"

// One item ordered in the crafting panel.
struct RodadRequest {
    // The property that marks the station's block type.
    int32_t stationProperty = 0;
    int32_t product = -1;
    float workTime = 0.0f;
    int32_t id = 0;
};

class AI;
class House;
class IEnemyBase;
class engFile;

class AIManager : public ReferenceCount, public IInstance<AIManager> {
public:
    AIManager() = default;
    AIManager(const AIManager&) = delete;
    AIManager& operator=(const AIManager&) = delete;
    // Siege mode ended: the workers forget their targets; they come with
    // the dwarves.
    void ForgetTargets() {}

    // The board's frame: its check and assignment passes, the roster's
    // dwarves and the path queues; they come with the dwarves.
    void Update(float dt) { (void)dt; }
    // The order check pass and the assignment pass run (the main menu's
    // backdrop turns both off).
    uint8_t checksEnabled = 1;
    uint8_t assignEnabled = 1;

    // Requests whose product is the resource.
    int CountRodadRequests(int product) const {
        int count = 0;
        for (const RodadRequest& request : rodadRequests)
            if (request.product == product) ++count;
        return count;
    }

    // Told of a cell before its unrevealed flag is cleared; the colony's
    // reaction comes with the dwarves.
    void OnCellRevealed(const vec2<int>& cell) { (void)cell; }

    // Render hooks: creatures and dwarves of a draw layer, the work-order
    // marks of a layer, and the overlays of those in view. They come with
    // the dwarves.
    void DrawAgents(int layer) { (void)layer; }
    void DrawOrderMarks(int layer) { (void)layer; }
    void DrawOverlays() {}

    // Names given to dwarves without a personal name, by name index.
    std::vector<std::string> names;
    // Replaces the names with the lines of a text file (blanks trimmed from
    // both ends; an empty line is an empty name). A file that cannot be read
    // keeps the names there are.
    void LoadNames(const std::string& path);

    // The wish types of a wish file, in file order, after those already
    // read: one per "wish" element. A file that does not parse adds none.
    void LoadWishes(const std::string& path);
    std::vector<Ref<Wish>> wishes;
    // The bubble a wish shows in when it names none; -1 until the board
    // loads its pictures, which comes with the dwarves.
    int32_t thoughtCloudImage = -1;

    // The first order that works on the object; null when none.
    CharTask* FindTaskOfObject(const ItemEntity* object) const {
        for (const std::unique_ptr<CharTask>& task : tasks)
            if (task->targetObject == object) return task.get();
        return nullptr;
    }
    // The block type of a pending build order at the cell whose type has
    // the property (lacks it when negate); -1 when none.
    int FindOrderBlockAt(const vec2<int>& cell, int property, bool negate) const;
    // A cell's block changed: orders through it re-plan; they come with
    // the dwarves.
    void OnCellChanged(const vec2<int>& cell) { (void)cell; }
    // A device block went; its users come with the dwarves.
    void OnBlockDestroyed(const vec2<int>& cell, int typeIndex) {
        (void)cell;
        (void)typeIndex;
    }
    // A bed went: its owners lose it; they come with the dwarves.
    void OnBedRemoved(const vec2<int>& cell) { (void)cell; }
    // Beds of the block behaviours: no dwarf holds a bed at the cell, or
    // its dwarf is going to sleep. Bed owners come with the dwarves.
    bool IsBedFree(const vec2<int>& cell) const {
        (void)cell;
        return true;
    }
    // Removes the orders at the cell whose kind has a bit of the mask; true
    // when any went.
    bool RemoveTasksAt(const vec2<int>& cell, int mask);
    // The first order at the cell whose kind has a bit of the mask.
    CharTask* FindTaskAt(const vec2<int>& cell, int mask) const;

    // Lights put out by water: switching off a "light" and "switch" block
    // leaves a task that burns it out, flag 0x40 and no static light.
    // Switching on comes with the dwarves' light orders.
    void SwitchLight(int x, int y, bool on);

    // Orders the player gives through the pointer and the action menu;
    // null when the cell offers nothing to work. The dwarves that carry
    // them out come with the dwarves.
    CharTask* AddDigFrontOrder(const vec2<int>& cell);
    CharTask* AddDigBackOrder(const vec2<int>& cell);
    // Foreground first, else the back wall.
    CharTask* AddDigOrder(const vec2<int>& cell);
    void AddCutTreeOrder(const vec2<int>& cell);
    void AddGatherWaterOrder(const vec2<int>& cell);
    void AddRemoveObjectOrder(const vec2<int>& cell, ItemEntity* object);
    void AddFishingOrder(const vec2<int>& cell);
    void AddReplaceFrontOrder(const vec2<int>& cell, int resource);
    void AddReplaceBackOrder(const vec2<int>& cell, int resource);
    // A build order of the resource at the cell; placing the same one again
    // takes it away.
    void PlaceBuildOrder(int resource, const vec2<int>& cell);
    // A water order at the cell, replacing its build orders.
    void AddPlaceOrder(int resource, int x, int y);
    // Whether a build order of the resource may go to the cell; the
    // knight's throne rule comes with the dwarves.
    bool CheckKnightThroneRule(int resource, const vec2<int>& cell) const {
        (void)resource;
        (void)cell;
        return true;
    }
    // Creature marks: a second toggle takes the mark away.
    void ToggleKillMark(IEnemyBase* target);
    void ToggleShearMark(IEnemyBase* target);
    void ToggleCatchMark(IEnemyBase* target);
    void ToggleFreeMark(IEnemyBase* target);
    // Orders held while the player dragged them are checked now; the check
    // comes with the dwarves.
    void ReleaseHeldOrders() {}
    // The worker whose body holds the world point; null when none.
    IEnemyBase* FindWorkerAtPoint(const vec2<float>& point) const;
    // Taken orders of any kind in the mask.
    int CountTakenTasks(int mask) const;

    // The first worker standing on the cell; null when none.
    IEnemyBase* FindWorkerAt(const vec2<int>& cell) const;
    // The dwarves of the colony, not held; they come with the dwarves.
    std::vector<IEnemyBase*> workers;
    // Every order is dropped; the dwarves' own jobs end with the dwarves.
    void ClearAllWork() { tasks.clear(); }
    // Dwarves of the colony still alive; their deaths come with the dwarves.
    int CountLivingWorkers() const { return static_cast<int>(workers.size()); }
    // The houses' bed records as dwarves hold them; the dwarves' bed
    // records come with the dwarves. Dwarves holding a bed at one of the
    // house's bed cells take its record.
    void RelinkBedsOfHouse(House* house) { (void)house; }
    // A valid house's beds go to dwarves without a bed who remember them.
    void AssignRememberedBeds(House* house) { (void)house; }
    // Every dwarf holding a bed takes the record found at its cell again.
    void RelinkBeds() {}
    // Takes the order off the board; its worker's release comes with the
    // dwarves.
    void RemoveTask(CharTask* task) {
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [task](const std::unique_ptr<CharTask>& t) { return t.get() == task; }),
                    tasks.end());
    }

    // Escape searches: the safe zones a fleeing dwarf heads for, and who
    // holds a cell it might flee to.
    struct EscapeZone {
        vec2<int> centre;
        int32_t radius = 0;
        std::vector<vec2<int>> cells;
    };
    std::vector<EscapeZone> escapeZones;
    // The worker as a dwarf agent that is up and about; null otherwise.
    static AI* AsActiveDwarf(IEnemyBase* worker);
    // The first active dwarf other than the ignored one that stands in the
    // cell, or escapes from a cell (job 41) along a path ending in it.
    AI* FindWorkerOnCell(const vec2<int>& cell, const AI* ignored) const;

    // The work orders and workers section of the game file; for now an end
    // word, which the colony's own records will precede.
    void Save(engFile& stream) const;
    bool Load(engFile& stream);

    std::vector<RodadRequest> rodadRequests;
    std::vector<std::unique_ptr<CharTask>> tasks;
};
