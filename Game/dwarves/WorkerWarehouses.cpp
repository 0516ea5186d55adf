// The dwarf's own ways to the warehouses, which the board pairs with a
// build order's ways from its site, and which the carrying jobs read.
#include <algorithm>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "data/Config.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"
#include "session/Game.h"

namespace {

// Seconds a warehouse search may run.
constexpr float kWarehouseSearchSeconds = 5.0f;
// Game seconds between two refreshes of one dwarf.
constexpr float kRefreshSeconds = 3.0f;

}  // namespace

void Worker::RefreshWarehousePaths() {
    AIManager* board = AIManager::PeekInstance();
    if (!board || !world) return;
    // A dwarf that never refreshed (time 0) may at once; the board asks again
    // each frame while its flag stays set.
    if (warehouseRefreshTime != 0.0f && GameClock - warehouseRefreshTime < kRefreshSeconds) return;
    warehouseRefreshTime = GameClock;
    warehouseRefresh = 0;
    warehousePaths.clear();
    reachableWarehouses.clear();
    board->CancelPathsOfOwner(this);
    static thread_local std::vector<vec2<int>> revealed;
    board->CollectRevealedWarehouses(revealed);
    const vec2<int> from = cell;
    std::stable_sort(revealed.begin(), revealed.end(), [&](const vec2<int>& a, const vec2<int>& b) {
        return (a - from).LengthSquared() < (b - from).LengthSquared();
    });
    const int most = std::max(0, Config::Instance()->pathcalcwarehousesmax);
    const size_t count = std::min(revealed.size(), static_cast<size_t>(most));
    for (size_t i = 0; i < count; ++i) {
        PathMaker* maker = new PathWorker(this, new PathContainer, kWarehouseSearchSeconds);
        if (PathInstance* request = board->pathsByWorker.AddRequest(maker, cell, revealed[i], 1))
            request->SetResultCallback(this, &Worker::OnWarehousePathFound);
    }
}

void Worker::OnWarehousePathFound(bool found, PathMaker* maker) {
    if (!maker || !maker->container) return;
    warehousePaths.push_back(maker->container);
    if (found) reachableWarehouses.push_back(maker->container->goal);
}
