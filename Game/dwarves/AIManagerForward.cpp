// What the task board's other pieces give, in their least form until their
// own work lands; each answer is the one that changes nothing.
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"

// --- Dwarves ----------------------------------------------------------
Worker* AIManager::CreateWorker(const std::string& typeName, const vec2<int>& cell) {
    (void)typeName;
    (void)cell;
    return nullptr;
}
void AIManager::LoadNamesAndWishes() {}

// --- Forward pieces of the board's later work ------------------------
void AIManager::CompleteReplaceDig(Worker* w, const vec2<int>& cell) {
    (void)w;
    (void)cell;
}
CharTask* AIManager::MakeBuildOrder(int resource, const vec2<int>& cell) {
    (void)resource;
    (void)cell;
    return nullptr;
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
