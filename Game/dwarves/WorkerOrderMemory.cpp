// A dwarf's memory of its orders: the hits it took while working on each
// and the orders it will not take again for a while. Both keep the order's
// place, not the order: the board may replace an order on the same cell, and
// the assignment pass asks about items through a short-lived probe order.
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/CharTask.h"
#include "dwarves/Worker.h"
#include "session/Game.h"
#include "world/water/WaterPond.h"

namespace {

bool SamePlace(const vec2<int>& cell, int32_t layer, const CharTask& order) {
    return cell == order.cell && layer == order.layer;
}

}  // namespace

void Worker::AddFearEntry(CharTask* order, IEnemyBase* attacker) {
    // Who struck does not matter here, only how often.
    (void)attacker;
    if (!order) return;
    FearEntry entry;
    entry.cell = order->cell;
    entry.layer = order->layer;
    entry.time = GameClock;
    fearEntries.push_back(entry);
}

int Worker::CountFearEntries(const CharTask* order) {
    if (!order) return 0;
    const float valid = Config::Instance()->fearlistvalidtime;
    int count = 0;
    for (size_t i = 0; i < fearEntries.size();) {
        if (GameClock > valid + fearEntries[i].time) {
            fearEntries[i] = fearEntries.back();
            fearEntries.pop_back();
            continue;
        }
        if (SamePlace(fearEntries[i].cell, fearEntries[i].layer, *order)) ++count;
        ++i;
    }
    return count;
}

void Worker::ExcludeOrder(CharTask* order, float seconds) {
    if (!order) return;
    if (!(seconds > 0.0f)) seconds = Config::Instance()->fearexcludetasktime;
    ExcludedOrder entry;
    entry.cell = order->cell;
    entry.layer = order->layer;
    entry.until = GameClock + seconds;
    excludedOrders.push_back(entry);
}

bool Worker::IsOrderExcluded(const CharTask* order) {
    if (!order) return false;
    for (size_t i = 0; i < excludedOrders.size();) {
        if (GameClock > excludedOrders[i].until) {
            excludedOrders[i] = excludedOrders.back();
            excludedOrders.pop_back();
            continue;
        }
        if (SamePlace(excludedOrders[i].cell, excludedOrders[i].layer, *order)) return true;
        ++i;
    }
    return false;
}

bool CharTask::IsPondFree() const {
    if (kind != CharTaskKind::Fishing) return true;
    const AIManager* board = AIManager::PeekInstance();
    if (!board) return true;
    for (const Ref<Worker>& w : board->workers) {
        if (!w || (w->state != AIAction::FishingWait && w->job != AIAction::Fishing) || !w->pond) continue;
        if (w->pond->Contains(cell.x, cell.y)) return false;
    }
    return true;
}
