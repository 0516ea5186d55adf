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
void AIManager::SendCarriersToBuildOrders() {}
