// The dwarf's own ways to the warehouses, which the board pairs with a
// build order's ways from its site.
#include <algorithm>

#include "creatures/PathCalcContainer.h"
#include "creatures/PathContainer.h"
#include "creatures/PathMakers.h"
#include "dwarves/AIManager.h"
#include "dwarves/Worker.h"

namespace {

// Seconds a warehouse search may run.
constexpr float kWarehouseSearchSeconds = 5.0f;

}  // namespace

void Worker::RefreshWarehousePaths() {
    warehouseRefresh = 0;
    AIManager* board = AIManager::PeekInstance();
    if (!board || !world) return;
    if (board->pathsByWorker.IsPathPending(this)) return;
    static thread_local std::vector<vec2<int>> revealed;
    board->CollectRevealedWarehouses(revealed);
    warehousePaths.clear();
    reachableWarehouses.clear();
    for (const vec2<int>& warehouse : revealed) {
        PathMaker* maker = new PathWorker(this, new PathContainer, kWarehouseSearchSeconds);
        if (PathInstance* request = board->pathsByWorker.AddRequest(maker, cell, warehouse, 1))
            request->SetResultCallback(this, &Worker::OnWarehousePathFound);
    }
}

void Worker::OnWarehousePathFound(bool found, PathMaker* maker) {
    if (!maker || !maker->container) return;
    warehousePaths.push_back(maker->container);
    if (found) reachableWarehouses.push_back(maker->container->goal);
}
