// What the task board's other pieces give, in their least form until their
// own work lands; each answer is the one that changes nothing.
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "world/World.h"
#include "world/houses/Houses.h"

// --- Forward pieces of the board's later work ------------------------
void AIManager::CompleteReplaceDig(Worker* w, const vec2<int>& cell) {
    (void)w;
    (void)cell;
}
// A plain build order, not listed; its checks come with the build orders.
CharTask* AIManager::MakeBuildOrder(int resource, const vec2<int>& cell) {
    return new CharTask(cell.x, cell.y, CharTaskKind::Build, resource, -1, nullptr);
}
void AIManager::CellsOfObjectsWithProperty(int property, std::vector<vec2<int>>& out) const {
    (void)property;
    (void)out;
}
void AIManager::AlarmIdleDwarves(IEnemyBase* attacker, Worker* caller) {
    (void)attacker;
    (void)caller;
}
void AIManager::AlarmDwarves(IEnemyBase* attacker, Worker* caller) {
    (void)attacker;
    (void)caller;
}

// The bed search without the remembered beds, which come with the roster
// services: a bed is taken when a dwarf holds it or sleeps on its cell.
HouseItem* AIManager::FindFreeBed() {
    if (!world || !world->houses) return nullptr;
    for (const Ref<House>& house : world->houses->houses) {
        if (!house || !house->valid) continue;
        for (const Ref<HouseItem>& item : house->bedItems) {
            if (!item) continue;
            bool taken = false;
            for (const Ref<Worker>& w : workers)
                if (w && ((w->bed && w->bed->bed.Get() == item.Get()) ||
                          (w->state == AIAction::Sleep && w->cell == item->cell)))
                    taken = true;
            if (!taken) return item.Get();
        }
    }
    return nullptr;
}

// The roster's query the eat job asks between two meals.
bool AIManager::IsAnyOtherHungry(const Worker* w) const {
    for (const Ref<Worker>& other : workers)
        if (other && other.Get() != w && other->food < 3.0f) return true;
    return false;
}
